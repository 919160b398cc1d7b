#include "program/help_folders.h"

#include <system_error>

namespace {
// Where README.DOC lies beside an installed program, <prefix>/bin/rdk14.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& executable) {
  return (executable.parent_path() / ".." / "share" / "ringdeck").lexically_normal();
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec, ecB;
  const std::filesystem::path realA = std::filesystem::weakly_canonical(a, ec);
  const std::filesystem::path realB = std::filesystem::weakly_canonical(b, ecB);
  return !ec && !ecB && realA == realB;
}
}  // namespace

std::vector<std::filesystem::path> HelpFolders(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> folders;
  if (!executable.empty()) folders.push_back(InstalledDataFolder(executable));
  folders.emplace_back(RINGDECK_DATA_DIR);
  if (!executable.empty() && SameFolder(executable.parent_path(), RINGDECK_BUILD_DIR))
    folders.emplace_back(RINGDECK_SOURCE_DIR);
  return folders;
}
