// The DDS reader: "DDS " and a 124-byte header (plus the DX10 extension when its FourCC
// says so). Only the top level of the first surface is decoded: mip levels are skipped, a
// cube map gives its first face (+X) and a volume its first slice, provided the file holds
// every face or slice the header declares.
//
// Accepted pixel formats and the format each gives:
//   DXT1 (BC1)                 X8R8G8B8, or A8R8G8B8 when some texel is transparent
//   DXT3, DXT5 (BC2, BC3)      A8R8G8B8
//   RGB masks, 8/16/24/32 bits A8R8G8B8 with an alpha mask (DDPF_ALPHAPIXELS); otherwise
//                              R5G6B5 for 5-6-5, X1R5G5B5 for 5-5-5, else X8R8G8B8
//   luminance L8, L16          L8
//   luminance A8L8             A8R8G8B8
//   DX10 R8G8B8A8, B8G8R8A8, B8G8R8X8, B5G6R5, B5G5R5A1 and BC1-BC3 (sRGB forms read as
//   their plain ones), 2D textures only.
// Refused: every other FourCC (DXT2, DXT4, BC4, BC5, BC7, float formats), palettes, YUV,
// alpha-only surfaces, partial cube maps, depth on a non-volume, data shorter than needed.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/read_error.h"

#include <optional>

namespace d3dx9 {

// Decodes a DDS file's top level; nullopt when the bytes are not one or are refused.
ReadResult ReadDds(FileBytes file);

}  // namespace d3dx9
