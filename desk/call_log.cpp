#include "desk/call_log.h"

#include <cstdio>

#include "desk/desk.h"
#include "platform/files.h"
#include "stored/elapsed_time.h"

namespace {
constexpr const char* kLogName = "DIALLOG.LOG";
constexpr const char* kLogHeader =
    "        NAME                 NUMBER             DATE         TIME      ELAPSED";

void CloseLog(Desk& desk) {
  if (desk.callLog) std::fclose(desk.callLog);
  desk.callLog = nullptr;
}

bool WriteLog(Desk& desk, const std::string& text) {
  return std::fputs(text.c_str(), desk.callLog) >= 0 && std::fflush(desk.callLog) == 0;
}

// What goes before the new line: the header in a new log; in an old one
// the end of a line left unfinished (the program was killed during a
// call), so that this call starts a line of its own.
std::string LogLead(const AppendingFile& log) {
  if (log.created) return std::string(kLogHeader) + "\r\n" + std::string(79, '-') + "\r\n";
  if (log.lastByte < 0 || log.lastByte == '\n') return {};
  return log.lastByte == '\r' ? "\n" : "\r\n";
}
}  // namespace

bool BeginCallLogLine(Desk& desk, const std::string& lineStart) {
  CloseLog(desk);
  const AppendingFile log = OpenForAppending(ResolveFileName(desk.folder, kLogName));
  desk.callLog = log.stream;
  bool ok = desk.callLog != nullptr;
  const std::string lead = ok ? LogLead(log) : std::string();
  if (ok && !lead.empty()) ok = WriteLog(desk, lead);
  desk.logLinePending = ok;
  if (ok) ok = WriteLog(desk, lineStart);
  if (!ok) {
    CloseLog(desk);
    desk.logLinePending = false;
  }
  return ok;
}

void FinishCallLog(Desk& desk) {
  if (!desk.logLinePending) return;
  if (desk.callLog) {
    const std::string end = ElapsedTime(desk.callStartTime, desk.clock.TimeText()) + "\r\n";
    std::fputs(end.c_str(), desk.callLog);
  }
  CloseLog(desk);
  desk.logLinePending = false;
}
