// Help and the call log are shown by an outside viewer program: the one the
// RINGDECK_VIEWER setting names (with its options, as PAGER carries them),
// else less. The keys that would have been queued for it (Ins, the topic,
// Enter) become its start-up search, so the help document opens at the
// section of the screen the user was on.
#include "desk/viewer.h"

#include <string>
#include <system_error>
#include <vector>

#include "codes/cp437.h"
#include "desk/desk.h"
#include "platform/files.h"

namespace {

constexpr const char* kViewerMissing = "  The File VIEW.COM Is Missing.  ";
constexpr const char* kHelpMissing = " The File  README.DOC  Is Missing";
constexpr const char* kDefaultViewer = "less";
constexpr const char* kViewerSetting = "RINGDECK_VIEWER";
// The shell splits the setting into the program and its options; the topic
// and the file follow as arguments of their own, so no stored text is ever
// read as shell syntax.
constexpr const char* kShell = "/bin/sh";
constexpr const char* kViewerCommand = "exec $RINGDECK_VIEWER \"$@\"";
// What the shell answers when the program it was to exec is missing (127)
// or cannot be run (126).
constexpr int kShellNotFound = 127;
constexpr int kShellCannotRun = 126;
constexpr const char* kBlanks = " \t\n";  // the shell's field separators

// The arguments that start the viewer, before the file's own; through the
// shell only when the setting is given.
struct Viewer {
  std::vector<std::string> argv;
  bool throughShell = false;
};

std::string FirstWord(const std::string& text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_first_of(kBlanks, start) - start);
}

// Missing when the setting's program (its first word) is not on PATH: the
// terminal is not handed over for a viewer that cannot start.
std::optional<Viewer> FindViewer(Desk& desk) {
  const std::string program = FirstWord(desk.interpreter.Setting(kViewerSetting).value_or(""));
  if (program.empty()) {
    std::optional<std::string> less = desk.interpreter.FindProgram(kDefaultViewer);
    if (!less) return std::nullopt;
    return Viewer{{*less}, false};
  }
  if (!desk.interpreter.FindProgram(program)) return std::nullopt;
  return Viewer{{kShell, "-c", kViewerCommand, kShell}, true};
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::optional<std::filesystem::path> FindFile(const std::filesystem::path& dir,
                                              std::string_view name) {
  if (dir.empty()) return std::nullopt;
  std::filesystem::path path = ResolveFileName(dir, name);
  if (!IsFile(path)) return std::nullopt;
  return path;
}

namespace {
// The help document ships with the program: the current folder first, then
// the program's own folders. Anything but a regular file (a folder, a FIFO
// that would block the viewer) counts as missing.
std::optional<std::filesystem::path> FindHelpDocument(Desk& desk) {
  if (auto here = FindFile(desk.folder, "README.DOC")) return here;
  for (const std::filesystem::path& folder : desk.helpFolders)
    if (auto found = FindFile(folder, "README.DOC")) return found;
  return std::nullopt;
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

// Hands the terminal to the viewer with `arguments` after its own and takes
// it back; false when the viewer could not be started at all.
bool RunViewer(Desk& desk, Viewer viewer, const std::vector<std::string>& arguments) {
  viewer.argv.insert(viewer.argv.end(), arguments.begin(), arguments.end());
  desk.console.Suspend("");
  const int result = desk.interpreter.RunProgram(viewer.argv);
  desk.console.Resume();
  desk.wm.WRefresh();
  if (result == -1) return false;
  return !viewer.throughShell || (result != kShellNotFound && result != kShellCannotRun);
}

}  // namespace

std::optional<Next> ShowHelp(Desk& desk) {
  std::optional<Viewer> viewer = FindViewer(desk);
  if (!viewer) return Next::Notice(kViewerMissing);
  std::optional<std::filesystem::path> document = FindHelpDocument(desk);
  if (!document) return Next::Notice(kHelpMissing);
  std::vector<std::string> arguments;
  std::string search = HelpSearch(desk);
  if (!search.empty()) arguments.push_back("+/" + search);
  arguments.push_back(FileArgument(*document));
  if (!RunViewer(desk, *viewer, arguments)) return Next::Notice(kViewerMissing);
  return std::nullopt;
}

std::optional<Next> ViewFile(Desk& desk, const std::filesystem::path& file) {
  std::optional<Viewer> viewer = FindViewer(desk);
  if (!viewer || !RunViewer(desk, *viewer, {FileArgument(file)}))
    return Next::Notice(kViewerMissing);
  return std::nullopt;
}
