// Texture sizing and the resample of a whole image onto the top level.
#pragma once

#include "common/shared_page_allocator.h"
#include "d3dx9/decoded_image.h"

#include <cstdint>

namespace d3dx9 {

struct TextureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the device accepts: largest width and height, largest ratio of long to short side.
struct TextureLimits {
  std::uint32_t maxWidth = 0;
  std::uint32_t maxHeight = 0;
  std::uint32_t maxAspectRatio = 0;
};

// For each destination index, the contiguous run of source indices it reads and their
// weights (normalised to sum 1), computed once per row or column.
struct FilterTable {
  platform::SharedPageVector<std::uint32_t> first;
  platform::SharedPageVector<std::uint32_t> count;
  platform::SharedPageVector<float> weights;  // `taps` per destination index, zero-padded
  std::uint32_t taps = 0;
};

// The triangle filter from sourceSize samples onto destinationSize (both >= 1): radius
// one source pixel when enlarging, the reduction when shrinking; border pixels repeat.
FilterTable MakeTriangleTable(std::uint32_t sourceSize, std::uint32_t destinationSize);

// The device's own limits, from its stated constants.
TextureLimits DeviceTextureLimits();

// Each side of a width x height image (both >= 1) rounded up to a power of two on its own,
// then halved until within the limits (the longer side first for the aspect ratio).
TextureSize ChooseTextureSize(std::uint32_t width, std::uint32_t height,
                              const TextureLimits& limits);

// `source` resampled onto width x height with a separable triangle filter whose support
// widens with the reduction when shrinking; edges repeat the border pixels. Channels are
// filtered independently and rounded to 8 bits; the format is kept.
DecodedImage ResampleTriangle(const DecodedImage& source, std::uint32_t width,
                              std::uint32_t height);

}  // namespace d3dx9
