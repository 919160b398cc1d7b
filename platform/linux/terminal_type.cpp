#include "platform/linux/terminal_type.h"

// Kept out of the console's own file: this header defines every capability
// name (lines, columns, ...) as a macro.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <cstdlib>

namespace {
// Understood by nearly every terminal emulator of today, and in every
// terminal database.
constexpr const char* kTypeThatWorks = "xterm-256color";

bool Has(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}
}  // namespace

std::string UnknownTerminalTypeError() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "rdk14: TERM is not set, so the terminal's type is unknown; set it to the terminal's "
           "type, e.g. TERM=" + std::string(kTypeThatWorks);
  return std::string("rdk14: the terminal type \"") + term +
         "\" (TERM) is not in this system's terminal database; try TERM=" + kTypeThatWorks;
}

std::string TerminalTypeError(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return UnknownTerminalTypeError();
  // A dumb terminal or a printing one can only write line after line.
  const bool canAddress = Has("cup") && Has("clear");
  del_curterm(cur_term);
  if (canAddress) return {};
  const char* term = std::getenv("TERM");
  return std::string("rdk14: the terminal type \"") + term +
         "\" cannot place the cursor or clear the screen";
}
