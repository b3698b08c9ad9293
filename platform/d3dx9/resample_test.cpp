/*
 * Checks the size choice and the triangle-filter resampling of d3dx9/resample.h against results
 * worked out separately. Size cases run through one parameterised test, while the resampling tests
 * build small BGRA pictures from a formula, resample them and compare bytes. The doubling and
 * halving tests recompute the filter in double precision, reading source pixels through a helper
 * that repeats the borders.
 */
#include "d3dx9/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace d3dx9 {
namespace {

// `value` is a plain function pointer, so the lambdas passed in cannot capture. Channels run 0 to
// 3 as B, G, R, A, and the format is left as DecodedImage sets it.
DecodedImage MakeImage(std::uint32_t width, std::uint32_t height,
                       std::uint8_t (*value)(std::uint32_t x, std::uint32_t y, int channel)) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.bgra.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) image.bgra[(std::size_t{y} * width + x) * 4 + c] = value(x, y, c);
    }
  }
  return image;
}

// Coordinates are signed so that a filter tap may fall outside the picture: x = -1 reads column 0
// and x = width reads the last column. The image must have at least one pixel.
std::uint8_t At(const DecodedImage& image, std::int64_t x, std::int64_t y, int channel) {
  x = std::clamp<std::int64_t>(x, 0, image.width - 1);
  y = std::clamp<std::int64_t>(y, 0, image.height - 1);
  return image.bgra[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4 + channel];
}

struct SizeCase {
  std::uint32_t width, height;
  TextureLimits limits;
  std::uint32_t expectedWidth, expectedHeight;
};

class ChooseTextureSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ChooseTextureSizeTest, RoundsEachSideUpThenKeepsWithinTheLimits) {
  const SizeCase& c = GetParam();
  const TextureSize size = ChooseTextureSize(c.width, c.height, c.limits);
  EXPECT_EQ(size.width, c.expectedWidth);
  EXPECT_EQ(size.height, c.expectedHeight);
}

constexpr TextureLimits kDevice{4096, 4096, 4096};
// 5000 would round up to 8192 and is held at 4096. The third limit bounds the ratio of the sides
// by cutting the longer: 3x100 rounds to 4x128, and a ratio of 8 leaves 4x32.
INSTANTIATE_TEST_SUITE_P(Sizes, ChooseTextureSizeTest,
                         ::testing::Values(SizeCase{300, 200, kDevice, 512, 256},
                                           SizeCase{1, 1, kDevice, 1, 1},
                                           SizeCase{256, 256, kDevice, 256, 256},
                                           SizeCase{257, 3, kDevice, 512, 4},
                                           SizeCase{5000, 100, kDevice, 4096, 128},
                                           SizeCase{16384, 16384, kDevice, 4096, 4096},
                                           SizeCase{1000, 1, kDevice, 1024, 1},
                                           SizeCase{64, 1, TextureLimits{64, 64, 4}, 4, 1},
                                           SizeCase{3, 100, TextureLimits{64, 64, 8}, 4, 32}));

TEST(DeviceTextureLimitsTest, AreTheDevicesStatedLimits) {
  const TextureLimits limits = DeviceTextureLimits();
  EXPECT_EQ(limits.maxWidth, 4096u);
  EXPECT_EQ(limits.maxHeight, 4096u);
}

TEST(ResampleTriangleTest, KeepsAConstantImageConstant) {
  // The channels hold 50, 110, 170 and 255, all different, so a swap between them would show as
  // well as a drift in value.
  const DecodedImage flat = MakeImage(37, 23, [](std::uint32_t, std::uint32_t, int c) {
    return static_cast<std::uint8_t>(c == 3 ? 255 : 50 + 60 * c);
  });
  // From 37x23 these enlarge both sides, reduce both, widen while shortening, and collapse to a
  // single pixel.
  for (const auto& [width, height] : {std::pair{64u, 32u}, {16u, 8u}, {128u, 4u}, {1u, 1u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const DecodedImage out = ResampleTriangle(flat, width, height);
    // Stops here on a wrong size, since the loop below trusts it.
    ASSERT_EQ(out.bgra.size(), std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < out.bgra.size(); ++i) ASSERT_EQ(out.bgra[i], flat.bgra[i % 4]) << i;
  }
}

// Doubling with a tent one source pixel wide is bilinear interpolation at the new pixel
// centres: each new pixel is 3/4 of its nearer and 1/4 of its farther source neighbour,
// the borders repeated.
TEST(ResampleTriangleTest, DoublingMatchesTheTentFilterInDoublePrecision) {
  // The remainder makes sharp jumps between neighbours: in blue, row 1 goes from 207 at x = 2 to 4
  // at x = 3.
  const DecodedImage source = MakeImage(5, 3, [](std::uint32_t x, std::uint32_t y, int c) {
    return static_cast<std::uint8_t>((x * 53 + y * 101 + c * 37) % 256);
  });
  const DecodedImage out = ResampleTriangle(source, 10, 6);
  // New pixel 3 has its centre at 1.75 in source units, nearest to pixel 1 (centre 1.5), then
  // pixel 2. Pixel 0 gives -1 as its farther neighbour and pixel 9 gives 5, both brought back
  // inside by At.
  const auto taps = [](std::uint32_t o) {
    const std::int64_t near = o / 2;
    const std::int64_t far = o % 2 == 0 ? near - 1 : near + 1;
    return std::pair{near, far};
  };
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      const auto [nearX, farX] = taps(x);
      const auto [nearY, farY] = taps(y);
      for (int c = 0; c < 4; ++c) {
        const double rowNear = 0.75 * At(source, nearX, nearY, c) + 0.25 * At(source, farX, nearY, c);
        const double rowFar = 0.75 * At(source, nearX, farY, c) + 0.25 * At(source, farX, farY, c);
        const double expected = 0.75 * rowNear + 0.25 * rowFar;
        // Half a unit allows for rounding to a byte, the rest for float error.
        EXPECT_NEAR(out.bgra[(y * 10 + x) * 4 + c], expected, 0.5 + 1e-3) << x << "," << y << "," << c;
      }
    }
  }
}

// Halving widens the tent to two source pixels: weights 1/8, 3/8, 3/8, 1/8 round each
// pair of source pixels, not just the pair's mean.
TEST(ResampleTriangleTest, HalvingWidensTheTentWithTheReduction) {
  const DecodedImage source = MakeImage(8, 1, [](std::uint32_t x, std::uint32_t, int) {
    return static_cast<std::uint8_t>(x % 2 == 0 ? 0 : 200 - x * 10);
  });
  const DecodedImage out = ResampleTriangle(source, 4, 1);
  for (std::int64_t o = 0; o < 4; ++o) {
    // For o = 1 this is (190 + 0 + 3 * 170 + 0) / 8 = 87.5, where the pair's mean would be 85. The
    // first and last outputs also reach past the row's ends.
    const double expected = (At(source, 2 * o - 1, 0, 0) + 3.0 * At(source, 2 * o, 0, 0) +
                             3.0 * At(source, 2 * o + 1, 0, 0) + At(source, 2 * o + 2, 0, 0)) / 8;
    EXPECT_NEAR(out.bgra[o * 4], expected, 0.5 + 1e-3) << o;
  }
}

TEST(ResampleTriangleTest, KeepsTheFormat) {
  DecodedImage grey = MakeImage(3, 3, [](std::uint32_t, std::uint32_t, int) -> std::uint8_t { return 9; });
  grey.format = D3DFMT_L8;
  EXPECT_EQ(ResampleTriangle(grey, 4, 4).format, D3DFMT_L8);
}

}  // namespace
}  // namespace d3dx9
