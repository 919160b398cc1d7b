// What a command line from the desk asks of the modem. Only the dial and
// the hang-up do anything here; every other command is taken and answered
// OK, as a modem that has nothing to set for it would.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ModemRequest {
  bool isCommand = false;  // the line begins with AT; anything else is ignored
  bool hangUp = false;     // H or H0
  std::optional<std::string> dialString;  // what follows D, to the end of the line
};

ModemRequest ParseCommandLine(std::string_view line);

// What a phone dials of a dial string: its digits, + * and #. Tone or
// pulse, pauses, blanks, hyphens and the ; of a voice call are left out.
std::string DialledNumber(std::string_view dialString);
