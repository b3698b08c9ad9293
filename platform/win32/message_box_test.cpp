// Message boxes headless: one line on standard error, converted from code page 932.
#include "win32/code_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform_testing.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// "Btimap ファイルの Drag & Drop 専用です" in Shift_JIS (checked with iconv -t CP932).
constexpr char kDropOnlyShiftJis[] =
    "Btimap \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc Drag & Drop \x90\xea\x97\x70\x82\xc5\x82\xb7";
constexpr char kDropOnlyUtf8[] = "Btimap ファイルの Drag & Drop 専用です";

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_testing::ForceHeadless(true);
    platform_testing::ResetWindowSystem();
  }
  void TearDown() override { platform_testing::ResetWindowSystem(); }
};

TEST_F(MessageBoxTest, HeadlessWritesOneLineOfUtf8OnStandardError) {
  ::testing::internal::CaptureStderr();
  const int result = MessageBoxA(nullptr, kDropOnlyShiftJis, "Kalvetta", MB_OK);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(written, std::string("Kalvetta: ") + kDropOnlyUtf8 + "\n");
  EXPECT_THAT(platform_testing::TakeMessageBoxTexts(), ::testing::ElementsAre(kDropOnlyUtf8));
  EXPECT_THAT(platform_testing::TakeMessageBoxTexts(), ::testing::IsEmpty());
}

TEST_F(MessageBoxTest, BytesThatDoNotConvertAreReplaced) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "bad \xA0 end \x83", "\xFF", MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\uFFFD: bad \uFFFD end \uFFFD\n");
}

TEST(CodePage932, ConvertsToUtf8AndReplacesWhatItCannot) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain ASCII", "plain ASCII"},
      {"D3D9\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd",
       "D3D9の初期化に失敗しました"},
      {"C:\\pics", "C:\\pics"},          // 0x5C stays a backslash in code page 932
      {"\xB1\xB2", "ｱｲ"},                // single-byte half-width katakana
      {"\x85\x40", "\uFFFD@"},           // an unassigned lead byte, then ASCII again
      {"x\x83", "x\uFFFD"},              // a lead byte cut off at the end
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(win32::Cp932ToUtf8(c.input), c.expected);
  }
}

TEST(CodePage932, LongTextConvertsWhole) {
  std::string input;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    input += "\x83\x74";  // フ: two bytes in, three out, past any one buffer
    expected += "フ";
  }
  EXPECT_EQ(win32::Cp932ToUtf8(input), expected);
}

}  // namespace
