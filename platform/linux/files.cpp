#include "platform/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

#include "codes/ascii_case.h"

namespace {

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
  // Hands the descriptor over to its new owner (a stream).
  void Release() { fd_ = -1; }
  // close() can report a delayed write error (NFS, quotas): it counts.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opening never waits and never takes a terminal: a named pipe without a
// writer or a device must not stop the program.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// True when nothing is there, or a regular file is. Anything else is not
// opened at all: opening a device can already do something.
bool RegularOrMissing(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

bool IsRegular(int fd, struct stat& st) {
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The file the name stands for: symbolic links are followed to the end,
// also to a target that does not exist yet, so that a PHONELIS linked
// elsewhere is written where it lives and the link stays a link. Nothing
// for a loop of links.
std::optional<std::filesystem::path> WriteTarget(std::filesystem::path path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return std::nullopt;
}

// The file being replaced, opened for writing: that open is what tells
// whether the user may write it, since a rename needs only the folder's
// permission.
struct ExistingFile {
  bool refused = false;  // there, but not a regular file the user may write
  FileDescriptor fd;     // not valid when there is no file yet
  struct stat st {};
};

void OpenExisting(const std::filesystem::path& target, ExistingFile& file) {
  if (::stat(target.c_str(), &file.st) != 0) {
    file.refused = errno != ENOENT;
    return;
  }
  if (S_ISREG(file.st.st_mode)) file.fd.Reset(::open(target.c_str(), O_WRONLY | kOpenFlags));
  file.refused = !file.fd.Valid() || !IsRegular(file.fd.Get(), file.st);
}

// A fresh temporary file beside the target; -1 when none can be made.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& tempPath) {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                       "-" + std::to_string(serial++);
    tempPath = folder / name;
    // 0666 lets the umask decide for a new file, as any other file the
    // program creates; an existing file's mode is put back below.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Makes the rename itself durable. Some file systems cannot sync a folder
// (EINVAL); that is no reason to call a finished save a failure.
bool SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  FileDescriptor dir(fd);
  if (::fsync(dir.Get()) != 0 && errno != EINVAL) return false;
  return dir.Close();
}

// The old file's owner and group where the user may give them (root, or a
// group the user is in), then its mode: chown clears the set-id bits.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)ignored;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool WriteTemporary(int fd, std::string_view bytes, const ExistingFile& old) {
  if (!WriteAll(fd, bytes)) return false;
  if (old.fd.Valid() && !KeepOwnerAndMode(fd, old.st)) return false;
  return ::fsync(fd) == 0;
}

enum class Replaced { kDone, kFailed, kNoTemporary };

// Writes a temporary file and renames it over the target. kNoTemporary
// when the folder lets the user make no temporary file or not rename over
// the target (a sticky folder): the file is then still the old one.
Replaced ReplaceThroughTemporary(const std::filesystem::path& target, std::string_view bytes,
                                 const ExistingFile& old) {
  std::filesystem::path tempPath;
  FileDescriptor temp(CreateTemporary(target, tempPath));
  if (!temp.Valid()) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? Replaced::kNoTemporary
                                                               : Replaced::kFailed;
  }
  bool written = WriteTemporary(temp.Get(), bytes, old);
  bool closed = temp.Close();
  if (!written || !closed) {
    ::unlink(tempPath.c_str());
    return Replaced::kFailed;
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    const bool refused = errno == EACCES || errno == EPERM;
    ::unlink(tempPath.c_str());
    return refused ? Replaced::kNoTemporary : Replaced::kFailed;
  }
  std::filesystem::path folder = target.parent_path();
  return SyncFolder(folder.empty() ? std::filesystem::path(".") : folder) ? Replaced::kDone
                                                                          : Replaced::kFailed;
}

bool WithinFileSizeLimit(std::size_t size) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return size <= limit.rlim_cur;
}

// Rewrites the file itself, as a plain save does: for a file with several
// names, and where no temporary file can be made beside it. The room is
// taken first, so that a full disk or a file-size limit fails before any
// old byte is touched.
bool RewriteInPlace(FileDescriptor& file, std::string_view bytes) {
  if (!WithinFileSizeLimit(bytes.size())) return false;
  if (!bytes.empty() &&
      ::fallocate(file.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return false;
  }
  bool written = WriteAll(file.Get(), bytes) &&
                 ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) == 0 &&
                 ::fsync(file.Get()) == 0;
  return file.Close() && written;
}

}  // namespace

std::filesystem::path ResolveFileName(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec))) return dir / name;
  std::optional<std::string> found;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    // Several spellings of one name: take the same one every time.
    if (EqualsIgnoringCase(entry, name) && (!found || entry < *found)) found = entry;
  }
  return dir / (found ? *found : std::string(name));
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  if (!RegularOrMissing(path)) return false;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | kOpenFlags));
  struct stat st {};
  if (!file.Valid() || !IsRegular(file.Get(), st)) return false;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  bytes = std::move(content);
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::optional<std::filesystem::path> target = WriteTarget(path);
  if (!target) return false;
  ExistingFile old;
  OpenExisting(*target, old);
  if (old.refused) return false;
  // Every other name of a hard-linked file must keep seeing it.
  if (old.fd.Valid() && old.st.st_nlink > 1) return RewriteInPlace(old.fd, bytes);
  switch (ReplaceThroughTemporary(*target, bytes, old)) {
    case Replaced::kDone:
      return true;
    case Replaced::kNoTemporary:
      return old.fd.Valid() && RewriteInPlace(old.fd, bytes);
    case Replaced::kFailed:
      break;
  }
  return false;
}

AppendingFile OpenForAppending(const std::filesystem::path& path) {
  AppendingFile file;
  if (!RegularOrMissing(path)) return file;
  std::error_code ec;
  file.created = !std::filesystem::exists(path, ec);
  // Read access too where the user has it, to see how the file ends.
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | kOpenFlags, 0666));
  if (!fd.Valid() && errno == EACCES) {
    fd.Reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, 0666));
  }
  struct stat st {};
  if (!fd.Valid() || !IsRegular(fd.Get(), st)) return file;
  unsigned char last = 0;
  if (st.st_size > 0 && ::pread(fd.Get(), &last, 1, st.st_size - 1) == 1) file.lastByte = last;
  file.stream = ::fdopen(fd.Get(), "ab");
  if (file.stream) fd.Release();
  return file;
}
