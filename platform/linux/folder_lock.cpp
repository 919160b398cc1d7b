/*
 * Guards a file against use by two programs at once with flock on both its folder and the file
 * itself. Take resolves links, locks the folder first and then the file, and reports held, in use
 * or unavailable. A busy lock on either ends the attempt, and the holder is looked up in /proc for
 * the message. One lock is enough when the other cannot be had, and Release gives back whatever
 * was taken.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// kBusy means another open descriptor has the lock; kNo means flock failed for some other reason,
// which Take survives if its other lock succeeds.
enum class Locked { kYes, kBusy, kNo };

// flock without waiting on an open descriptor.
Locked TryLock(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return Locked::kYes;
  return errno == EWOULDBLOCK ? Locked::kBusy : Locked::kNo;
}

// The flock on this file or folder in /proc/locks, whose lines read
// "1: FLOCK  ADVISORY  WRITE 4242 fe:00:247066 0 EOF" (device numbers in
// hexadecimal, the inode in decimal).
pid_t FlockHolder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access;
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    char colon = 0, colon2 = 0;
    // Extraction in hex stops at each colon, so "fe:00:247066" gives major 254, minor 0 and, back
    // in decimal, inode 247066. A waiter's line has "->" before FLOCK and so never matches.
    fields >> number >> kind >> advisory >> access >> pid >> std::hex >> major >> colon >> minor >>
        colon2 >> std::dec >> inode;
    if (fields && kind == "FLOCK" && major == ::major(st.st_dev) && minor == ::minor(st.st_dev) &&
        inode == st.st_ino) {
      return static_cast<pid_t>(pid);
    }
  }
  return 0;
}

LockHolder HolderOf(int fd) {
  struct stat st {};
  LockHolder holder;
  if (::fstat(fd, &st) != 0) return holder;
  holder.pid = FlockHolder(st);
  if (holder.pid <= 0) return {};
  // If the process has ended by now, the name stays empty and Text says "another program (process
  // 4242)".
  std::ifstream comm("/proc/" + std::to_string(holder.pid) + "/comm");
  std::getline(comm, holder.program);
  return holder;
}

}  // namespace

std::string LockHolder::Text() const {
  if (pid <= 0) return "another program";
  const std::string process = "process " + std::to_string(pid);
  return program.empty() ? "another program (" + process + ")" : program + " (" + process + ")";
}

FolderLock::~FolderLock() {
  Release();
}

void FolderLock::Release() {
  // Must come before the closes, while fileFd_ still has the value that was registered.
  if (kept_) ForgetLockAcrossRewrites(&fileFd_);
  kept_ = false;
  if (folderFd_ >= 0) ::close(folderFd_);
  if (fileFd_ >= 0) ::close(fileFd_);
  folderFd_ = fileFd_ = -1;
}

FolderLock::Outcome FolderLock::Take(const fs::path& file) {
  if (Held()) return Outcome::kHeld;
  holder_ = {};
  reason_.clear();
  const std::optional<fs::path> target = FileBehindLinks(file);
  if (!target) {
    reason_ = file.string() + ": " + std::strerror(ELOOP);
    return Outcome::kUnavailable;
  }
  fs::path folder = target->parent_path();
  // A bare name such as "notes.txt" has no parent path.
  if (folder.empty()) folder = ".";

  int folderError = 0;
  folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) folderError = errno;
  if (folderFd_ >= 0) {
    const Locked locked = TryLock(folderFd_);
    if (locked == Locked::kBusy) holder_ = HolderOf(folderFd_);
    if (locked != Locked::kYes) {
      ::close(folderFd_);
      folderFd_ = -1;
    }
    if (locked == Locked::kBusy) return Outcome::kInUse;
  }

  // Reading is all the lock needs; a file that cannot be read is never
  // saved over anyway.
  fileFd_ = ::open(target->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  // errno is still that of open here; the fstat and close below could change it.
  const bool exists = fileFd_ >= 0 || errno != ENOENT;
  if (fileFd_ >= 0 && (::fstat(fileFd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fileFd_);
    fileFd_ = -1;
  }
  if (fileFd_ >= 0) {
    const Locked locked = TryLock(fileFd_);
    if (locked == Locked::kBusy) {
      // The lookup needs the open descriptor, so it precedes Release, which also drops the
      // folder's lock.
      holder_ = HolderOf(fileFd_);
      Release();
      return Outcome::kInUse;
    }
    if (locked == Locked::kNo) {
      ::close(fileFd_);
      fileFd_ = -1;
    }
  }

  // Without the folder's lock, a file not made yet would have nothing to
  // guard it until it is there.
  if (folderFd_ < 0 && fileFd_ < 0) {
    reason_ = "the folder " + folder.string() + " cannot be read (" +
              std::strerror(folderError != 0 ? folderError : ENOLCK) + ")" +
              (exists ? "" : " and holds no " + target->filename().string() + " yet");
    return Outcome::kUnavailable;
  }
  if (fileFd_ >= 0 || !exists) {
    KeepLockAcrossRewrites(*target, &fileFd_);
    kept_ = true;
  }
  return Outcome::kHeld;
}
