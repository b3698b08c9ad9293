/*
 * Exercises the BMP reader from two sides: bitmaps from public test suites, compared with
 * reference renderings, and small bitmaps built in memory, where a single property is set at a
 * time. Layout builders fill a BitmapLayout, BmpFile turns it into file bytes, and ReadBmp decodes
 * those into a top-row-first BGRA image that the tests compare with hand-worked values.
 * Parameterised tests take their cases from the INSTANTIATE lists: suite files that must decode,
 * suite files that must be refused, fixtures for the choice of format, and fixtures with a defect.
 * The tests share no mutable state and need no order among themselves.
 */
#include "d3dx9/read_bmp.h"

#include "d3dx9/testing/bitmap_fixture.h"
#include "d3dx9/testing/reader_suite.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3dx9 {
namespace {

using testing::BitmapLayout;
using testing::BmpFile;
using testing::ReadTestFile;
using testing::SuiteCase;

using BmpSuiteTest = testing::ReferenceSuiteTest;

// A case names the bitmap, the rendering to compare it with and the format expected of the result.
// Many bitmaps share one rendering, such as pal8.png, because they store the same picture with
// different headers, row orders or compression, so a fault in one path shows up as a difference
// from its siblings.
TEST_P(BmpSuiteTest, DecodesLikeTheReference) {
  // The reader is handed over as a function, so the comparison code itself knows nothing about
  // BMP.
  testing::ExpectDecodesLikeTheReference(ReadBmp, GetParam());
}

// Comes only from a palette whose entries are all grey; the pixels do not matter. A palette with a
// single coloured entry gives kX8 even if no pixel uses that entry.
constexpr D3DFORMAT kL8 = D3DFMT_L8;
constexpr D3DFORMAT kX8 = D3DFMT_X8R8G8B8;
// Expected only of 32-bit files with at least one fourth byte or masked alpha value that is not
// zero.
constexpr D3DFORMAT kA8 = D3DFMT_A8R8G8B8;
// Expected of every 16-bit file, including those with 5-6-5 or 4-4-4-4 masks, because the format
// follows the bit count and not the masks.
constexpr D3DFORMAT kX1 = D3DFMT_X1R5G5B5;

// Every good file of the suite, against the suite's own renderings.
INSTANTIATE_TEST_SUITE_P(Good, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmpsuite/g/pal1.bmp", "bmpsuite/html/pal1.png", kL8},
    SuiteCase{"bmpsuite/g/pal1bg.bmp", "bmpsuite/html/pal1bg.png", kX8},
    SuiteCase{"bmpsuite/g/pal1wb.bmp", "bmpsuite/html/pal1.png", kL8},
    SuiteCase{"bmpsuite/g/pal4.bmp", "bmpsuite/html/pal4.png", kX8},
    SuiteCase{"bmpsuite/g/pal4gs.bmp", "bmpsuite/html/pal4gs.png", kL8},
    SuiteCase{"bmpsuite/g/pal4rle.bmp", "bmpsuite/html/pal4.png", kX8},
    SuiteCase{"bmpsuite/g/pal8-0.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8gs.bmp", "bmpsuite/html/pal8gs.png", kL8},
    SuiteCase{"bmpsuite/g/pal8nonsquare.bmp", "bmpsuite/html/pal8nonsquare-e.png", kX8},
    SuiteCase{"bmpsuite/g/pal8os2.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8rle.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8topdown.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8v4.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8v5.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/g/pal8w124.bmp", "bmpsuite/html/pal8w124.png", kX8},
    SuiteCase{"bmpsuite/g/pal8w125.bmp", "bmpsuite/html/pal8w125.png", kX8},
    SuiteCase{"bmpsuite/g/pal8w126.bmp", "bmpsuite/html/pal8w126.png", kX8},
    SuiteCase{"bmpsuite/g/rgb16-565.bmp", "bmpsuite/html/rgb16-565.png", kX1},
    SuiteCase{"bmpsuite/g/rgb16-565pal.bmp", "bmpsuite/html/rgb16-565.png", kX1},
    SuiteCase{"bmpsuite/g/rgb16.bmp", "bmpsuite/html/rgb16.png", kX1},
    SuiteCase{"bmpsuite/g/rgb16bfdef.bmp", "bmpsuite/html/rgb16.png", kX1},
    SuiteCase{"bmpsuite/g/rgb24.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/g/rgb24pal.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/g/rgb32.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/g/rgb32bf.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/g/rgb32bfdef.bmp", "bmpsuite/html/rgb24.png", kX8}));

// The questionable files this reader decodes. RLE pixels left unset take palette entry 0
// (the suite's "-0" renderings).
INSTANTIATE_TEST_SUITE_P(Questionable, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmpsuite/q/pal1p1.bmp", "bmpsuite/html/pal1p1.png", kX8},
    SuiteCase{"bmpsuite/q/pal2.bmp", "bmpsuite/html/pal2.png", kL8},
    SuiteCase{"bmpsuite/q/pal2color.bmp", "bmpsuite/html/pal2color.png", kX8},
    SuiteCase{"bmpsuite/q/pal4rlecut.bmp", "bmpsuite/html/pal4rlecut-0.png", kX8},
    SuiteCase{"bmpsuite/q/pal4rletrns.bmp", "bmpsuite/html/pal4rletrns-0.png", kX8},
    SuiteCase{"bmpsuite/q/pal8offs.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2-hs.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2-sz.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2sp.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2v2-16.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2v2-40sz.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2v2-sz.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8os2v2.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8oversizepal.bmp", "bmpsuite/html/pal8.png", kX8},
    SuiteCase{"bmpsuite/q/pal8rlecut.bmp", "bmpsuite/html/pal8rlecut-0.png", kX8},
    SuiteCase{"bmpsuite/q/pal8rletrns.bmp", "bmpsuite/html/pal8rletrns-0.png", kX8},
    SuiteCase{"bmpsuite/q/rgb16-231.bmp", "bmpsuite/html/rgb16-231.png", kX1},
    SuiteCase{"bmpsuite/q/rgb16-3103.bmp", "bmpsuite/html/rgb16-3103.png", kX1},
    SuiteCase{"bmpsuite/q/rgb16faketrns.bmp", "bmpsuite/html/rgb16.png", kX1},
    SuiteCase{"bmpsuite/q/rgb24largepal.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/q/rgb24lprof.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/q/rgb24prof.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/q/rgb32-111110.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/q/rgb32-7187.bmp", "bmpsuite/html/rgb32-7187.png", kX8},
    SuiteCase{"bmpsuite/q/rgb32-xbgr.bmp", "bmpsuite/html/rgb24.png", kX8},
    // Its fourth bytes are not zero, so they are alpha.
    SuiteCase{"bmpsuite/q/rgb32fakealpha.bmp", "bmpsuite/html/rgb24.png", kA8, false},
    SuiteCase{"bmpsuite/q/rgb32h52.bmp", "bmpsuite/html/rgb24.png", kX8},
    SuiteCase{"bmpsuite/q/rgba16-1924.bmp", "bmpsuite/html/rgba16-1924.png", kX1, false, false},
    SuiteCase{"bmpsuite/q/rgba16-4444.bmp", "bmpsuite/html/rgba16-4444.png", kX1, false, false},
    SuiteCase{"bmpsuite/q/rgba16-5551.bmp", "bmpsuite/html/rgba16-5551.png", kX1, false, false},
    SuiteCase{"bmpsuite/q/rgba32-1.bmp", "bmpsuite/html/rgba32.png", kA8},
    SuiteCase{"bmpsuite/q/rgba32-1010102.bmp", "bmpsuite/html/rgba32-1010102.png", kA8},
    SuiteCase{"bmpsuite/q/rgba32-2.bmp", "bmpsuite/html/rgba32.png", kA8},
    SuiteCase{"bmpsuite/q/rgba32-61754.bmp", "bmpsuite/html/rgba32-61754.png", kA8},
    SuiteCase{"bmpsuite/q/rgba32-81284.bmp", "bmpsuite/html/rgba32-81284.png", kA8},
    SuiteCase{"bmpsuite/q/rgba32abf.bmp", "bmpsuite/html/rgba32.png", kA8},
    SuiteCase{"bmpsuite/q/rgba32h56.bmp", "bmpsuite/html/rgba32.png", kA8}));

// Bad files that still describe a whole image: indices past the palette read as black, a
// missing blue mask gives blue 0, odd densities do not matter.
INSTANTIATE_TEST_SUITE_P(BadButLenient, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmpsuite/b/rgb16-880.bmp", "bmpsuite/html/rgb16-880.png", kX1},
    SuiteCase{"bmpsuite/b/baddens1.bmp", "bmpsuite/html/pal1.png", kL8},
    SuiteCase{"bmpsuite/b/baddens2.bmp", "bmpsuite/html/pal1.png", kL8}));

// The image crate's extras, against its renderings. Alpha that is zero everywhere is no
// alpha, so the A1/A4 files (whose renderings are fully transparent) decode opaque; and
// every 16-bit file is X1R5G5B5.
INSTANTIATE_TEST_SUITE_P(ImageRs, BmpSuiteTest, ::testing::Values(
    SuiteCase{"bmp-image-rs/images/Core_1_Bit.bmp", "bmp-image-rs/reference/Core_1_Bit.bmp.png", kL8},
    SuiteCase{"bmp-image-rs/images/Core_4_Bit.bmp", "bmp-image-rs/reference/Core_4_Bit.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_1_Bit.bmp", "bmp-image-rs/reference/Info_1_Bit.bmp.png", kL8},
    SuiteCase{"bmp-image-rs/images/Info_1_Bit_Top_Down.bmp", "bmp-image-rs/reference/Info_1_Bit_Top_Down.bmp.png", kL8},
    SuiteCase{"bmp-image-rs/images/Info_4_Bit.bmp", "bmp-image-rs/reference/Info_4_Bit.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_4_Bit_Top_Down.bmp", "bmp-image-rs/reference/Info_4_Bit_Top_Down.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_8_Bit.bmp", "bmp-image-rs/reference/Info_8_Bit.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_8_Bit_Top_Down.bmp", "bmp-image-rs/reference/Info_8_Bit_Top_Down.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_A8_R8_G8_B8.bmp", "bmp-image-rs/reference/Info_A8_R8_G8_B8.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_A8_R8_G8_B8_Top_Down.bmp", "bmp-image-rs/reference/Info_A8_R8_G8_B8_Top_Down.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_R8_G8_B8.bmp", "bmp-image-rs/reference/Info_R8_G8_B8.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_R8_G8_B8_Top_Down.bmp", "bmp-image-rs/reference/Info_R8_G8_B8_Top_Down.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/Info_X1_R5_G5_B5.bmp", "bmp-image-rs/reference/Info_X1_R5_G5_B5.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/Info_X1_R5_G5_B5_Top_Down.bmp", "bmp-image-rs/reference/Info_X1_R5_G5_B5_Top_Down.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/V3_A1_R5_G5_B5.bmp", "bmp-image-rs/reference/V3_A1_R5_G5_B5.bmp.png", kX1, false},
    SuiteCase{"bmp-image-rs/images/V3_A1_R5_G5_B5_Top_Down.bmp", "bmp-image-rs/reference/V3_A1_R5_G5_B5_Top_Down.bmp.png", kX1, false},
    SuiteCase{"bmp-image-rs/images/V3_A4_R4_G4_B4.bmp", "bmp-image-rs/reference/V3_A4_R4_G4_B4.bmp.png", kX1, false},
    SuiteCase{"bmp-image-rs/images/V3_A4_R4_G4_B4_Top_Down.bmp", "bmp-image-rs/reference/V3_A4_R4_G4_B4_Top_Down.bmp.png", kX1, false},
    SuiteCase{"bmp-image-rs/images/V3_R5_G6_B5.bmp", "bmp-image-rs/reference/V3_R5_G6_B5.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/V3_R5_G6_B5_Top_Down.bmp", "bmp-image-rs/reference/V3_R5_G6_B5_Top_Down.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/V3_X4_R4_G4_B4.bmp", "bmp-image-rs/reference/V3_X4_R4_G4_B4.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/V3_X4_R4_G4_B4_Top_Down.bmp", "bmp-image-rs/reference/V3_X4_R4_G4_B4_Top_Down.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/V3_X8_R8_G8_B8.bmp", "bmp-image-rs/reference/V3_X8_R8_G8_B8.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/V3_X8_R8_G8_B8_Top_Down.bmp", "bmp-image-rs/reference/V3_X8_R8_G8_B8_Top_Down.bmp.png", kX8},
    SuiteCase{"bmp-image-rs/images/V4_A8_R8_G8_B8.bmp", "bmp-image-rs/reference/V4_A8_R8_G8_B8.bmp.png", kA8},
    SuiteCase{"bmp-image-rs/images/V4_R5_G6_B5.bmp", "bmp-image-rs/reference/V4_R5_G6_B5.bmp.png", kX1},
    SuiteCase{"bmp-image-rs/images/V5_A1_R5_G5_B5.bmp", "bmp-image-rs/reference/V5_A1_R5_G5_B5.bmp.png", kX1, false, false},
    SuiteCase{"bmp-image-rs/images/V5_A8_R8_G8_B8_Rgb.bmp", "bmp-image-rs/reference/V5_A8_R8_G8_B8_Rgb.bmp.png", kA8},
    // BI_RGB: its fourth bytes (0x80) are alpha by the plain 32-bit rule, whatever the
    // header's odd alpha mask says; colour against Pillow's decode.
    SuiteCase{"bmp-image-rs/lenient/V5_A8_R8_G8_B8_Rgb_BadMask.bmp", "bmp-image-rs/lenient/V5_A8_R8_G8_B8_Rgb_BadMask.bmp", kA8, false}));

using BmpRefusedTest = testing::RefusedSuiteTest;

// Needs files that are refused as a whole: the reader returns either a complete image or an error,
// never a partly filled image.
TEST_P(BmpRefusedTest, IsRefused) { testing::ExpectRefused(ReadBmp, GetParam()); }

// The refusals come from different stages. A bitmap array does not start with BM, so it fails at
// the signature. Huffman 1D shares compression value 3 with bit fields and is told apart by its
// bit count and header size. Runs that are too long are found by the first walk over the RLE
// stream, which refuses them instead of clipping them or wrapping to the next row, before an image
// is allocated.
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

// Indices 101 and up of b/pal8badindex.bmp have no palette entry; the test reads the raw
// indices itself and expects black for those.
TEST(BmpReader, IndexPastThePaletteReadsAsBlack) {
  const auto bytes = ReadTestFile("bmpsuite/b/pal8badindex.bmp");
  // Pins the exact file, since the offsets below are constants: 458 bytes before the pixels plus
  // 64 rows of 128 bytes make 8650. With another file the raw reads could leave the buffer.
  ASSERT_EQ(bytes.size(), 8650u);
  const auto image = ReadBmp(bytes);
  ASSERT_TRUE(image.has_value());
  // The palette follows the 14-byte file header and the 40-byte info header, at 54. Its 101
  // entries of 4 bytes end at 54 + 404 = 458, where the pixels start. A row of 127 one-byte
  // indices is padded to 128.
  const std::size_t paletteAt = 54, pixelsAt = 458, entries = 101, stride = 128;
  int pastPalette = 0;
  for (std::size_t y = 0; y < 64; ++y) {
    for (std::size_t x = 0; x < 127; ++x) {
      // The file stores the bottom row first while the decoded image starts at the top, hence 63 -
      // y: the top row, y = 0, is read at 458 + 63 * 128 = 8522.
      const std::uint8_t index = bytes[pixelsAt + (63 - y) * stride + x];
      // The bound must be checked before the address is formed: entry 101 would start at 458,
      // which is already pixel data. Null stands for an index without an entry.
      const std::uint8_t* want = index < entries ? &bytes[paletteAt + index * 4] : nullptr;
      const std::uint8_t* got = &image->bgra[(y * 127 + x) * 4];
      pastPalette += index >= entries;
      // Palette entries and decoded pixels both run blue, green, red, so the channels compare in
      // place. The entry's fourth byte is left out because it is reserved; the decoded one must be
      // 255 whatever it holds.
      for (int c = 0; c < 3; ++c) ASSERT_EQ(got[c], want ? want[c] : 0) << x << "," << y;
      ASSERT_EQ(got[3], 255);
    }
  }
  // Guards against an empty proof: without one index past the palette, the loop would pass without
  // ever testing the black fallback.
  EXPECT_GT(pastPalette, 0);
}

// Embedded colour profiles are not applied. rgb24prof2.bmp stores rgb24's picture with red
// and green exchanged and a profile that exchanges them back, so it decodes as stored.
TEST(BmpReader, ColourProfilesAreNotApplied) {
  // Serves as the reference picture; the other file must equal it once two channels are exchanged.
  const auto plain = ReadBmp(ReadTestFile("bmpsuite/g/rgb24.bmp"));
  const auto profiled = ReadBmp(ReadTestFile("bmpsuite/q/rgb24prof2.bmp"));
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(profiled.has_value());
  ImageBytes swapped = plain->bgra;
  // Pixels are B, G, R, A, so offsets 1 and 2 are green and red. If the reader applied the
  // profile, the two images would already agree and the comparison with the swapped copy would
  // fail.
  for (std::size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i + 1], swapped[i + 2]);
  EXPECT_EQ(profiled->bgra, swapped);
}

// A 2 x 2 picture, red blue over green white, stored bottom row first.
BitmapLayout TwoByTwo24() {
  // Only the pixels are set; size and depth come from the defaults of BitmapLayout, which the
  // tests below expect to be 2 x 2 at 24 bits.
  BitmapLayout layout;
  // A row holds 2 * 3 = 6 bytes of colour and is padded to 8, the next multiple of 4. The second
  // row therefore starts at byte 8, a number the tests below rely on.
  layout.pixels = {0, 255, 0, 255, 255, 255, 0, 0,   // bottom: green, white, padding
                 0, 0, 255, 255, 0, 0, 0, 0};      // top: red, blue, padding
  return layout;
}

// The decoded form of that picture: top row first, no row padding, and a fourth byte of 255 in
// each pixel, which the 24-bit file does not store.
const ImageBytes kTwoByTwoBgra = {0, 0, 255, 255, 255, 0, 0, 255,
                                  0, 255, 0, 255, 255, 255, 255, 255};

// Uses four different colours so that a flipped row order, a mirrored row or exchanged channels
// each give another byte sequence.
TEST(BmpReader, PutsTheTopRowFirstInBlueGreenRedOrder) {
  const auto image = ReadBmp(BmpFile(TwoByTwo24()));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(image->bgra, kTwoByTwoBgra);
}

TEST(BmpReader, NegativeHeightStoresRowsTopDown) {
  BitmapLayout layout = TwoByTwo24();
  layout.height = -2;
  // Rotating by one stride of 8 bytes exchanges the two rows, so the file now starts with red and
  // blue. Together with the negative height it describes the same picture, and the expected bytes
  // stay the same.
  std::rotate(layout.pixels.begin(), layout.pixels.begin() + 8, layout.pixels.end());
  const auto image = ReadBmp(BmpFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->bgra, kTwoByTwoBgra);
}

TEST(BmpReader, LastRowMayLackItsPadding) {
  BitmapLayout layout = TwoByTwo24();
  // 14 is the least the reader accepts here: one full stride of 8 for the first row plus the 6
  // colour bytes of the last. One byte fewer would cut into the last pixel.
  layout.pixels.resize(14);
  const auto image = ReadBmp(BmpFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->bgra, kTwoByTwoBgra);
}

TEST(BmpReader, StoredSizeMayBeZeroOrTheHeadersSize) {
  // 54 is the 14-byte file header plus the 40-byte info header. Both values are below the real
  // size, and the reader refuses only a stored size larger than the file.
  for (std::int64_t stored : {0, 54}) {
    EXPECT_TRUE(ReadBmp(BmpFile(TwoByTwo24(), stored)).has_value()) << stored;
  }
}

// Builds a single-row 8-bit bitmap whose width is the number of indices, so a case can state just
// its palette and its pixels.
BitmapLayout Palette8(std::vector<std::array<std::uint8_t, 4>> palette,
                    std::vector<std::uint8_t> indices) {
  BitmapLayout layout;
  // The width is taken before the indices are moved away and before padding is added; otherwise it
  // would be 0 or would count padding bytes as pixels.
  layout.width = static_cast<std::int32_t>(indices.size());
  layout.height = 1;
  layout.bitCount = 8;
  layout.palette = std::move(palette);
  // Counts the entries through the layout, as the parameter has been moved from by now.
  layout.coloursUsed = static_cast<std::uint32_t>(layout.palette.size());
  layout.pixels = std::move(indices);
  // Rounds the row up to a multiple of 4 bytes: two indices become (2 + 3) / 4 * 4 = 4 bytes.
  layout.pixels.resize((layout.pixels.size() + 3) / 4 * 4, 0);
  return layout;
}

// A bitmap to build and decode, with the format and the first decoded pixel it must give.
struct FormatCase {
  const char* name;
  BitmapLayout layout;
  D3DFORMAT format;
  std::vector<std::uint8_t> firstPixel;  // B, G, R, A
};

// GoogleTest prints a parameter through this operator, so a failure shows the name of the case and
// not a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.name; }

// Takes a single row as raw bytes, four for each pixel, so the count must be a multiple of 4. Such
// rows need no padding. No masks are given, so the reader uses its defaults and offers the fourth
// byte as alpha.
BitmapLayout Pixels32(std::vector<std::uint8_t> bgrx) {
  BitmapLayout layout;
  layout.bitCount = 32;
  layout.width = static_cast<std::int32_t>(bgrx.size() / 4);
  layout.height = 1;
  layout.pixels = std::move(bgrx);
  return layout;
}

// Takes a single row of 16-bit pixels. Without masks the reader falls back to 5-5-5: 0x8421 has
// its top bit ignored and gives 1 in each channel, which scales to 8. With 5-6-5 masks 0x0821 also
// gives 1 in each, but green has six bits and scales to 4.
BitmapLayout Pixels16(std::vector<std::uint16_t> values, std::vector<std::uint32_t> masks = {}) {
  BitmapLayout layout;
  layout.bitCount = 16;
  layout.width = static_cast<std::int32_t>(values.size());
  layout.height = 1;
  for (std::uint16_t v : values) testing::PutU16(layout.pixels, v);
  // An odd number of pixels leaves two bytes to fill: one value takes 2 bytes and is padded to 4.
  layout.pixels.resize((layout.pixels.size() + 3) / 4 * 4, 0);
  if (!masks.empty()) {
    // Compression 6 makes the reader take four masks after a 40-byte header, 3 makes it take
    // three. The value must match the number of masks, or a fourth one would not be read as alpha.
    // The size is read before the vector is moved.
    layout.compression = masks.size() == 4 ? 6 : 3;
    layout.masks = std::move(masks);
  }
  return layout;
}

class BmpFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Compares the format of the whole image but only its first pixel. Later pixels can still decide
// the outcome: in the 32-bit case with a 9 in the second pixel, the first keeps its alpha of 0,
// while with zeros throughout it becomes 255.
TEST_P(BmpFormatTest, ChoosesTheFormatFromTheImagesKind) {
  const auto image = ReadBmp(BmpFile(GetParam().layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, GetParam().format);
  EXPECT_EQ(std::vector<std::uint8_t>(image->bgra.begin(), image->bgra.begin() + 4),
            GetParam().firstPixel);
}

// 16-bit channels scale by round(v * 255 / max): 5-bit 1 is 8, 6-bit 1 is 4, 4-bit 1 is 17.
INSTANTIATE_TEST_SUITE_P(Fixtures, BmpFormatTest, ::testing::Values(
    FormatCase{"GreyPaletteIsL8", Palette8({{0, 0, 0, 0}, {9, 9, 9, 0}}, {1, 0}), D3DFMT_L8,
               {9, 9, 9, 255}},
    FormatCase{"ColourPaletteIsX8R8G8B8", Palette8({{0, 0, 0, 0}, {1, 2, 3, 0}}, {1, 0}),
               D3DFMT_X8R8G8B8, {1, 2, 3, 255}},
    // The fourth byte of a palette entry is reserved: never alpha.
    FormatCase{"PaletteFourthByteIsIgnored", Palette8({{1, 2, 3, 7}, {4, 5, 6, 0}}, {0, 1}),
               D3DFMT_X8R8G8B8, {1, 2, 3, 255}},
    FormatCase{"IndexPastThePaletteIsBlack", Palette8({{1, 2, 3, 0}}, {200, 0}), D3DFMT_X8R8G8B8,
               {0, 0, 0, 255}},
    FormatCase{"Plain32BitWithZeroFourthBytesIsOpaque", Pixels32({1, 2, 3, 0, 4, 5, 6, 0}),
               D3DFMT_X8R8G8B8, {1, 2, 3, 255}},
    FormatCase{"Plain32BitWithAFourthByteIsAlpha", Pixels32({1, 2, 3, 0, 4, 5, 6, 9}),
               D3DFMT_A8R8G8B8, {1, 2, 3, 0}},
    // Every 16-bit bitmap is X1R5G5B5, whatever its masks; alpha does not survive it.
    FormatCase{"Default16BitIsX1R5G5B5", Pixels16({0x8421}), D3DFMT_X1R5G5B5, {8, 8, 8, 255}},
    FormatCase{"BitFields565IsX1R5G5B5", Pixels16({0x0821}, {0xF800, 0x07E0, 0x001F}),
               D3DFMT_X1R5G5B5, {8, 4, 8, 255}},
    FormatCase{"BitFields444WithAlphaIsX1R5G5B5",
               Pixels16({0x1111}, {0x0F00, 0x00F0, 0x000F, 0xF000}), D3DFMT_X1R5G5B5,
               {17, 17, 17, 255}},
    FormatCase{"AlphaMaskWithZeroAlphaIsX1R5G5B5",
               Pixels16({0x0111}, {0x0F00, 0x00F0, 0x000F, 0xF000}), D3DFMT_X1R5G5B5,
               {17, 17, 17, 255}}));

TEST(BmpReader, OneBitRowsReadFromTheHighBit) {
  BitmapLayout layout;
  // Ten pixels need two bytes, so the test crosses a byte boundary; the row is padded to 4.
  layout.width = 10;
  layout.height = 1;
  layout.bitCount = 1;
  layout.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Pixel 0 is bit 7 of the first byte, and pixel 9 is bit 6 of the second: 9 / 8 = 1, and the
  // shift is 8 - 1 - 9 % 8 = 6. Reading from the low bit would put the ones elsewhere.
  layout.pixels = {0b10100000, 0b01000000, 0, 0};
  const auto image = ReadBmp(BmpFile(layout));
  ASSERT_TRUE(image.has_value());
  std::vector<int> bits;
  // The two palette colours are black and white, so one channel is enough to recover the bit.
  for (std::size_t x = 0; x < 10; ++x) bits.push_back(image->bgra[x * 4] ? 1 : 0);
  EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

// A 4 x 2 RLE8 bitmap over a palette whose blues are 10, 1, 2, 3: entry 0 (blue 10) is what
// unset pixels show.
BitmapLayout Rle8(std::vector<std::uint8_t> stream) {
  BitmapLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.bitCount = 8;
  layout.compression = 1;
  // Each entry has a different blue value, so blue alone identifies the index a pixel came from.
  // Entry 0 gets 10 and not 0, which keeps an unset pixel distinct from the black of an index
  // without an entry.
  layout.palette = {{10, 10, 10, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  layout.pixels = std::move(stream);
  return layout;
}

// The blue channel of each pixel, top row first.
std::vector<int> Blues(const DecodedImage& image) {
  std::vector<int> blues;
  // Steps over whole BGRA pixels and keeps the first byte, blue.
  for (std::size_t i = 0; i < image.bgra.size(); i += 4) blues.push_back(image.bgra[i]);
  return blues;
}

// Covers a literal with its padding byte, an end of line, a delta, a run and the end of bitmap in
// one stream. If the padding after the three literals were not skipped, all later byte pairs would
// be read out of step.
TEST(BmpReader, Rle8RunsLiteralsAndEscapes) {
  // Bottom row: literal 1 2 3 (padded), end of line. Top row: delta one right, a run of two
  // 1s, end of bitmap.
  const auto image = ReadBmp(BmpFile(Rle8({0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 2, 1, 0, 1})));
  ASSERT_TRUE(image.has_value());
  // The three tens are pixels the stream never writes: the last of the bottom row, the one the
  // delta jumps over, and the one left after the run.
  EXPECT_EQ(Blues(*image), (std::vector<int>{10, 1, 1, 10, 1, 2, 3, 10}));
}

TEST(BmpReader, Rle4RunsAlternateTheirTwoIndices) {
  // Bottom row: a run of four from 0x12, end of line. Top row: literal 3 1 2, end of bitmap.
  BitmapLayout layout = Rle8({4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1});
  // Depth and compression change together because the reader accepts RLE4 only with 4 bits. The
  // size and the four-entry palette carry over.
  layout.bitCount = 4;
  layout.compression = 2;
  const auto image = ReadBmp(BmpFile(layout));
  ASSERT_TRUE(image.has_value());
  // The run yields the high nibble first: 1, 2, 1, 2. Three literal nibbles take (3 + 1) / 2 = 2
  // bytes, already an even count, so no padding follows, and the low nibble of 0x20 is not drawn.
  EXPECT_EQ(Blues(*image), (std::vector<int>{3, 1, 2, 10, 1, 2, 1, 2}));
}

// Holds finished file bytes and not a layout, so that a case can also damage the bytes after they
// are built.
struct DefectCase {
  const char* name;
  std::vector<std::uint8_t> file;
};

std::ostream& operator<<(std::ostream& out, const DefectCase& c) { return out << c.name; }

// Changes one field of a ready layout inside an initialiser list. The layout is passed by value,
// and the change is a plain function pointer, so the lambdas given here cannot capture anything.
BitmapLayout With(BitmapLayout layout, void (*change)(BitmapLayout&)) {
  change(layout);
  return layout;
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> file, std::size_t drop) {
  // The drop must not exceed the file's size, as the unsigned subtraction would wrap. Dropping 5
  // from the 2 x 2 picture leaves 11 pixel bytes where 14 are needed; dropping only the 2 padding
  // bytes would still decode.
  file.resize(file.size() - drop);
  return file;
}

class BmpDefectTest : public ::testing::TestWithParam<DefectCase> {};

// Asserts only that no image comes back, not which error. A new case should therefore be sound
// apart from its one defect, or another check may refuse it first and the intended one goes
// untested.
TEST_P(BmpDefectTest, IsRefused) { EXPECT_FALSE(ReadBmp(GetParam().file).has_value()); }

// Limits are overstepped narrowly where possible: the 2 x 2 file has 70 bytes and claims 71. Masks
// 0xF800 and 0x0FE0 share bit 0x0800, and 0x0015 has gaps between its bits. The RLE fixtures are 4
// wide and 2 high: a run of 5 is too long, a run of 2 followed by 3 literals reaches 5, and a
// third end of line makes the row count 3. A stream that stops after one end of line has finished
// one row of two.
INSTANTIATE_TEST_SUITE_P(Fixtures, BmpDefectTest, ::testing::Values(
    DefectCase{"NotBm", [] { auto f = BmpFile(TwoByTwo24()); f[1] = 'A'; return f; }()},
    DefectCase{"OnlyTheSignature", {'B', 'M'}},
    DefectCase{"TruncatedPixels", Truncated(BmpFile(TwoByTwo24()), 5)},
    DefectCase{"StoredSizeBeyondTheFile", BmpFile(TwoByTwo24(), 71)},
    DefectCase{"PixelOffsetBeyondTheFile", BmpFile(TwoByTwo24(), -1, 1000)},
    DefectCase{"PixelOffsetInsideTheHeader", BmpFile(TwoByTwo24(), -1, 30)},
    DefectCase{"NegativeWidth", BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.width = -2; }))},
    DefectCase{"ZeroWidth", BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.width = 0; }))},
    DefectCase{"ZeroHeight", BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.height = 0; }))},
    DefectCase{"MostNegativeHeight",
               BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.height = INT32_MIN; }))},
    DefectCase{"HugeDimensions",
               BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.width = b.height = 40000; }))},
    DefectCase{"TwoPlanes", BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.planes = 2; }))},
    DefectCase{"UnknownHeaderSize",
               BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.headerSize = 44; }))},
    DefectCase{"ThreeBitsPerPixel",
               BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.bitCount = 3; }))},
    DefectCase{"Rle8On24Bits",
               BmpFile(With(TwoByTwo24(), [](BitmapLayout& b) { b.compression = 1; }))},
    DefectCase{"PaletteLargerThanItsRoom",
               BmpFile(With(Palette8({{1, 2, 3, 0}}, {0}),
                            [](BitmapLayout& b) { b.coloursUsed = 2; }))},
    DefectCase{"OverlappingMasks", BmpFile(Pixels16({1}, {0xF800, 0x0FE0, 0x001F}))},
    DefectCase{"GapInAMask", BmpFile(Pixels16({1}, {0xF800, 0x07E0, 0x0015}))},
    DefectCase{"NoColourMask", BmpFile(Pixels16({1}, {0, 0, 0}))},
    DefectCase{"MaskWiderThanThePixel", BmpFile(Pixels16({1}, {0x1F0000, 0x07E0, 0x001F}))},
    DefectCase{"RleTopDown", BmpFile(With(Rle8({0, 1}), [](BitmapLayout& b) { b.height = -2; }))},
    DefectCase{"RleRunPastTheRow", BmpFile(Rle8({5, 1, 0, 1}))},
    DefectCase{"RleLiteralPastTheRow", BmpFile(Rle8({2, 1, 0, 3, 1, 2, 3, 0, 0, 1}))},
    DefectCase{"RleDeltaPastTheRightEdge", BmpFile(Rle8({0, 2, 5, 0, 0, 1}))},
    DefectCase{"RleDeltaPastTheTop", BmpFile(Rle8({0, 2, 0, 3, 0, 1}))},
    DefectCase{"RleRowsPastTheTop", BmpFile(Rle8({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}))},
    DefectCase{"RleEndsBeforeItsRows", BmpFile(Rle8({4, 1, 0, 0}))},
    DefectCase{"RleLiteralCutShort", BmpFile(Rle8({0, 4, 1, 2}))}));

}  // namespace
}  // namespace d3dx9
