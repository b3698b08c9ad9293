// The ANSI code page of the program's strings: code page 932 (Shift_JIS).
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Converts code-page-932 text to UTF-8 with iconv. A byte sequence that does not
// convert becomes U+FFFD and the conversion goes on after it.
std::string Cp932ToUtf8(std::string_view text);

}  // namespace win32
