// Help and the call log are shown by an outside viewer program: the one the
// RINGDECK_VIEWER setting names, else less. The keys that would have been
// queued for it (Ins, the topic, Enter) become its start-up search, so the
// help document opens at the section of the screen the user was on.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/screens.h"
#include "platform/files.h"
#include "toolkit/cp437.h"

namespace {

constexpr const char* kViewerMissing = "  The File VIEW.COM Is Missing.  ";
constexpr const char* kHelpMissing = " The File  README.DOC  Is Missing";
constexpr const char* kLogMissing = " The File DIALLOG.LOG Is Missing.";
constexpr const char* kDefaultViewer = "less";

std::optional<std::string> FindViewer(Desk& desk) {
  std::string name = desk.interpreter.Setting("RINGDECK_VIEWER").value_or("");
  if (name.empty()) name = kDefaultViewer;
  return desk.interpreter.FindProgram(name);
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir,
                                              std::string_view name) {
  if (dir.empty()) return std::nullopt;
  std::filesystem::path path = ResolveFileName(dir, name);
  if (!IsFile(path)) return std::nullopt;
  return path;
}

// The help document ships with the program: the current folder first, then
// the installed data folder.
std::optional<std::filesystem::path> FindHelpDocument(Desk& desk) {
  if (auto here = FindFile(desk.folder, "README.DOC")) return here;
  return FindFile(desk.dataFolder, "README.DOC");
}

// A file argument the viewer cannot take for one of its options.
std::string FileArgument(const std::filesystem::path& path) {
  std::string text = path.string();
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text = "./" + text;
  return text;
}

// Queues Ins, the topic and Enter as the keyboard would hold them (15 keys
// at most, so a long topic loses its end and the Enter), then takes the
// topic keys back out as the viewer's search text in UTF-8. The queue is
// left empty: those keys were meant for the viewer, not for this program.
std::string HelpSearch(Desk& desk) {
  desk.keyboard.StuffKeys(std::string("\0R", 2) + desk.helpTopic + "\r");
  std::string search;
  bool first = true;
  for (auto [ch, scanCode] : desk.keyboard.Queue()) {
    if (first) {  // the Ins that opens the viewer's search
      first = false;
      continue;
    }
    if (ch == '\r') break;
    AppendUtf8(search, kCp437ToUnicode[ch]);
  }
  desk.keyboard.FlushQueue();
  return search;
}

// Hands the terminal to the viewer and takes it back; false when the viewer
// could not be started at all.
bool RunViewer(Desk& desk, const std::vector<std::string>& argv) {
  desk.console.Suspend("");
  int result = desk.interpreter.RunProgram(argv);
  desk.console.Resume();
  desk.wm.WRefresh();
  return result != -1;
}

}  // namespace

std::optional<Next> ShowHelp(Desk& desk) {
  std::optional<std::string> viewer = FindViewer(desk);
  if (!viewer) return Next::Notice(kViewerMissing);
  std::optional<std::filesystem::path> document = FindHelpDocument(desk);
  if (!document) return Next::Notice(kHelpMissing);
  std::vector<std::string> argv = {*viewer};
  std::string search = HelpSearch(desk);
  if (!search.empty()) argv.push_back("+/" + search);
  argv.push_back(FileArgument(*document));
  if (!RunViewer(desk, argv)) return Next::Notice(kViewerMissing);
  return std::nullopt;
}

Next ViewCallLog(Desk& desk) {
  std::optional<std::filesystem::path> log = FindFile(desk.folder, "DIALLOG.LOG");
  if (!log) return Next::Notice(kLogMissing);
  std::optional<std::string> viewer = FindViewer(desk);
  if (!viewer) return Next::Notice(kViewerMissing);
  // The line of a call still being timed may wait in the buffer; show it too.
  if (desk.callLog) std::fflush(desk.callLog);
  if (!RunViewer(desk, {*viewer, FileArgument(*log)})) return Next::Notice(kViewerMissing);
  return ReturnToMain(desk);
}
