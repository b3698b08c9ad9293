// The headerless DIB reader: a bitmap info header (12, 40, 108 or 124 bytes) at the very
// start, then the palette (or bit-field masks) and the pixels, as in a BMP file without
// its 14-byte file header. With no signature it is tried last, so its acceptance is strict:
// planes 1, a known bit count and compression, a plausible size and all the pixel data.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <optional>

namespace d3dx9 {

// Decodes a headerless DIB; nullopt when the bytes are not one or are refused.
ReadResult ReadDib(FileBytes file);

}  // namespace d3dx9
