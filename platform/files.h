// Files in the program's folder (the current directory). Names match
// without regard to case: an existing "phonelis" is PHONELIS; a new file
// gets the name as the program spells it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The path of `name` in `dir`: an existing entry whose name equals `name`
// ignoring case, else dir / name.
std::filesystem::path ResolveFileName(const std::filesystem::path& dir, std::string_view name);

// Reads the whole file; false when it cannot be opened or read, or is
// anything but a regular file (a named pipe or a device is never waited on).
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Replaces the file with `bytes` so that a failure leaves the old file
// whole: a temporary file in the same folder, created exclusively, every
// write and the close checked, fsynced with its folder, renamed over the
// old file and given the old file's owner, group and mode. On failure
// nothing is left behind. A symbolic link is written through to its target
// (created when it does not exist yet). An existing file must be a regular
// file the user may write: anything else is a failure, the file untouched.
// A file with several hard links, or one in a folder where no temporary
// file can be made, is rewritten in place, with the room for it taken
// first.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A file opened to append to, close-on-exec.
struct AppendingFile {
  std::FILE* stream = nullptr;  // nullptr when it could not be opened
  bool created = false;         // there was no file before
  int lastByte = -1;            // the file's last byte; -1 when empty or unreadable
};

// Opens `path` for appending, creating it when missing. Anything but a
// regular file fails at once, never waited on.
AppendingFile OpenForAppending(const std::filesystem::path& path);
