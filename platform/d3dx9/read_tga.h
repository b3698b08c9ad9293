// The Targa reader. Targa has no signature, so it is tried after every format that has one
// and a file is accepted only when its whole header is consistent.
//
// Accepted: image types 1, 2, 3 and their RLE forms 9, 10, 11; colour-mapped 8-bit indices
// into maps of 15-, 16-, 24- or 32-bit entries (from any first index); true colour of 15,
// 16, 24 or 32 bits; grey of 8 bits, or 16 bits grey plus alpha; either vertical and
// horizontal origin. Refused: other types and depths, interleaved rows, zero sizes, data
// shorter than the image needs, RLE packets running past the last pixel.
//
// Alpha: a 32-bit value's fourth byte, a 16-bit value's top bit when the descriptor gives the
// pixels attribute bits, and the second byte of 16-bit grey. A TGA 2.0 extension area whose
// attributes type is 0, 1 or 2 (no or undefined alpha) makes the image opaque, and so does
// alpha that is zero on every pixel. Formats: grey L8, 15/16-bit X1R5G5B5, 24-bit and
// colour-mapped X8R8G8B8, anything with alpha A8R8G8B8. Map indices past the map read as
// opaque black.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <optional>

namespace d3dx9 {

// Decodes a Targa file; nullopt when the bytes are not one or are refused.
ReadResult ReadTga(FileBytes file);

}  // namespace d3dx9
