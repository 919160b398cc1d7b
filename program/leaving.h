// The way out of the desk by Esc on the main screen.
#pragma once

#include "desk/flow.h"

class Desk;

// Ends the program. While the last save of the directory failed, it first
// saves again and, when that fails too, asks whether to try again, go back
// to the desk with the changes, or leave without them.
Next LeaveDesk(Desk& desk);
