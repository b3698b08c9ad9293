/*
 * Runs the whole program on images in a temporary folder and inspects the bitmap files it leaves
 * there. The first test pins down the file format byte by byte. The others cover what must hold
 * when the input is itself a bitmap, cannot be decoded, or has an output name that cannot be
 * created. Harness state is shared between runs, so the fixture resets it around each test.
 */
#include "output/capture.h"

#include <gtest/gtest.h>
#include <platform_testing.h>

#include <filesystem>

#include "common/image_path.h"
#include "tests/program_harness.h"

namespace {

namespace fs = std::filesystem;
using platform_testing::UserAction;

class Capture : public ::testing::Test {
 protected:
  // Reset before as well as after, so a test does not depend on what ran earlier in the process.
  void SetUp() override { harness::ResetAll(); }
  void TearDown() override { harness::ResetAll(); }
  harness::TempDir dir;
};

// Joins bytes stored lowest first: 0x42 then 0x4D gives 0x42 | 0x4D << 8 = 0x4D42. It does not
// check the range, so callers must know that the file is long enough.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return v;
}

TEST_F(Capture, WritesA24BitBottomUpBitmapOfTheWindow) {
  const std::string input = dir / "photo.bmp";
  // Top half red, bottom half blue: a flipped file shows at once.
  harness::WriteBmp24(input, 256, 256, [](int, int y) {
    return y < 128 ? harness::Rgb{255, 0, 0} : harness::Rgb{0, 0, 255};
  });
  ASSERT_EQ(harness::RunProgram({input}).exitCode, 0);

  std::vector<std::uint8_t> file = harness::ReadBytes(dir / "photo_new.bmp");
  // A row is 256 * 3 = 768 bytes, already a multiple of 4 and so without padding; 768 * 256 =
  // 196608, plus 54 bytes of headers. The assertion also has to come before the indexed reads
  // below.
  ASSERT_EQ(file.size(), 196662u);
  struct Field {
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
  // Offsets 0 to 13 are the file header and 14 to 53 the 40-byte info header. The positive height
  // at offset 22 is what marks the rows as bottom-up.
  const Field header[] = {
      {0, 2, 0x4D42},   {2, 4, 196662}, {6, 2, 0},   {8, 2, 0},  {10, 4, 54},
      {14, 4, 40},      {18, 4, 256},   {22, 4, 256}, {26, 2, 1}, {28, 2, 24},
      {30, 4, 0},       {34, 4, 196608}, {38, 4, 0},  {42, 4, 0}, {46, 4, 0},
      {50, 4, 0},
  };
  for (const Field& f : header) EXPECT_EQ(Le(file, f.offset, f.size), f.value) << f.offset;

  harness::Bitmap bmp = harness::ReadBmp24(dir / "photo_new.bmp");
  // The first stored row is the bottom of the window: blue; the last is red.
  EXPECT_EQ(bmp.at(128, 250), (harness::Rgb{0, 0, 255}));
  EXPECT_EQ(bmp.at(128, 5), (harness::Rgb{255, 0, 0}));
  // Pixel data starts at byte 54 with the bottom left pixel, so byte 56 is its red.
  EXPECT_EQ(file[54], 255);  // blue byte first
  EXPECT_EQ(file[56], 0);
}

TEST_F(Capture, NeverOverwritesABitmapInput) {
  // The input already ends in .bmp, so only the "_new" part keeps the output name apart from it.
  const std::string input = dir / "a.bmp";
  harness::WriteBmp24(input, 4, 4, [](int, int) { return harness::Rgb{1, 2, 3}; });
  const std::vector<std::uint8_t> before = harness::ReadBytes(input);
  ASSERT_EQ(harness::RunProgram({input}).exitCode, 0);
  EXPECT_EQ(harness::ReadBytes(input), before);
  EXPECT_TRUE(fs::exists(dir / "a_new.bmp"));
}

TEST_F(Capture, AnUnreadableImageStillGivesABlackFrame) {
  const std::string input = dir / "broken.jpg";
  std::FILE* f = std::fopen(input.c_str(), "wb");
  std::fputs("not an image at all", f);
  std::fclose(f);
  ASSERT_EQ(harness::RunProgram({input}).exitCode, 0);
  harness::Bitmap bmp = harness::ReadBmp24(dir / "broken_new.bmp");
  // Checked first, because the loop below would pass on an empty pixel list.
  ASSERT_EQ(bmp.pixels.size(), 256u * 256u);
  for (const harness::Rgb& p : bmp.pixels) ASSERT_EQ(p, (harness::Rgb{0, 0, 0}));
}

TEST_F(Capture, AnOutputThatCannotBeCreatedIsSkippedSilently) {
  const std::string input = dir / "photo.bmp";
  harness::WriteBmp24(input, 4, 4, [](int, int) { return harness::Rgb{1, 2, 3}; });
  // A folder in the way of the output name: nothing can replace it, even as root.
  fs::create_directory(dir / "photo_new.bmp");
  // Minimising and restoring leads to a second save in the same run. The first save has already
  // rewritten the path to photo_new.bmp, so the second derives photo_new_new.bmp from that.
  harness::ProgramRun run = harness::RunProgram({input}, {{UserAction::Minimise},
                                                         {UserAction::Restore}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_TRUE(fs::is_directory(dir / "photo_new.bmp"));
  // The name chain goes on all the same.
  EXPECT_TRUE(fs::exists(dir / "photo_new_new.bmp"));
}

TEST_F(Capture, AMissingFolderWritesNothing) {
  // The output name falls in the same absent folder, which saving must not create.
  const std::string input = (dir.path() / "missing" / "photo.jpg").string();
  harness::ProgramRun run = harness::RunProgram({input});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
