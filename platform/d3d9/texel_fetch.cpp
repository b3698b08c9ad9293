/*
 * Turns the stored bytes of one texel into four floats, with one function per format.
 * TexelFetchFor picks the function once, so a caller can keep the pointer and fetch many texels
 * without switching on the format again. The fetchers share the address arithmetic and the 16- and
 * 32-bit reads, and none of them checks coordinates.
 */
#include "d3d9/texel_fetch.h"

#include <algorithm>
#include <cstring>

namespace d3d9::pipeline {
namespace {

const std::uint8_t* TexelAddress(const TextureLevel& level, int x, int y, int bytesPerTexel) {
  // Rows advance by the pitch, not by width times texel size, because rows may end in padding.
  // Widening y first keeps the row product from overflowing int.
  return level.bits + static_cast<std::ptrdiff_t>(y) * level.pitchBytes + x * bytesPerTexel;
}

std::uint32_t Read32(const TextureLevel& level, int x, int y) {
  std::uint32_t word;
  // Copying the bytes avoids an unaligned or wrongly typed load through the byte pointer.
  std::memcpy(&word, TexelAddress(level, x, y, 4), sizeof word);
  return word;
}

std::uint16_t Read16(const TextureLevel& level, int x, int y) {
  std::uint16_t word;
  std::memcpy(&word, TexelAddress(level, x, y, 2), sizeof word);
  return word;
}

// Widens a channel of `bits` bits to 8 by repeating its high bits below it.
float Expand(unsigned value, int bits) {
  // Five-bit 16 gives 128 | 4 = 132 and six-bit 32 gives 128 | 2 = 130; zero stays 0 and full
  // scale becomes 255. The shifts need `bits` between 4 and 8.
  return static_cast<float>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

Texel FetchA8R8G8B8(const TextureLevel& level, int x, int y) {
  const std::uint32_t w = Read32(level, x, y);
  return {static_cast<float>((w >> 16) & 0xFF), static_cast<float>((w >> 8) & 0xFF),
          static_cast<float>(w & 0xFF), static_cast<float>(w >> 24)};
}

Texel FetchX8R8G8B8(const TextureLevel& level, int x, int y) {
  Texel texel = FetchA8R8G8B8(level, x, y);
  // The top byte is unused in this format, so whatever it holds is replaced by opaque alpha.
  texel[3] = 255;
  return texel;
}

Texel FetchX1R5G5B5(const TextureLevel& level, int x, int y) {
  const unsigned w = Read16(level, x, y);
  return {Expand((w >> 10) & 31, 5), Expand((w >> 5) & 31, 5), Expand(w & 31, 5), 255};
}

Texel FetchR5G6B5(const TextureLevel& level, int x, int y) {
  const unsigned w = Read16(level, x, y);
  return {Expand((w >> 11) & 31, 5), Expand((w >> 5) & 63, 6), Expand(w & 31, 5), 255};
}

Texel FetchL8(const TextureLevel& level, int x, int y) {
  const float l = *TexelAddress(level, x, y, 1);
  return {l, l, l, 255};
}

// Signed bytes, U first; -128 and -127 both read as -1.
Texel FetchV8U8(const TextureLevel& level, int x, int y) {
  const std::uint8_t* at = TexelAddress(level, x, y, 2);
  auto normalise = [](std::uint8_t byte) {
    // The byte 0x80 is -128, and -128 / 127 is just below -1, hence the clamp.
    return std::max(static_cast<float>(static_cast<std::int8_t>(byte)) / 127.0f, -1.0f);
  };
  return {normalise(at[0]), normalise(at[1]), 1, 1};
}

}  // namespace

TexelFetch TexelFetchFor(TexelFormat format) {
  switch (format) {
    case TexelFormat::X8R8G8B8:
      return FetchX8R8G8B8;
    case TexelFormat::A8R8G8B8:
      return FetchA8R8G8B8;
    case TexelFormat::X1R5G5B5:
      return FetchX1R5G5B5;
    case TexelFormat::R5G6B5:
      return FetchR5G6B5;
    case TexelFormat::L8:
      return FetchL8;
    case TexelFormat::V8U8:
      return FetchV8U8;
  }
  // Reached only by a value outside the enumerators; the result is never null.
  return FetchX8R8G8B8;
}

}  // namespace d3d9::pipeline
