// A top level worked out from the kept picture, texel by texel or made whole, against
// the plain way: the whole image resampled (ResampleTriangle), then converted.
#include "d3dx9/resampled_texels.h"

#include "d3dx9/texel_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace d3dx9 {
namespace {

// Random bytes, as a reader gives them: grey for L8, alpha random for every format
// (X8R8G8B8 must ignore it).
DecodedImage Noise(std::uint32_t width, std::uint32_t height, D3DFORMAT format, unsigned seed) {
  DecodedImage image{width, height, format, ImageBytes(std::size_t{width} * height * 4)};
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < image.bgra.size(); i += 4) {
    for (int c = 0; c < 4; ++c) image.bgra[i + c] = static_cast<std::uint8_t>(random());
    if (format == D3DFMT_L8) image.bgra[i] = image.bgra[i + 2] = image.bgra[i + 1];
  }
  return image;
}

// The plain way's level, stored in `format`.
std::vector<std::uint8_t> PlainLevel(const DecodedImage& image, TextureSize size, std::size_t pitch) {
  const DecodedImage top = ResampleTriangle(image, size.width, size.height);
  std::vector<std::uint8_t> bits(pitch * size.height);
  ConvertLevel(top, image.format, Dither::kNone, bits.data(), pitch);
  return bits;
}

// Texel (x, y) of a stored level as the sampler reads it: bytes B, G, R, A.
std::uint32_t StoredTexel(const std::vector<std::uint8_t>& bits, std::size_t pitch, D3DFORMAT format,
                          std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* at = &bits[y * pitch + x * LoaderBytesPerTexel(format)];
  if (format == D3DFMT_L8) return at[0] * 0x010101u | 0xFF000000u;
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  return format == D3DFMT_X8R8G8B8 ? word | 0xFF000000u : word;
}

struct Case {
  const char* name;
  std::uint32_t width, height;
  TextureSize level;
  D3DFORMAT format;
};

class ResampledTexelsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ResampledTexelsTest, EveryTexelIsThePlainWaysWhetherWorkedOutOrMadeWhole) {
  const Case& c = GetParam();
  const DecodedImage image = Noise(c.width, c.height, c.format, c.width * 31 + c.height);
  const std::size_t pitch = c.level.width * LoaderBytesPerTexel(c.format) + 8;  // padded rows
  const std::vector<std::uint8_t> plain = PlainLevel(image, c.level, pitch);

  ResampledTexels rows(c.width, c.height, c.format, c.level);
  for (std::uint32_t y = 0; y < c.height; ++y) {
    rows.PutRow(y, &image.bgra[std::size_t{y} * c.width * 4]);
  }
  const ResampledTexels whole(image, c.level);
  for (const ResampledTexels* texels : std::initializer_list<const ResampledTexels*>{&rows, &whole}) {
    const std::string way = texels == &rows ? "rows kept" : "image kept";
    std::vector<std::uint8_t> filled(plain.size());
    ASSERT_TRUE(texels->Fill(filled.data(), pitch)) << way;
    for (std::uint32_t y = 0; y < c.level.height; ++y) {
      const std::size_t row = y * pitch, bytes = c.level.width * LoaderBytesPerTexel(c.format);
      ASSERT_TRUE(std::equal(&plain[row], &plain[row] + bytes, &filled[row])) << way << ", row " << y;
      for (std::uint32_t x = 0; x < c.level.width; ++x) {
        ASSERT_EQ(texels->Texel32(static_cast<int>(x), static_cast<int>(y)),
                  StoredTexel(plain, pitch, c.format, x, y))
            << way << ", texel " << x << ", " << y;
      }
    }
    // Footprints with their right and lower neighbours, wrapped at the far edges.
    for (std::uint32_t y0 = 0; y0 < c.level.height; ++y0) {
      const std::uint32_t y1 = (y0 + 1) % c.level.height;
      for (std::uint32_t x0 = 0; x0 < c.level.width; ++x0) {
        const std::uint32_t x1 = (x0 + 1) % c.level.width;
        std::uint32_t words[4];
        texels->Footprint(static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0),
                          static_cast<int>(y1), words);
        const std::uint32_t want[4] = {StoredTexel(plain, pitch, c.format, x0, y0),
                                       StoredTexel(plain, pitch, c.format, x1, y0),
                                       StoredTexel(plain, pitch, c.format, x0, y1),
                                       StoredTexel(plain, pitch, c.format, x1, y1)};
        ASSERT_TRUE(std::equal(words, words + 4, want)) << way << ", footprint " << x0 << ", " << y0;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResampledTexelsTest,
    ::testing::Values(Case{"Enlarged", 300, 200, {512, 256}, D3DFMT_X8R8G8B8},
                      Case{"EnlargedWithAlpha", 75, 50, {128, 64}, D3DFMT_A8R8G8B8},
                      Case{"EnlargedGrey", 75, 50, {128, 64}, D3DFMT_L8},
                      Case{"ShrunkByMoreThanTwo", 130, 70, {32, 16}, D3DFMT_X8R8G8B8},
                      Case{"ShrunkWithAlpha", 130, 70, {64, 64}, D3DFMT_A8R8G8B8},
                      Case{"ShrunkTwelveTimesGrey", 40, 200, {32, 16}, D3DFMT_L8},
                      Case{"OnePixelSpread", 1, 1, {4, 2}, D3DFMT_X8R8G8B8},
                      Case{"OneRowAndOneColumn", 5, 1, {8, 8}, D3DFMT_A8R8G8B8}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d3dx9
