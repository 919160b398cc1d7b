// The desk accessories, opened from the command loop. Each runs its own key
// loop and returns where the program goes next.
#pragma once

#include "desk/flow.h"

class Desk;

Next QuickMemo(Desk& desk);     // Q (accessories/memo.cpp)
Next Calculator(Desk& desk);    // C (accessories/calculator.cpp)
Next AreaCodes(Desk& desk);     // A (accessories/area_codes.cpp)
Next TimeZones(Desk& desk);     // T (accessories/time_zones.cpp)
Next Hangman(Desk& desk);       // G (accessories/hangman.cpp)
Next CommandShell(Desk& desk);  // D (accessories/command_shell.cpp)
