// The smaller levels of a texture, each made from the one above it.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstdint>
#include <vector>

namespace d3dx9 {

// Levels in a full chain from width x height down to 1 x 1.
std::uint32_t FullChainLevelCount(std::uint32_t width, std::uint32_t height);

// `level` halved in each dimension that is above 1 (an odd side rounds down), each
// texel the rounded mean of the 2 x 2 (or 2 x 1) texels it covers.
DecodedImage HalveWithBoxFilter(const DecodedImage& level);

// `top` followed by the `level_count - 1` levels below it.
std::vector<DecodedImage> BuildMipChain(DecodedImage top, std::uint32_t level_count);

}  // namespace d3dx9
