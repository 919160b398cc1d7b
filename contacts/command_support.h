// What the commands of rdk14-contacts share: the exit codes, the start of
// every message, and PHONELIS read and its folder locked with the errors
// told.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include "contacts/command_line.h"
#include "platform/folder_lock.h"
#include "stored/directory.h"

constexpr const char* kProgram = "rdk14-contacts: ";
constexpr const char* kNothingWritten = "; nothing written";
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;
constexpr int kDirectoryFull = 3;
constexpr int kCardsUnread = 4;  // a sync left the cards it cannot read as they are
// The directory stayed in use past the wait: nothing is written, the next
// run carries the change (EX_TEMPFAIL).
constexpr int kTryAgainLater = 75;

// "1 entry", "2 entries".
std::string Counted(int n, const std::string& one, const std::string& many);

std::string DirectoryPath(const ContactsOptions& options);

// Reads PHONELIS for a change or an export; false with `err` told why. A
// missing file is an empty directory unless `mustExist`.
bool ReadDirectory(const ContactsOptions& options, bool mustExist, DirectoryTable& table,
                   std::ostream& err);

// How long a writer waits for the directory's lock: a desk holds it while
// an entry is being changed, another writer for as long as it writes.
inline constexpr std::chrono::milliseconds kLockWait{10'000};

// Takes the directory's lock, waiting up to kLockWait; kDone, or the exit
// code with `err` told why (kTryAgainLater when another program kept it).
int LockDirectory(const ContactsOptions& options, DirectoryLock& lock, std::ostream& err);
