// Picks the reader for a file's bytes.
#pragma once

#include "d3dx9/decoded_image.h"

#include <optional>

namespace d3dx9 {

// The first reader that accepts `bytes`, tried in the order BMP, PPM, DDS, JPEG, PNG,
// Targa, headerless DIB; nullopt when none does.
std::optional<DecodedImage> DecodeImageFile(FileBytes bytes);

}  // namespace d3dx9
