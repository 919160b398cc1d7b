// Files in the program's folder (the current directory). Names match
// without regard to case: an existing "phonelis" is PHONELIS; a new file
// gets the name as the program spells it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The path of `name` in `dir`: an existing entry whose name equals `name`
// ignoring case, else dir / name.
std::filesystem::path ResolveFileName(const std::filesystem::path& dir, std::string_view name);

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Replaces the file with `bytes` so that a failure leaves the old file
// whole: a temporary file in the same folder, created exclusively, every
// write and the close checked, fsynced with its folder, renamed over the
// old file and given the old file's mode. On failure nothing is left behind.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
