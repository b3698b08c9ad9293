/*
 * Joins the strings first so that fwrite gets the line whole, then flushes it.
 */
#include "win32/message_line.h"

#include <cstdio>

namespace win32 {

void WriteMessageLine(const std::string& captionUtf8, const std::string& textUtf8) {
  const std::string line = captionUtf8 + ": " + textUtf8 + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace win32
