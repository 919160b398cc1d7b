// The keys a terminal's description (terminfo) names, for the key parser:
// what this terminal type sends for F1-F10 and the cursor and editing keys
// wins over the parser's knowledge of the usual terminals.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/linux/key_parser.h"

// A string capability of the terminal's description by its name, or null.
using CapabilityLookup = std::function<const char*(const char* name)>;

// F1-F10, the cursor and editing keys and their Shift forms as their PC
// keys; the other function keys and back-tab as no key. `term` names the
// terminal type: an "ansi" whose description names no function keys gets
// the SCO console's (F1 is ESC [ M), which such terminals send.
std::vector<TerminalKey> TerminalKeysOf(const CapabilityLookup& capability, std::string_view term);

// The same for the terminal ncurses runs on now (after newterm).
std::vector<TerminalKey> CurrentTerminalKeys();
