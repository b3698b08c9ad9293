// Picks the reader for a file's bytes.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/image_rows.h"

#include <optional>

namespace d3dx9 {

// The first reader that accepts `bytes`, tried in the order BMP, PPM, DDS, JPEG, PNG,
// Targa, headerless DIB; nullopt when none does.
std::optional<DecodedImage> DecodeImageFile(FileBytes bytes);

// The same choice of reader, the image's rows sent to `sink`: as they are decoded for
// JPEG and PNG, from the whole image for the others. A reader that fails after sending
// rows passes the file on to the next reader, which starts the sink again; kStopped
// when the sink's Begin refuses.
ReadOutcome DecodeImageRows(FileBytes bytes, RowSink& sink);

}  // namespace d3dx9
