// The event log a program reports to. On this platform the log is standard error:
// each event is one line, and the runtime start reads back whether an error was among
// them. Servers, categories, event IDs, user SIDs and raw data are not kept.
#pragma once

namespace win32 {

// True once any source has reported an event of EVENTLOG_ERROR_TYPE in this process.
bool ErrorEventReported() noexcept;

}  // namespace win32
