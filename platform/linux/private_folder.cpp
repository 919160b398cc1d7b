#include "platform/private_folder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateFolder::Make() {
  if (!path_.empty()) return true;
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return false;
  // mkdtemp makes the folder with mode 0700 under a name no one else has.
  std::string name = (base / "rdk14-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) return false;
  path_ = name;
  return true;
}
