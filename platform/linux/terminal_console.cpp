#include "platform/linux/terminal_console.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/terminal_locale.h"
#include "platform/linux/terminal_resize.h"
#include "platform/linux/terminal_restore.h"
#include "platform/linux/terminal_type.h"
#include "platform/linux/terminfo.h"

namespace {

int PositiveSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  return (end != value && *end == '\0' && n > 0 && n < 10000) ? static_cast<int>(n) : 0;
}

// How long a terminal asked to grow gets to do it: a window manager takes
// a few frames.
constexpr int kGrowWaitMs = 500;

void StopConsole(void* console) {
  static_cast<TerminalConsole*>(console)->Stop();
}
}  // namespace

TerminalConsole::TerminalConsole() : TerminalConsole(stdin, stdout) {}

TerminalConsole::TerminalConsole(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), screen_(out), input_(in) {}

TerminalConsole::~TerminalConsole() {
  Stop();
}

std::string TerminalConsole::SizeError(int rows, int columns) {
  if (rows >= kRows && columns >= kColumns) return {};
  return "rdk14: the terminal must be at least 80 columns by 25 rows (it is " +
         std::to_string(columns) + "x" + std::to_string(rows) + ")";
}

std::string TerminalConsole::TooSmallLine(int rows, int columns) {
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  std::string line = "The terminal must be at least 80 columns by 25 rows (it is " + size + ")";
  if (static_cast<int>(line.size()) > columns) line = "At least 80x25, please (it is " + size + ")";
  return line.substr(0, static_cast<std::size_t>(std::max(0, columns)));
}

bool TerminalConsole::CheckTerminal(std::string& error) {
  if (!isatty(fileno(in_)) || !isatty(fileno(out_))) {
    error = "rdk14: standard input and output must be a terminal";
    return false;
  }
  winsize size{};
  int rows = 0, columns = 0;
  const bool told = ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0;
  if (told) rows = size.ws_row, columns = size.ws_col;
  // The usual emulator starts at 24 rows: asked to grow, it may.
  if (told && !SizeError(rows, columns).empty())
    terminal_resize::AskToGrow(fileno(out_), rows, columns, kGrowWaitMs);
  // Serial lines and some emulators report no size: then the settings tell.
  if (rows == 0 || columns == 0)
    rows = PositiveSetting("LINES"), columns = PositiveSetting("COLUMNS");
  if (rows != 0 && columns != 0) error = SizeError(rows, columns);
  // Otherwise the size is asked again of terminfo once ncurses runs.
  if (error.empty()) error = TerminalTypeError(fileno(out_));
  return error.empty();
}

bool TerminalConsole::Start(std::string& error) {
  if (started_) return true;
  error.clear();
  if (!CheckTerminal(error)) return false;
  terminal_locale::SetFromSettings();
  const bool utf8 = terminal_locale::Utf8();
  session_ = newterm(nullptr, out_, in_);
  if (session_ == nullptr) {
    error = UnknownTerminalTypeError();
    return false;
  }
  set_term(session_);
  error = SizeError(LINES, COLS);
  if (!error.empty()) {
    endwin();
    delscreen(session_);
    session_ = nullptr;
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  input_.Begin();
  screen_.Begin(utf8);
  started_ = true;
  suspended_ = resized_ = false;
  terminal_resize::WatchWindowChanges(savedWinch_);
  terminal_restore::SetLeaveSequence(screen_.LeaveSequence(), fileno(out_));
  terminal_restore::StopAtExit(this, StopConsole);
  return true;
}

void TerminalConsole::Stop() {
  if (!started_) return;
  if (suspended_) sigaction(SIGTSTP, &savedStop_, nullptr);
  if (!suspended_) screen_.End();
  endwin();
  delscreen(session_);
  session_ = nullptr;
  terminal_resize::StopWatching(savedWinch_);
  terminal_restore::SetLeaveSequence({}, -1);
  started_ = suspended_ = false;
  terminal_restore::Release(this);
}

void TerminalConsole::ShowScreen(const Cell* cells, int rows, int cols, bool) {
  if (!started_ || suspended_) return;
  screen_.Show(cells, rows, cols);
}

void TerminalConsole::SetCursorPosition(int row, int col) {
  screen_.SetCursorPosition(row - 1, col - 1);
}

void TerminalConsole::SetCursorShape(int first, int last) {
  screen_.SetCursorSize(last - first + 1);
}

void TerminalConsole::HideCursor() {
  screen_.HideCursor();
}

void TerminalConsole::Bell() {
  if (started_ && !suspended_) screen_.Bell();
}

KeyCode TerminalConsole::ReadKey() {
  if (!started_ || suspended_) return {};
  // Painted for the new size first, so that reading never shows the old picture.
  if (!input_.Ended()) AnswerResize();
  // Keys typed at a desk the user cannot see are not acted on.
  return input_.ReadKey(screen_.Covered());
}

void TerminalConsole::WaitForKey(int ms, int alsoDescriptor) {
  if (!started_ || suspended_) return;
  input_.Wait(ms, alsoDescriptor, [this] { return AnswerResize(); });
}

bool TerminalConsole::HasColours() {
  if (std::getenv("NO_COLOR") != nullptr) return false;
  return started_ && has_colors();
}

void TerminalConsole::RememberTerminalState() {
  terminal_restore::RememberModes();
}

void TerminalConsole::RestoreAfterCrash() {
  terminal_restore::RestoreNow();
}
