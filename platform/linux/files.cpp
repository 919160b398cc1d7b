#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "codes/ascii_case.h"

namespace {

namespace fs = std::filesystem;

// Failures below are errno values, 0 for none. A name that is there but is
// no regular file has no errno of its own.
constexpr int kNotRegular = -1;

FileResult Result(const fs::path& file, int error) {
  if (error == 0) return {};
  return {false, file, error == kNotRegular ? "not a regular file" : std::strerror(error)};
}

// The errno of a failed call, never 0 (so that it always counts as one).
int LastError() {
  return errno != 0 ? errno : EIO;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Closes the descriptor on every way out unless it was closed and checked.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor over to its new owner (a stream, a kept lock).
  int Release() { return std::exchange(fd_, -1); }
  // close() can report a delayed write error (NFS, quotas): it counts.
  int Close() {
    int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : LastError();
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Opening never waits and never takes a terminal: a named pipe without a
// writer or a device must not stop the program.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What stands where a file is expected: 0 when nothing is there or a
// regular file is. Anything else is not opened at all: opening a device can
// already do something.
int RegularOrMissing(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : LastError();
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegular;
}

bool IsRegular(int fd, struct stat& st) {
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The file being replaced, opened for writing: that open is what tells
// whether the user may write it, since a rename needs only the folder's
// permission.
struct ExistingFile {
  int refused = 0;    // there, but not a regular file the user may write: why
  FileDescriptor fd;  // not valid when there is no file yet
  struct stat st {};
};

void OpenExisting(const fs::path& target, ExistingFile& file) {
  if (::stat(target.c_str(), &file.st) != 0) {
    file.refused = errno == ENOENT ? 0 : LastError();
    return;
  }
  if (S_ISDIR(file.st.st_mode)) {
    file.refused = EISDIR;
    return;
  }
  if (!S_ISREG(file.st.st_mode)) {
    file.refused = kNotRegular;
    return;
  }
  file.fd.Reset(::open(target.c_str(), O_WRONLY | kOpenFlags));
  if (!file.fd.Valid()) {
    file.refused = LastError();
  } else if (!IsRegular(file.fd.Get(), file.st)) {
    file.refused = kNotRegular;
  }
}

// Temporary files are named ".NAME.tmp-PID-N", so that the process that
// made one can be told from its name.
constexpr std::string_view kTemporaryMark = ".tmp-";

std::string TemporaryName(const fs::path& target, unsigned serial) {
  return "." + target.filename().string() + std::string(kTemporaryMark) +
         std::to_string(::getpid()) + "-" + std::to_string(serial);
}

// A fresh temporary file beside the target, locked while this process
// writes it (so a sweep never takes it for a leftover); -1 when none can be
// made. Only its owner may read it: a save killed midway must not leave a
// private directory readable by others.
int CreateTemporary(const fs::path& target, fs::path& tempPath) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = FolderOf(target) / TemporaryName(target, serial++);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Makes the rename itself durable. A folder the user may not open (mode
// 0333) or a file system that cannot sync one (EINVAL) still holds the new
// file: that is no reason to call a finished save a failure.
int SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  FileDescriptor dir(fd);
  if (::fsync(dir.Get()) != 0 && errno != EINVAL) return LastError();
  return dir.Close();
}

// The old file's owner and group where the user may give them (root, or a
// group the user is in), then its mode: chown clears the set-id bits.
int KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)ignored;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : LastError();
}

mode_t CurrentUmask() {
  // The program runs one thread: nothing creates a file in between.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The temporary file's access, given only once the data is in.
int GiveMode(int fd, const ExistingFile& old, NewFileMode newFile) {
  if (old.fd.Valid()) return KeepOwnerAndMode(fd, old.st);
  if (newFile == NewFileMode::kUmask && ::fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
    return LastError();
  }
  return 0;
}

int WriteTemporary(int fd, std::string_view bytes, const ExistingFile& old, NewFileMode newFile) {
  if (int error = WriteAll(fd, bytes)) return error;
  if (int error = GiveMode(fd, old, newFile)) return error;
  return ::fsync(fd) == 0 ? 0 : LastError();
}

// Locks kept across rewrites: the folder (device and inode) and the name of
// the file, and where the lock's descriptor lives.
struct KeptLock {
  dev_t folderDevice;
  ino_t folderInode;
  std::string name;
  int* lockFd;
};

std::vector<KeptLock>& KeptLocks() {
  static std::vector<KeptLock> locks;
  return locks;
}

KeptLock* KeptLockFor(const fs::path& target) {
  struct stat folder {};
  if (::stat(FolderOf(target).c_str(), &folder) != 0) return nullptr;
  for (KeptLock& lock : KeptLocks()) {
    if (lock.folderDevice == folder.st_dev && lock.folderInode == folder.st_ino &&
        lock.name == target.filename().string()) {
      return &lock;
    }
  }
  return nullptr;
}

// The new file's lock moves to the kept lock once the new file has taken
// the old one's place.
void HandOverLock(KeptLock* kept, FileDescriptor& newLock) {
  if (!kept || !newLock.Valid()) return;
  if (*kept->lockFd >= 0) ::close(*kept->lockFd);
  *kept->lockFd = newLock.Release();
}

enum class Replaced { kDone, kFailed, kNoTemporary };

struct Replacement {
  Replaced outcome = Replaced::kDone;
  int error = 0;
};

// Writes a temporary file and renames it over the target. kNoTemporary
// when the folder lets the user make no temporary file or not rename over
// the target (a sticky folder): the file is then still the old one.
Replacement ReplaceThroughTemporary(const fs::path& target, std::string_view bytes,
                                    const ExistingFile& old, NewFileMode newFile) {
  fs::path tempPath;
  FileDescriptor temp(CreateTemporary(target, tempPath));
  if (!temp.Valid()) {
    const int error = LastError();
    return {error == EACCES || error == EPERM || error == EROFS ? Replaced::kNoTemporary
                                                                : Replaced::kFailed,
            error};
  }
  int error = WriteTemporary(temp.Get(), bytes, old, newFile);
  // A second descriptor keeps the temporary file's lock past the close,
  // for a lock that must stay on the file under this name. Close-on-exec
  // as every descriptor of the program: a child must never hold the lock.
  KeptLock* kept = KeptLockFor(target);
  FileDescriptor newLock(error == 0 && kept ? ::fcntl(temp.Get(), F_DUPFD_CLOEXEC, 0) : -1);
  const int closed = temp.Close();
  if (error == 0) error = closed;
  if (error != 0) {
    ::unlink(tempPath.c_str());
    return {Replaced::kFailed, error};
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    error = LastError();
    ::unlink(tempPath.c_str());
    return {error == EACCES || error == EPERM ? Replaced::kNoTemporary : Replaced::kFailed, error};
  }
  HandOverLock(kept, newLock);
  error = SyncFolder(FolderOf(target));
  return {error == 0 ? Replaced::kDone : Replaced::kFailed, error};
}

int WithinFileSizeLimit(std::size_t size) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return size <= limit.rlim_cur ? 0 : EFBIG;
}

// Rewrites the file itself, as a plain save does: for a file with several
// names, and where no temporary file can be made beside it. The room is
// taken first, so that a full disk or a file-size limit fails before any
// old byte is touched.
int RewriteInPlace(FileDescriptor& file, std::string_view bytes) {
  if (int error = WithinFileSizeLimit(bytes.size())) return error;
  if (!bytes.empty() &&
      ::fallocate(file.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return LastError();
  }
  int error = WriteAll(file.Get(), bytes);
  if (error == 0 && ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) {
    error = LastError();
  }
  if (error == 0 && ::fsync(file.Get()) != 0) error = LastError();
  const int closed = file.Close();
  return error != 0 ? error : closed;
}

int Rewrite(const fs::path& target, std::string_view bytes, NewFileMode newFile) {
  ExistingFile old;
  OpenExisting(target, old);
  if (old.refused != 0) return old.refused;
  // Every other name of a hard-linked file must keep seeing it.
  if (old.fd.Valid() && old.st.st_nlink > 1) return RewriteInPlace(old.fd, bytes);
  const Replacement replaced = ReplaceThroughTemporary(target, bytes, old, newFile);
  if (replaced.outcome == Replaced::kNoTemporary && old.fd.Valid()) {
    return RewriteInPlace(old.fd, bytes);
  }
  return replaced.error;
}

// `size`: what the file holds as it was opened, taken in one allocation
// (a string grown by doubling touches about three times a big file's
// bytes); a file that grew since is read on.
int ReadAll(int fd, std::size_t maxBytes, std::string& bytes, off_t size) {
  std::string content;
  content.reserve(std::min(maxBytes, static_cast<std::size_t>(std::max<off_t>(size, 0))));
  char buffer[65536];
  while (content.size() < maxBytes) {
    const std::size_t wanted = std::min(sizeof buffer, maxBytes - content.size());
    ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  bytes = std::move(content);
  return 0;
}

int ReadInto(const fs::path& path, std::size_t maxBytes, std::string& bytes) {
  if (int error = RegularOrMissing(path)) return error;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | kOpenFlags));
  struct stat st {};
  if (!file.Valid()) return LastError();
  if (!IsRegular(file.Get(), st)) return kNotRegular;
  return ReadAll(file.Get(), maxBytes, bytes, st.st_size);
}

// The NAME and process id of a temporary file's name ".NAME.tmp-PID-N";
// false for any other name.
bool ParseTemporaryName(std::string_view entry, std::string_view& name, pid_t& pid) {
  const std::size_t mark = entry.rfind(kTemporaryMark);
  if (entry.empty() || entry[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  name = entry.substr(1, mark - 1);
  entry.remove_prefix(mark + kTemporaryMark.size());
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == entry.size()) return false;
  if (entry.find_first_not_of("0123456789", dash + 1) != std::string_view::npos) return false;
  const auto [end, ec] = std::from_chars(entry.data(), entry.data() + dash, pid);
  return ec == std::errc() && end == entry.data() + dash && pid > 0;
}

// The process id in a temporary file's name when it is one of `name`'s (in
// any case), else 0.
pid_t TemporaryOwner(std::string_view entry, std::string_view name) {
  std::string_view of;
  pid_t pid = 0;
  return ParseTemporaryName(entry, of, pid) && EqualsIgnoringCase(of, name) ? pid : 0;
}

bool ProcessIsGone(pid_t pid) {
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the leftover when no one holds it: the writer of a temporary file
// keeps it locked until it is renamed or removed.
void RemoveIfUnheld(const fs::path& leftover) {
  FileDescriptor fd(::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags));
  struct stat st {};
  if (!fd.Valid() || !IsRegular(fd.Get(), st)) return;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return;
  ::unlink(leftover.c_str());
}

// A folder's descriptor, so that every step on its files meets the same
// folder even if its name is moved meanwhile.
int OpenFolder(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether `path` (links followed to the end) is a file somewhere below
// `folder`.
bool EndsInside(const fs::path& folder, const fs::path& path, fs::path& target) {
  std::error_code ec;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  target = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path relative = target.lexically_relative(base);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

int ReadSeen(int dir, const fs::path& folder, const std::string& name, SeenFile& seen) {
  seen = {};
  if (!IsPlainName(name)) {
    seen.kind = SeenFile::Kind::kOther;
    return 0;
  }
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : LastError();
  }
  seen.kind = SeenFile::Kind::kOther;
  seen.link = S_ISLNK(st.st_mode);
  seen.device = st.st_dev;
  seen.inode = st.st_ino;
  FileDescriptor file;
  fs::path target;
  if (S_ISREG(st.st_mode)) {
    file.Reset(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags));
  } else if (seen.link && EndsInside(folder, folder / name, target)) {
    file.Reset(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags));
  } else {
    return 0;
  }
  struct stat opened {};
  // Gone or swapped for another kind of file meanwhile: not a card now.
  if (!file.Valid()) return errno == ENOENT || errno == ELOOP ? 0 : LastError();
  if (!IsRegular(file.Get(), opened)) return 0;
  if (!seen.link && (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) return 0;
  if (int error = ReadAll(file.Get(), std::string().max_size(), seen.bytes, opened.st_size))
    return error;
  seen.kind = SeenFile::Kind::kRead;
  return 0;
}

bool SameAsSeen(const SeenFile& now, const SeenFile& seen) {
  if (now.kind != seen.kind) return false;
  if (seen.kind == SeenFile::Kind::kMissing) return true;
  return now.link == seen.link && now.device == seen.device && now.inode == seen.inode &&
         now.bytes == seen.bytes;
}

// Whether the file under `name` is still the one `seen` describes, looked
// at just before it is replaced or removed.
int StillSeen(int dir, const fs::path& folder, const std::string& name, const SeenFile& seen,
              bool& same) {
  SeenFile now;
  const int error = ReadSeen(dir, folder, name, now);
  same = error == 0 && SameAsSeen(now, seen);
  return error;
}

// A new file takes the name only while there is none: a card another
// program adds meanwhile is never replaced.
int RenameIntoFreeName(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  // A file system without it: a second name, then the first one goes.
  if (::linkat(dir, from, dir, to, 0) != 0) return LastError();
  ::unlinkat(dir, from, 0);
  return 0;
}

// Writes `bytes` to a fresh temporary file beside `name` (exclusively,
// never through a link), with the mode of the regular file it is to
// replace; fsynced when `durable`. 0 or the errno.
int WriteBeside(int dir, const std::string& name, std::string_view bytes, const SeenFile& seen,
                bool durable, std::string& tempName) {
  if (!IsPlainName(name)) return EINVAL;
  // A folder, a pipe or a device under a card's name is no card to replace.
  if (seen.kind == SeenFile::Kind::kOther && !seen.link) return kNotRegular;
  static std::atomic<unsigned> serial{0};
  FileDescriptor temp;
  for (int attempt = 0; attempt < 100 && !temp.Valid(); ++attempt) {
    tempName = TemporaryName(name, serial++);
    temp.Reset(::openat(dir, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600));
    if (!temp.Valid() && errno != EEXIST) return LastError();
  }
  if (!temp.Valid()) return EEXIST;
  int error = WriteAll(temp.Get(), bytes);
  struct stat old {};
  if (error == 0 && seen.kind == SeenFile::Kind::kRead && !seen.link &&
      ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    error = KeepOwnerAndMode(temp.Get(), old);
  }
  if (error == 0 && durable && ::fsync(temp.Get()) != 0) error = LastError();
  const int closed = temp.Close();
  if (error == 0) error = closed;
  if (error != 0) ::unlinkat(dir, tempName.c_str(), 0);
  return error;
}

FolderChangeResult Changed();
FolderChangeResult Failed(int error);

// Renames the temporary file over `name` while the file there is still
// `seen`; otherwise (or on failure) the temporary file goes.
FolderChangeResult PutInPlace(int dir, const fs::path& folder, const std::string& name,
                              const std::string& tempName, const SeenFile& seen) {
  bool same = false;
  int error = StillSeen(dir, folder, name, seen, same);
  if (error == 0 && same) {
    if (seen.kind == SeenFile::Kind::kMissing) {
      error = RenameIntoFreeName(dir, tempName.c_str(), name.c_str());
      same = error != EEXIST;
      if (!same) error = 0;
    } else if (::renameat(dir, tempName.c_str(), dir, name.c_str()) != 0) {
      error = LastError();
    }
  }
  if (error != 0 || !same) {
    ::unlinkat(dir, tempName.c_str(), 0);
    return error != 0 ? Failed(error) : Changed();
  }
  return {};
}

FolderChangeResult Changed() {
  return {FolderChange::kChanged, {}};
}

FolderChangeResult Failed(int error) {
  return {FolderChange::kFailed, Result({}, error).error};
}

}  // namespace

std::string FileResult::Reason() const {
  return file.filename().string() + ": " + error;
}

fs::path ResolveFileName(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / name, ec))) return dir / name;
  std::optional<std::string> found;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    // Several spellings of one name: take the same one every time.
    if (EqualsIgnoringCase(entry, name) && (!found || entry < *found)) found = entry;
  }
  return dir / (found ? *found : std::string(name));
}

std::optional<fs::path> FileBehindLinks(fs::path path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    fs::path link = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return std::nullopt;
}

bool ReadWholeFile(const fs::path& path, std::string& bytes) {
  const int error = ReadInto(path, std::string().max_size(), bytes);
  // Callers that tell the user why read errno; "not a regular file" has none.
  errno = error > 0 ? error : 0;
  return error == 0;
}

FileResult ReadFileStart(const fs::path& path, std::size_t maxBytes, std::string& bytes) {
  return Result(path, ReadInto(path, maxBytes, bytes));
}

FileResult WriteFileAtomically(const fs::path& path, std::string_view bytes, NewFileMode newFile) {
  // A PHONELIS linked elsewhere is written where it lives, and the link
  // stays a link.
  const std::optional<fs::path> target = FileBehindLinks(path);
  if (!target) return Result(path, ELOOP);
  return Result(*target, Rewrite(*target, bytes, newFile));
}

void RemoveLeftoverTemporaries(const fs::path& file) {
  const std::optional<fs::path> target = FileBehindLinks(file);
  if (!target) return;
  const std::string name = target->filename().string();
  std::error_code ec;
  fs::directory_iterator it(FolderOf(*target), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const pid_t owner = TemporaryOwner(it->path().filename().string(), name);
    if (owner > 0 && ProcessIsGone(owner)) RemoveIfUnheld(it->path());
  }
}

void KeepLockAcrossRewrites(const fs::path& file, int* lockFd) {
  struct stat folder {};
  if (::stat(FolderOf(file).c_str(), &folder) != 0) return;
  KeptLocks().push_back({folder.st_dev, folder.st_ino, file.filename().string(), lockFd});
}

void ForgetLockAcrossRewrites(const int* lockFd) {
  std::erase_if(KeptLocks(), [&](const KeptLock& lock) { return lock.lockFd == lockFd; });
}

AppendingFile OpenForAppending(const fs::path& path) {
  AppendingFile file;
  if (int error = RegularOrMissing(path)) {
    file.error = Result(path, error).error;
    return file;
  }
  std::error_code ec;
  file.created = !fs::exists(path, ec);
  // Read access too where the user has it, to see how the file ends. A new
  // log is its owner's alone: it names whom the user called.
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | kOpenFlags, 0600));
  if (!fd.Valid() && errno == EACCES) {
    fd.Reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, 0600));
  }
  struct stat st {};
  if (!fd.Valid()) {
    file.error = std::strerror(LastError());
    return file;
  }
  if (!IsRegular(fd.Get(), st)) {
    file.error = Result(path, kNotRegular).error;
    return file;
  }
  unsigned char last = 0;
  if (st.st_size > 0 && ::pread(fd.Get(), &last, 1, st.st_size - 1) == 1) file.lastByte = last;
  file.stream = ::fdopen(fd.Get(), "ab");
  if (file.stream) {
    fd.Release();
  } else {
    file.error = std::strerror(LastError());
  }
  return file;
}

bool ReadFolderFile(const fs::path& folder, const std::string& name, SeenFile& seen,
                    std::string& error) {
  FileDescriptor dir(OpenFolder(folder));
  int failed = dir.Valid() ? ReadSeen(dir.Get(), folder, name, seen) : LastError();
  if (failed != 0) error = Result({}, failed).error;
  return failed == 0;
}

FolderReader::FolderReader(const fs::path& folder) : folder_(folder), dir_(OpenFolder(folder)) {
  if (dir_ < 0) openError_ = LastError();
}

FolderReader::~FolderReader() {
  if (dir_ >= 0) ::close(dir_);
}

bool FolderReader::Read(const std::string& name, SeenFile& seen, std::string& error) {
  int failed = dir_ >= 0 ? ReadSeen(dir_, folder_, name, seen) : openError_;
  if (failed != 0) error = Result({}, failed).error;
  return failed == 0;
}

FolderChangeResult ReplaceFolderFile(const fs::path& folder, const std::string& name,
                                     std::string_view bytes, const SeenFile& seen) {
  FileDescriptor dir(OpenFolder(folder));
  if (!dir.Valid()) return Failed(LastError());
  std::string tempName;
  if (int error = WriteBeside(dir.Get(), name, bytes, seen, true, tempName)) return Failed(error);
  FolderChangeResult placed = PutInPlace(dir.Get(), folder, name, tempName, seen);
  if (placed.outcome == FolderChange::kDone && ::fsync(dir.Get()) != 0 && errno != EINVAL) {
    return Failed(LastError());
  }
  return placed;
}

FolderWrites::FolderWrites(const fs::path& folder) : folder_(folder), dir_(OpenFolder(folder)) {}

FolderWrites::~FolderWrites() {
  for (const Pending& file : pending_) ::unlinkat(dir_, file.tempName.c_str(), 0);
  if (dir_ >= 0) ::close(dir_);
}

std::string FolderWrites::Add(const std::string& name, std::string_view bytes,
                              const SeenFile& seen) {
  if (dir_ < 0) return Result({}, EBADF).error;
  Pending file{name, {}, seen};
  if (int error = WriteBeside(dir_, name, bytes, seen, false, file.tempName)) {
    return Result({}, error).error;
  }
  pending_.push_back(std::move(file));
  return {};
}

std::string FolderWrites::PutInPlace(std::vector<std::string>& changed) {
  if (pending_.empty()) return {};
  // One flush for every file written, before any takes its name.
  if (::syncfs(dir_) != 0) return Result({}, LastError()).error;
  while (!pending_.empty()) {
    const Pending& file = pending_.front();
    FolderChangeResult placed = ::PutInPlace(dir_, folder_, file.name, file.tempName, file.seen);
    if (placed.outcome == FolderChange::kFailed) return placed.error;
    if (placed.outcome == FolderChange::kChanged) changed.push_back(file.name);
    pending_.erase(pending_.begin());
  }
  return {};
}

FolderChangeResult RemoveFolderFile(const fs::path& folder, const std::string& name,
                                    const SeenFile& seen) {
  if (seen.kind == SeenFile::Kind::kMissing) return {};
  FileDescriptor dir(OpenFolder(folder));
  if (!dir.Valid()) return Failed(LastError());
  bool same = false;
  if (int error = StillSeen(dir.Get(), folder, name, seen, same)) return Failed(error);
  if (!same) return Changed();
  if (::unlinkat(dir.Get(), name.c_str(), 0) != 0) {
    return errno == ENOENT ? FolderChangeResult{} : Failed(LastError());
  }
  return {};
}

FileResult SyncFolderOnce(const fs::path& folder) {
  return Result(folder, SyncFolder(folder));
}

void RemoveLeftoverTemporariesIn(const fs::path& folder, bool (*isOurs)(std::string_view name)) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string_view name;
    pid_t owner = 0;
    const std::string entry = it->path().filename().string();
    if (ParseTemporaryName(entry, name, owner) && isOurs(name) && ProcessIsGone(owner)) {
      RemoveIfUnheld(it->path());
    }
  }
}
