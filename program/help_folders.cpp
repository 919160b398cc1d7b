#include "program/help_folders.h"

namespace {
// Where README.DOC lies beside an installed program, <prefix>/bin/rdk14.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& executable) {
  return (executable.parent_path() / ".." / "share" / "ringdeck").lexically_normal();
}
}  // namespace

std::vector<std::filesystem::path> HelpFolders(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> folders;
  if (!executable.empty()) {
    folders.push_back(InstalledDataFolder(executable));
    // The build puts a copy beside the program it builds; an installed
    // program has none there. Before the configured folder, so that a
    // build finds its own copy rather than an older installed one.
    folders.push_back(executable.parent_path());
  }
  folders.emplace_back(RINGDECK_DATA_DIR);
  return folders;
}
