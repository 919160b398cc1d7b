// Restore on every way out: whatever ends the program (a return from main,
// exit, a crash, an uncaught exception) gives the terminal back in the
// modes it was found in, with its normal screen, colours and cursor.
#pragma once

#include <string>

namespace terminal_restore {

// Notes the modes of the program's terminal (standard input) before the
// desk changes them.
void RememberModes();
// What takes the terminal out of the desk's screen, taken from the
// terminal's description once it is loaded, and the descriptor it goes to.
// The empty text forgets it: the desk has given the terminal back itself.
void SetLeaveSequence(const std::string& bytes, int fd);
// Puts back the remembered modes and sends the leave sequence. Only calls
// that are safe inside a signal handler.
void RestoreNow();

// Runs `stop` once at exit, while `owner` is the active console.
void StopAtExit(void* owner, void (*stop)(void* owner));
// The console has stopped: nothing to do at exit.
void Release(void* owner);

}  // namespace terminal_restore
