// From a decoded image to the texel bytes of every level of its texture, without a
// device: the sizing, the top-level resample, the mip chain and the format conversion.
#pragma once

#include "d3dx9/decoded_image.h"
#include "d3dx9/resample.h"
#include "d3dx9/texel_conversion.h"

#include <cstdint>
#include <vector>

namespace d3dx9 {

// Every level of a texture in BGRA8, the top level first, and the format to store them in.
struct TextureLevels {
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  std::vector<DecodedImage> levels;
  bool topResampled = false;  // false when the image already had the texture's size
};

// The texture for `image` within `limits`: the image resampled onto the power-of-two top
// level (moved there unchanged when the sizes match) and the full chain below it.
TextureLevels BuildTextureLevels(DecodedImage image, const TextureLimits& limits);

// How level `index` of `levels` is converted: levels computed by a filter are dithered.
Dither DitherFor(const TextureLevels& levels, std::size_t index);

}  // namespace d3dx9
