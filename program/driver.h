// The program's entry and exit, and the one loop that dispatches Next.
#pragma once

#include "desk/flow.h"

class Desk;

// Windows, title screen (unless `playTitle` is false: the fuzz harness,
// which runs the desk thousands of times), clock event, settings,
// directory, main screen with the modem notice; answers the first move,
// the modem's set-up.
Next StartUp(Desk& desk, bool playTitle = true);
// Runs the step `next` names and answers the one after it.
Next Dispatch(Desk& desk, const Next& next);
// Dispatches continuations until shutdown.
void RunDriver(Desk& desk, Next first);
void Shutdown(Desk& desk);
