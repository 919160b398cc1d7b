// The desk's files loaded and saved for the screens: PHONELIS into and
// out of desk.table, CONFDAT.DAT into and out of desk.settings, with the
// wait pop-up and the disk-error notice.
#pragma once

#include "desk/flow.h"

class Desk;

// Reads PHONELIS into desk.table, creating it when missing. False on a file
// error (the caller shows the disk-error notice).
bool LoadDirectory(Desk& desk);
// Writes the whole table to PHONELIS (the wait pop-up, then the list is
// redrawn). A failure shows the disk-error notice and keeps the table.
Next SaveDirectory(Desk& desk);

// Fills desk.settings from CONFDAT.DAT in the desk's folder. Never fails.
void LoadSettings(Desk& desk);
// Writes CONFDAT.DAT; a failure shows the disk-error notice. Returns to the
// main screen either way.
Next SaveSettings(Desk& desk);
