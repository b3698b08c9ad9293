/*
 * Checks ReadPpm from two sides: whole files compared with reference images, and small files
 * written as string literals whose bytes each test controls. The literals go through Bytes into
 * the reader, and Rgb picks single pixels out of the result for comparison with values from
 * Scaled, an independent floating-point form of the sample scaling. Refusals are tested likewise,
 * by suite files and by a table of literals with one defect each.
 */
#include "d3dx9/read_ppm.h"

#include "d3dx9/testing/reader_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {
namespace {

using testing::SuiteCase;

using PpmSuiteTest = testing::ReferenceSuiteTest;

// Every file's maxval is 255 and every reference is lossless: nothing may differ.
TEST_P(PpmSuiteTest, DecodesLikeTheReference) {
  testing::ExpectDecodesLikeTheReference(ReadPpm, GetParam(), 0);
}

constexpr D3DFORMAT kX8 = D3DFMT_X8R8G8B8;

INSTANTIATE_TEST_SUITE_P(Suites, PpmSuiteTest, ::testing::Values(
    SuiteCase{"ppm/pillow/hopper_8bit.ppm", "jpeg/pillow/hopper.png", kX8},
    SuiteCase{"ppm/pillow/hopper_8bit_plain.ppm", "jpeg/pillow/hopper.png", kX8},
    SuiteCase{"ppm/pillow/hopper.ppm", "ppm/pillow/hopper.ppm", kX8},
    SuiteCase{"ppm/wuffs/peacock.ppm", "ppm/wuffs/peacock.png", kX8},
    SuiteCase{"ppm/wuffs/hippopotamus.ppm", "ppm/wuffs/hippopotamus.regular.png", kX8},
    SuiteCase{"jpeg/libjpeg-turbo/testorig.ppm", "jpeg/libjpeg-turbo/testorig.ppm", kX8}));

using PpmRefusedTest = testing::RefusedSuiteTest;

TEST_P(PpmRefusedTest, IsRefused) { testing::ExpectRefused(ReadPpm, GetParam()); }

// No space after the magic with an absurd height; and a grey P5, which is not PPM.
INSTANTIATE_TEST_SUITE_P(Suites, PpmRefusedTest,
                         ::testing::Values("ppm/pillow/negative_size.ppm",
                                           "ppm/wuffs/hippopotamus.pgm"));

// The two iterators select the vector's range constructor. Each char converts modulo 256, so
// '\xA8' arrives as byte 0xA8 even where char is signed.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Rounds halves up for these non-negative values: 7 of 15 gives exactly 119, and 50 of 100 gives
// 127.5, so 128.
int Scaled(double value, double maxval) { return static_cast<int>(std::lround(value * 255 / maxval)); }

// The pixel at (x, y) as R, G, B.
std::vector<int> Rgb(const DecodedImage& image, std::size_t x, std::size_t y) {
  // Rows are stored top first without padding, four bytes per pixel in the order B, G, R, A, hence
  // the reversed indices below. The caller must keep x and y inside the image.
  const std::uint8_t* p = &image.bgra[(y * image.width + x) * 4];
  return {p[2], p[1], p[0]};
}

TEST(PpmReader, ScalesAnyMaxvalAndSkipsCommentsAnywhereInTheHeader) {
  // The ppm(5) example, with comments moved between the fields and CRLF line ends.
  const auto image = ReadPpm(Bytes(
      "P3\r\n# feep.ppm\r\n4 # width\r\n4\r\n#maxval next\r\n15\r\n"
      " 0  0  0    0  0  0    0  0  0   15  0 15\r\n"
      " 0  0  0    0 15  7    0  0  0    0  0  0\r\n"
      " 0  0  0    0  0  0    0 15  7    0  0  0\r\n"
      "15  0 15    0  0  0    0  0  0    0  0  0\r\n"));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->height, 4u);
  EXPECT_EQ(Rgb(*image, 3, 0), (std::vector<int>{255, 0, 255}));
  EXPECT_EQ(Rgb(*image, 1, 1), (std::vector<int>{0, 255, Scaled(7, 15)}));
  EXPECT_EQ(Rgb(*image, 0, 3), (std::vector<int>{255, 0, 255}));
  // The fourth byte is filled with 255 although the format has no alpha.
  EXPECT_EQ(image->bgra[3], 255);
}

TEST(PpmReader, SixteenBitSamplesAreBigEndian) {
  std::string text = "P6 2 1 65535\n";
  // A reader that swapped the bytes would fail here: 0x00FF scales to 1, but read as 0xFF00 it
  // would give 254.
  for (int sample : {0xFFFF, 0x8000, 0x0101, 0x0000, 0x00FF, 0x1234}) {
    text += static_cast<char>(sample >> 8);
    text += static_cast<char>(sample & 0xFF);
  }
  const auto image = ReadPpm(Bytes(text));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(Rgb(*image, 0, 0),
            (std::vector<int>{255, Scaled(0x8000, 65535), Scaled(0x0101, 65535)}));
  EXPECT_EQ(Rgb(*image, 1, 0), (std::vector<int>{0, Scaled(0xFF, 65535), Scaled(0x1234, 65535)}));
}

TEST(PpmReader, CommentAfterTheMaxvalEndsTheHeader) {
  // The first line feed ends the comment and with it the header. The second is already the red
  // sample, value 10, so a reader that went on skipping whitespace would lose it.
  const auto image = ReadPpm(Bytes("P6 1 1 255#\xA8 note\n\n\x01\x02"));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(Rgb(*image, 0, 0), (std::vector<int>{'\n', 1, 2}));
}

TEST(PpmReader, BinaryMaxvalBelow256TakesOneBytePerSample) {
  // The explicit length keeps the zero sample, at which a plain C string would end. It also counts
  // the literal's own terminator, a fourth raster byte that the reader leaves unread.
  const auto image = ReadPpm(Bytes(std::string("P6\n1 1\n100\n\x64\x32\x00", 15)));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(Rgb(*image, 0, 0), (std::vector<int>{255, Scaled(50, 100), 0}));
}

struct DefectCase {
  const char* name;
  std::string text;
};

// GoogleTest prints a failing parameter with this operator, so the report shows the case's name.
std::ostream& operator<<(std::ostream& out, const DefectCase& c) { return out << c.name; }

class PpmDefectTest : public ::testing::TestWithParam<DefectCase> {};

TEST_P(PpmDefectTest, IsRefused) { EXPECT_FALSE(ReadPpm(Bytes(GetParam().text)).has_value()); }

// The cases stop at different checks. "1 2 3 4 5" has 9 bytes where six ASCII samples need at
// least 11, so it fails before allocation; "1 x 3" has exactly the 5 bytes that three samples need
// and fails only in the tokenizer. The long width is refused as soon as its value passes the
// limit, before 64 bits could overflow.
INSTANTIATE_TEST_SUITE_P(Fixtures, PpmDefectTest, ::testing::Values(
    DefectCase{"Empty", ""},
    DefectCase{"GreyP5", "P5 1 1 255\n\x01"},
    DefectCase{"GreyP2", "P2 1 1 255\n1"},
    DefectCase{"NoSpaceAfterTheMagic", "P61 1 255\n\x01\x02\x03"},
    DefectCase{"MissingMaxval", "P6 1 1"},
    DefectCase{"ZeroWidth", "P3 0 1 255\n"},
    DefectCase{"ZeroMaxval", "P3 1 1 0\n0 0 0"},
    DefectCase{"MaxvalTooLarge", "P3 1 1 65536\n0 0 0"},
    DefectCase{"HugeDimensions", "P6 100000 100000 255\n\x01\x02\x03"},
    DefectCase{"DimensionOverflowingDigits", "P6 99999999999999999999999 1 255\n\x01"},
    DefectCase{"BinarySampleAboveMaxval", "P6 1 1 100\n\x01\x65\x01"},
    DefectCase{"AsciiSampleAboveMaxval", "P3 1 1 15\n1 16 1"},
    DefectCase{"BinaryCutShort", "P6 2 1 255\n\x01\x02\x03\x04\x05"},
    DefectCase{"SixteenBitCutShort", "P6 1 1 65535\n\x01\x02\x03\x04\x05"},
    DefectCase{"AsciiCutShort", "P3 2 1 255\n1 2 3 4 5"},
    DefectCase{"AsciiJunk", "P3 1 1 255\n1 x 3"}));

}  // namespace
}  // namespace d3dx9
