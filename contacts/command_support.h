// What the commands of rdk14-contacts share: the exit codes, the start of
// every message, and PHONELIS read and its folder locked with the errors
// told.
#pragma once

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

// "1 entry", "2 entries".
std::string Counted(int n, const std::string& one, const std::string& many);

std::string DirectoryPath(const ContactsOptions& options);

// Reads PHONELIS for a change or an export; false with `err` told why. A
// missing file is an empty directory unless `mustExist`.
bool ReadDirectory(const ContactsOptions& options, bool mustExist, DirectoryTable& table,
                   std::ostream& err);

// Takes the folder's lock, which a running desk holds; false with `err`
// told why.
bool LockFolder(const ContactsOptions& options, FolderLock& lock, std::ostream& err);
