// The modem's screens. Each runs its own key loop and returns where the
// program goes next.
#pragma once

#include "desk/flow.h"

class Desk;

// Modem control (modem/modem_control.cpp): H, the set-up at start-up and
// after the setup screen's S and U.
Next ModemSetup(Desk& desk, bool hangUpOnly, AfterSetup after);
Next ModemNotResponding(Desk& desk);

// Dialing (modem/dialer.cpp): Enter, and the keypad's Enter and Tab.
Next ReadyToDial(Desk& desk);

// The keypad (modem/keypad.cpp).
Next ManualDial(Desk& desk);  // M

// The call log in the viewer (modem/log_viewer.cpp).
Next ViewCallLog(Desk& desk);  // V
