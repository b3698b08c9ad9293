// What every image reader hands to the loader.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/large_block_allocator.h"

namespace d3dx9 {

// Readers refuse any image with more pixels than this before allocating for it.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;

// A picture's bytes, in huge pages once it is large.
using ImageBytes = std::vector<std::uint8_t, platform::LargeBlockAllocator<std::uint8_t>>;

// A whole decoded image: 8-bit B, G, R, A per pixel, top row first, no padding
// (alpha 255 where the file has none). `format` is the texture format the image's
// own kind asks for (X8R8G8B8, A8R8G8B8, X1R5G5B5, R5G6B5 or L8).
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  ImageBytes bgra;
};

using FileBytes = std::span<const std::uint8_t>;

// True when width x height is at least 1 x 1 and within kMaxImagePixels.
inline bool IsAcceptableImageSize(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
         width * height <= kMaxImagePixels;
}

}  // namespace d3dx9
