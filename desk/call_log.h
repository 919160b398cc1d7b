// The call log DIALLOG.LOG: one line per call, begun when the call is
// dialled and finished with its elapsed time when the call ends (F10 on
// any screen, the next call, or the way out of the program).
#pragma once

#include <string>

class Desk;

// Opens the log (a new one gets its heading) and writes columns 1-71 of the
// call's line. False on a file error; the log is then closed and no line is
// pending.
bool BeginCallLogLine(Desk& desk, const std::string& lineStart);
// Completes and closes a call-log line still waiting for its elapsed time.
void FinishCallLog(Desk& desk);
