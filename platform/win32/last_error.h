// The thread's last error, and the words that go with it: a stand-in that fails says
// why in the words of the layer that knows (the system's for a file, a reader's for an
// image), so that FormatMessageA can hand them to the program.
#pragma once

#include <windows.h>

#include <string_view>

namespace win32 {

// Sets the last error to `code`; FormatMessageA gives `reason` for it (cut at 255 bytes)
// until the next error is set on this thread.
void SetLastErrorWithReason(DWORD code, std::string_view reason) noexcept;

// Sets the last error from an errno value, with the system's words for it.
void SetLastErrorFromErrno(int error) noexcept;

}  // namespace win32
