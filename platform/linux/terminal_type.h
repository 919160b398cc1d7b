// What the terminal type's terminfo entry says it can do, asked before the
// terminal is touched, and the stand-in for the emulators of today that
// this system has no entry for.
#pragma once

#include <string>

// The type the desk drives the terminal as: the one TERM names, or
// xterm-256color for an xterm-compatible emulator of today (kitty,
// alacritty, foot, wezterm, contour, st, ghostty) whose entry this system
// lacks, as over ssh it usually does. Empty: TERM's own.
std::string StandInTerminalType(int fd);

// Empty when the terminal type (`type`, or TERM's when empty) can place the
// cursor anywhere and clear the screen, as a full-screen desk needs; else
// the error to print, naming the type, in lines that fit 80 columns. `fd`
// is the terminal the type is asked for.
std::string TerminalTypeError(int fd, const std::string& type = {});

// The error for a terminal type the terminal database does not know (or
// no TERM at all): what TERM is, and how to add its entry or what to try.
std::string UnknownTerminalTypeError();

// What to say once the desk has run as `standIn`: why, and how to add the
// terminal's own entry.
std::string StandInNotice(const std::string& standIn);

// `text` broken at blanks into lines of at most `width` columns (a longer
// word stands on a line of its own).
std::string WrappedLines(const std::string& text, std::size_t width = 80);
