// A message box without a display: the box as one line on standard error.
#pragma once

#include <string>

namespace win32 {

// Writes "caption: text" and a newline to standard error in one write.
void WriteMessageLine(const std::string& captionUtf8, const std::string& textUtf8);

}  // namespace win32
