/*
 * Checks the headerless reader from both sides: suite files stripped of their first 14 bytes must
 * decode exactly as ReadBmp decodes the whole file, and a tiny hand-built bitmap must give known
 * pixels. The refusal cases, apart from the empty one, spoil that same accepted bitmap, so a
 * refusal comes from the change made to it.
 */
#include "d3dx9/read_dib.h"

#include "d3dx9/testing/bitmap_fixture.h"
#include "d3dx9/read_bmp.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace d3dx9 {
namespace {

using testing::BitmapLayout;
using testing::InfoAndPixels;
using testing::ReadTestFile;

class DibSuiteTest : public ::testing::TestWithParam<const char*> {};

// In each good file of the suite the pixels follow the palette, so without its 14-byte file
// header it is a headerless DIB of the same picture.
TEST_P(DibSuiteTest, DecodesLikeTheFileWithItsHeader) {
  const auto file = ReadTestFile(std::string("bmpsuite/g/") + GetParam());
  // A file of 14 bytes or fewer stops the test here, before begin() + 14 could step past its end.
  ASSERT_GT(file.size(), 14u);
  const auto expected = ReadBmp(file);
  ASSERT_TRUE(expected.has_value());
  const std::vector<std::uint8_t> dib(file.begin() + 14, file.end());
  const auto image = ReadDib(dib);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, expected->width);
  EXPECT_EQ(image->height, expected->height);
  EXPECT_EQ(image->format, expected->format);
  EXPECT_EQ(image->bgra, expected->bgra);
}

INSTANTIATE_TEST_SUITE_P(Good, DibSuiteTest, ::testing::Values(
    "pal1.bmp", "pal1bg.bmp", "pal1wb.bmp", "pal4.bmp", "pal4gs.bmp", "pal4rle.bmp",
    "pal8-0.bmp", "pal8.bmp", "pal8gs.bmp", "pal8nonsquare.bmp", "pal8os2.bmp", "pal8rle.bmp",
    "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp", "pal8w124.bmp", "pal8w125.bmp",
    "pal8w126.bmp", "rgb16-565.bmp", "rgb16-565pal.bmp", "rgb16.bmp", "rgb16bfdef.bmp",
    "rgb24.bmp", "rgb24pal.bmp", "rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp"));

// Four 8-bit pixels fill exactly 4 bytes, so the row needs no padding to reach a multiple of four.
BitmapLayout Palette4x1() {
  BitmapLayout layout;
  layout.width = 4;
  layout.height = 1;
  layout.bitCount = 8;
  layout.coloursUsed = 2;
  layout.palette = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  layout.pixels = {0, 1, 1, 0};
  return layout;
}

TEST(DibReader, PixelsFollowTheDeclaredPalette) {
  const auto image = ReadDib(InfoAndPixels(Palette4x1()));
  ASSERT_TRUE(image.has_value());
  // Indices 0, 1, 1, 0 pick the two colours in that order. The palette's fourth byte is 0 but
  // alpha comes out as 255, so that byte is not taken as alpha.
  EXPECT_EQ(image->bgra, (ImageBytes{1, 2, 3, 255, 4, 5, 6, 255, 4, 5, 6, 255, 1, 2, 3, 255}));
}

struct DefectCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

// Lets gtest show a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const DefectCase& c) { return out << c.name; }

// Takes a plain function pointer, so the lambdas passed in may not capture anything. Each call
// changes its own fresh layout, so cases cannot affect one another.
std::vector<std::uint8_t> Dib(void (*change)(BitmapLayout&)) {
  BitmapLayout layout = Palette4x1();
  change(layout);
  return InfoAndPixels(layout);
}

class DibDefectTest : public ::testing::TestWithParam<DefectCase> {};

// With no signature, everything the header says must hold.
TEST_P(DibDefectTest, IsRefused) { EXPECT_FALSE(ReadDib(GetParam().bytes).has_value()); }

// An 8-bit index reaches 255, so 256 colours are the most it can use and 257 is the first count
// too many.
INSTANTIATE_TEST_SUITE_P(Fixtures, DibDefectTest, ::testing::Values(
    DefectCase{"Empty", {}},
    DefectCase{"BmpFileWithItsHeader", testing::BmpFile(Palette4x1())},
    DefectCase{"HeaderOf52Bytes", Dib([](BitmapLayout& b) { b.headerSize = 52; })},
    DefectCase{"HeaderOf64Bytes", Dib([](BitmapLayout& b) { b.headerSize = 64; })},
    DefectCase{"ZeroPlanes", Dib([](BitmapLayout& b) { b.planes = 0; })},
    DefectCase{"FiveBitsPerPixel", Dib([](BitmapLayout& b) { b.bitCount = 5; })},
    DefectCase{"UnknownCompression", Dib([](BitmapLayout& b) { b.compression = 9; })},
    DefectCase{"ZeroWidth", Dib([](BitmapLayout& b) { b.width = 0; })},
    DefectCase{"PaletteLargerThanTheBitCountAllows",
               Dib([](BitmapLayout& b) { b.coloursUsed = 257; })},
    DefectCase{"PixelsCutShort", Dib([](BitmapLayout& b) { b.pixels.resize(3); })},
    DefectCase{"PaletteCutShort", Dib([](BitmapLayout& b) {
      // Two colours stay declared while one is stored. The pixels go as well, so that their 4
      // bytes cannot stand in for the second entry.
      b.palette.resize(1);
      b.pixels.clear();
    })}));

}  // namespace
}  // namespace d3dx9
