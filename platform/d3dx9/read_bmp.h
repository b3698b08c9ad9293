// The BMP reader, and the bitmap body it shares with the headerless DIB reader.
//
// Accepted: info headers of 12 (OS/2 1.x core), 16 and 64 (OS/2 2.x, uncompressed or
// RLE only), 40, 52, 56, 108 and 124 bytes; 1, 2, 4, 8 bits with a palette, RLE4 and RLE8
// (bottom-up only), 16 and 32 bits with default or bit-field masks (BI_BITFIELDS,
// BI_ALPHABITFIELDS), 24 bits. Refused: every other header size, bit count or compression
// (OS/2 Huffman and RLE24, embedded JPEG and PNG, 64 bits), planes other than 1.
//
// Choices: palettes are opaque (no header version gives their fourth byte a meaning), a
// palette whose entries are all grey gives L8; indices beyond the palette read as black;
// pixels an RLE stream leaves unset take palette entry 0; RLE runs, deltas or rows past the
// image's edge, and streams that end before end-of-bitmap (with rows still to come), are
// refused. In a 32-bit bitmap alpha (the fourth byte of a plain pixel, or an alpha mask)
// counts only when some pixel's alpha is not zero; such images give A8R8G8B8. Every 16-bit
// bitmap gives X1R5G5B5, its alpha dropped.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <cstdint>
#include <optional>

namespace d3dx9 {

// Decodes a file that starts with "BM" and whose stored size is 0 or within the file's.
ReadResult ReadBmp(FileBytes file);

// Decodes the info header at `infoOffset` and what follows it. With `pixelOffset` (a BMP
// file header's) the palette is whatever lies before the pixels; without it (a headerless
// DIB) the palette has exactly its declared size and the pixels follow it.
// Without a file header, every refusal before a plausible info header is kNotThisFormat.
ReadResult ReadBitmapBody(FileBytes file, std::uint64_t infoOffset,
                          std::optional<std::uint64_t> pixelOffset);

}  // namespace d3dx9
