#include "desk/call_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "desk/desk.h"
#include "platform/files.h"
#include "stored/elapsed_time.h"

namespace {
constexpr const char* kLogName = "DIALLOG.LOG";
constexpr const char* kLogHeader =
    "        NAME                 NUMBER             DATE         TIME      ELAPSED";

std::filesystem::path LogPath(const Desk& desk) {
  return ResolveFileName(desk.files.folder, kLogName);
}

FileResult Failed(const Desk& desk, int error) {
  return {false, LogPath(desk), std::strerror(error != 0 ? error : EIO)};
}

// Closes the log; the close may report a delayed write error. 0 or errno.
int CloseLog(Desk& desk) {
  std::FILE* log = std::exchange(desk.call.callLog, nullptr);
  if (!log) return 0;
  return std::fclose(log) == 0 ? 0 : errno;
}

// The call's columns as a line of text: a control byte (a NUL that old
// fixed-record files pad names with, a CR or ESC typed into a PHONELIS by
// hand) would end the line early or reach whoever reads the log in a
// terminal; each becomes a blank, so every column stays where it is.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

// `text` on the disk before the call goes on. 0 or errno.
int WriteLog(Desk& desk, const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), desk.call.callLog) != text.size() ||
      std::fflush(desk.call.callLog) != 0) {
    return errno != 0 ? errno : EIO;
  }
  return 0;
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

FileResult BeginCallLogLine(Desk& desk, const std::string& lineStart) {
  CloseLog(desk);
  const AppendingFile log = OpenForAppending(LogPath(desk));
  if (!log.stream) return {false, LogPath(desk), log.error};
  desk.call.callLog = log.stream;
  const std::string lead = LogLead(log);
  int error = lead.empty() ? 0 : WriteLog(desk, lead);
  if (error == 0) error = WriteLog(desk, Printable(lineStart));
  desk.call.logLinePending = error == 0;
  if (error != 0) {
    CloseLog(desk);
    return Failed(desk, error);
  }
  return {};
}

FileResult FinishCallLog(Desk& desk) {
  if (!desk.call.logLinePending) return {};
  desk.call.logLinePending = false;
  int error = 0;
  if (desk.call.callLog) {
    error = WriteLog(desk,
                     ElapsedTime(desk.call.callStartTime, desk.services.clock.TimeText()) + "\r\n");
  }
  const int closed = CloseLog(desk);
  if (error == 0) error = closed;
  return error == 0 ? FileResult{} : Failed(desk, error);
}

FileResult AppendToLogFile(const Desk& desk, const char* fileName, const std::string& line) {
  const std::filesystem::path path = ResolveFileName(desk.files.folder, fileName);
  const AppendingFile log = OpenForAppending(path);
  if (!log.stream) return {false, path, log.error};
  const std::string text = LogLead(log) + line + "\r\n";
  errno = 0;
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), log.stream) != text.size() ||
      std::fflush(log.stream) != 0)
    error = errno != 0 ? errno : EIO;
  if (std::fclose(log.stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) return {false, path, std::strerror(error)};
  return {};
}
