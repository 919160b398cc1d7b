#include "platform/linux/terminal_resize.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <sys/ioctl.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/terminal_console.h"

namespace terminal_resize {

namespace {
// Emulators that take the window-size sequence (CSI 8 ; rows ; columns t),
// by the start of TERM; others (the Linux console, tmux, a real vt100)
// would ignore it at best.
constexpr std::string_view kGrowingTerminals[] = {"xterm", "vte", "rxvt", "gnome", "konsole"};
constexpr int kSizePollMs = 20;

bool MayGrow() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  const std::string_view name = term;
  for (std::string_view known : kGrowingTerminals)
    if (name.substr(0, known.size()) == known) return true;
  return false;
}

volatile std::sig_atomic_t windowChanged = 0;
void OnWindowChange(int) {
  windowChanged = 1;
}
}  // namespace

void WatchWindowChanges(struct sigaction& saved) {
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &saved);
  windowChanged = 0;
}

void StopWatching(const struct sigaction& saved) {
  sigaction(SIGWINCH, &saved, nullptr);
}

bool TakeWindowChange() {
  if (!windowChanged) return false;
  windowChanged = 0;
  return true;
}

void ForgetWindowChange() {
  windowChanged = 0;
}

bool ResizeToTerminal(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  if (size.ws_row == LINES && size.ws_col == COLS) return false;
  resize_term(size.ws_row, size.ws_col);
  return true;
}

bool AskToGrow(int fd, int& rows, int& columns, int waitMs) {
  if (!MayGrow()) return false;
  const int wantRows = std::max(rows, TerminalConsole::kRows);
  const int wantColumns = std::max(columns, TerminalConsole::kColumns);
  const std::string request =
      "\x1b[8;" + std::to_string(wantRows) + ";" + std::to_string(wantColumns) + "t";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
  for (int waited = 0; waited <= waitMs; waited += kSizePollMs) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) rows = size.ws_row, columns = size.ws_col;
    if (rows >= TerminalConsole::kRows && columns >= TerminalConsole::kColumns) return true;
    usleep(kSizePollMs * 1000);
  }
  return false;
}

}  // namespace terminal_resize

bool TerminalConsole::AnswerResize() {
  if (terminal_resize::TakeWindowChange() && terminal_resize::ResizeToTerminal(fileno(out_))) {
    PaintForSize();
    // The caller repaints the desk once it can be seen.
    if (!screen_.Covered()) resized_ = true;
  }
  return resized_;
}

void TerminalConsole::PaintForSize() {
  if (LINES < kRows || COLS < kColumns) return screen_.ShowTooSmall(TooSmallLine(LINES, COLS));
  screen_.ShowAgain();
}

bool TerminalConsole::TakeResize() {
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

void TerminalConsole::Suspend(std::string_view banner) {
  if (!started_ || suspended_) return;
  screen_.HandOver();
  def_prog_mode();
  endwin();
  suspended_ = true;
  // Ctrl-Z in the other program stops the desk with it, and nothing more:
  // the handler ncurses keeps would take the terminal back and repaint the
  // desk at the continue, over the program still running.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &savedStop_);
  screen_.WritePlain(banner);
}

void TerminalConsole::Resume() {
  if (!started_ || !suspended_) return;
  sigaction(SIGTSTP, &savedStop_, nullptr);
  reset_prog_mode();
  suspended_ = false;
  // A resize while another program had the terminal reached that program's
  // process group, maybe not ours: asked now, and answered by the one paint.
  terminal_resize::ForgetWindowChange();
  if (terminal_resize::ResizeToTerminal(fileno(out_))) resized_ = true;
  // The other program drew over everything: send every cell again.
  PaintForSize();
  if (screen_.Covered()) resized_ = false;
}
