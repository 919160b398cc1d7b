// A folder of the user's own for a short-lived copy handed to another
// program (the viewer's converted call log): made under the temporary
// folder ($TMPDIR, else /tmp), open to the user alone, and removed with
// what it holds when this object goes.
#pragma once

#include <filesystem>

class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes the folder (once); false when none can be made.
  bool Make();
  // Empty until Make succeeds.
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};
