// The call log DIALLOG.LOG: one line per call, begun when the call is
// dialled and finished with its elapsed time when the call ends (F10 on
// any screen, the next call, or the way out of the program).
#pragma once

#include <string>

#include "platform/files.h"

class Desk;

// Opens the log (a new one gets its heading) and writes columns 1-71 of the
// call's line, each control byte in it as a blank. On a file error the log
// is closed and no line is pending.
FileResult BeginCallLogLine(Desk& desk, const std::string& lineStart);
// Completes and closes a call-log line still waiting for its elapsed time.
// On a file error the line keeps what it holds and is no longer pending.
FileResult FinishCallLog(Desk& desk);

// Appends one whole line (79 characters, the call log's layout) and its CR
// LF to the log `fileName` beside DIALLOG.LOG, a new one getting the call
// log's heading; the file is closed again.
FileResult AppendToLogFile(const Desk& desk, const char* fileName, const std::string& line);
