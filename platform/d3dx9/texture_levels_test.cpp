/*
 * Checks the device-free path from a decoded image to a texture's levels, once with an image that
 * must be resampled and once with one that already fits. Both look at the level count, the top
 * level and the dither DitherFor picks from topResampled.
 */
#include "d3dx9/texture_levels.h"

#include <gtest/gtest.h>

namespace d3dx9 {
namespace {

DecodedImage Gradient(std::uint32_t width, std::uint32_t height, D3DFORMAT format) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.format = format;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Neighbouring columns and rows differ, so a shifted or swapped copy would not compare
      // equal.
      const auto v = static_cast<std::uint8_t>((x + 3 * y) % 256);
      image.bgra.insert(image.bgra.end(), {v, v, v, 255});
    }
  }
  return image;
}

TEST(TextureLevelsTest, A300By200ImageMakesA512By256TextureWithItsFullChain) {
  const TextureLevels texture = BuildTextureLevels(Gradient(300, 200, D3DFMT_L8), DeviceTextureLimits());
  EXPECT_EQ(texture.format, D3DFMT_L8);
  EXPECT_TRUE(texture.topResampled);
  // The longer side sets the count: 512 halves nine times to reach 1, giving ten levels.
  ASSERT_EQ(texture.levels.size(), 10u);
  EXPECT_EQ(texture.levels[0].width, 512u);
  EXPECT_EQ(texture.levels[0].height, 256u);
  EXPECT_EQ(texture.levels[9].width, 1u);
  EXPECT_EQ(texture.levels[9].height, 1u);
  EXPECT_EQ(DitherFor(texture, 0), Dither::kOrdered4x4);
}

TEST(TextureLevelsTest, AnImageOfTheTextureSizeIsCopiedUnchanged) {
  const DecodedImage image = Gradient(64, 16, D3DFMT_X1R5G5B5);
  const TextureLevels texture = BuildTextureLevels(image, DeviceTextureLimits());
  EXPECT_FALSE(texture.topResampled);
  ASSERT_EQ(texture.levels.size(), 7u);
  EXPECT_EQ(texture.levels[0].bgra, image.bgra);
  EXPECT_EQ(DitherFor(texture, 0), Dither::kNone);
  EXPECT_EQ(DitherFor(texture, 1), Dither::kOrdered4x4);
}

}  // namespace
}  // namespace d3dx9
