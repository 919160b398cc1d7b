// Who may change PHONELIS, through advisory locks (flock) that the kernel
// drops with the last descriptor, so a crash cannot leave one behind.
//
// Two locks, for two things:
// - The folder's lock: one desk to a folder. A desk holds it for its whole
//   run, on the folder PHONELIS is in once its links are followed (where a
//   save renames the new file into place).
// - The directory's lock: one writer of PHONELIS at a time. It is on the
//   file itself, which every name of it reaches (a hard link in another
//   folder), and each save hands it on to the file replacing it. A desk
//   holds it only while its table may differ from the file (a screen that
//   changes the table is open, or a save failed); rdk14-contacts holds it
//   from reading PHONELIS to its last write. A PHONELIS not made yet is
//   guarded by the folder's lock instead, so it is made by one writer.
//
// A folder the user may not read (mode 0333) cannot be locked: there the
// desk holds the directory's lock for its whole run instead.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// The program that holds a lock, as far as the system tells.
struct LockHolder {
  pid_t pid = 0;        // 0 when unknown
  std::string program;  // its name (e.g. "rdk14"); empty when unknown

  // "rdk14 (process 4242)", or "another program" when nothing is known.
  std::string Text() const;
};

enum class LockOutcome {
  kHeld,         // this object holds the lock
  kInUse,        // another program holds it (Holder tells which)
  kUnavailable,  // it cannot be taken at all (Reason tells why)
};

// One version of a file: another file renamed into its place has another
// identity, one rewritten in place another size or time.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;  // nanoseconds
  long long changed = 0;   // nanoseconds
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file behind `file`'s links; nothing when it is missing.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// One writer of PHONELIS at a time.
class DirectoryLock {
 public:
  using Outcome = LockOutcome;

  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock on `file` (PHONELIS in the spelling the folder has),
  // waiting up to `wait` while another writer holds it. The holder is
  // named only when it still holds the lock at the end of the wait.
  // `folderIsOurs`: this process holds the folder's lock (a desk), which
  // then guards a file not made yet. The descriptors are close-on-exec, so
  // a child program never holds the lock on this process's behalf.
  Outcome Take(const std::filesystem::path& file, std::chrono::milliseconds wait,
               bool folderIsOurs = false);
  void Release();
  bool Held() const { return held_; }
  const LockHolder& Holder() const { return holder_; }
  const std::string& Reason() const { return reason_; }

 private:
  enum class Attempt { kHeld, kBusy, kAgain, kUnavailable };
  Attempt TryOnce(const std::filesystem::path& file, bool folderIsOurs, int& busyFd);

  int folderFd_ = -1;  // a file not made yet: the folder's lock
  int fileFd_ = -1;    // handed on by saves while kept_
  bool kept_ = false;
  bool held_ = false;
  LockHolder holder_;
  std::string reason_;
};

// One desk to a folder.
class FolderLock {
 public:
  using Outcome = LockOutcome;

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder `file` is in, without waiting; in a
  // folder that cannot be opened, the directory's lock for good.
  Outcome Take(const std::filesystem::path& file);
  bool Held() const { return folderFd_ >= 0 || directory_.Held(); }
  const LockHolder& Holder() const { return holder_; }
  const std::string& Reason() const { return reason_; }

  // The directory's lock for this desk's changes, and its release (kept
  // where it stands in for the folder's).
  Outcome TakeDirectory(const std::filesystem::path& file, std::chrono::milliseconds wait);
  void ReleaseDirectory();
  bool DirectoryHeld() const { return directory_.Held(); }
  const DirectoryLock& Directory() const { return directory_; }

 private:
  int folderFd_ = -1;
  DirectoryLock directory_;
  LockHolder holder_;
  std::string reason_;
};
