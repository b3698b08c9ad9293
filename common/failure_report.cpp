/*
 * Sends failures to the Windows event log as one error event carrying two strings, the path and
 * the reason. The last-error variant first turns the error code into text.
 */
#include "common/failure_report.h"

#include <string.h>

static const char EVENT_SOURCE[] = "Kalvetta";

void ReportFileFailure(const char* szPath, const char* szReason)
{
    HANDLE hLog = RegisterEventSourceA(NULL, EVENT_SOURCE);
    if (hLog == NULL)
        return;
    LPCSTR strings[2] = {szPath, szReason};
    ReportEventA(hLog, EVENTLOG_ERROR_TYPE, 0, 0, NULL, 2, 0, strings, NULL);
    DeregisterEventSource(hLog);
}

void ReportLastError(const char* szPath)
{
    char szReason[256];
    // No arguments are passed, so inserts such as %1 in the system's text must stay as they are.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                       GetLastError(), 0, szReason, sizeof(szReason), NULL) == 0)
        strcpy(szReason, "unknown error");
    ReportFileFailure(szPath, szReason);
}
