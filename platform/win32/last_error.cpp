// GetLastError, SetLastError and FormatMessageA over a per-thread record, as the
// platform keeps one per thread.
#include "win32/last_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct LastError {
  DWORD code = ERROR_SUCCESS;
  char reason[256] = {};  // empty when the code came without words
};

thread_local LastError t_lastError;

// Codes not listed fall to ERROR_GEN_FAILURE. EBADF is one of them, and there only the stored
// words still tell what happened.
DWORD ErrorCodeFor(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
  }
  return ERROR_GEN_FAILURE;
}

}  // namespace

namespace win32 {

// Cuts the reason to 255 bytes so that the terminating zero fits. An empty reason leaves an empty
// string, which FormatMessageA takes as having no words.
void SetLastErrorWithReason(DWORD code, std::string_view reason) noexcept {
  t_lastError.code = code;
  const std::size_t length = std::min(reason.size(), sizeof(t_lastError.reason) - 1);
  std::memcpy(t_lastError.reason, reason.data(), length);
  t_lastError.reason[length] = '\0';
}

void SetLastErrorFromErrno(int error) noexcept {
  char words[256];
  // The GNU strerror_r returns its words, which need not be in the buffer.
  SetLastErrorWithReason(ErrorCodeFor(error), strerror_r(error, words, sizeof(words)));
}

}  // namespace win32

DWORD WINAPI GetLastError(void) { return t_lastError.code; }

// Clears the words along with the code, since otherwise FormatMessageA would give an earlier
// failure's reason for the new code.
void WINAPI SetLastError(DWORD dwErrCode) {
  t_lastError.code = dwErrCode;
  t_lastError.reason[0] = '\0';
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer,
                            DWORD nSize, void*) {
  // Only system messages are served. A refused call itself becomes the last error, replacing the
  // code and words held until then.
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || lpBuffer == nullptr || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char generic[32];
  const char* words = t_lastError.reason;
  // The stored words belong to the current code alone, so another id gets a generic text: with 2
  // as the last error, asking for 5 gives "error 5".
  if (dwMessageId != t_lastError.code || *words == '\0') {
    std::snprintf(generic, sizeof(generic), "error %u", static_cast<unsigned>(dwMessageId));
    words = generic;
  }
  const std::size_t length = std::strlen(words);
  // The terminating zero needs room too: "error 5" has 7 characters and fits from nSize 8 on. A
  // text that does not fit is not cut; the buffer stays untouched.
  if (length >= nSize) return 0;
  std::memcpy(lpBuffer, words, length + 1);
  return static_cast<DWORD>(length);
}
