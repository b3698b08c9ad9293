#include "d3dx9/read_bmp.h"

#include "d3dx9/reader_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace d3dx9 {
namespace {

using testing::Matches;
using testing::ReadTestFile;
using testing::ReferenceDecode;

struct SuiteCase {
  const char* file;
  const char* reference;
  D3DFORMAT format;
  bool compare_alpha;
};

std::ostream& operator<<(std::ostream& out, const SuiteCase& c) { return out << c.file; }

class BmpSuiteTest : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(BmpSuiteTest, DecodesLikeTheReference) {
  const SuiteCase& c = GetParam();
  const auto bytes = ReadTestFile(c.file);
  ASSERT_FALSE(bytes.empty());
  const auto image = ReadBmp(bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, c.format);
  if (image->format != D3DFMT_A8R8G8B8) EXPECT_TRUE(testing::IsOpaque(*image));
  const auto reference = ReferenceDecode(c.reference);
  ASSERT_GT(reference.width, 0u) << "Pillow could not read " << c.reference;
  EXPECT_TRUE(Matches(*image, reference, c.compare_alpha));
}

constexpr D3DFORMAT kL8 = D3DFMT_L8;
constexpr D3DFORMAT kX8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT kA8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT kX1 = D3DFMT_X1R5G5B5;
constexpr D3DFORMAT k565 = D3DFMT_R5G6B5;

// Every good file of the suite, against the suite's own renderings.
INSTANTIATE_TEST_SUITE_P(Good, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmpsuite/g/pal1.bmp", "bmpsuite/html/pal1.png", kL8, true},
    SuiteCase{"bmpsuite/g/pal1bg.bmp", "bmpsuite/html/pal1bg.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal1wb.bmp", "bmpsuite/html/pal1.png", kL8, true},
    SuiteCase{"bmpsuite/g/pal4.bmp", "bmpsuite/html/pal4.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal4gs.bmp", "bmpsuite/html/pal4gs.png", kL8, true},
    SuiteCase{"bmpsuite/g/pal4rle.bmp", "bmpsuite/html/pal4.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8-0.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8gs.bmp", "bmpsuite/html/pal8gs.png", kL8, true},
    SuiteCase{"bmpsuite/g/pal8nonsquare.bmp", "bmpsuite/html/pal8nonsquare-e.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8os2.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8rle.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8topdown.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8v4.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8v5.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8w124.bmp", "bmpsuite/html/pal8w124.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8w125.bmp", "bmpsuite/html/pal8w125.png", kX8, true},
    SuiteCase{"bmpsuite/g/pal8w126.bmp", "bmpsuite/html/pal8w126.png", kX8, true},
    SuiteCase{"bmpsuite/g/rgb16-565.bmp", "bmpsuite/html/rgb16-565.png", k565, true},
    SuiteCase{"bmpsuite/g/rgb16-565pal.bmp", "bmpsuite/html/rgb16-565.png", k565, true},
    SuiteCase{"bmpsuite/g/rgb16.bmp", "bmpsuite/html/rgb16.png", kX1, true},
    SuiteCase{"bmpsuite/g/rgb16bfdef.bmp", "bmpsuite/html/rgb16.png", kX1, true},
    SuiteCase{"bmpsuite/g/rgb24.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/g/rgb24pal.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/g/rgb32.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/g/rgb32bf.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/g/rgb32bfdef.bmp", "bmpsuite/html/rgb24.png", kX8, true}));

// The questionable files this reader decodes. RLE pixels left unset take palette entry 0
// (the suite's "-0" renderings).
INSTANTIATE_TEST_SUITE_P(Questionable, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmpsuite/q/pal1p1.bmp", "bmpsuite/html/pal1p1.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal2.bmp", "bmpsuite/html/pal2.png", kL8, true},
    SuiteCase{"bmpsuite/q/pal2color.bmp", "bmpsuite/html/pal2color.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal4rlecut.bmp", "bmpsuite/html/pal4rlecut-0.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal4rletrns.bmp", "bmpsuite/html/pal4rletrns-0.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8offs.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2-hs.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2-sz.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2sp.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2v2-16.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2v2-40sz.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2v2-sz.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8os2v2.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8oversizepal.bmp", "bmpsuite/html/pal8.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8rlecut.bmp", "bmpsuite/html/pal8rlecut-0.png", kX8, true},
    SuiteCase{"bmpsuite/q/pal8rletrns.bmp", "bmpsuite/html/pal8rletrns-0.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb16-231.bmp", "bmpsuite/html/rgb16-231.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb16-3103.bmp", "bmpsuite/html/rgb16-3103.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb16faketrns.bmp", "bmpsuite/html/rgb16.png", kX1, true},
    SuiteCase{"bmpsuite/q/rgb24largepal.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb24lprof.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb24prof.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb32-111110.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb32-7187.bmp", "bmpsuite/html/rgb32-7187.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgb32-xbgr.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    // Its fourth bytes are not zero, so they are alpha.
    SuiteCase{"bmpsuite/q/rgb32fakealpha.bmp", "bmpsuite/html/rgb24.png", kA8, false},
    SuiteCase{"bmpsuite/q/rgb32h52.bmp", "bmpsuite/html/rgb24.png", kX8, true},
    SuiteCase{"bmpsuite/q/rgba16-1924.bmp", "bmpsuite/html/rgba16-1924.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba16-4444.bmp", "bmpsuite/html/rgba16-4444.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba16-5551.bmp", "bmpsuite/html/rgba16-5551.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32-1.bmp", "bmpsuite/html/rgba32.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32-1010102.bmp", "bmpsuite/html/rgba32-1010102.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32-2.bmp", "bmpsuite/html/rgba32.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32-61754.bmp", "bmpsuite/html/rgba32-61754.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32-81284.bmp", "bmpsuite/html/rgba32-81284.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32abf.bmp", "bmpsuite/html/rgba32.png", kA8, true},
    SuiteCase{"bmpsuite/q/rgba32h56.bmp", "bmpsuite/html/rgba32.png", kA8, true}));

// Bad files that still describe a whole image: indices past the palette read as black, a
// missing blue mask gives blue 0, odd densities do not matter.
INSTANTIATE_TEST_SUITE_P(BadButLenient, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmpsuite/b/rgb16-880.bmp", "bmpsuite/html/rgb16-880.png", kX8, true},
    SuiteCase{"bmpsuite/b/baddens1.bmp", "bmpsuite/html/pal1.png", kL8, true},
    SuiteCase{"bmpsuite/b/baddens2.bmp", "bmpsuite/html/pal1.png", kL8, true}));

// The image crate's extras, against its renderings. Alpha that is zero everywhere is no
// alpha, so the A1/A4 files (whose renderings are fully transparent) decode opaque.
INSTANTIATE_TEST_SUITE_P(ImageRs, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmp-image-rs/images/Core_1_Bit.bmp", "bmp-image-rs/reference/Core_1_Bit.bmp.png", kL8, true},
    SuiteCase{"bmp-image-rs/images/Core_4_Bit.bmp", "bmp-image-rs/reference/Core_4_Bit.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_1_Bit.bmp", "bmp-image-rs/reference/Info_1_Bit.bmp.png", kL8, true},
    SuiteCase{"bmp-image-rs/images/Info_1_Bit_Top_Down.bmp", "bmp-image-rs/reference/Info_1_Bit_Top_Down.bmp.png", kL8, true},
    SuiteCase{"bmp-image-rs/images/Info_4_Bit.bmp", "bmp-image-rs/reference/Info_4_Bit.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_4_Bit_Top_Down.bmp", "bmp-image-rs/reference/Info_4_Bit_Top_Down.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_8_Bit.bmp", "bmp-image-rs/reference/Info_8_Bit.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_8_Bit_Top_Down.bmp", "bmp-image-rs/reference/Info_8_Bit_Top_Down.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_A8_R8_G8_B8.bmp", "bmp-image-rs/reference/Info_A8_R8_G8_B8.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_A8_R8_G8_B8_Top_Down.bmp", "bmp-image-rs/reference/Info_A8_R8_G8_B8_Top_Down.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_R8_G8_B8.bmp", "bmp-image-rs/reference/Info_R8_G8_B8.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_R8_G8_B8_Top_Down.bmp", "bmp-image-rs/reference/Info_R8_G8_B8_Top_Down.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/Info_X1_R5_G5_B5.bmp", "bmp-image-rs/reference/Info_X1_R5_G5_B5.bmp.png", kX1, true},
    SuiteCase{"bmp-image-rs/images/Info_X1_R5_G5_B5_Top_Down.bmp", "bmp-image-rs/reference/Info_X1_R5_G5_B5_Top_Down.bmp.png", kX1, true},
    SuiteCase{"bmp-image-rs/images/V3_A1_R5_G5_B5.bmp", "bmp-image-rs/reference/V3_A1_R5_G5_B5.bmp.png", kX1, false},
    SuiteCase{"bmp-image-rs/images/V3_A1_R5_G5_B5_Top_Down.bmp", "bmp-image-rs/reference/V3_A1_R5_G5_B5_Top_Down.bmp.png", kX1, false},
    SuiteCase{"bmp-image-rs/images/V3_A4_R4_G4_B4.bmp", "bmp-image-rs/reference/V3_A4_R4_G4_B4.bmp.png", kX8, false},
    SuiteCase{"bmp-image-rs/images/V3_A4_R4_G4_B4_Top_Down.bmp", "bmp-image-rs/reference/V3_A4_R4_G4_B4_Top_Down.bmp.png", kX8, false},
    SuiteCase{"bmp-image-rs/images/V3_R5_G6_B5.bmp", "bmp-image-rs/reference/V3_R5_G6_B5.bmp.png", k565, true},
    SuiteCase{"bmp-image-rs/images/V3_R5_G6_B5_Top_Down.bmp", "bmp-image-rs/reference/V3_R5_G6_B5_Top_Down.bmp.png", k565, true},
    SuiteCase{"bmp-image-rs/images/V3_X4_R4_G4_B4.bmp", "bmp-image-rs/reference/V3_X4_R4_G4_B4.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/V3_X4_R4_G4_B4_Top_Down.bmp", "bmp-image-rs/reference/V3_X4_R4_G4_B4_Top_Down.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/V3_X8_R8_G8_B8.bmp", "bmp-image-rs/reference/V3_X8_R8_G8_B8.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/V3_X8_R8_G8_B8_Top_Down.bmp", "bmp-image-rs/reference/V3_X8_R8_G8_B8_Top_Down.bmp.png", kX8, true},
    SuiteCase{"bmp-image-rs/images/V4_A8_R8_G8_B8.bmp", "bmp-image-rs/reference/V4_A8_R8_G8_B8.bmp.png", kA8, true},
    SuiteCase{"bmp-image-rs/images/V4_R5_G6_B5.bmp", "bmp-image-rs/reference/V4_R5_G6_B5.bmp.png", k565, true},
    SuiteCase{"bmp-image-rs/images/V5_A1_R5_G5_B5.bmp", "bmp-image-rs/reference/V5_A1_R5_G5_B5.bmp.png", kA8, true},
    SuiteCase{"bmp-image-rs/images/V5_A8_R8_G8_B8_Rgb.bmp", "bmp-image-rs/reference/V5_A8_R8_G8_B8_Rgb.bmp.png", kA8, true}));

class BmpRefusedTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpRefusedTest, IsRefused) {
  const auto bytes = ReadTestFile(GetParam());
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(ReadBmp(bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(Suites, BmpRefusedTest, ::testing::Values(
    "bmpsuite/b/badbitcount.bmp", "bmpsuite/b/badbitssize.bmp", "bmpsuite/b/badfilesize.bmp",
    "bmpsuite/b/badheadersize.bmp", "bmpsuite/b/badpalettesize.bmp", "bmpsuite/b/badplanes.bmp",
    "bmpsuite/b/badrle.bmp", "bmpsuite/b/badrle4.bmp", "bmpsuite/b/badrle4bis.bmp",
    "bmpsuite/b/badrle4ter.bmp", "bmpsuite/b/badrlebis.bmp", "bmpsuite/b/badrleter.bmp",
    "bmpsuite/b/badwidth.bmp", "bmpsuite/b/reallybig.bmp", "bmpsuite/b/rletopdown.bmp",
    "bmpsuite/b/shortfile.bmp",
    // Encodings this reader does not take: Huffman 1D, embedded JPEG and PNG, RLE24, 64 bits,
    // the bitmap-array container.
    "bmpsuite/q/pal1huffmsb.bmp", "bmpsuite/q/rgb24jpeg.bmp", "bmpsuite/q/rgb24png.bmp",
    "bmpsuite/q/rgb24rle24.bmp", "bmpsuite/q/rgba64.bmp", "bmpsuite/x/ba-bm.bmp",
    "bmp-image-rs/bad/Bad_clrsUsed.bmp", "bmp-image-rs/bad/Bad_height.bmp",
    "bmp-image-rs/bad/Bad_width.bmp", "bmp-image-rs/bad/Bad_unusual_extend_buffer_usage.bmp",
    // Runs past the end of a row.
    "bmp-image-rs/images/imagemagick_invalid_run_length_issue_2321.bmp",
    "bmp-image-rs/lenient/rle_overflow.bmp"));

}  // namespace
}  // namespace d3dx9
