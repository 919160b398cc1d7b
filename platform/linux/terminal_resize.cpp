#include "platform/linux/terminal_resize.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/terminal_screen.h"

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

// A stop signal is only noted: the desk's own thread stops at its next
// wait for a key, once it has put the terminal back (StopUntilContinued).
// Stopped inside the handler, a frame the screen's pacer was sending at
// that moment went out after the terminal was given back, onto the
// shell's screen.
volatile std::sig_atomic_t stopAsked = 0;
pthread_t deskThread;
bool foregroundWhenLent = false;
struct sigaction stopHandling {};

void OnStop(int) {
  const int savedErrno = errno;
  stopAsked = 1;
  // Another thread may have taken it: the desk's own is woken from its wait.
  if (!pthread_equal(pthread_self(), deskThread)) pthread_kill(deskThread, SIGTSTP);
  errno = savedErrno;
}
}  // namespace

void WatchWindowChanges() {
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, nullptr);
  windowChanged = 0;
}

bool TakeWindowChange() {
  if (!windowChanged) return false;
  windowChanged = 0;
  return true;
}

void ForgetWindowChange() {
  windowChanged = 0;
}

bool TerminalSize(int fd, int& rows, int& cols) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  cols = size.ws_col;
  return true;
}

void WatchStops(const struct sigaction& before) {
  stopHandling = {};
  sigemptyset(&stopHandling.sa_mask);
  // A session leader's group has no shell to continue it: the system would
  // not stop it, so the terminal is not given back either.
  const bool orphaned = getpgrp() == getsid(0);
  stopHandling.sa_handler = before.sa_handler == SIG_IGN || orphaned ? SIG_IGN : OnStop;
  deskThread = pthread_self();
  stopAsked = 0;
  sigaction(SIGTSTP, &stopHandling, nullptr);
}

void DefaultStops() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
}

void ForgetSignals(const struct sigaction& stops, const struct sigaction& windowChanges) {
  sigaction(SIGTSTP, &stops, nullptr);
  sigaction(SIGWINCH, &windowChanges, nullptr);
}

bool TakeStop() {
  if (!stopAsked) return false;
  stopAsked = 0;
  return true;
}

void StopUntilContinued() {
  // Held off until the default action is in place and this stop is on its
  // way: one that comes meanwhile stops the desk together with it, not once
  // more after the continue.
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &tstp, &before);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  raise(SIGTSTP);
  // Let through, it stops every thread before the call returns.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // Continued. A stop asked for before this one took effect was this one.
  stopAsked = 0;
  sigaction(SIGTSTP, &stopHandling, nullptr);
}

void NoteForeground(int fd) {
  foregroundWhenLent = tcgetpgrp(fd) == getpgrp();
}

void TakeForegroundBack(int fd) {
  if (!foregroundWhenLent || tcgetpgrp(fd) == getpgrp()) return;
  // From outside the foreground, tcsetpgrp sends SIGTTOU, which would stop
  // the desk; held off, it is not sent at all.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  tcsetpgrp(fd, getpgrp());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool AskToGrow(int fd, int& rows, int& columns, int waitMs) {
  if (!MayGrow()) return false;
  const int wantRows = std::max(rows, TerminalScreen::kRows);
  const int wantColumns = std::max(columns, TerminalScreen::kColumns);
  const std::string request =
      "\x1b[8;" + std::to_string(wantRows) + ";" + std::to_string(wantColumns) + "t";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
  for (int waited = 0; waited <= waitMs; waited += kSizePollMs) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) rows = size.ws_row, columns = size.ws_col;
    if (rows >= TerminalScreen::kRows && columns >= TerminalScreen::kColumns) return true;
    usleep(kSizePollMs * 1000);
  }
  return false;
}

}  // namespace terminal_resize
