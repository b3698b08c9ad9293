#include "d3dx9/read_png.h"

#include "d3dx9/testing/reader_testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace d3dx9 {
namespace {

using testing::MaxChannelDifference;
using testing::ReadWholeFile;
using testing::SharedTestdata;

std::vector<std::string> SuitePngs() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(SharedTestdata("pngsuite"))) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The format the file's own header asks for: IHDR's colour type and whether a tRNS
// chunk is present (the suite's files are small and well formed enough to scan).
D3DFORMAT ExpectedFormat(const std::vector<std::uint8_t>& file) {
  const std::uint8_t colourType = file[25];
  bool hasTrns = false;
  for (std::size_t i = 8; i + 4 <= file.size(); ++i) hasTrns |= std::memcmp(&file[i], "tRNS", 4) == 0;
  if ((colourType & 4) || hasTrns) return D3DFMT_A8R8G8B8;
  return colourType == 0 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
}

class PngSuiteTest : public ::testing::TestWithParam<std::string> {};

// The x* files are corrupt and refused (xcsn0g01's bad IDAT CRC included: libpng checks
// it). Every other file equals Pillow's decode, which applies no gamma, within 1 (16-bit
// channels: Pillow keeps the high byte, libpng rounds).
TEST_P(PngSuiteTest, DecodesLikePillowOrIsRefusedWhenCorrupt) {
  const auto path = SharedTestdata("pngsuite/" + GetParam() + ".png");
  const std::vector<std::uint8_t> file = ReadWholeFile(path);
  const ReadResult image = ReadPng(file);
  if (GetParam()[0] == 'x') {
    EXPECT_FALSE(image.has_value());
    return;
  }
  ASSERT_TRUE(image.has_value());
  const auto reference = testing::DecodeWithPillow(path);
  ASSERT_TRUE(reference.has_value());
  EXPECT_LE(MaxChannelDifference(*image, *reference), 1);
  EXPECT_EQ(image->format, ExpectedFormat(file));
}

INSTANTIATE_TEST_SUITE_P(Suite, PngSuiteTest, ::testing::ValuesIn(SuitePngs()),
                         [](const auto& info) { return info.param; });

TEST(ReadPngTest, RefusesTruncatedAndForeignData) {
  const std::vector<std::uint8_t> file = ReadWholeFile(SharedTestdata("pngsuite/basn2c08.png"));
  for (const std::size_t size : {std::size_t{0}, std::size_t{8}, std::size_t{40}, file.size() - 20}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ReadPng(FileBytes(file.data(), size)));
  }
  const std::vector<std::uint8_t> jpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
  EXPECT_FALSE(ReadPng(jpegStart));
}

}  // namespace
}  // namespace d3dx9
