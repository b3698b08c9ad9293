// A top level worked out from the kept picture, texel by texel or made whole, against
// the plain way: the whole image resampled (ResampleTriangle), then converted.
#include "d3dx9/resampled_texels.h"

#include "d3dx9/read_jpeg.h"
#include "d3dx9/testing/reader_testing.h"
#include "d3dx9/texel_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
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

// Every texel of `texels`, made whole, one by one and in footprints with their right
// and lower neighbours (wrapped at the far edges), against the plain way's level.
void ExpectThePlainWays(const ResampledTexels& texels, const std::vector<std::uint8_t>& plain,
                        std::size_t pitch, TextureSize level, D3DFORMAT format,
                        const std::string& way) {
  std::vector<std::uint8_t> filled(plain.size());
  ASSERT_TRUE(texels.Fill(filled.data(), pitch)) << way;
  for (std::uint32_t y = 0; y < level.height; ++y) {
    const std::size_t row = y * pitch, bytes = level.width * LoaderBytesPerTexel(format);
    ASSERT_TRUE(std::equal(&plain[row], &plain[row] + bytes, &filled[row])) << way << ", row " << y;
    for (std::uint32_t x = 0; x < level.width; ++x) {
      ASSERT_EQ(texels.Texel32(static_cast<int>(x), static_cast<int>(y)),
                StoredTexel(plain, pitch, format, x, y))
          << way << ", texel " << x << ", " << y;
    }
  }
  for (std::uint32_t y0 = 0; y0 < level.height; ++y0) {
    const std::uint32_t y1 = (y0 + 1) % level.height;
    for (std::uint32_t x0 = 0; x0 < level.width; ++x0) {
      const std::uint32_t x1 = (x0 + 1) % level.width;
      std::uint32_t words[4];
      texels.Footprint(static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0),
                       static_cast<int>(y1), words);
      const std::uint32_t want[4] = {StoredTexel(plain, pitch, format, x0, y0),
                                     StoredTexel(plain, pitch, format, x1, y0),
                                     StoredTexel(plain, pitch, format, x0, y1),
                                     StoredTexel(plain, pitch, format, x1, y1)};
      ASSERT_TRUE(std::equal(words, words + 4, want)) << way << ", footprint " << x0 << ", " << y0;
    }
  }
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
  ExpectThePlainWays(rows, plain, pitch, c.level, c.format, "rows kept");
  ExpectThePlainWays(ResampledTexels(image, c.level), plain, pitch, c.level, c.format, "image kept");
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

// Keeps the picture as a JPEG reader offers it, as the loader's kept pictures do.
class KeptPicture final : public RowSink {
 public:
  explicit KeptPicture(TextureSize level) : level_(level) {}
  bool Begin(std::uint32_t width, std::uint32_t height, D3DFORMAT format) noexcept override {
    texels_.emplace(width, height, format, level_);
    return true;
  }
  std::uint8_t* NextRow() noexcept override { return nullptr; }  // never asked: B, G, R at least
  void RowDone() noexcept override {}
  std::uint8_t* BgrRows() noexcept override { return texels_->BgrRows(); }
  std::optional<Ycc420Planes> KeepYcc420(const Ycc420Layout& layout) noexcept override {
    return texels_->KeepYcc420(layout);
  }
  ResampledTexels& texels() { return *texels_; }

 private:
  TextureSize level_;
  std::optional<ResampledTexels> texels_;
};

struct JpegCase {
  const char* name;
  const char* file;  // 4:2:0, of a height that is not a whole number of blocks
  TextureSize level;
};

class JpegPlanesTest : public ::testing::TestWithParam<JpegCase> {};

// The planes' pixels are libjpeg's own B, G, R, so the level is the plain way's from
// the picture libjpeg decodes, even where the file ends early.
TEST_P(JpegPlanesTest, TheLevelIsThePlainWaysFromTheDecodedPicture) {
  const JpegCase& c = GetParam();
  const std::vector<std::uint8_t> file = testing::ReadWholeFile(testing::SharedTestdata(c.file));
  const ReadResult image = ReadJpeg(file);
  ASSERT_TRUE(image.has_value());
  KeptPicture kept(c.level);
  ASSERT_EQ(ReadJpegRows(file, kept).kind, ReadOutcome::Kind::kDecoded);
  ASSERT_EQ(kept.texels().BgrRows(), nullptr);  // the rows gave way to the planes
  const std::size_t pitch = c.level.width * 4 + 8;
  ExpectThePlainWays(kept.texels(), PlainLevel(*image, c.level, pitch), pitch, c.level,
                     D3DFMT_X8R8G8B8, "planes kept");
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegPlanesTest,
    ::testing::Values(JpegCase{"Enlarged", "jpeg/libjpeg-turbo/testorig.jpg", {512, 256}},
                      JpegCase{"Shrunk", "jpeg/libjpeg-turbo/testorig.jpg", {64, 32}},
                      JpegCase{"EvenHeight", "jpeg/wuffs/bricks-color.jpeg", {256, 128}},
                      JpegCase{"ProgressiveAndTruncated",
                               "jpeg/wuffs/peacock.progressive.truncated.jpeg", {128, 128}}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

// A layout that does not fit the picture, or chroma libjpeg upsamples another way,
// leaves the rows kept.
TEST(ResampledTexelsPlanes, AreRefusedForALayoutThatDoesNotFit) {
  const Ycc420Layout fits{104, 64, 56, 51, 31};  // a 101 x 61 picture
  ResampledTexels texels(101, 61, D3DFMT_X8R8G8B8, {128, 64});
  const Ycc420Layout wrong[] = {{96, 64, 56, 51, 31},   // luma narrower than the picture
                                {104, 48, 56, 51, 31},  // too few rows
                                {104, 64, 56, 50, 31},  // chroma width not half the width
                                {104, 64, 56, 51, 30},  // nor its height
                                {104, 64, 48, 51, 31}};  // chroma rows narrower than it
  for (const Ycc420Layout& layout : wrong) {
    EXPECT_FALSE(texels.KeepYcc420(layout).has_value()) << layout.lumaStride << " " << layout.lumaRows;
    EXPECT_NE(texels.BgrRows(), nullptr);
  }
  ResampledTexels narrow(5, 4, D3DFMT_X8R8G8B8, {8, 8});  // chroma 3 wide: the fancy way
  EXPECT_TRUE(narrow.KeepYcc420({8, 16, 8, 3, 2}).has_value());
  ResampledTexels narrower(4, 4, D3DFMT_X8R8G8B8, {8, 8});  // chroma 2 wide: another way
  EXPECT_FALSE(narrower.KeepYcc420({8, 16, 8, 2, 2}).has_value());
  ResampledTexels grey(101, 61, D3DFMT_L8, {128, 64});
  EXPECT_FALSE(grey.KeepYcc420(fits).has_value());
  EXPECT_TRUE(texels.KeepYcc420(fits).has_value());
  EXPECT_EQ(texels.BgrRows(), nullptr);
}

}  // namespace
}  // namespace d3dx9
