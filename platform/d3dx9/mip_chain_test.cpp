/*
 * Checks the mip chain's level count, its 2 x 2 box filter and the finished chain. The images are
 * small and their bytes follow a fixed pattern, so the filter's expected values are averaged again
 * here from the source pixels instead of being stored.
 */
#include "d3dx9/mip_chain.h"

#include <gtest/gtest.h>

namespace d3dx9 {
namespace {

DecodedImage Numbered(std::uint32_t width, std::uint32_t height) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.format = D3DFMT_A8R8G8B8;
  // The remainder keeps each value within 0 to 250, and as 251 is prime no value repeats in the
  // first 251 bytes: byte 35 is 245 and byte 36 wraps to 1.
  for (std::uint32_t i = 0; i < width * height * 4; ++i) image.bgra.push_back(static_cast<std::uint8_t>(i * 7 % 251));
  return image;
}

TEST(MipChainTest, FullChainGoesDownToOneByOne) {
  EXPECT_EQ(FullChainLevelCount(1, 1), 1u);
  // The longer side decides: 512 halves nine times to reach 1, and the base level makes ten.
  EXPECT_EQ(FullChainLevelCount(512, 256), 10u);
  EXPECT_EQ(FullChainLevelCount(1, 8), 4u);
  EXPECT_EQ(FullChainLevelCount(4096, 4096), 13u);
}

TEST(MipChainTest, EachTexelIsTheRoundedMeanOfTheTwoByTwoItCovers) {
  const DecodedImage level = Numbered(4, 2);
  const DecodedImage half = HalveWithBoxFilter(level);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 1u);
  for (std::uint32_t x = 0; x < 2; ++x) {
    for (int c = 0; c < 4; ++c) {
      const auto at = [&](std::uint32_t sx, std::uint32_t sy) { return level.bgra[(sy * 4 + sx) * 4 + c]; };
      // The bytes add up as int, so the sum cannot wrap. For x = 0, c = 0 they are 0, 28, 112 and
      // 140, mean 70.
      const double mean = (at(2 * x, 0) + at(2 * x + 1, 0) + at(2 * x, 1) + at(2 * x + 1, 1)) / 4.0;
      EXPECT_NEAR(half.bgra[x * 4 + c], mean, 0.5) << x << "," << c;
    }
  }
}

TEST(MipChainTest, AOneWideLevelAveragesPairsAlongItsLength) {
  const DecodedImage column = Numbered(1, 4);
  const DecodedImage half = HalveWithBoxFilter(column);
  ASSERT_EQ(half.width, 1u);
  ASSERT_EQ(half.height, 2u);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (int c = 0; c < 4; ++c) {
      const double mean = (column.bgra[(2 * y) * 4 + c] + column.bgra[(2 * y + 1) * 4 + c]) / 2.0;
      EXPECT_NEAR(half.bgra[y * 4 + c], mean, 0.5);
    }
  }
}

TEST(MipChainTest, BuildsEveryLevelFromTheOneAbove) {
  const std::vector<DecodedImage> levels = BuildMipChain(Numbered(8, 2), FullChainLevelCount(8, 2));
  ASSERT_EQ(levels.size(), 4u);
  // A side that has reached 1 stays there while the other goes on halving.
  const std::uint32_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(levels[i].width, sizes[i][0]);
    EXPECT_EQ(levels[i].height, sizes[i][1]);
    EXPECT_EQ(levels[i].format, D3DFMT_A8R8G8B8);
  }
  // Rounding at each of the three steps moves the last texel at most half a level each.
  for (int c = 0; c < 4; ++c) {
    double total = 0;
    for (std::size_t i = 0; i < 16; ++i) total += levels[0].bgra[i * 4 + c];
    // Each step weighs its sources equally, so the last texel stands for the plain mean of all 16
    // base texels.
    EXPECT_NEAR(levels[3].bgra[c], total / 16, 1.5) << c;
  }
}

}  // namespace
}  // namespace d3dx9
