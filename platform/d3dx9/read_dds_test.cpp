/*
 * Tests ReadDds with sample files and with small files built in memory. Samples are compared with
 * a reference decode or with pixels worked out here from their raw bytes, and a further set must
 * be refused. Built files start as a DdsLayout, which DdsFile writes out field by field in the
 * order the reader expects. The layout's defaults describe a 4 x 4 DXT1 surface without its data,
 * so each test adds blocks and changes just the fields it is about.
 */
#include "d3dx9/read_dds.h"

#include "d3dx9/testing/reader_suite.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d3dx9 {
namespace {

using testing::Matches;
using testing::RgbaPixels;
using testing::ReadTestFile;
using testing::ReferenceDecode;
using testing::SuiteCase;

using DdsSuiteTest = testing::ReferenceSuiteTest;

TEST_P(DdsSuiteTest, DecodesLikeTheReference) {
  testing::ExpectDecodesLikeTheReference(ReadDds, GetParam());
}

constexpr D3DFORMAT kL8 = D3DFMT_L8;
constexpr D3DFORMAT kX8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT kA8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT kX1 = D3DFMT_X1R5G5B5;

// Block-compressed files are checked against Pillow's decode (exact for these); the 3 x 2
// uncompressed ones against the picture they were made from, which they hold exactly.
INSTANTIATE_TEST_SUITE_P(Suites, DdsSuiteTest, ::testing::Values(
    SuiteCase{"dds/pillow/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "dds/pillow/dxt1-rgb-4bbp-noalpha_MipMaps-1.png", kX8},
    SuiteCase{"dds/pillow/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds", "dds/pillow/dxt3-argb-8bbp-explicitalpha_MipMaps-1.png", kA8},
    SuiteCase{"dds/pillow/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", "dds/pillow/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.png", kA8},
    SuiteCase{"dds/pillow/dxt5-colorblock-alpha-issue-4142.dds", "dds/pillow/dxt5-colorblock-alpha-issue-4142.dds", kA8},
    SuiteCase{"dds/magnum/dxt1.dds", "dds/magnum/dxt1.dds", kX8},
    SuiteCase{"dds/magnum/dxt3.dds", "dds/magnum/dxt3.dds", kA8},
    SuiteCase{"dds/magnum/dxt3-incomplete-blocks.dds", "dds/magnum/dxt3-incomplete-blocks.dds", kA8},
    SuiteCase{"dds/magnum/dxt5.dds", "dds/magnum/dxt5.dds", kA8},
    SuiteCase{"dds/npedotnet/dds_DXT1_mipmap.dds", "dds/npedotnet/dds_DXT1_mipmap.dds", kX8},
    SuiteCase{"dds/magnum/dxt1-cube-mips.dds", "dds/magnum/dxt1-cube-mips.dds", kX8},
    SuiteCase{"dds/magnum/dxt1-3d.dds", "dds/magnum/dxt1-3d.dds", kX8},
    SuiteCase{"dds/magnum/bgr8unorm.dds", "dds/magnum/source-png/rgb.png", kX8},
    SuiteCase{"dds/magnum/rgb8unorm.dds", "dds/magnum/source-png/rgb.png", kX8},
    SuiteCase{"dds/magnum/bgrx8unorm.dds", "dds/magnum/source-png/rgb.png", kX8},
    SuiteCase{"dds/magnum/rgbx8unorm.dds", "dds/magnum/source-png/rgb.png", kX8},
    SuiteCase{"dds/magnum/bgr8unorm-mips.dds", "dds/magnum/source-png/rgb.png", kX8},
    SuiteCase{"dds/magnum/dxt10-rgba8unorm.dds", "dds/magnum/source-png/rgb.png", kA8},
    SuiteCase{"dds/pillow/hopper.dds", "jpeg/pillow/hopper.png", kX8},
    SuiteCase{"dds/pillow/bgr15.dds", "dds/pillow/bgr15.png", kX1},
    SuiteCase{"dds/pillow/uncompressed_l.dds", "dds/pillow/uncompressed_l.png", kL8},
    SuiteCase{"dds/pillow/uncompressed_la.dds", "dds/pillow/uncompressed_la.png", kA8},
    SuiteCase{"dds/pillow/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", "dds/pillow/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.png", kA8}));

// Expected pixels decoded here from the raw data: `decode` turns the bytes of pixel i of the
// top level (starting at byte 128) into B, G, R, A.
struct RawCase {
  const char* file;
  std::uint32_t width, height, bytesPerPixel;
  D3DFORMAT format;
  // A plain function pointer, so a decoder cannot carry state from one pixel to the next; it sees
  // only the address of its own pixel.
  std::array<int, 4> (*decode)(const std::uint8_t*);
};

// GoogleTest prints a parameter through this operator, so a failing case shows its file name
// instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const RawCase& c) { return out << c.file; }

// Rounds to nearest and shares no code with the reader: 16 of 31 gives 132, 8 of 15 gives 136 and
// 1 of 3 gives 85.
int Scale(unsigned value, unsigned max) { return static_cast<int>(std::lround(value * 255.0 / max)); }

class DdsRawTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(DdsRawTest, DecodesTheFirstSurfacesTopLevel) {
  const RawCase& c = GetParam();
  const auto bytes = ReadTestFile(std::string("dds/") + c.file);
  // Keeps the loop below inside the file: 256 x 256 at 4 bytes needs 262272 bytes with the
  // signature and header. A DX10 extension would move the pixels 20 bytes further on, so files
  // that have one do not fit this test.
  ASSERT_GE(bytes.size(), 128u + c.width * c.height * c.bytesPerPixel);
  const auto image = ReadDds(bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, c.format);
  // The sizes must stop the test on a mismatch, because the loop indexes the decoded pixels by the
  // expected width and height.
  ASSERT_EQ(image->width, c.width);
  ASSERT_EQ(image->height, c.height);
  for (std::size_t i = 0; i < std::size_t{c.width} * c.height; ++i) {
    const auto want = c.decode(&bytes[128 + i * c.bytesPerPixel]);
    // Stops at the first wrong byte, so one bad file does not report every pixel.
    for (int k = 0; k < 4; ++k) ASSERT_EQ(image->bgra[i * 4 + k], want[k]) << "pixel " << i;
  }
}

std::array<int, 4> FromBgra(const std::uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
std::array<int, 4> FromRgba(const std::uint8_t* p) { return {p[2], p[1], p[0], p[3]}; }
// The file stores red alone: the missing colours are expected as 0 and the missing alpha as 255.
std::array<int, 4> FromRed8(const std::uint8_t* p) { return {0, 0, p[0], 255}; }
// Blue sits in the low five bits and red in the high five, so 0xF800 gives 0, 0, 255, 255.
std::array<int, 4> From565(const std::uint8_t* p) {
  const unsigned v = p[0] | p[1] << 8;
  return {Scale(v & 31, 31), Scale(v >> 5 & 63, 63), Scale(v >> 11, 31), 255};
}
// The top bit is the whole alpha, either 0 or 255: 0x7C00 is fully transparent red and 0xFC00
// opaque red.
std::array<int, 4> From1555(const std::uint8_t* p) {
  const unsigned v = p[0] | p[1] << 8;
  return {Scale(v & 31, 31), Scale(v >> 5 & 31, 31), Scale(v >> 10 & 31, 31), v >> 15 ? 255 : 0};
}

// Cube maps give their first face and volumes their first slice.
INSTANTIATE_TEST_SUITE_P(Suites, DdsRawTest, ::testing::Values(
    RawCase{"npedotnet/dds_A8R8G8B8.dds", 256, 256, 4, kA8, FromBgra},
    RawCase{"npedotnet/dds_R5G6B5.dds", 256, 256, 2, D3DFMT_R5G6B5, From565},
    RawCase{"npedotnet/dds_A1R5G5B5.dds", 256, 256, 2, kA8, From1555},
    RawCase{"magnum/r8unorm.dds", 3, 2, 1, kX8, FromRed8},
    RawCase{"magnum/rgba8unorm-cube.dds", 5, 5, 4, kA8, FromRgba},
    RawCase{"magnum/rgba8unorm-3d.dds", 3, 2, 4, kA8, FromRgba},
    RawCase{"magnum/bgra8unorm-3d.dds", 3, 2, 4, kA8, FromBgra}));

// This file holds the rows of the source picture in reverse order. The reader must return them as
// stored, so the picture is flipped before the comparison.
TEST(DdsReader, RowsAreStoredTopDown) {
  const auto image = ReadDds(ReadTestFile("dds/magnum/rgb8unorm-yup.dds"));
  ASSERT_TRUE(image.has_value());
  RgbaPixels flipped = ReferenceDecode("dds/magnum/source-png/rgb.png");
  // With exactly two rows, swapping the first with the second is a complete vertical flip; any
  // other height would need a different one.
  ASSERT_EQ(flipped.height, 2u);
  std::swap_ranges(flipped.rgba.begin(), flipped.rgba.begin() + flipped.width * 4,
                   flipped.rgba.begin() + flipped.width * 4);
  EXPECT_TRUE(Matches(*image, flipped, true, 0));
}

using DdsRefusedTest = testing::RefusedSuiteTest;

TEST_P(DdsRefusedTest, IsRefused) { testing::ExpectRefused(ReadDds, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Suites, DdsRefusedTest, ::testing::Values(
    "dds/magnum/bad/cube-flag-set-for-3d.dds", "dds/magnum/bad/depth-set-for-non-3d.dds",
    "dds/magnum/bad/dxt4.dds", "dds/magnum/bad/fourcc-114.dds", "dds/magnum/bad/fourcc-117.dds",
    "dds/magnum/bad/rgba8unorm-cube-incomplete.dds", "dds/magnum/bad/unknown-format-rgb.dds",
    "dds/magnum/bad/unknown-format-rgba.dds", "dds/magnum/bad/unknown-format.dds",
    "dds/magnum/bad/wrong-signature.dds",
    "dds/pillow/bad/timeout-041dd17dfde800360a47a172269df127af138c6b.dds",
    "dds/pillow/bad/timeout-52d106579505547091ef69b58341351a37c23e31.dds",
    "dds/pillow/bad/timeout-755a4d204f4208e3597ac3391edebee196462bd0.dds",
    "dds/pillow/bad/timeout-c60a3d7314213624607bfb3e38d551a8b24a7435.dds",
    "dds/pillow/bad/unimplemented_pixel_format.dds", "dds/pillow/bad/unsupported_bitcount.dds",
    "dds/pillow/bad/zero_mask_totals.dds",
    // Formats this reader does not take: BC4, BC5, BC7 and palettes.
    "dds/magnum/bc4unorm.dds", "dds/magnum/bc5unorm.dds", "dds/magnum/dxt10-bc7.dds",
    "dds/pillow/palette.dds"));

// Writes the lowest byte first whatever the host's byte order: 124 becomes 7C 00 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The reader's own function of this name sits in an unnamed namespace and cannot be reached from
// here.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(code[0]) | static_cast<std::uint32_t>(code[1]) << 8 |
         static_cast<std::uint32_t>(code[2]) << 16 | static_cast<std::uint32_t>(code[3]) << 24;
}

// A DDS file: the signature, the 124-byte header with its pixel format, an optional DX10
// header, then the data; every field may lie.
struct DdsLayout {
  std::uint32_t headerSize = 124;
  std::uint32_t width = 4, height = 4, depth = 0;
  // The flag 0x4 makes the reader go by the FourCC. A test for masks has to replace it with 0x40,
  // or its masks are never looked at.
  std::uint32_t pfSize = 32, pfFlags = 0x4, fourCc = FourCc("DXT1"), bitCount = 0;
  std::array<std::uint32_t, 4> masks{};
  std::uint32_t caps2 = 0;
  // In file order: format, dimension, misc flags, array size, and a last word that the reader
  // skips.
  std::optional<std::array<std::uint32_t, 5>> dx10;
  std::vector<std::uint8_t> data;
};

// Nothing is checked or corrected here, so a layout that contradicts itself reaches the reader as
// it stands.
std::vector<std::uint8_t> DdsFile(const DdsLayout& layout) {
  std::vector<std::uint8_t> out{'D', 'D', 'S', ' '};
  Put32(out, layout.headerSize);
  // The mip count flag, 0x20000, is left out, so the reader takes each face as a single level and
  // ignores the count of 1 written below.
  Put32(out, 0x1007 | (layout.depth ? 0x800000 : 0));
  Put32(out, layout.height);
  Put32(out, layout.width);
  Put32(out, 0);
  Put32(out, layout.depth);
  Put32(out, 1);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, layout.pfSize);
  Put32(out, layout.pfFlags);
  Put32(out, layout.fourCc);
  Put32(out, layout.bitCount);
  for (std::uint32_t mask : layout.masks) Put32(out, mask);
  Put32(out, 0x1000);
  Put32(out, layout.caps2);
  for (int i = 0; i < 3; ++i) Put32(out, 0);
  // Written whenever the words are present, whatever the FourCC says. A test can therefore claim
  // DX10 and leave the extension out.
  if (layout.dx10) {
    for (std::uint32_t v : *layout.dx10) Put32(out, v);
  }
  out.insert(out.end(), layout.data.begin(), layout.data.end());
  return out;
}

// Colours 0x001F (blue) and 0xF800 (red): c0 < c1, so DXT1 uses its three-colour mode.
// Texels 0 to 3 take indices 0, 1, 2, 3; the rest index 0.
const std::vector<std::uint8_t> kThreeColourBlock = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};

// Returns ints in B, G, R, A order, so opaque blue reads 255, 0, 0, 255. The position is not
// checked against the image.
std::array<int, 4> Texel(const DecodedImage& image, std::size_t x, std::size_t y) {
  const std::uint8_t* p = &image.bgra[(y * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(DdsReader, Dxt1ThreeColourModeMakesIndexThreeTransparentBlack) {
  DdsLayout layout;
  layout.data = kThreeColourBlock;
  const auto image = ReadDds(DdsFile(layout));
  ASSERT_TRUE(image.has_value());
  // The single transparent texel is enough to turn the format from X8R8G8B8 into A8R8G8B8.
  EXPECT_EQ(image->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(Texel(*image, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(Texel(*image, 1, 0), (std::array<int, 4>{0, 0, 255, 255}));
  // Halfway between blue and red, rounded up: (255 + 0 + 1) / 2 = 128.
  EXPECT_EQ(Texel(*image, 2, 0), (std::array<int, 4>{128, 0, 128, 255}));
  EXPECT_EQ(Texel(*image, 3, 0), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(DdsReader, Dxt5ColourBlockAlwaysInterpolatesFourColours) {
  DdsLayout layout;
  layout.fourCc = FourCc("DXT5");
  // Equal end points select the six-step mode, but with every index 0 only the first end point is
  // used.
  layout.data = {255, 255, 0, 0, 0, 0, 0, 0};  // alpha 255 everywhere
  layout.data.insert(layout.data.end(), kThreeColourBlock.begin(), kThreeColourBlock.end());
  const auto image = ReadDds(DdsFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, D3DFMT_A8R8G8B8);
  // Index 3 is two thirds of the way from colour 0 (blue) to colour 1 (red).
  EXPECT_EQ(Texel(*image, 3, 0), (std::array<int, 4>{Scale(1, 3), 0, Scale(2, 3), 255}));
}

TEST(DdsReader, Dxt5AlphaHasEightAndSixStepModes) {
  DdsLayout layout;
  // Two blocks side by side let one image cover both modes: x = 0 to 3 comes from the first block
  // and x = 4 to 7 from the second.
  layout.width = 8;
  layout.fourCc = FourCc("DXT5");
  // Block 0: alpha 255 and 0, texels 0 to 2 take indices 1, 2, 7. Block 1: alpha 0 and 255
  // (six steps), texels 0 to 2 take indices 2, 6, 7.
  const std::vector<std::uint8_t> colour(8, 0);
  // Indices are read from the low end, three bits each: 001, then 010, then 11 completed by the
  // lowest bit of the next byte to give 7.
  layout.data = {255, 0, 0b11'010'001, 0b1, 0, 0, 0, 0};
  layout.data.insert(layout.data.end(), colour.begin(), colour.end());
  const std::vector<std::uint8_t> second = {0, 255, 0b11'110'010, 0b1, 0, 0, 0, 0};
  layout.data.insert(layout.data.end(), second.begin(), second.end());
  layout.data.insert(layout.data.end(), colour.begin(), colour.end());
  const auto image = ReadDds(DdsFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(Texel(*image, 0, 0)[3], 0);
  // Index 2 is one step down from 255 in sevenths, 219; index 7 below is the last step before 0,
  // which is 36.
  EXPECT_EQ(Texel(*image, 1, 0)[3], static_cast<int>(std::lround(255 * 6 / 7.0)));
  EXPECT_EQ(Texel(*image, 2, 0)[3], static_cast<int>(std::lround(255 * 1 / 7.0)));
  // Index 2 is one step up from 0 in fifths, 51. The two texels after it take the fixed values 0
  // and 255, which exist only in this mode.
  EXPECT_EQ(Texel(*image, 4, 0)[3], static_cast<int>(std::lround(255 * 1 / 5.0)));
  EXPECT_EQ(Texel(*image, 5, 0)[3], 0);
  EXPECT_EQ(Texel(*image, 6, 0)[3], 255);
}

TEST(DdsReader, Dxt3AlphaIsFourBitsPerTexel) {
  DdsLayout layout;
  layout.fourCc = FourCc("DXT3");
  // The low half of the first byte belongs to texel 0, the high half to texel 1.
  layout.data = {0x8F, 0, 0, 0, 0, 0, 0, 0};  // texel 0: 15, texel 1: 8
  layout.data.insert(layout.data.end(), kThreeColourBlock.begin(), kThreeColourBlock.end());
  const auto image = ReadDds(DdsFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(Texel(*image, 0, 0)[3], 255);
  EXPECT_EQ(Texel(*image, 1, 0)[3], Scale(8, 15));
  // The colour block alone would make this texel opaque, so a 0 here shows that the alpha block
  // decides.
  EXPECT_EQ(Texel(*image, 2, 0)[3], 0);
}

TEST(DdsReader, PartialBlocksAreClippedAtTheEdges) {
  DdsLayout layout;
  // A 5 x 3 image takes two blocks across and one down. Only the first column of the second block
  // and the first three rows of both lie inside it.
  layout.width = 5;
  layout.height = 3;
  // Block 1 (the column x = 4) is solid red: both colours red, every index 0.
  layout.data = kThreeColourBlock;
  const std::vector<std::uint8_t> red = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  layout.data.insert(layout.data.end(), red.begin(), red.end());
  const auto image = ReadDds(DdsFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 5u);
  EXPECT_EQ(image->height, 3u);
  // The last pixel of the image, taken from column 0, row 2 of the second block.
  EXPECT_EQ(Texel(*image, 4, 2), (std::array<int, 4>{0, 0, 255, 255}));
  // Index 3 of the first block, transparent black, shows that the second block did not overwrite
  // its neighbour.
  EXPECT_EQ(Texel(*image, 3, 0), (std::array<int, 4>{0, 0, 0, 0}));
}

struct DefectCase {
  const char* name;
  DdsLayout layout;
};

std::ostream& operator<<(std::ostream& out, const DefectCase& c) { return out << c.name; }

// Starts from the file that the three-colour test decodes successfully, so a refusal can be put
// down to the one change. The lambdas passed in must capture nothing, as they convert to a plain
// function pointer.
DdsLayout Changed(void (*change)(DdsLayout&)) {
  DdsLayout layout;
  layout.data = kThreeColourBlock;
  change(layout);
  return layout;
}

class DdsDefectTest : public ::testing::TestWithParam<DefectCase> {};

// Checks only that the file is refused, not which error is reported.
TEST_P(DdsDefectTest, IsRefused) { EXPECT_FALSE(ReadDds(DdsFile(GetParam().layout)).has_value()); }

// The 8 bytes of data suit one 4 x 4 DXT1 surface and no more. A width of 5 needs 16 bytes, and a
// full cube of six faces needs 48.
INSTANTIATE_TEST_SUITE_P(Fixtures, DdsDefectTest, ::testing::Values(
    DefectCase{"HeaderSizeWrong", Changed([](DdsLayout& d) { d.headerSize = 123; })},
    DefectCase{"PixelFormatSizeWrong", Changed([](DdsLayout& d) { d.pfSize = 0; })},
    DefectCase{"ZeroWidth", Changed([](DdsLayout& d) { d.width = 0; })},
    DefectCase{"HugeDimensions", Changed([](DdsLayout& d) { d.width = d.height = 1u << 20; })},
    DefectCase{"TopLevelCutShort", Changed([](DdsLayout& d) { d.data.pop_back(); })},
    DefectCase{"SecondBlockMissing", Changed([](DdsLayout& d) { d.width = 5; })},
    DefectCase{"PremultipliedDxt2", Changed([](DdsLayout& d) { d.fourCc = FourCc("DXT2"); })},
    DefectCase{"MasksOverlap", Changed([](DdsLayout& d) {
      d.pfFlags = 0x40;
      d.bitCount = 16;
      // Green reaches into red: both masks contain bit 11, 0x0800.
      d.masks = {0xF800, 0x0FE0, 0x001F, 0};
      // Exactly 4 x 4 pixels of 2 bytes, so the masks and not the amount of data cause the
      // refusal.
      d.data.assign(32, 0);
    })},
    DefectCase{"MaskWiderThanThePixel", Changed([](DdsLayout& d) {
      d.pfFlags = 0x40;
      d.bitCount = 16;
      // Red lies above 0xFFFF, the largest value a 16-bit pixel can hold.
      d.masks = {0xFF0000, 0xFF00, 0xFF, 0};
      d.data.assign(32, 0);
    })},
    DefectCase{"PartialCubeMap", Changed([](DdsLayout& d) { d.caps2 = 0x200 | 0x400; })},
    DefectCase{"CubeMissingFaces", Changed([](DdsLayout& d) { d.caps2 = 0xFE00; })},
    DefectCase{"VolumeMissingSlices", Changed([](DdsLayout& d) {
      d.caps2 = 0x200000;
      // Two slices need 16 bytes and only 8 are there; with a depth of 1 the same data would be
      // enough.
      d.depth = 2;
    })},
    DefectCase{"Dx10UnknownFormat", Changed([](DdsLayout& d) {
      d.fourCc = FourCc("DX10");
      d.dx10 = {{2, 3, 0, 1, 0}};  // R32G32B32A32_FLOAT
    })},
    DefectCase{"Dx10VolumeTexture", Changed([](DdsLayout& d) {
      d.fourCc = FourCc("DX10");
      // Format 71 is one the reader takes and its 8 bytes are present, which leaves the dimension,
      // 4 where 3 is required, as the reason to refuse.
      d.dx10 = {{71, 4, 0, 1, 0}};
    })},
    DefectCase{"Dx10HeaderCutShort", Changed([](DdsLayout& d) {
      d.fourCc = FourCc("DX10");
      // With no data and no extension, the file ends right after the 124-byte header, where the
      // reader looks for five more words.
      d.data.clear();
    })}));

}  // namespace
}  // namespace d3dx9
