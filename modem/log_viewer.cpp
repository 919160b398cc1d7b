// The V key: the call log DIALLOG.LOG in the viewer program.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "modem/screens.h"

namespace {
constexpr const char* kLogMissing = " The File DIALLOG.LOG Is Missing.";
}  // namespace

Next ViewCallLog(Desk& desk) {
  std::optional<std::filesystem::path> log = FindFile(desk.folder, "DIALLOG.LOG");
  if (!log) return Next::Notice(kLogMissing);
  // The line of a call still being timed may wait in the buffer; show it too.
  if (desk.callLog) std::fflush(desk.callLog);
  // The log keeps CP437 bytes; the viewer gets it in the terminal's charset.
  if (std::optional<Next> notice = ViewFile(desk, *log, TextCharset::kCp437)) return *notice;
  return ReturnToMain(desk);
}
