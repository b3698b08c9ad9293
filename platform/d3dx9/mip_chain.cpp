/*
 * Builds smaller texture levels by averaging texels, either on whole decoded images or directly on
 * rows of stored texel bytes with their own pitches. The chain builder feeds each new level back
 * into the image version, so rounding carries down from level to level. Both versions use the same
 * steps and rounding, and must change together to keep giving equal bytes.
 */
#include "d3dx9/mip_chain.h"

#include <algorithm>

namespace d3dx9 {

std::uint32_t FullChainLevelCount(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  // Counts the halvings of the longer side, since the shorter one stays at 1 once there: 5 x 3
  // goes through sides 5, 2, 1, so 3 levels.
  for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

DecodedImage HalveWithBoxFilter(const DecodedImage& level) {
  DecodedImage half;
  half.width = std::max<std::uint32_t>(1, level.width / 2);
  half.height = std::max<std::uint32_t>(1, level.height / 2);
  half.format = level.format;
  half.bgra.resize(std::size_t{half.width} * half.height * 4);
  // A side of 1 reads its one texel twice.
  const std::uint32_t stepX = level.width > 1 ? 1 : 0;
  const std::uint32_t stepY = level.height > 1 ? 1 : 0;
  const std::size_t stride = std::size_t{level.width} * 4;
  for (std::uint32_t y = 0; y < half.height; ++y) {
    // Output row y starts at source row 2y. The last row of an odd height is never read: height 5
    // gives 2 rows, from source rows 0 to 3.
    const std::uint8_t* top = &level.bgra[std::size_t{y} * (1 + stepY) * stride];
    const std::uint8_t* bottom = top + stepY * stride;
    std::uint8_t* out = &half.bgra[std::size_t{y} * half.width * 4];
    for (std::uint32_t x = 0; x < half.width; ++x) {
      const std::size_t left = std::size_t{x} * (1 + stepX) * 4;
      const std::size_t right = left + stepX * 4;
      for (int channel = 0; channel < 4; ++channel) {
        const unsigned total = top[left + channel] + top[right + channel] +
                               bottom[left + channel] + bottom[right + channel];
        // Adding 2 rounds to nearest with halves up; four values of 255 give 1022 / 4 = 255, so
        // the cast loses nothing.
        out[x * 4 + channel] = static_cast<std::uint8_t>((total + 2) / 4);
      }
    }
  }
  return half;
}

void HalveTexelBytes(const std::uint8_t* above, std::size_t abovePitch, std::uint32_t width,
                     std::uint32_t height, std::size_t texelBytes, std::uint8_t* below,
                     std::size_t belowPitch) {
  const std::uint32_t halfWidth = std::max<std::uint32_t>(1, width / 2);
  const std::uint32_t halfHeight = std::max<std::uint32_t>(1, height / 2);
  const std::size_t stepX = width > 1 ? texelBytes : 0;
  const std::size_t stepY = height > 1 ? abovePitch : 0;
  const std::size_t rowBytes = std::size_t{halfWidth} * texelBytes;
  for (std::uint32_t y = 0; y < halfHeight; ++y) {
    const std::uint8_t* top = above + std::size_t{y} * (abovePitch + stepY);
    const std::uint8_t* bottom = top + stepY;
    std::uint8_t* out = below + std::size_t{y} * belowPitch;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // The texel index is scaled to the source and the byte within the texel kept, so channels
      // don't mix: with 4-byte texels, i = 5 reads bytes 9 and 13.
      const std::size_t left = i / texelBytes * (texelBytes + stepX) + i % texelBytes;
      const unsigned total = top[left] + top[left + stepX] + bottom[left] + bottom[left + stepX];
      out[i] = static_cast<std::uint8_t>((total + 2) / 4);
    }
  }
}

// The top level is returned even for a count of 0, and a count beyond the full chain repeats 1 x 1
// levels.
std::vector<DecodedImage> BuildMipChain(DecodedImage top, std::uint32_t levelCount) {
  std::vector<DecodedImage> levels;
  levels.reserve(levelCount);
  levels.push_back(std::move(top));
  while (levels.size() < levelCount) levels.push_back(HalveWithBoxFilter(levels.back()));
  return levels;
}

}  // namespace d3dx9
