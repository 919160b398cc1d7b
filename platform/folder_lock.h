// One desk to a directory: advisory locks (flock) that keep two programs
// from saving over each other's changes to PHONELIS. They guard what a save
// really writes, wherever names lead: one on the folder the file is in once
// its links are followed (where the save renames the new file into place),
// and one on the file itself, which every name of it reaches (a hard link in
// another folder) and which each save hands on to the file replacing it. A
// folder the user may not read (mode 0333) is guarded by the file's lock
// alone. The kernel drops both with the last descriptor, so a crash cannot
// leave one behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// The program that holds a lock, as far as the system tells.
struct LockHolder {
  pid_t pid = 0;        // 0 when unknown
  std::string program;  // its name (e.g. "rdk14"); empty when unknown

  // "rdk14 (process 4242)", or "another program" when nothing is known.
  std::string Text() const;
};

class FolderLock {
 public:
  enum class Outcome {
    kHeld,         // this object holds the lock
    kInUse,        // another program holds it (Holder tells which)
    kUnavailable,  // neither the folder nor the file can be locked (Reason tells why)
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on `file` (PHONELIS in the spelling the folder has)
  // without waiting. The descriptors are close-on-exec, so a child program
  // never holds the lock on the desk's behalf.
  Outcome Take(const std::filesystem::path& file);
  bool Held() const { return folderFd_ >= 0 || fileFd_ >= 0; }
  const LockHolder& Holder() const { return holder_; }
  const std::string& Reason() const { return reason_; }

 private:
  void Release();

  int folderFd_ = -1;
  int fileFd_ = -1;
  bool kept_ = false;  // fileFd_ is handed on by saves (a file not made yet, too)
  LockHolder holder_;
  std::string reason_;
};
