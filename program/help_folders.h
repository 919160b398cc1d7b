// Where the help document is looked for after the current folder.
#pragma once

#include <filesystem>
#include <vector>

// For the program at `executable` (its real path): share/ringdeck beside the
// prefix it was installed into, the program's own folder (where a build that
// was never installed keeps its copy), and the data folder it was configured
// for.
std::vector<std::filesystem::path> HelpFolders(const std::filesystem::path& executable);
