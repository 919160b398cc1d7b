// The program's entry and exit, and the one loop that dispatches Next.
#pragma once

#include "desk/flow.h"

class Desk;

// Windows, title screen, clock event, settings, directory, main screen.
void StartUp(Desk& desk);
// Dispatches continuations until shutdown.
void RunDriver(Desk& desk, Next first);
void Shutdown(Desk& desk);
