// Resize and suspend: the terminal's size as the kernel tells it (SIGWINCH,
// answered by the console itself, never by ncurses, which would repaint the
// old picture cropped before telling of the new size), and the terminal
// lent to another program and taken back (terminal_resize.cpp also holds
// those TerminalConsole members).
#pragma once

#include <signal.h>

namespace terminal_resize {

// Notes SIGWINCH from now on; `saved` keeps the handling it had.
void WatchWindowChanges(struct sigaction& saved);
void StopWatching(const struct sigaction& saved);
// True once after each SIGWINCH.
bool TakeWindowChange();
// Forgets a SIGWINCH that came while another program had the terminal.
void ForgetWindowChange();
// Gives ncurses the terminal's new size; false when it has none or is
// unchanged.
bool ResizeToTerminal(int fd);

// Asks a terminal that may understand it (an emulator of the xterm kind,
// TERM naming one) to grow to at least `rows` x `columns` with the
// window-size control sequence, and waits up to `waitMs` for the kernel to
// tell a size that fits. `rows` and `columns` come back as the size then;
// true when it fits.
bool AskToGrow(int fd, int& rows, int& columns, int waitMs);

}  // namespace terminal_resize
