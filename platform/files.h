// Files in the program's folder (the current directory). Names match
// without regard to case: an existing "phonelis" is PHONELIS; a new file
// gets the name as the program spells it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a file operation ended: done, or the file it failed on and why, in
// the words the user is shown (the system's error text, or what was found
// where a file was expected).
struct FileResult {
  bool ok = true;
  std::filesystem::path file;
  std::string error;

  explicit operator bool() const { return ok; }
  // "PHONELIS: No space left on device": the file's name and the reason.
  std::string Reason() const;
};

// The path of `name` in `dir`: an existing entry whose name equals `name`
// ignoring case, else dir / name.
std::filesystem::path ResolveFileName(const std::filesystem::path& dir, std::string_view name);

// The file a name stands for: symbolic links followed to the end, also to
// a target that does not exist yet. Nothing for a loop of links.
std::optional<std::filesystem::path> FileBehindLinks(std::filesystem::path path);

// Reads the whole file; false when it cannot be opened or read, or is
// anything but a regular file (a named pipe or a device is never waited on).
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// ReadWholeFile for a file of which only the start is ever used: no more
// than `maxBytes` are read, so that a huge file costs no more time or
// memory than one of that size.
FileResult ReadFileStart(const std::filesystem::path& path, std::size_t maxBytes,
                         std::string& bytes);

// Who may read a file that a rewrite creates: only its owner (the desk's
// own files hold personal data), or whoever the umask lets (a file the user
// asked for by name). An existing file always keeps its mode.
enum class NewFileMode { kPrivate, kUmask };

// Replaces the file with `bytes` so that a failure leaves the old file
// whole: a temporary file in the same folder, created exclusively and
// private, every write and the close checked, fsynced with its folder,
// renamed over the old file and given the old file's owner, group and mode
// (only once the data is in). On failure nothing is left behind. A
// symbolic link is written through to its target (created when it does not
// exist yet). An existing file must be a regular file the user may write:
// anything else is a failure, the file untouched. A file with several hard
// links, or one in a folder where no temporary file can be made, is
// rewritten in place, with the room for it taken first.
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                               NewFileMode newFile = NewFileMode::kPrivate);

// A file of a folder that other programs write too (a card of a vdir), as
// this program last read it: which file stood under the name (a link's own
// identity, not its target's) and what it held.
struct SeenFile {
  enum class Kind {
    kMissing,  // nothing under the name
    kRead,     // a regular file, or a link to one inside the folder: `bytes`
    kOther,    // anything else: a link out of the folder, a folder, a pipe
  };
  Kind kind = Kind::kMissing;
  bool link = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string bytes;
};

// Reads the file `name` (one plain name) of `folder`. A symbolic link is
// read only when it ends at a regular file inside `folder`; anything but
// such a file is kOther and never opened. False (with `error` set) only
// when a file that should be read cannot be.
bool ReadFolderFile(const std::filesystem::path& folder, const std::string& name, SeenFile& seen,
                    std::string& error);

// ReadFolderFile for many files of one folder: the folder is opened once.
class FolderReader {
 public:
  explicit FolderReader(const std::filesystem::path& folder);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  bool Read(const std::string& name, SeenFile& seen, std::string& error);

 private:
  std::filesystem::path folder_;
  int dir_;
  int openError_ = 0;
};

// How a change of a folder's file ended.
enum class FolderChange { kDone, kChanged, kFailed };
struct FolderChangeResult {
  FolderChange outcome = FolderChange::kDone;
  std::string error;  // kFailed: why, in the system's words
};

// Puts `bytes` under `name` in `folder` only while the file there is still
// `seen` (the same file with the same bytes, or still none): kChanged, with
// nothing touched, when another program changed it since. The bytes go to
// a temporary file made beside it (exclusively, never through a link),
// fsynced and renamed over the name, so that a link there is replaced and
// its target left as it was; then the folder is fsynced. A new file keeps
// to its owner; a replaced one keeps its mode.
FolderChangeResult ReplaceFolderFile(const std::filesystem::path& folder, const std::string& name,
                                     std::string_view bytes, const SeenFile& seen);

// Many files of one folder replaced as ReplaceFolderFile replaces one, at
// the cost of one flush for all: each is written beside its name as it is
// added, and PutInPlace makes them all durable with one sync of the file
// system, then renames each over its name while still as seen. The folder
// itself is left to SyncFolderOnce. What was not put in place goes with
// the object.
class FolderWrites {
 public:
  explicit FolderWrites(const std::filesystem::path& folder);
  ~FolderWrites();
  FolderWrites(const FolderWrites&) = delete;
  FolderWrites& operator=(const FolderWrites&) = delete;
  // Empty, or why the file could not be written (the system's words).
  std::string Add(const std::string& name, std::string_view bytes, const SeenFile& seen);
  // Empty, or why it stopped (the files before it are in place). The
  // names another program changed meanwhile go to `changed`, untouched.
  std::string PutInPlace(std::vector<std::string>& changed);

 private:
  struct Pending {
    std::string name;
    std::string tempName;
    SeenFile seen;
  };
  std::filesystem::path folder_;
  int dir_;
  std::vector<Pending> pending_;
};

// Removes `name` from `folder` only while it is still `seen`.
FolderChangeResult RemoveFolderFile(const std::filesystem::path& folder, const std::string& name,
                                    const SeenFile& seen);
// The fsync that makes a folder's renames and removals durable.
FileResult SyncFolderOnce(const std::filesystem::path& folder);

// The temporary files (".NAME.tmp-PID-N") that rewrites killed midway left
// in `folder` for any NAME `isOurs` takes, removed as
// RemoveLeftoverTemporaries removes them.
void RemoveLeftoverTemporariesIn(const std::filesystem::path& folder,
                                 bool (*isOurs)(std::string_view name));

// The temporary files that rewrites of `file` killed midway left in its
// folder (links followed): removed when the process that made one is gone
// and nothing holds it open for writing, so that another program's save in
// progress is never touched. Whatever cannot be removed stays.
void RemoveLeftoverTemporaries(const std::filesystem::path& file);

// A lock (flock) this process holds on a file that rewrites replace: while
// kept here, a rewrite of `file` through a temporary file locks the new
// file before it takes the old one's place and hands its descriptor over
// in `*lockFd` (the old one closed), so the lock never leaves the file the
// name stands for. `file` is the name after its links are followed.
void KeepLockAcrossRewrites(const std::filesystem::path& file, int* lockFd);
void ForgetLockAcrossRewrites(const int* lockFd);

// A file opened to append to, close-on-exec.
struct AppendingFile {
  std::FILE* stream = nullptr;  // nullptr when it could not be opened
  bool created = false;         // there was no file before
  int lastByte = -1;            // the file's last byte; -1 when empty or unreadable
  std::string error;            // why it could not be opened
};

// Opens `path` for appending, creating it (private to its owner) when
// missing. Anything but a regular file fails at once, never waited on.
AppendingFile OpenForAppending(const std::filesystem::path& path);
