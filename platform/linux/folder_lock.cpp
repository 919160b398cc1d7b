#include "platform/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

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

// Who holds the flock on the file or folder open as `fd`; named only when
// that process still runs (a descriptor a child inherited keeps the lock of
// a process that has ended).
LockHolder HolderOf(int fd) {
  struct stat st {};
  LockHolder holder;
  if (::fstat(fd, &st) != 0) return holder;
  holder.pid = FlockHolder(st);
  if (holder.pid <= 0 || (::kill(holder.pid, 0) != 0 && errno == ESRCH)) return {};
  std::ifstream comm("/proc/" + std::to_string(holder.pid) + "/comm");
  std::getline(comm, holder.program);
  return holder;
}

fs::path FolderOfTarget(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string FolderUnreadable(const fs::path& folder, int error) {
  return "the folder " + folder.string() + " cannot be read (" +
         std::strerror(error != 0 ? error : ENOLCK) + ")";
}

bool SameFile(int fd, const fs::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The file opened to lock it (reading is all a lock needs); -1 when it is
// missing, cannot be read or is no regular file.
int OpenRegular(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string LockHolder::Text() const {
  if (pid <= 0) return "another program";
  const std::string process = "process " + std::to_string(pid);
  return program.empty() ? "another program (" + process + ")" : program + " (" + process + ")";
}

std::optional<FileStamp> StampOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  constexpr long long kNano = 1'000'000'000;
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * kNano + st.st_mtim.tv_nsec,
                   st.st_ctim.tv_sec * kNano + st.st_ctim.tv_nsec};
}

DirectoryLock::~DirectoryLock() {
  Release();
}

void DirectoryLock::Release() {
  if (kept_) ForgetLockAcrossRewrites(&fileFd_);
  kept_ = held_ = false;
  CloseFd(folderFd_);
  CloseFd(fileFd_);
}

// One try without waiting. kAgain: the file changed under the attempt (a
// writer replaced it, or made it), so it starts over at once. kBusy leaves
// the descriptor another program holds the lock of in `busyFd`.
DirectoryLock::Attempt DirectoryLock::TryOnce(const fs::path& file, bool folderIsOurs,
                                              int& busyFd) {
  const std::optional<fs::path> target = FileBehindLinks(file);
  if (!target) {
    reason_ = file.string() + ": " + std::strerror(ELOOP);
    return Attempt::kUnavailable;
  }
  fileFd_ = OpenRegular(*target);
  if (fileFd_ >= 0) {
    const Locked locked = TryLock(fileFd_);
    if (locked == Locked::kBusy) {
      busyFd = std::exchange(fileFd_, -1);
      return Attempt::kBusy;
    }
    if (locked == Locked::kNo) {
      reason_ = target->string() + ": " + std::strerror(errno);
      CloseFd(fileFd_);
      return Attempt::kUnavailable;
    }
    // Locked, but perhaps a file another writer has replaced meanwhile.
    if (!SameFile(fileFd_, *target)) {
      CloseFd(fileFd_);
      return Attempt::kAgain;
    }
  } else if (!folderIsOurs) {
    // No file to lock (not made yet, or one that cannot be read, which is
    // never saved over): the folder's lock keeps a second writer from
    // making one meanwhile.
    const fs::path folder = FolderOfTarget(*target);
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
      const int error = errno;
      const bool exists = ::access(target->c_str(), F_OK) == 0 || errno != ENOENT;
      reason_ = FolderUnreadable(folder, error) +
                (exists ? "" : " and holds no " + target->filename().string() + " yet");
      return Attempt::kUnavailable;
    }
    const Locked locked = TryLock(folderFd_);
    if (locked == Locked::kBusy) {
      busyFd = std::exchange(folderFd_, -1);
      return Attempt::kBusy;
    }
    if (locked == Locked::kNo) {
      reason_ = FolderUnreadable(folder, errno);
      CloseFd(folderFd_);
      return Attempt::kUnavailable;
    }
    // Made by another writer between the look and the lock.
    if (const int made = OpenRegular(*target); made >= 0) {
      ::close(made);
      CloseFd(folderFd_);
      return Attempt::kAgain;
    }
  }
  KeepLockAcrossRewrites(*target, &fileFd_);
  kept_ = held_ = true;
  return Attempt::kHeld;
}

DirectoryLock::Outcome DirectoryLock::Take(const fs::path& file, std::chrono::milliseconds wait,
                                           bool folderIsOurs) {
  if (held_) return Outcome::kHeld;
  holder_ = {};
  reason_.clear();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  // Short naps at first: a writer that is done within milliseconds is met
  // at once, one that takes long is not polled hard.
  std::chrono::milliseconds nap(1);
  constexpr std::chrono::milliseconds kLongestNap(25);
  constexpr int kMostReplacedTries = 100;
  int replaced = 0;
  bool last = false;
  for (;;) {
    int busyFd = -1;
    switch (TryOnce(file, folderIsOurs, busyFd)) {
      case Attempt::kHeld:
        return Outcome::kHeld;
      case Attempt::kUnavailable:
        return Outcome::kUnavailable;
      case Attempt::kAgain:
        // Replaced under the try: again at once (a few times even without
        // a wait), but a file replaced without end still ends the wait.
        if (++replaced < kMostReplacedTries || Clock::now() < deadline) continue;
        return Outcome::kInUse;
      case Attempt::kBusy:
        break;
    }
    if (last) {
      holder_ = HolderOf(busyFd);
      ::close(busyFd);
      return Outcome::kInUse;
    }
    ::close(busyFd);
    const Clock::time_point now = Clock::now();
    // Once the time is up, one more try: a holder that has just let go is
    // not named.
    if (now >= deadline) {
      last = true;
      continue;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - now));
    nap = std::min(nap * 2, kLongestNap);
  }
}

FolderLock::~FolderLock() {
  CloseFd(folderFd_);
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
  folderFd_ = ::open(FolderOfTarget(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    // A folder that cannot be opened: the directory's lock stands in for
    // the folder's, for the whole run.
    const Outcome outcome = directory_.Take(file, std::chrono::milliseconds(0));
    holder_ = directory_.Holder();
    reason_ = directory_.Reason();
    return outcome;
  }
  const Locked locked = TryLock(folderFd_);
  if (locked == Locked::kYes) return Outcome::kHeld;
  if (locked == Locked::kBusy) {
    holder_ = HolderOf(folderFd_);
  } else {
    reason_ = FolderUnreadable(FolderOfTarget(*target), errno);
  }
  CloseFd(folderFd_);
  return locked == Locked::kBusy ? Outcome::kInUse : Outcome::kUnavailable;
}

FolderLock::Outcome FolderLock::TakeDirectory(const fs::path& file,
                                              std::chrono::milliseconds wait) {
  return directory_.Take(file, wait, folderFd_ >= 0);
}

void FolderLock::ReleaseDirectory() {
  if (folderFd_ >= 0) directory_.Release();
}
