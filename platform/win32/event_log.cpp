/*
 * Keeps the registered event sources of the process in one table and writes each reported event to
 * standard error. A source's handle is the address of its stored name, so reporting and
 * deregistering look the handle up and turn away unknown ones. The mutex guards the table alone;
 * the error flag is atomic, so it is read without the lock. The Win32 functions turn a failure or
 * std::bad_alloc into a last error and a null or FALSE result.
 */
#include "win32/event_log.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

class EventLog {
 public:
  static EventLog& Instance() {
    static EventLog log;
    return log;
  }

  HANDLE Register(std::string name) {
    const std::lock_guard lock(mutex_);
    // The name lives in its own heap block, so its address stays put when the map rehashes and
    // differs from that of every other registered source.
    auto source = std::make_unique<std::string>(std::move(name));
    const HANDLE handle = source.get();
    sources_.emplace(handle, std::move(source));
    return handle;
  }
  bool Deregister(HANDLE handle) {
    const std::lock_guard lock(mutex_);
    return sources_.erase(handle) == 1;
  }
  // Writes the event as one line; false for an unknown handle.
  bool Report(HANDLE handle, WORD type, WORD count, LPCSTR* strings) {
    std::string line;
    {
      const std::lock_guard lock(mutex_);
      const auto found = sources_.find(handle);
      if (found == sources_.end()) return false;
      // Copied under the lock, because another thread may deregister the source and free the name
      // while the line is being written.
      line = *found->second;
    }
    // A null string adds an empty part: source "app" with "a" and null gives "app: a: ".
    for (WORD i = 0; i < count; ++i) line.append(": ").append(strings[i] ? strings[i] : "");
    line.push_back('\n');
    // One write, so that lines from two threads do not mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (type == EVENTLOG_ERROR_TYPE) errorReported_ = true;
    return true;
  }
  bool ErrorReported() const noexcept { return errorReported_; }

 private:
  std::mutex mutex_;
  std::unordered_map<HANDLE, std::unique_ptr<std::string>> sources_;
  std::atomic<bool> errorReported_ = false;
};

}  // namespace

namespace win32 {

bool ErrorEventReported() noexcept { return EventLog::Instance().ErrorReported(); }

}  // namespace win32

HANDLE WINAPI RegisterEventSourceA(LPCSTR lpUNCServerName, LPCSTR lpSourceName) {
  // Only the local machine's log exists.
  if (lpUNCServerName != nullptr || lpSourceName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return EventLog::Instance().Register(lpSourceName);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL WINAPI ReportEventA(HANDLE hEventLog, WORD wType, WORD, DWORD, PSID, WORD wNumStrings, DWORD,
                         LPCSTR* lpStrings, LPVOID) {
  // A null array is accepted with a count of zero, which logs the source name alone.
  if (wNumStrings > 0 && lpStrings == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    if (EventLog::Instance().Report(hEventLog, wType, wNumStrings, lpStrings)) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return FALSE;
}

BOOL WINAPI DeregisterEventSource(HANDLE hEventLog) {
  if (EventLog::Instance().Deregister(hEventLog)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
