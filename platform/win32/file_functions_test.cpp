// CreateFileA, WriteFile and CloseHandle on real files in a scratch folder.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FileFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    folder_ = std::filesystem::temp_directory_path() /
              ("kalvetta_files_" + std::to_string(getpid()) + "_" +
               unit.current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const char* name) const { return (folder_ / name).string(); }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static HANDLE Create(const std::string& path, DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  std::filesystem::path folder_;
};

TEST_F(FileFunctionsTest, CreateAlwaysReplacesAnExistingFile) {
  const std::string path = PathOf("photo_new.bmp");
  std::ofstream(path) << "an older and longer picture";
  HANDLE file = Create(path, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_EQ(WriteFile(file, "BM", 2, &written, nullptr), TRUE);
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(WriteFile(file, "\x01\x00\x02", 3, &written, nullptr), TRUE);
  EXPECT_EQ(written, 3u);
  ASSERT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(Contents(path), std::string("BM\x01\x00\x02", 5));
}

TEST_F(FileFunctionsTest, AMissingFolderGivesAnInvalidHandleThatWritesNothing) {
  const std::string path = PathOf("missing/out.bmp");
  HANDLE file = Create(path, CREATE_ALWAYS);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  DWORD written = 99;
  EXPECT_EQ(WriteFile(file, "BM", 2, &written, nullptr), FALSE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(CloseHandle(file), FALSE);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FileFunctionsTest, DispositionsCreateOpenOrRefuse) {
  const std::string path = PathOf("a.bmp");
  EXPECT_EQ(Create(path, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  HANDLE file = Create(path, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_EQ(WriteFile(file, "abcd", 4, &written, nullptr), TRUE);
  ASSERT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(Create(path, CREATE_NEW), INVALID_HANDLE_VALUE);
  file = Create(path, OPEN_EXISTING);  // opened in place: writes overwrite from the start
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(WriteFile(file, "X", 1, &written, nullptr), TRUE);
  ASSERT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(Contents(path), "Xbcd");
  EXPECT_EQ(Create(path, 4 /* OPEN_ALWAYS */), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Create(folder_.string(), CREATE_ALWAYS), INVALID_HANDLE_VALUE) << "a folder";
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST_F(FileFunctionsTest, AClosedOrMadeUpHandleFails) {
  HANDLE file = Create(PathOf("b.bmp"), CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(file), TRUE);
  DWORD written = 7;
  EXPECT_EQ(WriteFile(file, "x", 1, &written, nullptr), FALSE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(CloseHandle(file), FALSE);
  EXPECT_EQ(CloseHandle(nullptr), FALSE);
  int local = 0;
  EXPECT_EQ(WriteFile(&local, "x", 1, &written, nullptr), FALSE);
}

TEST_F(FileFunctionsTest, AWholeCaptureSizedWriteLandsComplete) {
  const std::string path = PathOf("big.bmp");
  std::string bytes(196662, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  HANDLE file = Create(path, CREATE_ALWAYS);
  DWORD written = 0;
  ASSERT_EQ(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
            TRUE);
  EXPECT_EQ(written, bytes.size());
  ASSERT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(Contents(path), bytes);
}

}  // namespace
