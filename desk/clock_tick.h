// The once-per-second clock event on row 25.
#pragma once

class Desk;

// Writes the time, and during a call its elapsed time, into the window
// manager's top layer.
void ClockTick(Desk& desk);
