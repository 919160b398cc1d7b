// Where the help document is looked for after the current folder.
#pragma once

#include <filesystem>
#include <vector>

// For the program at `executable` (its real path): share/ringdeck beside the
// prefix it was installed into, the data folder it was configured for, and,
// for a program still in the build folder it was built in, the source
// folder's own copy.
std::vector<std::filesystem::path> HelpFolders(const std::filesystem::path& executable);
