/*
 * Tests ReadTga against reference images and against small files assembled in memory. A TgaLayout
 * describes such a file field by field, helpers such as FourPixels, TwoPixels and Changed fill it
 * in, and TgaFile turns it into bytes for the reader. The built files pin down what the suites
 * cannot isolate: pixel placement, the choice of alpha and format, map offsets, RLE packets, and
 * one refusal per defect. The suite cases share a single parameterised test, instantiated once for
 * each collection of files.
 */
#include "d3dx9/read_tga.h"

#include "d3dx9/testing/reader_suite.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {
namespace {

using testing::SuiteCase;

using TgaSuiteTest = testing::ReferenceSuiteTest;

TEST_P(TgaSuiteTest, DecodesLikeTheReference) {
  testing::ExpectDecodesLikeTheReference(ReadTga, GetParam());
}

constexpr D3DFORMAT kL8 = D3DFMT_L8;
constexpr D3DFORMAT kX8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT kA8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT kX1 = D3DFMT_X1R5G5B5;

// The 16- and 32-bit conformance files say in their extension area that their alpha is
// undefined, so they decode opaque, as the golden is.
INSTANTIATE_TEST_SUITE_P(Truevision, TgaSuiteTest, ::testing::Values(
    SuiteCase{"tga/truevision/cbw8.tga", "tga/truevision/bw.png", kL8},
    SuiteCase{"tga/truevision/ubw8.tga", "tga/truevision/bw.png", kL8},
    SuiteCase{"tga/truevision/ccm8.tga", "tga/truevision/color.png", kX8},
    SuiteCase{"tga/truevision/ucm8.tga", "tga/truevision/color.png", kX8},
    SuiteCase{"tga/truevision/ctc16.tga", "tga/truevision/color.png", kX1},
    SuiteCase{"tga/truevision/utc16.tga", "tga/truevision/color.png", kX1},
    SuiteCase{"tga/truevision/ctc24.tga", "tga/truevision/color.png", kX8},
    SuiteCase{"tga/truevision/utc24.tga", "tga/truevision/color.png", kX8},
    SuiteCase{"tga/truevision/ctc32.tga", "tga/truevision/color.png", kX8},
    SuiteCase{"tga/truevision/utc32.tga", "tga/truevision/color.png", kX8}));

// Raw and RLE files, and files with different origins, share a reference, so both must come out as
// the same pixels. In the 32-bit colour-mapped file the pixels are mere indices, so the alpha
// behind its A8R8G8B8 format has to come from the map's entries.
INSTANTIATE_TEST_SUITE_P(Ftrvxmtrx, TgaSuiteTest, ::testing::Values(
    SuiteCase{"tga/ftrvxmtrx/monochrome16_top_left.tga", "tga/ftrvxmtrx/monochrome16.png", kA8},
    SuiteCase{"tga/ftrvxmtrx/monochrome16_top_left_rle.tga", "tga/ftrvxmtrx/monochrome16.png", kA8},
    SuiteCase{"tga/ftrvxmtrx/monochrome8_bottom_left.tga", "tga/ftrvxmtrx/monochrome8.png", kL8},
    SuiteCase{"tga/ftrvxmtrx/monochrome8_bottom_left_rle.tga", "tga/ftrvxmtrx/monochrome8.png", kL8},
    SuiteCase{"tga/ftrvxmtrx/rgb24_bottom_left_rle.tga", "tga/ftrvxmtrx/rgb24.0.png", kX8},
    SuiteCase{"tga/ftrvxmtrx/rgb24_top_left.tga", "tga/ftrvxmtrx/rgb24.0.png", kX8},
    SuiteCase{"tga/ftrvxmtrx/rgb24_top_left_colormap.tga", "tga/ftrvxmtrx/rgb24.1.png", kX8},
    SuiteCase{"tga/ftrvxmtrx/rgb32_bottom_left.tga", "tga/ftrvxmtrx/rgb32.0.png", kA8},
    SuiteCase{"tga/ftrvxmtrx/rgb32_top_left_rle.tga", "tga/ftrvxmtrx/rgb32.0.png", kA8},
    SuiteCase{"tga/ftrvxmtrx/rgb32_top_left_rle_colormap.tga", "tga/ftrvxmtrx/rgb32.1.png", kA8}));

// The image crate's renderings; the four corner files hold the same bytes and differ only
// in their origin bits, so each golden is a different mirror image.
INSTANTIATE_TEST_SUITE_P(ImageRs, TgaSuiteTest, ::testing::Values(
    // Its attribute bit is alpha here; the crate's rendering drops it.
    SuiteCase{"tga/image-rs/b5-attrib.tga", "tga/image-rs/reference/b5-attrib.tga.png", kA8, false},
    SuiteCase{"tga/image-rs/b5-noattrib.tga", "tga/image-rs/reference/b5-noattrib.tga.png", kX1},
    SuiteCase{"tga/image-rs/b5-cmap.tga", "tga/image-rs/reference/b5-cmap.tga.png", kX8},
    SuiteCase{"tga/image-rs/b5-unused-cmap.tga", "tga/image-rs/reference/b5-unused-cmap.tga.png", kX1},
    SuiteCase{"tga/image-rs/cmap_offset.tga", "tga/image-rs/reference/cmap_offset.tga.png", kX8},
    SuiteCase{"tga/image-rs/bottom_left.tga", "tga/image-rs/reference/bottom_left.tga.png", kA8},
    SuiteCase{"tga/image-rs/bottom_right.tga", "tga/image-rs/reference/bottom_right.tga.png", kA8},
    SuiteCase{"tga/image-rs/top_left.tga", "tga/image-rs/reference/top_left.tga.png", kA8},
    SuiteCase{"tga/image-rs/top_right.tga", "tga/image-rs/reference/top_right.tga.png", kA8}));

// Each 200x32 picture is stored four ways, raw or RLE and with either vertical origin, and all
// four are compared with one reference.
INSTANTIATE_TEST_SUITE_P(Pillow, TgaSuiteTest, ::testing::Values(
    SuiteCase{"tga/pillow/common/1x1_l_bl_raw.tga", "tga/pillow/common/1x1_l.png", kL8},
    SuiteCase{"tga/pillow/common/1x1_l_bl_rle.tga", "tga/pillow/common/1x1_l.png", kL8},
    SuiteCase{"tga/pillow/common/1x1_l_tl_raw.tga", "tga/pillow/common/1x1_l.png", kL8},
    SuiteCase{"tga/pillow/common/1x1_l_tl_rle.tga", "tga/pillow/common/1x1_l.png", kL8},
    SuiteCase{"tga/pillow/common/200x32_l_bl_raw.tga", "tga/pillow/common/200x32_l.png", kL8},
    SuiteCase{"tga/pillow/common/200x32_l_bl_rle.tga", "tga/pillow/common/200x32_l.png", kL8},
    SuiteCase{"tga/pillow/common/200x32_l_tl_raw.tga", "tga/pillow/common/200x32_l.png", kL8},
    SuiteCase{"tga/pillow/common/200x32_l_tl_rle.tga", "tga/pillow/common/200x32_l.png", kL8},
    SuiteCase{"tga/pillow/common/200x32_la_bl_raw.tga", "tga/pillow/common/200x32_la.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_la_bl_rle.tga", "tga/pillow/common/200x32_la.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_la_tl_raw.tga", "tga/pillow/common/200x32_la.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_la_tl_rle.tga", "tga/pillow/common/200x32_la.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_p_bl_raw.tga", "tga/pillow/common/200x32_p.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_p_bl_rle.tga", "tga/pillow/common/200x32_p.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_p_tl_raw.tga", "tga/pillow/common/200x32_p.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_p_tl_rle.tga", "tga/pillow/common/200x32_p.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_rgb_bl_raw.tga", "tga/pillow/common/200x32_rgb.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_rgb_bl_rle.tga", "tga/pillow/common/200x32_rgb.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_rgb_tl_raw.tga", "tga/pillow/common/200x32_rgb.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_rgb_tl_rle.tga", "tga/pillow/common/200x32_rgb.png", kX8},
    SuiteCase{"tga/pillow/common/200x32_rgba_bl_raw.tga", "tga/pillow/common/200x32_rgba.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_rgba_bl_rle.tga", "tga/pillow/common/200x32_rgba.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_rgba_tl_raw.tga", "tga/pillow/common/200x32_rgba.png", kA8},
    SuiteCase{"tga/pillow/common/200x32_rgba_tl_rle.tga", "tga/pillow/common/200x32_rgba.png", kA8},
    // The x origin is not a placement: ignored.
    SuiteCase{"tga/pillow/200x32_p_bl_raw_origin.tga", "tga/pillow/common/200x32_p.png", kX8},
    SuiteCase{"tga/pillow/cross_scan_line.tga", "tga/pillow/cross_scan_line.png", kL8},
    SuiteCase{"tga/pillow/p_16.tga", "tga/pillow/p_16.png", kX8},
    SuiteCase{"tga/pillow/la.tga", "tga/pillow/la.tga", kA8},
    SuiteCase{"tga/pillow/tga_id_field.tga", "tga/pillow/tga_id_field.tga", kX8},
    // 16 bits with "8 attribute bits": the top bit is its alpha (0 and 1 here); Pillow
    // 9.4 drops it, so only colour is compared.
    SuiteCase{"tga/pillow/rgba16.tga", "tga/pillow/rgba16.tga", kA8, false}));

using TgaRefusedTest = testing::RefusedSuiteTest;

TEST_P(TgaRefusedTest, IsRefused) { testing::ExpectRefused(ReadTga, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Suites, TgaRefusedTest, ::testing::Values(
    "tga/pillow/cross_scan_line_truncated.tga", "tga/pillow/p_8.tga",
    "tga/image-rs/regression/bad-color-map.tga", "tga/image-rs/regression/flip-zero-height.tga",
    "tga/image-rs/regression/flip-zero-height2.tga",
    "tga/image-rs/regression/orientation-zero-width.tga",
    "tga/image-rs/regression/overfull-image.tga",
    "tga/image-rs/regression/sixteen-bit-gray-colormap.tga",
    "tga/image-rs/regression/sixteen-bit-gray-colormap2.tga",
    "tga/image-rs/regression/slice-copy-length.tga"));

// A Targa file: its 18-byte header, then the ID, colour map and image data; every field may lie.
struct TgaLayout {
  // The defaults describe an uncompressed 24-bit true-colour image of 2 x 1 pixels with its origin
  // at the bottom left. Only the data is missing: six bytes make the file complete.
  std::uint8_t mapType = 0;
  std::uint8_t imageType = 2;
  std::uint16_t mapFirst = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t mapBits = 0;
  std::uint16_t width = 2;
  std::uint16_t height = 1;
  std::uint8_t pixelBits = 24;
  std::uint8_t descriptor = 0;
  std::vector<std::uint8_t> id;
  std::vector<std::uint8_t> map;
  std::vector<std::uint8_t> data;
  std::optional<std::uint8_t> attributesType;  // writes a TGA 2.0 extension area and footer
};

// Writes the low byte first, as Targa stores its numbers, and drops everything above 16 bits.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes the fields as given, without checking them against each other, so that a case can claim a
// map or a size that its data does not bear out. Only the ID length is derived, from the ID
// itself.
std::vector<std::uint8_t> TgaFile(const TgaLayout& layout) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(layout.id.size()), layout.mapType,
                                layout.imageType};
  Put16(out, layout.mapFirst);
  Put16(out, layout.mapLength);
  out.push_back(layout.mapBits);
  // The x and y origins, which the reader skips.
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, layout.width);
  Put16(out, layout.height);
  out.push_back(layout.pixelBits);
  out.push_back(layout.descriptor);
  // The order is that of the format: the reader finds each part only by the length of those before
  // it.
  for (const auto* part : {&layout.id, &layout.map, &layout.data}) {
    out.insert(out.end(), part->begin(), part->end());
  }
  if (layout.attributesType) {
    const std::size_t extensionAt = out.size();
    // The extension area stays zero except for its own size in the first two bytes and the
    // attributes type in its last byte, at offset 494.
    out.resize(extensionAt + 495, 0);
    out[extensionAt] = 495 & 0xFF;
    out[extensionAt + 1] = 495 >> 8;
    out[extensionAt + 494] = *layout.attributesType;
    // The footer starts here with the 32-bit offset of the extension area, written as two halves.
    // The high half is fixed at zero, so the area must start below 65536, which these tiny files
    // keep to.
    Put16(out, static_cast<std::uint32_t>(extensionAt));
    Put16(out, 0);
    Put16(out, 0);  // no developer area
    Put16(out, 0);
    const std::string signature = "TRUEVISION-XFILE.";
    out.insert(out.end(), signature.begin(), signature.end());
    // The string above ends before its zero byte, which the 18-byte signature includes.
    out.push_back(0);
  }
  return out;
}

// Four pixels stored A, B, C, D (blues 1 to 4) in a 2 x 2 image.
TgaLayout FourPixels(std::uint8_t descriptor) {
  // The width of 2 comes from the layout's defaults, and 24-bit pixels make 12 bytes of data.
  TgaLayout layout;
  layout.height = 2;
  layout.descriptor = descriptor;
  layout.data = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  return layout;
}

// One number per pixel, in the image's own order, is enough to tell pixels apart. It serves grey
// images too, where blue equals the grey level.
std::vector<int> Blues(const DecodedImage& image) {
  std::vector<int> blues;
  for (std::size_t i = 0; i < image.bgra.size(); i += 4) blues.push_back(image.bgra[i]);
  return blues;
}

// The same stored bytes go through all four origins. With descriptor 0x00 the first stored row, 1
// 2, belongs at the bottom, giving 3 4 1 2; with 0x10 the columns are mirrored as well, giving 4 3
// 2 1.
TEST(TgaReader, OriginBitsPlaceTheFirstStoredPixel) {
  const std::pair<std::uint8_t, std::vector<int>> cases[] = {
      {0x00, {3, 4, 1, 2}},  // bottom left
      {0x20, {1, 2, 3, 4}},  // top left
      {0x10, {4, 3, 2, 1}},  // bottom right
      {0x30, {2, 1, 4, 3}},  // top right
  };
  for (const auto& [descriptor, blues] : cases) {
    const auto image = ReadTga(TgaFile(FourPixels(descriptor)));
    ASSERT_TRUE(image.has_value()) << int{descriptor};
    EXPECT_EQ(Blues(*image), blues) << int{descriptor};
  }
}

// The format and the alpha bytes are expected together, because dropping alpha must both change
// the format and fill the bytes with 255.
struct AlphaCase {
  const char* name;
  TgaLayout layout;
  D3DFORMAT format;
  std::vector<int> alphas;
};

// Lets GoogleTest print the case's name when it fails.
std::ostream& operator<<(std::ostream& out, const AlphaCase& c) { return out << c.name; }

// An uncompressed true-colour file of two pixels, side by side. The attribute bits become the
// whole descriptor, so the origin stays at the bottom left, which does not matter with a single
// row. The data must hold two values of the given depth.
TgaLayout TwoPixels(std::uint8_t bits, std::uint8_t attributeBits, std::vector<std::uint8_t> data,
                  std::optional<std::uint8_t> attributesType = std::nullopt) {
  TgaLayout layout;
  layout.pixelBits = bits;
  layout.descriptor = attributeBits;
  layout.data = std::move(data);
  layout.attributesType = attributesType;
  return layout;
}

class TgaAlphaTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(TgaAlphaTest, TakesAlphaOnlyWhereTheFileDefinesIt) {
  const auto image = ReadTga(TgaFile(GetParam().layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, GetParam().format);
  std::vector<int> alphas;
  for (std::size_t i = 3; i < image->bgra.size(); i += 4) alphas.push_back(image->bgra[i]);
  EXPECT_EQ(alphas, GetParam().alphas);
}

// The 16-bit values are 0xFFFF and 0x7FFF, alike but for the top bit, so it alone makes the
// difference between alpha 255 and 0. The last two cases differ only in the attributes type: 2
// discards the stored 0 and 128, while 3 keeps them. Without an extension area, one non-zero alpha
// is enough to keep the zero of the other pixel.
INSTANTIATE_TEST_SUITE_P(Fixtures, TgaAlphaTest, ::testing::Values(
    AlphaCase{"SixteenBitsWithAnAttributeBit", TwoPixels(16, 1, {0xFF, 0xFF, 0xFF, 0x7F}),
              D3DFMT_A8R8G8B8, {255, 0}},
    AlphaCase{"SixteenBitsWithoutAttributeBits", TwoPixels(16, 0, {0xFF, 0xFF, 0xFF, 0x7F}),
              D3DFMT_X1R5G5B5, {255, 255}},
    AlphaCase{"FifteenBitsIgnoreTheirTopBit", TwoPixels(15, 1, {0xFF, 0xFF, 0xFF, 0x7F}),
              D3DFMT_X1R5G5B5, {255, 255}},
    AlphaCase{"ThirtyTwoBitsAllZeroAlpha", TwoPixels(32, 8, {1, 2, 3, 0, 4, 5, 6, 0}),
              D3DFMT_X8R8G8B8, {255, 255}},
    AlphaCase{"ThirtyTwoBitsWithAlpha", TwoPixels(32, 8, {1, 2, 3, 0, 4, 5, 6, 128}),
              D3DFMT_A8R8G8B8, {0, 128}},
    AlphaCase{"ExtensionSaysAlphaUndefined", TwoPixels(32, 8, {1, 2, 3, 0, 4, 5, 6, 128}, 2),
              D3DFMT_X8R8G8B8, {255, 255}},
    AlphaCase{"ExtensionSaysAlphaUseful", TwoPixels(32, 8, {1, 2, 3, 0, 4, 5, 6, 128}, 3),
              D3DFMT_A8R8G8B8, {0, 128}}));

// Replication copies a channel's high bits into the low ones: 1 becomes 8, and 31 becomes 255
// rather than 248. Stored low byte first, the pixel is 0x21, 0x7C, and the result reads blue 8,
// green 8, red 255.
TEST(TgaReader, SixteenBitChannelsAreBitReplicated) {
  // 0x7C00 | 0x0020 | 0x0001: red 31, green 1, blue 1.
  const auto image = ReadTga(TgaFile(TwoPixels(16, 0, {0x21, 0x7C, 0x00, 0x00})));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(std::vector<int>(image->bgra.begin(), image->bgra.begin() + 4),
            (std::vector<int>{8, 8, 255, 255}));
}

// The map holds one entry, for index 5. Pixel value 5 therefore finds the colour 7, 8, 9, while 4
// lies just before the map and gives opaque black. A reader that ignored the first index would
// turn both pixels black.
TEST(TgaReader, MapIndicesCountFromTheFirstEntryAndPastTheMapAreBlack) {
  TgaLayout layout;
  layout.mapType = 1;
  layout.imageType = 1;
  layout.mapFirst = 5;
  layout.mapLength = 1;
  layout.mapBits = 24;
  layout.map = {7, 8, 9};
  layout.pixelBits = 8;
  layout.data = {5, 4};
  const auto image = ReadTga(TgaFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(image->bgra, (ImageBytes{7, 8, 9, 255, 0, 0, 0, 255}));
}

TEST(TgaReader, RlePacketsMayMixRunsAndRawPixels) {
  TgaLayout layout = TwoPixels(8, 0, {0x80, 9, 0x01, 1, 2});  // a run of one 9, raw 1 and 2
  // The helper sets up true colour, which cannot have 8 bits; type 11, set next, makes it
  // run-length coded grey. The width of 3 matches the one pixel of the first packet plus the two
  // of the second.
  layout.imageType = 11;
  layout.width = 3;
  const auto image = ReadTga(TgaFile(layout));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->format, D3DFMT_L8);
  EXPECT_EQ(Blues(*image), (std::vector<int>{9, 1, 2}));
}

struct DefectCase {
  const char* name;
  TgaLayout layout;
};

std::ostream& operator<<(std::ostream& out, const DefectCase& c) { return out << c.name; }

// Starts from a valid four-pixel file, so a refusal comes from what the change did. The parameter
// is a plain function pointer, which lambdas without captures convert to.
TgaLayout Changed(void (*change)(TgaLayout&)) {
  TgaLayout layout = FourPixels(0);
  change(layout);
  return layout;
}

class TgaDefectTest : public ::testing::TestWithParam<DefectCase> {};

TEST_P(TgaDefectTest, IsRefused) { EXPECT_FALSE(ReadTga(TgaFile(GetParam().layout)).has_value()); }

// Most cases spoil the header and fail the consistency check; the ones that cut or overrun the
// data have a good header and fail later, while the map or the pixels are read.
INSTANTIATE_TEST_SUITE_P(Fixtures, TgaDefectTest, ::testing::Values(
    DefectCase{"NoImageData", Changed([](TgaLayout& t) { t.imageType = 0; })},
    DefectCase{"UnknownType", Changed([](TgaLayout& t) { t.imageType = 4; })},
    DefectCase{"HuffmanType", Changed([](TgaLayout& t) { t.imageType = 32; })},
    DefectCase{"MapTypeTwo", Changed([](TgaLayout& t) { t.mapType = 2; })},
    DefectCase{"ZeroWidth", Changed([](TgaLayout& t) { t.width = 0; })},
    DefectCase{"ZeroHeight", Changed([](TgaLayout& t) { t.height = 0; })},
    DefectCase{"TrueColourOf8Bits", Changed([](TgaLayout& t) { t.pixelBits = 8; })},
    DefectCase{"GreyOf24Bits", Changed([](TgaLayout& t) { t.imageType = 3; })},
    DefectCase{"ColourMappedWithoutAMap", Changed([](TgaLayout& t) {
      // Set together with the type, because 8-bit indices are valid and leave the absent map as
      // the only defect.
      t.imageType = 1;
      t.pixelBits = 8;
    })},
    DefectCase{"MapOf8BitEntries", Changed([](TgaLayout& t) {
      // The image stays true colour and does not use the map, yet its entry depth is still
      // refused.
      t.mapType = 1;
      t.mapLength = 1;
      t.mapBits = 8;
      t.map = {0};
    })},
    DefectCase{"MapCutShort", Changed([](TgaLayout& t) {
      t.mapType = 1;
      // Claims 200 entries of 3 bytes, 600 in all, with nothing after the header.
      t.mapLength = 200;
      t.mapBits = 24;
      t.data.clear();
    })},
    DefectCase{"InterleavedRows", Changed([](TgaLayout& t) { t.descriptor = 0x40; })},
    DefectCase{"PixelsCutShort", Changed([](TgaLayout& t) { t.data.pop_back(); })},
    DefectCase{"RlePacketPastTheLastPixel", Changed([](TgaLayout& t) {
      // The four bytes are just the least that four RLE pixels can take, so the early size check
      // passes and the packet's count is what gets refused.
      t.imageType = 10;
      t.data = {0x84, 1, 2, 3};  // a run of five over four pixels
    })},
    DefectCase{"RleCutShort", Changed([](TgaLayout& t) {
      // The eight bytes also pass the early size check. The second packet then needs six bytes of
      // values and finds three.
      t.imageType = 10;
      t.data = {0x81, 1, 2, 3, 0x01, 1, 2, 3};  // two of four pixels, then a raw packet cut short
    })}));

}  // namespace
}  // namespace d3dx9
