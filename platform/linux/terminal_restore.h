// Restore on every way out: whatever ends or stops the program (a return
// from main, exit, a crash, an uncaught exception, a stop signal) gives the
// terminal back in the modes it was found in, with its own screen,
// attributes and cursor.
#pragma once

#include <termios.h>

#include <string>

namespace terminal_restore {

// Notes the modes of the program's terminal (standard input) before the
// desk changes them, for a crash before or after the desk has it.
void RememberModes();
// While the desk has a terminal: its descriptors, the modes it was found
// in, and what takes it out of the desk's screen (from the terminal's
// description).
void Hold(int inFd, int outFd, const termios& found, const std::string& leave);
// The desk has given the terminal back itself: nothing left to undo.
void Release();
// The found modes back and the leave sequence sent. Only calls that are
// safe inside a signal handler.
void RestoreNow();

// Runs `stop` once at exit, while `owner` is the active console.
void StopAtExit(void* owner, void (*stop)(void* owner));
void NoStopAtExit(void* owner);

}  // namespace terminal_restore
