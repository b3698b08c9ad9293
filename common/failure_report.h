// What the user is told when a file cannot be used: one event on the program's log,
// naming the file and why. A run without a display that reported one ends with exit
// code 1, so that a script can tell it from success.
#pragma once

#include <windows.h>

// Reports that `szPath` could not be used, for the reason `szReason`.
void ReportFileFailure(const char* szPath, const char* szReason);

// The same, with the system's words for the calling thread's last error.
void ReportLastError(const char* szPath);
