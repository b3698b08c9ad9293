// The smaller levels of a texture, each made from the one above it.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx9 {

// Levels in a full chain from width x height down to 1 x 1.
std::uint32_t FullChainLevelCount(std::uint32_t width, std::uint32_t height);

// `level` halved in each dimension that is above 1 (an odd side rounds down), each
// texel the rounded mean of the 2 x 2 (or 2 x 1) texels it covers.
DecodedImage HalveWithBoxFilter(const DecodedImage& level);

// HalveWithBoxFilter on texels stored in an 8-bit format (A8R8G8B8, X8R8G8B8, L8), each
// of a texel's `texelBytes` bytes one channel: the same bytes as halving the BGRA8
// level and converting it. `above` is width x height, rows `abovePitch` bytes apart.
void HalveTexelBytes(const std::uint8_t* above, std::size_t abovePitch, std::uint32_t width,
                     std::uint32_t height, std::size_t texelBytes, std::uint8_t* below,
                     std::size_t belowPitch);

// `top` followed by the `levelCount - 1` levels below it.
std::vector<DecodedImage> BuildMipChain(DecodedImage top, std::uint32_t levelCount);

}  // namespace d3dx9
