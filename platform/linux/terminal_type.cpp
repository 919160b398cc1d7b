#include "platform/linux/terminal_type.h"

// Kept out of the console's own file: this header defines every capability
// name (lines, columns, ...) as a macro.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {
// Understood by nearly every terminal emulator of today, and in every
// terminal database.
constexpr const char* kTypeThatWorks = "xterm-256color";

// Emulators that take xterm's sequences and keys, by their TERM names (and
// the variants after a hyphen: foot-direct, alacritty-direct).
constexpr std::string_view kXtermAlikes[] = {"xterm-kitty", "alacritty",   "foot",   "wezterm",
                                             "contour",     "st-256color", "ghostty"};

// How the missing entry is added: from the system's package, or copied from
// the machine the terminal runs on.
constexpr const char* kPackageFix = "apt install ncurses-term";

bool Has(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

std::string Term() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

bool IsXtermAlike(std::string_view term) {
  for (std::string_view known : kXtermAlikes)
    if (term == known || (term.starts_with(known) && term[known.size()] == '-')) return true;
  return false;
}

bool Known(int fd, const char* type) {
  int status = 0;
  if (setupterm(type, fd, &status) != OK) return false;
  del_curterm(cur_term);
  return true;
}

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  return name;
}

// The two ways to add the entry, each command on a line of its own.
std::string Fixes() {
  return "  " + std::string(kPackageFix) + "\nor copy it from the machine the terminal runs on:\n" +
         "  infocmp -x | ssh " + ThisHost() + " tic -x -";
}
}  // namespace

std::string WrappedLines(const std::string& text, std::size_t width) {
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

std::string StandInTerminalType(int fd) {
  const std::string term = Term();
  if (!IsXtermAlike(term) || Known(fd, nullptr)) return {};
  return kTypeThatWorks;
}

std::string UnknownTerminalTypeError() {
  const std::string term = Term();
  if (term.empty())
    return WrappedLines(
        "rdk14: TERM is not set, so the terminal's type is unknown; set it to the terminal's "
        "type, e.g. TERM=" +
        std::string(kTypeThatWorks));
  return WrappedLines("rdk14: the terminal type \"" + term +
                      "\" (TERM) is not in this system's terminal database. Add it with") +
         "\n" + Fixes() + "\nor try TERM=" + kTypeThatWorks + ".";
}

std::string StandInNotice(const std::string& standIn) {
  return WrappedLines("rdk14: this system has no entry for the terminal type \"" + Term() +
                      "\" (TERM); the desk ran as " + standIn + ". For its own entry:") +
         "\n" + Fixes();
}

std::string TerminalTypeError(int fd, const std::string& type) {
  int status = 0;
  if (setupterm(type.empty() ? nullptr : type.c_str(), fd, &status) != OK)
    return UnknownTerminalTypeError();
  // A dumb terminal or a printing one can only write line after line.
  const bool canAddress = Has("cup") && Has("clear");
  del_curterm(cur_term);
  if (canAddress) return {};
  return WrappedLines("rdk14: the terminal type \"" + (type.empty() ? Term() : type) +
                      "\" cannot place the cursor or clear the screen");
}
