// The desk's files loaded and saved for the screens: PHONELIS into and
// out of desk.table, CONFDAT.DAT into and out of desk.settings, with the
// wait pop-up and the disk-error notice.
#pragma once

#include <chrono>
#include <string>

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
// desk.files.directoryUnsaved stays set.
FileResult StoreDirectory(Desk& desk);

// Sharing PHONELIS with other writers (rdk14-contacts): the desk holds the
// directory's lock only while its table may differ from the file, from
// the start of a change to the save that ends it (and on after a failed
// save, until one succeeds); between changes, another writer may replace
// the file, and the desk reads it again.

// How long the desk waits for another writer to finish.
inline constexpr std::chrono::milliseconds kDeskLockWait{10'000};

// The notice when another writer keeps the directory past that wait.
inline constexpr const char* kBusyNotice = "  Another Program Is Updating!   ";

enum class ChangeStart {
  kReady,    // the lock is held and the table is PHONELIS as it is now
  kReread,   // the same, but the table was read again: the list is stale
  kRefused,  // another writer holds the lock (`holder` tells who)
};

// Takes the directory's lock for a change to the table (waiting, with the
// wait pop-up, while another writer finishes), and reads PHONELIS again
// when another writer replaced it.
ChangeStart BeginTableChange(Desk& desk, std::string& holder);
// Lets the lock go between changes: the table is PHONELIS again. Kept
// while the last save failed.
void EndTableChange(Desk& desk);
// Between changes, at the clock: true when another writer replaced
// PHONELIS and the table now holds it, the highlight on the same entry
// where it is still there (the list must be drawn again).
bool TakeOtherWritersChanges(Desk& desk);

// Fills desk.settings from CONFDAT.DAT in the desk's folder. Never fails.
void LoadSettings(Desk& desk);
// Writes CONFDAT.DAT; a failure shows the disk-error notice. Returns to the
// main screen either way.
Next SaveSettings(Desk& desk);
