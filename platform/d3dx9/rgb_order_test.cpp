// Every pixel count from none to a few steps of the vector loops and their ends: each
// pixel reordered, nothing outside the buffers touched (the buffers are sized exactly,
// so the sanitizer build also catches a read past them).
#include "d3dx9/rgb_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace d3dx9 {
namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(RgbOrder, SwapsRedAndBlueOfEveryPixel) {
  for (std::size_t count = 0; count <= 40; ++count) {
    const std::vector<std::uint8_t> rgb = RandomBytes(count * 3, static_cast<unsigned>(count));
    std::vector<std::uint8_t> pixels = rgb;
    SwapRedAndBlue(pixels.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(pixels[3 * i], rgb[3 * i + 2]) << count << " pixels, pixel " << i;
      ASSERT_EQ(pixels[3 * i + 1], rgb[3 * i + 1]) << count << " pixels, pixel " << i;
      ASSERT_EQ(pixels[3 * i + 2], rgb[3 * i]) << count << " pixels, pixel " << i;
    }
  }
}

TEST(RgbOrder, MakesOpaqueBgrxOfEveryPixelAndNoMore) {
  for (std::size_t count = 0; count <= 40; ++count) {
    const std::vector<std::uint8_t> rgb = RandomBytes(count * 3, static_cast<unsigned>(count));
    std::vector<std::uint8_t> bgrx(count * 4 + 1, 0x5A);  // one guard byte after
    RgbToBgrx(rgb.data(), count, bgrx.data());
    for (std::size_t i = 0; i < count; ++i) {
      const std::vector<std::uint8_t> expected = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0xFF};
      ASSERT_EQ(std::vector<std::uint8_t>(bgrx.begin() + 4 * i, bgrx.begin() + 4 * i + 4), expected)
          << count << " pixels, pixel " << i;
    }
    EXPECT_EQ(bgrx.back(), 0x5A) << count << " pixels";
  }
}

}  // namespace
}  // namespace d3dx9
