// Help and the call log are shown by an outside viewer program: the one the
// RINGDECK_VIEWER setting names (with its options, as PAGER carries them),
// else less. The keys that would have been queued for it (Ins, the topic,
// Enter) become its start-up search, so the help document opens at the
// section of the screen the user was on. Both files reach it in the
// terminal's charset.
#include "desk/viewer.h"

#include <string>
#include <system_error>
#include <vector>

#include "desk/desk.h"
#include "platform/files.h"
#include "platform/private_folder.h"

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
  const std::string program =
      FirstWord(desk.services.interpreter.Setting(kViewerSetting).value_or(""));
  if (program.empty()) {
    std::optional<std::string> less = desk.services.interpreter.FindProgram(kDefaultViewer);
    if (!less) return std::nullopt;
    return Viewer{{*less}, false};
  }
  if (!desk.services.interpreter.FindProgram(program)) return std::nullopt;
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
  if (auto here = FindFile(desk.files.folder, "README.DOC")) return here;
  for (const std::filesystem::path& folder : desk.help.helpFolders)
    if (auto found = FindFile(folder, "README.DOC")) return found;
  return std::nullopt;
}

// A file argument the viewer cannot take for one of its options.
std::string FileArgument(const std::filesystem::path& path) {
  std::string text = path.string();
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text = "./" + text;
  return text;
}

// Viewers read their search as a regular expression: a character special
// there goes in brackets, where it is itself. (Without UTF-8 the topic
// lines' │ is |, which would otherwise match on the first line.)
std::string SearchPattern(std::string_view text) {
  constexpr std::string_view kSpecial = "|.*+?$(){}";
  std::string pattern;
  for (char c : text) {
    if (kSpecial.find(c) == std::string_view::npos) {
      pattern += c;
    } else {
      pattern += {'[', c, ']'};
    }
  }
  return pattern;
}

// Queues Ins, the topic and Enter as the keyboard would hold them (15 keys
// at most, so a long topic loses its end and the Enter), then takes the
// topic keys back out as the viewer's search text in the terminal's
// charset. The queue is left empty: those keys were meant for the viewer,
// not for this program.
std::string HelpSearch(Desk& desk) {
  desk.keyboard.StuffKeys(std::string("\0R", 2) + desk.help.helpTopic + "\r");
  std::string topic;
  bool first = true;
  for (auto [ch, scanCode] : desk.keyboard.Queue()) {
    if (first) {  // the Ins that opens the viewer's search
      first = false;
      continue;
    }
    if (ch == '\r') break;
    topic += static_cast<char>(ch);
  }
  desk.keyboard.FlushQueue();
  return SearchPattern(desk.services.console.TerminalText(topic, TextCharset::kCp437));
}

// The file as the viewer should get it: the file itself when the terminal's
// charset spells it the same, else a converted copy of the same name in
// `copies`. Where no copy can be made the file itself still shows, with
// its bytes as stored.
std::filesystem::path InTerminalCharset(Desk& desk, const std::filesystem::path& file,
                                        TextCharset charset, PrivateFolder& copies) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return file;
  const std::string converted = desk.services.console.TerminalText(bytes, charset);
  if (converted == bytes || !copies.Make()) return file;
  const std::filesystem::path copy = copies.Path() / file.filename();
  return WriteFileAtomically(copy, converted) ? copy : file;
}

// Hands the terminal to the viewer with `arguments` after its own and takes
// it back; false when the viewer could not be started at all.
bool RunViewer(Desk& desk, Viewer viewer, const std::vector<std::string>& arguments) {
  viewer.argv.insert(viewer.argv.end(), arguments.begin(), arguments.end());
  desk.services.console.Suspend("");
  const int result = desk.services.interpreter.RunProgram(viewer.argv);
  desk.services.console.Resume();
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
  // The document is UTF-8: a terminal of another charset gets a copy in its
  // own, where the search text finds the topic lines.
  PrivateFolder copies;
  arguments.push_back(FileArgument(InTerminalCharset(desk, *document, TextCharset::kUtf8, copies)));
  if (!RunViewer(desk, *viewer, arguments)) return Next::Notice(kViewerMissing);
  return std::nullopt;
}

HelpAnswer AnswerHelp(Desk& desk, std::string_view topic) {
  if (!desk.help.helpRequest) return {};
  desk.help.helpTopic = topic;
  return {true, ShowHelp(desk)};
}

std::optional<Next> ViewFile(Desk& desk, const std::filesystem::path& file, TextCharset stored) {
  std::optional<Viewer> viewer = FindViewer(desk);
  if (!viewer) return Next::Notice(kViewerMissing);
  PrivateFolder copies;
  const std::filesystem::path shown = InTerminalCharset(desk, file, stored, copies);
  if (!RunViewer(desk, *viewer, {FileArgument(shown)})) return Next::Notice(kViewerMissing);
  return std::nullopt;
}
