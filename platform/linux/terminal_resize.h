// Resize and suspend: the terminal's size as the kernel tells it (SIGWINCH),
// the terminal lent to another program and taken back, and a stop signal
// (SIGTSTP from outside; Ctrl-Z is a key in the desk's raw mode), which
// gives the terminal back until the program continues. The console asks
// these and answers them itself; nothing here knows the console.
#pragma once

#include <signal.h>

namespace terminal_resize {

// Notes SIGWINCH from now on.
void WatchWindowChanges();
// True once after each SIGWINCH.
bool TakeWindowChange();
// Forgets a SIGWINCH that came while another program had the terminal.
void ForgetWindowChange();
// The terminal's size; false when it tells none.
bool TerminalSize(int fd, int& rows, int& cols);

// Notes a stop signal from now on (TakeStop), and wakes the calling thread,
// the desk's, from its wait with it. One that was ignored when the program
// started (`before`) stays ignored.
void WatchStops(const struct sigaction& before);
// While another program runs: the default, so that its stop stops the desk
// with it and nothing more.
void DefaultStops();
// The signals' handling as it was before the desk (`stops` for SIGTSTP,
// `windowChanges` for SIGWINCH).
void ForgetSignals(const struct sigaction& stops, const struct sigaction& windowChanges);
// True once after a stop signal came.
bool TakeStop();
// Stops the program as the stop signal's default does, once the terminal
// is given back, and returns at the continue; a stop signal that came
// meanwhile is forgotten.
void StopUntilContinued();

// Before the terminal is lent to another program: whether the desk's
// process group is the terminal's foreground group.
void NoteForeground(int fd);
// When the program it was lent to has ended: a shell with job control
// makes its own group the foreground and gives the terminal back as it
// exits, but not when it is killed. Then the terminal still belongs to a
// group that has gone: reading it would stop the desk (or fail with EIO
// for ever where no shell can continue it), so the desk takes it back.
void TakeForegroundBack(int fd);

// Asks a terminal that may understand it (an emulator of the xterm kind,
// TERM naming one) to grow to at least `rows` x `columns` with the
// window-size control sequence, and waits up to `waitMs` for the kernel to
// tell a size that fits. `rows` and `columns` come back as the size then;
// true when it fits.
bool AskToGrow(int fd, int& rows, int& columns, int waitMs);

}  // namespace terminal_resize
