#include "platform/linux/terminal_type.h"

// Kept out of the console's own file: this header defines every capability
// name (lines, columns, ...) as a macro.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <cstdlib>

namespace {
bool Has(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}
}  // namespace

std::string TerminalTypeError(int fd) {
  const char* term = std::getenv("TERM");
  const std::string quoted = std::string("\"") + (term != nullptr ? term : "") + "\"";
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return "rdk14: cannot use the terminal type " + quoted;
  // A dumb terminal or a printing one can only write line after line.
  const bool canAddress = Has("cup") && Has("clear");
  del_curterm(cur_term);
  if (canAddress) return {};
  return "rdk14: the terminal type " + quoted + " cannot place the cursor or clear the screen";
}
