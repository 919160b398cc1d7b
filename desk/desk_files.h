// The desk's files loaded and saved for the screens: PHONELIS into and
// out of desk.table, CONFDAT.DAT into and out of desk.settings, with the
// wait pop-up and the disk-error notice.
#pragma once

#include "desk/flow.h"
#include "platform/files.h"

class Desk;

// Reads PHONELIS into desk.table, creating it when missing. On a file
// error the caller shows the disk-error notice.
FileResult LoadDirectory(Desk& desk);
// Writes the whole table to PHONELIS (the wait pop-up, then the list is
// redrawn). A failure shows the disk-error notice and keeps the table.
Next SaveDirectory(Desk& desk);
// The save with its wait pop-up, closed when the save is done; a failure
// leaves the pop-up for the caller's notice or question.
FileResult SaveDirectoryNow(Desk& desk);
// The save itself, without pop-ups. Until one succeeds after a failure,
// desk.directoryUnsaved stays set.
FileResult StoreDirectory(Desk& desk);

// Fills desk.settings from CONFDAT.DAT in the desk's folder. Never fails.
void LoadSettings(Desk& desk);
// Writes CONFDAT.DAT; a failure shows the disk-error notice. Returns to the
// main screen either way.
Next SaveSettings(Desk& desk);
