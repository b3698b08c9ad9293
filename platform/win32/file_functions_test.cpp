// CreateFileA, WriteFile and CloseHandle on real files in a scratch folder.
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    // The process id and test name keep parallel runs apart. A parameterised test's name contains
    // a slash, so its folder is two levels deep and needs create_directories.
    folder_ = std::filesystem::temp_directory_path() /
              ("kalvetta_files_" + std::to_string(getpid()) + "_" +
               unit.current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const char* name) const { return (folder_ / name).string(); }

  // A file that cannot be opened reads as an empty string, the same as an empty file.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Asks for write access only, so CREATE_ALWAYS takes the ReplacementFile path while CREATE_NEW
  // and OPEN_EXISTING write straight to a descriptor.
  static HANDLE Create(const std::string& path, DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Every name in the scratch folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare the whole list, which also
    // exposes a leftover temporary file.
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string LastErrorWords() {
    char words[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, GetLastError(), 0, words, sizeof(words), nullptr);
    // Built from the returned length, so a failed call that returns 0 gives an empty string
    // instead of reading the uninitialised buffer.
    return std::string(words, length);
  }

  // Writes `bytes` to `path` as the program saves: create, write, close.
  static bool Save(const std::string& path, const std::string& bytes) {
    HANDLE file = Create(path, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // CloseHandle stands first so that it runs even after a failed write; with the operands
    // swapped, the short circuit would leave the handle open. Both results count, since the file
    // is put in place only on closing.
    return CloseHandle(file) == TRUE && wrote == TRUE;
  }

  std::filesystem::path folder_;
};

TEST_F(FileFunctionsTest, CreateAlwaysReplacesAnExistingFile) {
  const std::string path = PathOf("photo_new.bmp");
  // The temporary stream closes at the end of the statement, so the old 27 bytes are on disk
  // before the new file is created. The replacement has only 5 bytes, so an old tail left behind
  // would show.
  std::ofstream(path) << "an older and longer picture";
  HANDLE file = Create(path, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_EQ(WriteFile(file, "BM", 2, &written, nullptr), TRUE);
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(WriteFile(file, "\x01\x00\x02", 3, &written, nullptr), TRUE);
  EXPECT_EQ(written, 3u);
  ASSERT_EQ(CloseHandle(file), TRUE);
  // The explicit length keeps the zero byte; without it the expected string would end after three
  // bytes.
  EXPECT_EQ(Contents(path), std::string("BM\x01\x00\x02", 5));
}

TEST_F(FileFunctionsTest, AMissingFolderGivesAnInvalidHandleThatWritesNothing) {
  const std::string path = PathOf("missing/out.bmp");
  HANDLE file = Create(path, CREATE_ALWAYS);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  // Starts at a value other than 0 to show that WriteFile clears the count even when it rejects
  // the handle.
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
  // The file now exists, and CREATE_NEW opens with O_EXCL, so a second creation has to fail.
  EXPECT_EQ(Create(path, CREATE_NEW), INVALID_HANDLE_VALUE);
  file = Create(path, OPEN_EXISTING);  // opened in place: writes overwrite from the start
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(WriteFile(file, "X", 1, &written, nullptr), TRUE);
  ASSERT_EQ(CloseHandle(file), TRUE);
  // OPEN_EXISTING does not truncate: one byte written over "abcd" leaves "Xbcd".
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
  // Handle numbers are not reused, so a closed handle cannot come to mean a file opened later.
  EXPECT_EQ(WriteFile(file, "x", 1, &written, nullptr), FALSE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(CloseHandle(file), FALSE);
  EXPECT_EQ(CloseHandle(nullptr), FALSE);
  int local = 0;
  // A real address that was never handed out as a handle. It is only looked up as a number in the
  // table, not dereferenced, so the call fails and leaves the variable alone.
  EXPECT_EQ(WriteFile(&local, "x", 1, &written, nullptr), FALSE);
}

TEST_F(FileFunctionsTest, AWholeCaptureSizedWriteLandsComplete) {
  const std::string path = PathOf("big.bmp");
  std::string bytes(196662, '\0');
  // The i * 7 part repeats every 256 bytes and i / 256 shifts each block by one: byte 0 is 0,
  // while byte 256 is 1793, stored as 1. Neighbouring blocks therefore differ, and a lost or
  // swapped one breaks the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  HANDLE file = Create(path, CREATE_ALWAYS);
  DWORD written = 0;
  ASSERT_EQ(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
            TRUE);
  EXPECT_EQ(written, bytes.size());
  // The contents can be checked only after this call, because closing is what puts the new file at
  // the name.
  ASSERT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(Contents(path), bytes);
}

// What stands at the output name is replaced, never written through: a link's target
// keeps its bytes.
struct StandingAtTheName {
  // Becomes the test's suffix, so it has to be unique and made of characters allowed in a test
  // name.
  const char* name;
  // Prepares what stands at the output path; it runs after the input file exists, because a hard
  // link needs an existing target.
  std::function<void(const std::string& name, const std::string& other)> make;
};

// Adds a parameter to the shared fixture, so each case runs in its own scratch folder with the
// same helpers.
class ReplaceTest : public FileFunctionsTest,
                    public ::testing::WithParamInterface<StandingAtTheName> {};

TEST_P(ReplaceTest, TheNameGetsTheNewFileAndNothingElseChanges) {
  const std::string name = PathOf("a_new.bmp");
  const std::string other = PathOf("a.bmp");
  std::ofstream(other) << "the input";
  GetParam().make(name, other);
  ASSERT_TRUE(Save(name, "BM new"));
  // Checked separately because Contents follows links and would read the new bytes through one
  // just as well.
  EXPECT_FALSE(std::filesystem::is_symlink(name));
  EXPECT_EQ(Contents(name), "BM new");
  EXPECT_EQ(Contents(other), "the input");
  // Exactly two names means that no temporary file stayed behind.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "a_new.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReplaceTest,
    ::testing::Values(
        StandingAtTheName{"Nothing", [](const std::string&, const std::string&) {}},
        StandingAtTheName{"AnOlderFile",
                          [](const std::string& name, const std::string&) {
                            std::ofstream(name) << "an older and longer picture";
                          }},
        StandingAtTheName{"ASymbolicLinkToTheInput",
                          [](const std::string& name, const std::string& other) {
                            // Opening this name with O_TRUNC would follow the link and empty the
                            // input.
                            std::filesystem::create_symlink(other, name);
                          }},
        StandingAtTheName{"AHardLinkToTheInput",
                          [](const std::string& name, const std::string& other) {
                            // Both names share one inode, so writing in place would change the
                            // input too, although neither name is a symbolic link.
                            std::filesystem::create_hard_link(other, name);
                          }},
        StandingAtTheName{"ADanglingLink",
                          [](const std::string& name, const std::string&) {
                            // The target's folder does not exist, so an open that followed the
                            // link would fail; replacing the link itself succeeds.
                            std::filesystem::create_symlink("/nonexistent/x.bmp", name);
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileFunctionsTest, WhatIsNeitherAFileNorALinkIsRefusedWithoutWaiting) {
  const std::string fifo = PathOf("fifo_new.bmp");
  // Nothing reads from this FIFO, so a plain blocking open for writing would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Create(fifo, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(LastErrorWords(), "not a regular file");
  std::filesystem::create_directory(PathOf("folder_new.bmp"));
  EXPECT_EQ(Create(PathOf("folder_new.bmp"), CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo_new.bmp", "folder_new.bmp"}));
}

TEST_F(FileFunctionsTest, AFailedWriteLeavesTheOldFileWholeAndNoNewFile) {
  const std::string path = PathOf("photo_new.bmp");
  const std::string old(5000, 'o');
  std::ofstream(path) << old;
  // A file size limit fails writes past it as a full disk does.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which ends the process by default; when it is ignored, the
  // write fails with EFBIG instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit drops, so it can be raised again afterwards. The old file's 5000 bytes are
  // already written, and the new 196662 bytes cannot fit under 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved_file = Save(path, std::string(196662, 'n'));
  const std::string words = LastErrorWords();
  // The limit and the signal handler apply to the whole process, so both are restored before the
  // checks, whose own output could otherwise hit the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved_file);
  // The number and the words differ in detail: EFBIG is reported as a full disk, while the text
  // still names the actual cause.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_DISK_FULL});
  EXPECT_EQ(words, "File too large");
  EXPECT_EQ(Contents(path), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"photo_new.bmp"});
}

TEST_F(FileFunctionsTest, ANewFileHasTheModeOfAPlainCreateUnderTheUmask) {
  const mode_t previous = umask(027);
  const bool saved = Save(PathOf("a.bmp"), "BM");
  // Restored before the assertion, which returns from the test on failure and would leave the mask
  // set for later tests.
  umask(previous);
  ASSERT_TRUE(saved);
  struct stat status {};
  ASSERT_EQ(stat(PathOf("a.bmp").c_str(), &status), 0);
  // A plain create asks for 0666, and the mask 027 clears group write and all access for others,
  // which gives 0640. A file left with a private mode of 0600 would fail here.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(FileFunctionsTest, AFailedCreateSaysWhyInTheSystemsWords) {
  EXPECT_EQ(Create(PathOf("missing/out.bmp"), CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(LastErrorWords(), "No such file or directory");
  // The previous failure left its words behind; they must not be reported for this new number.
  SetLastError(ERROR_ACCESS_DENIED);  // set without words: only the number is known
  EXPECT_EQ(LastErrorWords(), "error 5");
}

TEST_F(FileFunctionsTest, AQueryHandleTellsTwoNamesOfOneFileApart) {
  std::ofstream(PathOf("a.bmp")) << "x";
  std::ofstream(PathOf("b.bmp")) << "x";
  std::filesystem::create_hard_link(PathOf("a.bmp"), PathOf("hard.bmp"));
  std::filesystem::create_symlink(PathOf("a.bmp"), PathOf("soft.bmp"));
  // Two names belong to one file when the volume number and both halves of the file index agree.
  // The checks inside are EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto identity = [&](const char* name) {
    // Access 0 opens the file for a query only, and the open follows a symbolic link, so a link
    // reports its target's identity.
    HANDLE file = CreateFileA(PathOf(name).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << name;
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_EQ(GetFileInformationByHandle(file, &info), TRUE) << name;
    CloseHandle(file);
    return std::vector<DWORD>{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  };
  EXPECT_EQ(identity("a.bmp"), identity("hard.bmp"));
  EXPECT_EQ(identity("a.bmp"), identity("soft.bmp"));
  // Both files hold the same single byte, so only their identity can tell them apart.
  EXPECT_NE(identity("a.bmp"), identity("b.bmp"));
}

}  // namespace
