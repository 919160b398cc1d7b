// The setup screen (X), also where the modem-not-responding path ends.
#pragma once

#include "desk/flow.h"

class Desk;

Next SetupScreen(Desk& desk);
