#include "d3dx9/texel_conversion.h"

#include <cstring>

namespace d3dx9 {
namespace {

constexpr std::uint8_t kBayer4x4[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// An 8-bit value reduced to `bits` bits. Dithered: floor(v * max / 255 + (t + 0.5) / 16)
// for the threshold t of the texel's place in the 4 x 4 pattern, so a flat area keeps
// its mean. Undithered: round(v * max / 255).
unsigned Reduce(unsigned value, unsigned bits, int threshold) {
  const unsigned max = (1u << bits) - 1;
  // Adding 127 before dividing rounds to the nearest: 132 to 5 bits is (132 * 31 + 127) / 255 =
  // 4219 / 255 = 16.
  if (threshold < 0) return (value * max + 127) / 255;
  // The formula above with both terms over 32 * 255, to stay in integers. The added part is at
  // most 31/32, so 255 gives exactly max and 0 stays 0.
  return (32 * value * max + (2 * static_cast<unsigned>(threshold) + 1) * 255) / (32 * 255);
}

// The fourth byte of a texel read as a little-endian word.
constexpr std::uint32_t kAlphaByte = 0xFF000000u;

void StoreLittleEndian16(std::uint8_t* out, unsigned value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void ConvertRow(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t y,
                D3DFORMAT format, Dither dither, std::uint8_t* out) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      std::memcpy(out, bgra, std::size_t{width} * 4);
      return;
    case D3DFMT_X8R8G8B8:
      // A word at a time, which the compiler does several of at once.
      for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t texel;
        std::memcpy(&texel, bgra + x * 4, 4);
        texel |= kAlphaByte;
        std::memcpy(out + x * 4, &texel, 4);
      }
      return;
    case D3DFMT_L8:
      for (std::uint32_t x = 0; x < width; ++x) out[x] = bgra[x * 4 + 1];
      return;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5:
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* pixel = bgra + x * 4;
        const int t = dither == Dither::kOrdered4x4 ? kBayer4x4[y & 3][x & 3] : -1;
        const unsigned b = Reduce(pixel[0], 5, t), r = Reduce(pixel[2], 5, t);
        const unsigned texel = format == D3DFMT_R5G6B5
                                   ? r << 11 | Reduce(pixel[1], 6, t) << 5 | b
                                   : 0x8000u | r << 10 | Reduce(pixel[1], 5, t) << 5 | b;
        StoreLittleEndian16(out + x * 2, texel);
      }
      return;
    default:
      return;
  }
}

std::size_t LoaderBytesPerTexel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5:
      return 2;
    case D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

void ConvertLevel(const DecodedImage& level, D3DFORMAT format, Dither dither,
                  std::uint8_t* destination, std::size_t pitch) {
  for (std::uint32_t y = 0; y < level.height; ++y) {
    ConvertRow(&level.bgra[std::size_t{y} * level.width * 4], level.width, y, format, dither,
               destination + y * pitch);
  }
}

}  // namespace d3dx9
