// Texture sizing and the resample of a whole image onto the top level.
#pragma once

#include "d3dx9/decoded_image.h"

#include <cstdint>

namespace d3dx9 {

struct TextureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the device accepts: largest width and height, largest ratio of long to short side.
struct TextureLimits {
  std::uint32_t max_width = 0;
  std::uint32_t max_height = 0;
  std::uint32_t max_aspect_ratio = 0;
};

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
