/*
 * Checks that pushing an image row by row gives the same bytes as resampling it whole. Each case
 * fills a source with repeatable noise, takes ResampleTriangle's result as the expected one, then
 * collects what the callback receives. The callback runs inside PushRow, so all output has arrived
 * once the last push returns.
 */
#include "d3dx9/row_resampler.h"

#include <gtest/gtest.h>

#include <random>

namespace d3dx9 {
namespace {

struct ResizeCase {
  std::uint32_t sourceWidth, sourceHeight, width, height;
};

// GoogleTest prints a failing case's parameter through this, as sizes instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ResizeCase& c) {
  return out << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height;
}

class RowResamplerTest : public ::testing::TestWithParam<ResizeCase> {};

// Fed row by row, the resampler gives ResampleTriangle's bytes, each row once and in order.
TEST_P(RowResamplerTest, GivesTheWholeImageResampleByteForByte) {
  const ResizeCase& c = GetParam();
  DecodedImage source;
  source.width = c.sourceWidth;
  source.height = c.sourceHeight;
  source.bgra.resize(std::size_t{c.sourceWidth} * c.sourceHeight * 4);
  std::mt19937 random(c.sourceWidth * 131 + c.sourceHeight);
  for (std::uint8_t& byte : source.bgra) byte = static_cast<std::uint8_t>(random());
  const DecodedImage expected = ResampleTriangle(source, c.width, c.height);

  ImageBytes got;
  std::uint32_t nextRow = 0;
  RowResampler resampler(c.sourceWidth, c.sourceHeight, c.width, c.height,
                         [&](std::uint32_t y, const std::uint8_t* bgra) {
                           EXPECT_EQ(y, nextRow++);
                           // Copied at once, since the resampler writes its next row into the same
                           // buffer.
                           got.insert(got.end(), bgra, bgra + std::size_t{c.width} * 4);
                         });
  const std::size_t stride = std::size_t{c.sourceWidth} * 4;
  for (std::uint32_t y = 0; y < c.sourceHeight; ++y) resampler.PushRow(&source.bgra[y * stride]);
  EXPECT_EQ(nextRow, c.height);
  EXPECT_TRUE(got == expected.bgra);
}

// Widths 2 and 1 alone reach EmitRow's one-texel loop: they make 8 and 4 values, under its step of
// 16, while the other widths are multiples of four texels.
INSTANTIATE_TEST_SUITE_P(Sizes, RowResamplerTest,
                         ::testing::Values(ResizeCase{3, 5, 4, 8}, ResizeCase{300, 200, 512, 256},
                                           ResizeCase{1000, 7, 1024, 8}, ResizeCase{5, 3, 2, 1},
                                           ResizeCase{1, 9, 1, 16}, ResizeCase{129, 65, 128, 64},
                                           ResizeCase{2050, 3, 2048, 4}, ResizeCase{17, 1000, 32, 512},
                                           ResizeCase{1, 1, 4, 4}, ResizeCase{999, 1, 256, 1},
                                           ResizeCase{64, 64, 64, 64}));

}  // namespace
}  // namespace d3dx9
