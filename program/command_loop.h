// The main screen's command loop and its table of command keys.
#pragma once

#include "desk/flow.h"

class Desk;

// Runs passes of the command loop until a key leads elsewhere.
Next CommandLoop(Desk& desk);
