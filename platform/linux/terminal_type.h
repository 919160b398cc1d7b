// What the terminal type's terminfo entry says it can do, asked before the
// terminal is touched.
#pragma once

#include <string>

// Empty when the terminal type named by TERM can place the cursor anywhere
// and clear the screen, as a full-screen desk needs; else the one-line error
// to print, naming the type. `fd` is the terminal the type is asked for.
std::string TerminalTypeError(int fd);

// The error for a terminal type the terminal database does not know (or
// no TERM at all): what TERM is, and a type to try.
std::string UnknownTerminalTypeError();
