#include "d3dx9/orientation.h"

#include "d3dx9/image_decoder.h"
#include "d3dx9/read_jpeg.h"
#include "d3dx9/recorded_orientation.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>


namespace d3dx9 {
namespace {

using testing::ReadTestFile;
using testing::ReferenceDecode;

// A 3 x 2 image whose pixel n has blue n: rows "0 1 2" and "3 4 5".
DecodedImage Numbered() {
  DecodedImage image{3, 2, D3DFMT_X8R8G8B8, ImageBytes(24, 255)};
  for (std::uint8_t n = 0; n < 6; ++n) image.bgra[n * 4] = n;
  return image;
}

struct Turn {
  Orientation orientation;
  std::uint32_t width, height;
  std::vector<int> pixels;  // the stored pixel numbers, row by row, as shown upright
};

// The upright picture of each orientation, as EXIF defines them: 6 turns the stored
// picture clockwise, 8 anticlockwise, 5 and 7 mirror it across a diagonal.
TEST(ReorientTest, GivesTheUprightPictureOfEachOrientation) {
  const Turn kTurns[] = {
      {Orientation::kNormal, 3, 2, {0, 1, 2, 3, 4, 5}},
      {Orientation::kMirrorHorizontal, 3, 2, {2, 1, 0, 5, 4, 3}},
      {Orientation::kRotate180, 3, 2, {5, 4, 3, 2, 1, 0}},
      {Orientation::kMirrorVertical, 3, 2, {3, 4, 5, 0, 1, 2}},
      {Orientation::kTranspose, 2, 3, {0, 3, 1, 4, 2, 5}},
      {Orientation::kRotate90, 2, 3, {3, 0, 4, 1, 5, 2}},
      {Orientation::kTransverse, 2, 3, {5, 2, 4, 1, 3, 0}},
      {Orientation::kRotate270, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const Turn& turn : kTurns) {
    SCOPED_TRACE(static_cast<int>(turn.orientation));
    const DecodedImage upright = Reorient(Numbered(), turn.orientation);
    ASSERT_EQ(upright.width, turn.width);
    ASSERT_EQ(upright.height, turn.height);
    std::vector<int> pixels;
    for (std::size_t i = 0; i < upright.bgra.size(); i += 4) pixels.push_back(upright.bgra[i]);
    EXPECT_EQ(pixels, turn.pixels);
  }
}

TEST(ReorientTest, TagValuesOutsideOneToEightMeanNormal) {
  EXPECT_EQ(OrientationFromTag(0), Orientation::kNormal);
  EXPECT_EQ(OrientationFromTag(9), Orientation::kNormal);
  EXPECT_EQ(OrientationFromTag(6), Orientation::kRotate90);
}

struct Difference {
  int max = 256;
  double mean = 256;
};

Difference Compare(const DecodedImage& image, const testing::RgbaPixels& reference) {
  if (image.width != reference.width || image.height != reference.height) return {};
  Difference difference{0, 0};
  double sum = 0;
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(image.bgra[i * 4 + 2 - c] - reference.rgba[i * 4 + c]);
      difference.max = std::max(difference.max, d);
      sum += d;
    }
  }
  difference.mean = sum / (3.0 * image.width * image.height);
  return difference;
}

std::optional<DecodedImage> Load(const std::string& relative) {
  return DecodeImageFile(ReadTestFile(relative));
}

// The eight JPEGs store the picture pre-turned for their tag; shown upright each is the
// same 128 x 80 picture, within JPEG's error (a wrong turn gives a mean of 50 and more).
class JpegOrientationTest : public ::testing::TestWithParam<int> {};

TEST_P(JpegOrientationTest, ShowsThePictureUpright) {
  const auto image = Load("exif-orientation/made-here/orientation_" + std::to_string(GetParam()) + ".jpg");
  ASSERT_TRUE(image);
  const Difference difference = Compare(*image, ReferenceDecode("exif-orientation/made-here/upright.png"));
  EXPECT_LE(difference.max, 32);
  EXPECT_LE(difference.mean, 3.0);
}

INSTANTIATE_TEST_SUITE_P(AllEight, JpegOrientationTest, ::testing::Range(1, 9));

// Lossless files with orientation 6 in each other place it can be recorded.
TEST(RecordedOrientationTest, PngWebpAndTiffRecordsAreApplied) {
  const auto upright = ReferenceDecode("exif-orientation/made-here/upright.png");
  for (const char* name : {"orientation_6.png", "orientation_6.lossless.webp", "orientation_6.tif"}) {
    SCOPED_TRACE(name);
    const auto image = Load(std::string("exif-orientation/made-here/") + name);
    ASSERT_TRUE(image);
    EXPECT_LE(Compare(*image, upright).max, 1);
  }
}

// Orientation 8 on a 2 x 1 JPEG; a libavif file with orientation 5 added to a landscape.
TEST(RecordedOrientationTest, SidewaysOrientationsSwapTheSides) {
  const auto rectangle = Load("exif-orientation/pillow/orientation_rectangle.jpg");
  ASSERT_TRUE(rectangle);
  EXPECT_EQ(rectangle->width, 1u);
  EXPECT_EQ(rectangle->height, 2u);
  const auto paris = Load("exif-orientation/libavif/paris_exif_orientation_5.jpg");
  ASSERT_TRUE(paris);
  EXPECT_EQ(paris->width, 302u);
  EXPECT_EQ(paris->height, 403u);
}

// G4 text in TIFFs tagged 1 to 8 all read left to right once turned (the stored copies
// were made by another encoder: within 0.3% of the pixels).
TEST(RecordedOrientationTest, TiffOrientationTagIsApplied) {
  const auto reference = Load("exif-orientation/pillow/g4_orientation_1.tif");
  ASSERT_TRUE(reference);
  for (int tag = 2; tag <= 8; ++tag) {
    SCOPED_TRACE(tag);
    const auto image = Load("exif-orientation/pillow/g4_orientation_" + std::to_string(tag) + ".tif");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, reference->width);
    ASSERT_EQ(image->height, reference->height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image->bgra.size(); i += 4) differing += image->bgra[i] != reference->bgra[i];
    EXPECT_LE(differing, image->bgra.size() / 4 * 3 / 1000);
  }
}

TEST(RecordedOrientationTest, FilesWithoutAValidRecordAreNormal) {
  for (const char* name : {"made-here/no-exif.jpg", "made-here/orientation_1.jpg", "wuffs/exif.png",
                           "pillow/xmp_tags_orientation_exiftool.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RecordedOrientation(ReadTestFile(std::string("exif-orientation/") + name)),
              Orientation::kNormal);
  }
  // An eXIf chunk that is not EXIF is ignored and the pixel decodes.
  const auto grey = Load("exif-orientation/wuffs/exif.png");
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->bgra[0], 128);
}

// A file whose orientation is 1 takes the loader's usual way: the very pixels the JPEG
// reader gives.
TEST(RecordedOrientationTest, NormalFilesDecodeAsBefore) {
  const std::vector<std::uint8_t> file = ReadTestFile("exif-orientation/made-here/orientation_1.jpg");
  const auto loaded = DecodeImageFile(file);
  const auto read = ReadJpeg(file);
  ASSERT_TRUE(loaded && read);
  EXPECT_EQ(loaded->bgra, read->bgra);
}

TEST(RecordedOrientationTest, DamagedRecordsAreIgnored) {
  // The APP1 segment holding the tag ends at byte 56.
  std::vector<std::uint8_t> file = ReadTestFile("exif-orientation/made-here/orientation_6.jpg");
  for (const std::size_t size : {std::size_t{3}, std::size_t{8}, std::size_t{30}, std::size_t{55}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(RecordedOrientation(FileBytes(file.data(), size)), Orientation::kNormal);
  }
  EXPECT_EQ(RecordedOrientation(FileBytes(file.data(), 56)), Orientation::kRotate90);
  file[0x31] = 9;  // the tag's value, past 8
  EXPECT_EQ(RecordedOrientation(file), Orientation::kNormal);
}

// Streamed, a JPEG or PNG is turned as when read whole (the PNG's chunks walked through
// windows of a page); a JPEG whose EXIF comes only after more than a window of other
// segments is left to be read whole, and the whole way still finds the record.
TEST(RecordedOrientationTest, AStreamedFileIsTurnedOrLeftToBeReadWhole) {
  const std::vector<std::uint8_t> jpeg = ReadTestFile("exif-orientation/made-here/orientation_6.jpg");
  const std::vector<std::uint8_t> png = ReadTestFile("exif-orientation/made-here/orientation_6.png");
  const std::vector<std::uint8_t> lateJpeg = testing::WithCommentsFirst(jpeg, 2);
  ASSERT_EQ(RecordedOrientation(lateJpeg), Orientation::kRotate90);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    bool streamed;
  };
  for (const Case& c : {Case{"jpeg", jpeg, true}, Case{"png", png, true}, Case{"late jpeg", lateJpeg, false}}) {
    SCOPED_TRACE(c.name);
    const auto upright = DecodeImageFile(c.bytes);
    ASSERT_TRUE(upright);
    const testing::TempFile saved("oriented", c.bytes);
    const ImageFile file(saved.path().c_str());
    ImageSink sink;
    const std::optional<ReadOutcome> outcome = StreamImageFile(file, sink);
    ASSERT_EQ(outcome.has_value(), c.streamed);
    if (!c.streamed) continue;
    EXPECT_EQ(outcome->kind, ReadOutcome::Kind::kDecoded);
    EXPECT_EQ(sink.image().width, upright->width);
    EXPECT_EQ(sink.image().bgra, upright->bgra);
  }
}

}  // namespace
}  // namespace d3dx9
