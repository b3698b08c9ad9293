/*
 * Checks the conversion of BGRA8 levels to stored texels, byte by byte. Filled makes a level of
 * one colour and Convert runs ConvertLevel on it with no padding between rows, so the tests can
 * index texels directly. One texel per format fixes the memory order, sweeps over the input values
 * cover rounding and dither, and a wider pitch shows which bytes stay untouched.
 */
#include "d3dx9/texel_conversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace d3dx9 {
namespace {

DecodedImage Filled(std::uint32_t width, std::uint32_t height, std::uint8_t b, std::uint8_t g,
                    std::uint8_t r, std::uint8_t a) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  for (std::uint32_t i = 0; i < width * height; ++i) image.bgra.insert(image.bgra.end(), {b, g, r, a});
  return image;
}

std::vector<std::uint8_t> Convert(const DecodedImage& image, D3DFORMAT format, Dither dither) {
  const std::size_t pitch = image.width * LoaderBytesPerTexel(format);
  std::vector<std::uint8_t> out(pitch * image.height);
  ConvertLevel(image, format, dither, out.data(), pitch);
  return out;
}

struct TexelCase {
  D3DFORMAT format;
  std::vector<std::uint8_t> expected;  // one texel, memory order
};

class OneTexelTest : public ::testing::TestWithParam<TexelCase> {};

// Blue 0x10, green 0x84 (5-bit 16, 6-bit 33), red 0xFF, alpha 0x40.
TEST_P(OneTexelTest, WritesTheFormatsMemoryLayout) {
  // Green 132 becomes (132 * 31 + 127) / 255 = 16 in 5 bits and (132 * 63 + 127) / 255 = 33 in 6;
  // blue 16 becomes 623 / 255 = 2.
  const DecodedImage pixel = Filled(1, 1, 0x10, 0x84, 0xFF, 0x40);
  EXPECT_EQ(Convert(pixel, GetParam().format, Dither::kNone), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OneTexelTest,
    ::testing::Values(TexelCase{D3DFMT_A8R8G8B8, {0x10, 0x84, 0xFF, 0x40}},
                      TexelCase{D3DFMT_X8R8G8B8, {0x10, 0x84, 0xFF, 0xFF}},
                      TexelCase{D3DFMT_L8, {0x84}},
                      // x=1, r=31, g=16, b=2: 1 11111 10000 00010
                      TexelCase{D3DFMT_X1R5G5B5, {0x02, 0xFE}},
                      // r=31, g=33, b=2: 11111 100001 00010
                      TexelCase{D3DFMT_R5G6B5, {0x22, 0xFC}}));

// Without dither, values a reader widened from 5 or 6 bits by bit replication come back
// to exactly the bits they came from.
TEST(TexelConversionTest, UndoesBitReplicationExactly) {
  for (unsigned v5 = 0; v5 < 32; ++v5) {
    // The top bits fill the empty low ones: 16 widens to 128 | 4 = 132, which must reduce to 16
    // again.
    const auto wide = static_cast<std::uint8_t>(v5 << 3 | v5 >> 2);
    const std::vector<std::uint8_t> texel = Convert(Filled(1, 1, wide, wide, wide, 255), D3DFMT_X1R5G5B5, Dither::kNone);
    EXPECT_EQ(texel[0] | texel[1] << 8, 0x8000 | v5 << 10 | v5 << 5 | v5) << v5;
  }
  for (unsigned v6 = 0; v6 < 64; ++v6) {
    const auto wide = static_cast<std::uint8_t>(v6 << 2 | v6 >> 4);
    const std::vector<std::uint8_t> texel = Convert(Filled(1, 1, 0, wide, 0, 255), D3DFMT_R5G6B5, Dither::kNone);
    // Red and blue are 0, so shifting out the five blue bits leaves green alone.
    EXPECT_EQ((texel[0] | texel[1] << 8) >> 5, static_cast<int>(v6)) << v6;
  }
}

// A flat area dithered to 5 bits keeps its mean over each 4 x 4 block, using the two
// 5-bit values next to it.
TEST(TexelConversionTest, OrderedDitherKeepsTheMeanOfAFlatArea) {
  for (int value = 0; value < 256; ++value) {
    const auto v = static_cast<std::uint8_t>(value);
    const std::vector<std::uint8_t> texels = Convert(Filled(4, 4, v, v, v, 255), D3DFMT_X1R5G5B5, Dither::kOrdered4x4);
    double total = 0;
    int lowest = 31, highest = 0;
    for (std::size_t i = 0; i < 16; ++i) {
      const int blue = texels[i * 2] & 31;
      total += blue * 255.0 / 31;
      lowest = std::min(lowest, blue);
      highest = std::max(highest, blue);
    }
    // One 5-bit step is 255 / 31 = 8.23, so each texel that goes up moves the mean by 0.51, and
    // the nearest such mean is within 0.26. For value 4, 4 * 31 / 255 = 0.49, so 8 of the 16
    // texels become 1 and the mean is 4.11.
    EXPECT_NEAR(total / 16, value, 0.5) << value;
    EXPECT_LE(highest - lowest, 1) << value;
  }
}

TEST(TexelConversionTest, WritesRowsAtThePitchAndLeavesThePaddingAlone) {
  DecodedImage image = Filled(2, 2, 1, 2, 3, 4);
  std::vector<std::uint8_t> out(2 * 8, 0xAA);
  ConvertLevel(image, D3DFMT_A8R8G8B8, Dither::kNone, out.data(), 8);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
  std::vector<std::uint8_t> grey(2 * 4, 0xAA);
  // A row takes 2 of its 4 bytes here, so the last two must keep the 0xAA fill.
  ConvertLevel(image, D3DFMT_L8, Dither::kNone, grey.data(), 4);
  EXPECT_EQ(grey, (std::vector<std::uint8_t>{2, 2, 0xAA, 0xAA, 2, 2, 0xAA, 0xAA}));
}

TEST(TexelConversionTest, KnowsTheBytesOfEachFormat) {
  EXPECT_EQ(LoaderBytesPerTexel(D3DFMT_A8R8G8B8), 4u);
  EXPECT_EQ(LoaderBytesPerTexel(D3DFMT_X8R8G8B8), 4u);
  EXPECT_EQ(LoaderBytesPerTexel(D3DFMT_R5G6B5), 2u);
  EXPECT_EQ(LoaderBytesPerTexel(D3DFMT_X1R5G5B5), 2u);
  EXPECT_EQ(LoaderBytesPerTexel(D3DFMT_L8), 1u);
  EXPECT_EQ(LoaderBytesPerTexel(D3DFMT_V8U8), 0u);
}

}  // namespace
}  // namespace d3dx9
