#include "d3dx9/read_jpeg.h"

#include "d3dx9/byte_source.h"
#include "d3dx9/image_file.h"
#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace d3dx9 {
namespace {

using testing::DecodeWithDjpeg;
using testing::MaxChannelDifference;
using testing::ReadWholeFile;
using testing::SharedTestdata;

ReadResult ReadJpegFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return ReadJpeg(bytes);
}

// The file read through a window of `windowBytes`.
ReadResult ReadJpegInWindows(const std::filesystem::path& path, std::size_t windowBytes) {
  const ImageFile file(path.c_str());
  ByteSource bytes(file, windowBytes);
  ImageSink sink;
  const ReadOutcome outcome = ReadJpegFrom(bytes, sink);
  if (sink.outOfMemory()) return ReadError::kOutOfMemory;
  if (outcome.kind != ReadOutcome::Kind::kDecoded) return outcome.error;
  return std::move(sink.image());
}

// Read a window at a time, a file gives what it gives read whole: the same pixels, or
// the same refusal.
void ExpectSameInWindows(const std::filesystem::path& path, const ReadResult& whole, std::size_t windowBytes) {
  SCOPED_TRACE(windowBytes);
  const ReadResult windowed = ReadJpegInWindows(path, windowBytes);
  ASSERT_EQ(windowed.has_value(), whole.has_value());
  if (whole) {
    EXPECT_EQ(windowed->format, whole->format);
    EXPECT_EQ(windowed->bgra, whole->bgra);
  } else {
    EXPECT_EQ(windowed.error(), whole.error());
  }
}

std::vector<std::string> SuiteJpegs() {
  std::vector<std::string> names;
  const auto root = SharedTestdata("jpeg");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto extension = entry.path().extension();
    // max_size.jpg is 65535 x 65535: djpeg would stream all 12 GB of it.
    if ((extension == ".jpg" || extension == ".jpeg") && entry.path().filename() != "max_size.jpg") {
      names.push_back(std::filesystem::relative(entry.path(), root).string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every file of the suite decodes exactly as djpeg decodes it with libjpeg's defaults, and
// is refused exactly when djpeg fails: warnings (corrupt data, a truncated file) keep the
// image libjpeg made, errors refuse the file.
class JpegSuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(JpegSuiteTest, MatchesDjpegOrIsRefusedWithIt) {
  const auto path = SharedTestdata("jpeg/" + GetParam());
  const std::optional<testing::RgbaPixels> reference = DecodeWithDjpeg(path);
  const ReadResult image = ReadJpegFile(path);
  if (HasJpegSignature(ReadWholeFile(path))) {
    ExpectSameInWindows(path, image, 997);  // far smaller than most segments and scans
  }
  if (!reference) {
    EXPECT_FALSE(image.has_value());
    return;
  }
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(MaxChannelDifference(*image, *reference), 0);
  EXPECT_EQ(image->format, reference->grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8);
}

INSTANTIATE_TEST_SUITE_P(Suite, JpegSuiteTest, ::testing::ValuesIn(SuiteJpegs()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Windows of a few bytes: every marker, length and entropy-coded run split at each place.
TEST(ReadJpegTest, TinyWindowsGiveWhatTheWholeFileGives) {
  for (const char* name : {"wuffs/peacock.progressive.truncated.jpeg", "jpeg-decoder/reftest/restarts.jpg",
                           "libjpeg-turbo/testimgari.jpg", "wuffs/peacock.s-very-weird.jpeg"}) {
    SCOPED_TRACE(name);
    const auto path = SharedTestdata(std::string("jpeg/") + name);
    const ReadResult whole = ReadJpegFile(path);
    for (const std::size_t windowBytes : {1, 2, 3}) ExpectSameInWindows(path, whole, windowBytes);
  }
}

TEST(ReadJpegTest, RefusesAnImageAboveThePixelCapBeforeDecoding) {
  EXPECT_FALSE(ReadJpegFile(SharedTestdata("jpeg/jpeg-decoder/crashtest/max_size.jpg")));
}

TEST(ReadJpegTest, RefusesDataThatIsNotJpeg) {
  const std::vector<std::uint8_t> pngStart = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  EXPECT_FALSE(ReadJpeg(pngStart));
  EXPECT_FALSE(ReadJpeg(FileBytes()));
}

// The default decode upsamples chroma smoothly: it equals djpeg's default and not
// djpeg -nosmooth on a 4:2:0 file.
TEST(ReadJpegTest, UsesFancyUpsampling) {
  const auto path = SharedTestdata("jpeg/wuffs/peacock.s2x2-420.jpeg");
  const auto image = ReadJpegFile(path);
  const auto fancy = DecodeWithDjpeg(path, "-dct int");
  const auto plain = DecodeWithDjpeg(path, "-dct int -nosmooth");
  ASSERT_TRUE(image && fancy && plain);
  EXPECT_EQ(MaxChannelDifference(*image, *fancy), 0);
  EXPECT_GT(MaxChannelDifference(*image, *plain), 0);
}

// A file cut short keeps the part libjpeg decoded; the suite's picture of djpeg's output
// shows what that is.
TEST(ReadJpegTest, TruncatedFileKeepsWhatLibjpegDecoded) {
  const auto image = ReadJpegFile(SharedTestdata("jpeg/wuffs/peacock.default.truncated.jpeg"));
  const auto reference =
      testing::DecodeWithPillow(SharedTestdata("jpeg/wuffs/peacock.default.truncated.decoded-by-djpeg.png"));
  ASSERT_TRUE(image && reference);
  EXPECT_EQ(MaxChannelDifference(*image, *reference), 0);
}

// Every scan walks the whole image, so a file of many scans over a large claimed frame
// costs far more than its bytes: it is refused once the scans would visit more pixels
// than the file's budget allows. The same scans over the real small frame are cheap and
// decode.
TEST(ReadJpegTest, ScansBeyondTheBudgetAreRefused) {
  const std::vector<std::uint8_t> file =
      ReadWholeFile(SharedTestdata("jpeg/wuffs/peacock.progressive.jpeg"));
  std::size_t lastScan = 0, frame = 0;
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) lastScan = i;
    if (file[i] == 0xFF && file[i + 1] == 0xC2 && frame == 0) frame = i;
  }
  ASSERT_GT(lastScan, 0u);
  ASSERT_GT(frame, 0u);
  ASSERT_EQ(file[file.size() - 2], 0xFF);
  ASSERT_EQ(file[file.size() - 1], 0xD9);
  const auto withRepeats = [&](int repeats, bool enlarge) {
    std::vector<std::uint8_t> bytes(file.begin(), file.end() - 2);
    for (int i = 0; i < repeats; ++i) bytes.insert(bytes.end(), file.begin() + lastScan, file.end() - 2);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    if (enlarge) {  // 2048 x 2048, within the budget's pixels but not its visits
      bytes[frame + 5] = bytes[frame + 7] = 0x08;
      bytes[frame + 6] = bytes[frame + 8] = 0x00;
    }
    return bytes;
  };
  EXPECT_TRUE(ReadJpeg(withRepeats(600, false)));
  EXPECT_TRUE(ReadJpeg(withRepeats(2, true)));
  const ReadResult refused = ReadJpeg(withRepeats(40, true));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ReadError::kOverBudget);
}

// A 16 x 16 JPEG of one CMYK colour, written by libjpeg; with an Adobe marker the stored
// values are inverted, as Adobe's applications write them.
std::vector<std::uint8_t> EncodeFlatCmyk(const std::uint8_t ink[4], bool adobe) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_CMYK);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(16 * 4);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = adobe ? 255 - ink[i % 4] : ink[i % 4];
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

TEST(ReadJpegTest, ConvertsCmykWithAndWithoutAdobeInversion) {
  const std::uint8_t ink[4] = {40, 200, 120, 60};  // cyan, magenta, yellow, black
  for (const bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "Adobe marker" : "no Adobe marker");
    const auto image = ReadJpeg(EncodeFlatCmyk(ink, adobe));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format, D3DFMT_X8R8G8B8);
    const auto expected = [&](int channel) {
      return (255.0 - ink[channel]) * (255.0 - ink[3]) / 255.0;
    };
    EXPECT_NEAR(image->bgra[2], expected(0), 1.5);  // red from cyan
    EXPECT_NEAR(image->bgra[1], expected(1), 1.5);  // green from magenta
    EXPECT_NEAR(image->bgra[0], expected(2), 1.5);  // blue from yellow
    EXPECT_EQ(image->bgra[3], 255);
  }
}

}  // namespace
}  // namespace d3dx9
