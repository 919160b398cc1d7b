#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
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

// The file the name stands for: a symbolic link is followed, so that a
// PHONELIS linked elsewhere is updated where it lives instead of being
// replaced by a plain file.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : target;
}

std::optional<mode_t> ExistingMode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode & 07777;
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

bool WriteTemporary(int fd, std::string_view bytes, std::optional<mode_t> mode) {
  if (!WriteAll(fd, bytes)) return false;
  if (mode && ::fchmod(fd, *mode) != 0) return false;
  return ::fsync(fd) == 0;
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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  FileDescriptor file(fd);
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
  const std::filesystem::path target = WriteTarget(path);
  const std::optional<mode_t> mode = ExistingMode(target);
  std::filesystem::path tempPath;
  FileDescriptor temp(CreateTemporary(target, tempPath));
  if (!temp.Valid()) return false;
  bool written = WriteTemporary(temp.Get(), bytes, mode);
  bool closed = temp.Close();
  if (!written || !closed || ::rename(tempPath.c_str(), target.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  std::filesystem::path folder = target.parent_path();
  return SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
}
