// Writes BGRA8 levels into the texel layouts of the texture formats the loader makes:
// A8R8G8B8, X8R8G8B8, X1R5G5B5, R5G6B5 and L8.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstddef>
#include <cstdint>

namespace d3dx9 {

// kOrdered4x4 applies a 4 x 4 ordered (Bayer) dither before the reduction to 5 or 6 bits,
// for levels whose values were computed by filtering; kNone rounds to the nearest value,
// which gives back exactly the 5- and 6-bit values a reader widened. 8-bit formats round
// and need no dither either way.
enum class Dither { kNone, kOrdered4x4 };

// Bytes per texel of a format the loader writes; 0 for any other.
std::size_t LoaderBytesPerTexel(D3DFORMAT format);

// Converts one row of `width` BGRA8 texels, row `y` of its level (the dither pattern's
// place), into `out`.
void ConvertRow(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t y,
                D3DFORMAT format, Dither dither, std::uint8_t* out);

// Converts `level` into `destination`, rows `pitch` bytes apart. L8 takes the green
// channel (readers give grey images with equal channels); X formats write their unused
// bits as ones. `format` must have LoaderBytesPerTexel(format) != 0.
void ConvertLevel(const DecodedImage& level, D3DFORMAT format, Dither dither,
                  std::uint8_t* destination, std::size_t pitch);

}  // namespace d3dx9
