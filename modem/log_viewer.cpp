// The V key: the call log DIALLOG.LOG in the viewer program.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "modem/caller_id_watch.h"
#include "modem/screens.h"

namespace {
constexpr const char* kLogMissing = " The File DIALLOG.LOG Is Missing.";
}  // namespace

Next ViewCallLog(Desk& desk) {
  std::optional<std::filesystem::path> log = FindFile(desk.files.folder, "DIALLOG.LOG");
  // The calls that came in (caller ID) have a log of their own, shown next.
  std::optional<std::filesystem::path> incoming = FindFile(desk.files.folder, kIncomingLogName);
  if (!log && !incoming) return Next::Notice(kLogMissing);
  // The line of a call still being timed may wait in the buffer; show it too.
  if (desk.call.callLog) std::fflush(desk.call.callLog);
  // The logs keep CP437 bytes; the viewer gets them in the terminal's charset.
  for (const std::optional<std::filesystem::path>& file : {log, incoming}) {
    if (!file) continue;
    if (std::optional<Next> notice = ViewFile(desk, *file, TextCharset::kCp437)) return *notice;
  }
  return ReturnToMain(desk);
}
