// A new image holds its fill in every pixel, whether it is small enough for the heap or
// large enough for huge pages faulted in beside the zeroing.
#include "d3dx9/image_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

using d3dx9::AllocateImage;

TEST(AllocateImage, HoldsItsFillInEveryPixel) {
  struct Case {
    std::uint32_t width, height;
    std::array<std::uint8_t, 4> fill;
  };
  const Case cases[] = {
      {16, 16, {0, 0, 0, 0}},
      {16, 16, {1, 2, 3, 255}},
      {1100, 1000, {0, 0, 0, 0}},  // 4.4 MB: huge pages
      {1100, 1000, {9, 8, 7, 255}},
  };
  for (const Case& c : cases) {
    const auto image = AllocateImage(c.width, c.height, D3DFMT_A8R8G8B8, c.fill);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->bgra.size(), std::size_t{c.width} * c.height * 4);
    for (std::size_t i = 0; i < image->bgra.size(); i += 4) {
      ASSERT_EQ(std::memcmp(image->bgra.data() + i, c.fill.data(), 4), 0)
          << c.width << " x " << c.height << ", byte " << i;
    }
  }
}

}  // namespace
