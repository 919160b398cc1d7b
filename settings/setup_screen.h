// The setup screen (X), and loading and saving the settings it edits.
#pragma once

#include "desk/flow.h"

class Desk;

// Fills desk.settings from CONFDAT.DAT in the desk's folder. Never fails.
void LoadSettings(Desk& desk);

// Writes CONFDAT.DAT; a failure shows the disk-error notice. Returns to the
// main screen either way.
Next SaveSettings(Desk& desk);
