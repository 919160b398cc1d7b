// One desk to a folder: an advisory lock on the folder that holds PHONELIS,
// so that two programs never save over each other's changes. The lock is
// flock on the folder itself, which no save replaces, and the kernel drops
// it with the last descriptor, so a crash cannot leave it behind.
#pragma once

#include <filesystem>

class FolderLock {
 public:
  enum class Outcome {
    kHeld,         // this object holds the folder's lock
    kInUse,        // another program holds it
    kUnavailable,  // the folder cannot be opened or locked (no lock is held)
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock without waiting. The descriptor is close-on-exec, so a
  // child program never holds it on the desk's behalf.
  Outcome Take(const std::filesystem::path& folder);
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
