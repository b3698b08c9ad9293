// The command line the runtime hands WinMain, rebuilt from the shell's arguments.
#include "win32/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Join(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "kalvetta");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return win32::JoinCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, QuotesOnlyWhatTheSplittingWouldBreak) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"photo.jpg"}, "photo.jpg"},
      {{"photo.jpg", "extra"}, "photo.jpg extra"},
      {{"my photo.jpg"}, "\"my photo.jpg\""},
      {{""}, "\"\""},
      {{"C:\\pics\\a.bmp"}, "C:\\pics\\a.bmp"},             // lone backslashes stay
      {{"C:\\my pics\\"}, "\"C:\\my pics\\\\\""},            // doubled before the closing quote
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"a\\\"b"}, "\"a\\\\\\\"b\""},                        // backslash then quote
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Join(c.arguments), c.line);
  }
}

}  // namespace
