/*
 * Exercises file lookup, whole-file reading, saving and leftover cleanup on a real folder that the
 * fixture makes for each test and deletes afterwards. A typical test lays out files, runs the call
 * under test, then reads back bytes, modes, owners and inode numbers. Calls that could block, must
 * die midway or must run as another user go through RunInChild, so their effects reach the test
 * through the file system and the exit code. Two tables drive most save cases, one by what lies at
 * the path and one by who may write there. Umask and file-size limit belong to the whole process,
 * so tests that change them here put them back.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/child_process.h"
#include "platform/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the six X in place, so it needs a mutable buffer, and only afterwards does
  // templ hold the real path. The folder it makes has mode 0700.
  FilesTest() {
    std::string templ = (fs::temp_directory_path() / "rdk14-files-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  ~FilesTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Directory order is unspecified, so the names are sorted to compare with a fixed list. Hidden
  // files and subfolders are listed too, which is how a stray temporary file shows up.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Follows links, unlike StatOf below. The mask drops the file type bits and keeps the
  // permission, set-id and sticky bits; a failed stat leaves the zeroed struct, so the answer is
  // 0.
  static mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  fs::path dir;
};

TEST_F(FilesTest, ResolveFileNameMatchesWithoutRegardToCase) {
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "PHONELIS")
      << "missing: the program's spelling";
  Put("phonelis", "x");
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "phonelis");
  Put("ConfDat.Dat", "x");
  EXPECT_EQ(ResolveFileName(dir, "confdat.dat"), dir / "ConfDat.Dat");
  EXPECT_EQ(ResolveFileName(dir, "PHONELI"), dir / "PHONELI") << "no prefix match";
  // Two spellings: the exact one wins.
  Put("PHONELIS", "y");
  // With both spellings present, each lookup must return its own, so the result cannot depend on
  // the order in which the folder is listed.
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "PHONELIS");
  EXPECT_EQ(ResolveFileName(dir, "phonelis"), dir / "phonelis");
  EXPECT_EQ(ResolveFileName(dir / "gone", "PHONELIS"), dir / "gone" / "PHONELIS");
}

TEST_F(FilesTest, ReadWholeFileReadsEveryByte) {
  // The explicit length of 6 keeps the NUL, where a plain C string would end after three bytes.
  // With the 200000 letters the file has 200006 bytes.
  std::string bytes("1\r\n\0\x1A\xFF", 6);
  bytes += std::string(200000, 'z');
  Put("f", bytes);
  std::string read = "old";
  ASSERT_TRUE(ReadWholeFile(dir / "f", read));
  EXPECT_EQ(read, bytes);

  // A failed read must leave the caller's string as it was, checked once after both failures.
  read = "kept";
  EXPECT_FALSE(ReadWholeFile(dir / "missing", read));
  EXPECT_FALSE(ReadWholeFile(dir, read)) << "a folder is no file";
  EXPECT_EQ(read, "kept");
}

TEST_F(FilesTest, WriteReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "new\r\n"));
  EXPECT_EQ(Get("PHONELIS"), "new\r\n");
  // Long and then empty content shows that no bytes of an earlier save survive a shorter one.
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", std::string(100000, 'a')));
  EXPECT_EQ(Get("PHONELIS"), std::string(100000, 'a'));
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", ""));
  EXPECT_EQ(Get("PHONELIS"), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"PHONELIS"});
}

// A save killed midway, as a kill -9 or a file-size limit kills it: the
// temporary file stays as it was at that moment.
void KillMidSave(const fs::path& file, std::size_t size) {
  // Size must exceed the 4096-byte limit, or the save would finish and the child exit normally
  // instead of dying by the signal. The limits are set inside the child, so the test process keeps
  // its own; the zero core limit stops the death from dropping a core file.
  ASSERT_EQ(RunInChild([&] {
              rlimit noCore{0, 0};
              setrlimit(RLIMIT_CORE, &noCore);
              rlimit small{4096, 4096};
              setrlimit(RLIMIT_FSIZE, &small);
              // An ignored signal is inherited across fork and would turn the kill into an
              // ordinary EFBIG error, so the default action is set explicitly.
              std::signal(SIGXFSZ, SIG_DFL);
              return WriteFileAtomically(file, std::string(size, 'n')).ok;
            }),
            ChildOutcome::kDied);
}

std::vector<fs::path> Leftovers(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(e);
  }
  return found;
}

TEST_F(FilesTest, OnlyTheOwnerMayReadWhatASaveCreates) {
  // A fixed umask makes the expected modes independent of the caller's environment: 0666 without
  // 022 gives the 0644 expected for export.csv.
  const mode_t oldMask = umask(022);
  Put("CONFDAT.DAT", "old");
  // 0604 is neither the private 0600 nor the umask's 0644, so finding it afterwards proves that
  // the mode was carried over.
  chmod((dir / "CONFDAT.DAT").c_str(), 0604);
  ASSERT_TRUE(WriteFileAtomically(dir / "CONFDAT.DAT", "new"));
  EXPECT_EQ(ModeOf(dir / "CONFDAT.DAT"), 0604u) << "an existing file keeps its mode";

  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "x"));
  EXPECT_EQ(ModeOf(dir / "PHONELIS"), 0600u) << "a new file is private";
  ASSERT_TRUE(WriteFileAtomically(dir / "export.csv", "x", NewFileMode::kUmask));
  EXPECT_EQ(ModeOf(dir / "export.csv"), 0644u) << "a file asked for by name: the umask's";
  AppendingFile log = OpenForAppending(dir / "DIALLOG.LOG");
  ASSERT_NE(log.stream, nullptr);
  std::fclose(log.stream);
  EXPECT_EQ(ModeOf(dir / "DIALLOG.LOG"), 0600u);

  // A private directory killed in the middle of a save: what is left is
  // private too, even where the old file is open to others.
  chmod((dir / "CONFDAT.DAT").c_str(), 0644);
  chmod((dir / "PHONELIS").c_str(), 0600);
  KillMidSave(dir / "PHONELIS", 10000);
  KillMidSave(dir / "CONFDAT.DAT", 10000);
  umask(oldMask);
  const std::vector<fs::path> left = Leftovers(dir);
  ASSERT_EQ(left.size(), 2u);
  for (const fs::path& p : left) EXPECT_EQ(ModeOf(p), 0600u) << p;
}

// A process id that no process has now.
pid_t DeadProcess() {
  // The child exits at once and waitpid reaps it. Without the reaping it would stay a zombie,
  // whose number still counts as an existing process.
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(FilesTest, OnlyTheLeftoversOfSavesNoOneIsMakingAreRemoved) {
  KillMidSave(dir / "PHONELIS", 10000);
  KillMidSave(dir / "CONFDAT.DAT", 10000);
  ASSERT_EQ(Leftovers(dir).size(), 2u);
  const std::string dead = std::to_string(DeadProcess());
  // Differs from PHONELIS only in case, and must be removed with its leftovers.
  Put(".phonelis.tmp-" + dead + "-3", "x");  // the file was spelt so once
  // The first four names each miss one part of the form .NAME.tmp-PID-NUMBER: another file's name,
  // no number, a number that is not digits, and no leading dot. The held file must stay last,
  // because kept.back() picks it for locking.
  const std::vector<std::string> kept = {
      ".OTHER.tmp-" + dead + "-0", ".PHONELIS.tmp-" + dead, ".PHONELIS.tmp-" + dead + "-x",
      "PHONELIS.tmp-" + dead + "-0",
      // Its writer is alive, or somebody still holds it (a process of
      // another PID namespace, where the number means another process).
      ".PHONELIS.tmp-" + std::to_string(getppid()) + "-0", ".PHONELIS.tmp-" + dead + "-9"};
  for (const std::string& name : kept) Put(name, "x");
  // flock belongs to the open file description, so this lock conflicts with one tried through a
  // separate open even in the same process.
  const int held = open((dir / kept.back()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  RemoveLeftoverTemporaries(dir / "PHONELIS");
  RemoveLeftoverTemporaries(dir / "CONFDAT.DAT");
  close(held);
  std::vector<std::string> left = kept;
  std::sort(left.begin(), left.end());
  // The list is exact: both killed saves died before putting their file in place, so neither
  // PHONELIS nor CONFDAT.DAT is there.
  EXPECT_EQ(Names(), left);
}

TEST_F(FilesTest, WriteThroughALinkUpdatesTheLinkedFile) {
  fs::create_directory(dir / "elsewhere");
  Put("elsewhere/PHONELIS", "old");
  fs::create_symlink(dir / "elsewhere" / "PHONELIS", dir / "PHONELIS");
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "new"));
  // Renaming a new file over the link itself would have replaced it with a regular file and left
  // the linked one old.
  EXPECT_TRUE(fs::is_symlink(dir / "PHONELIS"));
  EXPECT_EQ(Get("elsewhere/PHONELIS"), "new");
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = "1\r\n" + std::string(89, 'o') + "\r\n";
  Put("PHONELIS", old);
  FileResult written;
  {
    // The limit lies between the 94 old bytes and the 10000 new ones, so the save fails partway.
    // The block ends it before the checks and the second save.
    FileSizeLimit limit(4096);
    written = WriteFileAtomically(dir / "PHONELIS", std::string(10000, 'n'));
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(written.Reason(), "PHONELIS: File too large");
  EXPECT_EQ(Get("PHONELIS"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"PHONELIS"}) << "the temporary file is removed";

  // Once there is room again the whole file is written.
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", std::string(10000, 'n')));
  EXPECT_EQ(Get("PHONELIS"), std::string(10000, 'n'));
}

TEST_F(FilesTest, WriteIntoAVanishedFolderFails) {
  EXPECT_FALSE(WriteFileAtomically(dir / "gone" / "PHONELIS", "x"));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// What a save finds where PHONELIS is, whether it writes, and what must
// hold afterwards. Each case gets a folder of its own.
struct WriteCase {
  const char* what;
  bool needsRoot;  // lays out what only root may (a device, another's file)
  // Expected result of the save; check runs either way.
  bool saved;
  // Plain function pointers, so the lambdas must capture nothing. They return void because gtest's
  // ASSERT macros need that, and a failed ASSERT leaves only the lambda, not the test.
  void (*make)(const fs::path& folder);
  void (*check)(const fs::path& folder);
};

// kOld is 21 bytes and kNew 8, so a rewrite in place that forgot to cut the file would leave 13
// old bytes behind and fail the comparison.
const std::string kOld = "2\r\nold one\r\nold two\r\n";
const std::string kNew = "1\r\nnew\r\n";

void PutFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string GetFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// lstat describes a link itself and opens nothing, so it cannot block on a pipe. A failure gives
// an all-zero struct.
struct stat StatOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

const WriteCase kWriteCases[] = {
    {"a link to a file not made yet", false, true,
     [](const fs::path& f) {
       // The relative target is resolved from the link's own folder, not from the working
       // directory, so the save has to create data/PHONELIS.
       fs::create_directory(f / "data");
       fs::create_symlink("data/PHONELIS", f / "PHONELIS");
     },
     [](const fs::path& f) {
       EXPECT_TRUE(fs::is_symlink(f / "PHONELIS"));
       EXPECT_EQ(GetFile(f / "data" / "PHONELIS"), kNew);
     }},
    {"a file with a second name", false, true,
     [](const fs::path& f) {
       PutFile(f / "PHONELIS", kOld);
       // A rename would give PHONELIS a new inode and leave SPARE with the old bytes; only writing
       // into the existing file keeps both names together.
       fs::create_hard_link(f / "PHONELIS", f / "SPARE");
     },
     [](const fs::path& f) {
       EXPECT_EQ(GetFile(f / "PHONELIS"), kNew);
       EXPECT_EQ(GetFile(f / "SPARE"), kNew) << "both names see the new directory";
       EXPECT_EQ(StatOf(f / "PHONELIS").st_ino, StatOf(f / "SPARE").st_ino);
     }},
    {"a file of another owner and group", true, true,
     [](const fs::path& f) {
       PutFile(f / "PHONELIS", kOld);
       ASSERT_EQ(chown((f / "PHONELIS").c_str(), 65534, 65534), 0);
       chmod((f / "PHONELIS").c_str(), 0640);
     },
     [](const fs::path& f) {
       const struct stat st = StatOf(f / "PHONELIS");
       EXPECT_EQ(GetFile(f / "PHONELIS"), kNew);
       EXPECT_EQ(st.st_uid, 65534u);
       EXPECT_EQ(st.st_gid, 65534u);
       EXPECT_EQ(st.st_mode & 07777, 0640u);
     }},
    {"a named pipe", false, false,
     [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "PHONELIS").c_str(), 0644), 0); },
     [](const fs::path& f) { EXPECT_TRUE(S_ISFIFO(StatOf(f / "PHONELIS").st_mode)); }},
    {"a device", true, false,
     [](const fs::path& f) {
       ASSERT_EQ(mknod((f / "PHONELIS").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
     },
     [](const fs::path& f) { EXPECT_TRUE(S_ISCHR(StatOf(f / "PHONELIS").st_mode)); }},
    {"a folder", false, false, [](const fs::path& f) { fs::create_directory(f / "PHONELIS"); },
     [](const fs::path& f) { EXPECT_TRUE(fs::is_directory(f / "PHONELIS")); }},
    {"a loop of links", false, false,
     [](const fs::path& f) { fs::create_symlink("PHONELIS", f / "PHONELIS"); },
     [](const fs::path& f) { EXPECT_TRUE(fs::is_symlink(f / "PHONELIS")); }},
};

// No save, failed or not, leaves a temporary file anywhere under `folder`.
void ExpectNoTemporaryFile(const fs::path& folder) {
  // Recursion also reaches data/, where the linked file of the first case is written.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}

TEST_F(FilesTest, WhatASaveFindsDecidesHowItWrites) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) {
      std::cout << "skipped, needs root: " << c.what << "\n";
      continue;
    }
    // The index in the table names the folder, which works only because c is a reference into
    // kWriteCases and not a copy.
    const fs::path folder = dir / std::to_string(&c - kWriteCases);
    fs::create_directory(folder);
    c.make(folder);
    // In a child with a deadline: a save must never wait on what it finds.
    EXPECT_EQ(RunInChild([&] { return WriteFileAtomically(folder / "PHONELIS", kNew).ok; }),
              c.saved ? ChildOutcome::kTrue : ChildOutcome::kFalse);
    c.check(folder);
    ExpectNoTemporaryFile(folder);
  }
}

// A save as an ordinary user: the file's and the folder's modes count. The
// folder or the file belongs to root where `others` says so.
struct PermissionCase {
  const char* what;
  mode_t folderMode;
  // True leaves the folder with the user running the tests; otherwise it is given to the ordinary
  // user. othersFile does the same for the file.
  bool othersFolder;
  mode_t fileMode;
  bool othersFile;
  bool saved;
  // Compared only when saved is true.
  bool inPlace;  // saved by rewriting the file itself
};

// A read-only file is refused even where the folder would allow replacing it. With folder mode
// 0555 no new file can be made beside the old one, so a writable file is rewritten in place. In
// the sticky folder a new file could be made, but not renamed over someone else's, so that is in
// place too. Mode 0333 allows creating and renaming without listing, hence a save that is not in
// place.
constexpr PermissionCase kPermissionCases[] = {
    {"a read-only file", 0755, false, 0444, false, false, false},
    {"someone else's file", 0755, false, 0644, true, false, false},
    {"a writable file in a folder closed to new files", 0555, false, 0644, false, true, true},
    {"a read-only file in a folder closed to new files", 0555, false, 0444, false, false, false},
    {"someone else's writable file in a shared sticky folder", 01777, true, 0666, true, true, true},
    // The folder cannot be opened to sync the rename: the save is done all the same.
    {"a file in a folder the user may not read", 0333, false, 0644, false, true, false},
};

TEST_F(FilesTest, SavesHonourWhatTheUserMayWrite) {
  const std::optional<uid_t> user = OrdinaryUser();
  const uid_t uid = user ? *user : geteuid();
  // mkdtemp's 0700 would stop the other user from reaching the case folders at all.
  chmod(dir.c_str(), 0755);
  for (const PermissionCase& c : kPermissionCases) {
    SCOPED_TRACE(c.what);
    if ((c.othersFolder || c.othersFile) && !user) {
      std::cout << "skipped, needs root to give a file to another user: " << c.what << "\n";
      continue;
    }
    const fs::path folder = dir / std::to_string(&c - kPermissionCases);
    const fs::path file = folder / "PHONELIS";
    fs::create_directory(folder);
    // The file is made before ownership and modes are set: without root, a folder already at 0555
    // would refuse it.
    PutFile(file, kOld);
    if (user && !c.othersFolder) {
      ASSERT_EQ(chown(folder.c_str(), uid, uid), 0);
    }
    if (user && !c.othersFile) {
      ASSERT_EQ(chown(file.c_str(), uid, uid), 0);
    }
    chmod(file.c_str(), c.fileMode);
    chmod(folder.c_str(), c.folderMode);
    // The inode number tells the two ways of saving apart: unchanged after a rewrite in place,
    // different when a new file took the name.
    const ino_t inode = StatOf(file).st_ino;

    EXPECT_EQ(RunInChild([&] { return WriteFileAtomically(file, kNew).ok; }, user),
              c.saved ? ChildOutcome::kTrue : ChildOutcome::kFalse);
    // Opened again so that the checks can list the folder and the fixture can delete it, which
    // 0555 or 0333 would prevent without root.
    chmod(folder.c_str(), 0755);
    const struct stat st = StatOf(file);
    EXPECT_EQ(GetFile(file), c.saved ? kNew : kOld);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    EXPECT_EQ(st.st_uid, c.othersFile ? geteuid() : uid) << "the owner stays";
    if (c.saved) {
      EXPECT_EQ(st.st_ino == inode, c.inPlace) << "rewritten in place";
    }
    ExpectNoTemporaryFile(folder);
  }
}

TEST_F(FilesTest, AnInPlaceRewriteThatCannotFitLeavesTheOldFile) {
  Put("PHONELIS", kOld);
  // The second name forces the rewrite in place, where a failure halfway could destroy the only
  // copy. The old bytes must survive although 10000 bytes do not fit into 4096.
  fs::create_hard_link(dir / "PHONELIS", dir / "SPARE");
  const std::string big(10000, 'n');
  bool written = true;
  {
    FileSizeLimit limit(4096);
    written = WriteFileAtomically(dir / "PHONELIS", big).ok;
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Get("PHONELIS"), kOld);
  EXPECT_EQ(Names(), (std::vector<std::string>{"PHONELIS", "SPARE"}));

  // With room again it is written in place, seen under both names.
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", big));
  // Compared as a bool so that a failure does not print 10000 letters twice.
  EXPECT_TRUE(Get("SPARE") == big);
  ASSERT_TRUE(WriteFileAtomically(dir / "SPARE", kNew));
  EXPECT_EQ(Get("PHONELIS"), kNew) << "a shorter directory leaves nothing of the longer one";
}

TEST_F(FilesTest, ReadingAnythingButARegularFileFailsAtOnce) {
  // No writer ever opens this one, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0644), 0);
  // The same pipe with a writer that never writes nor closes.
  ASSERT_EQ(mkfifo((dir / "HELD").c_str(), 0644), 0);
  // On Linux O_RDWR opens a pipe without waiting for a peer. With this writer present a reader's
  // open succeeds, and the danger moves to a read that waits for bytes.
  const int writer = open((dir / "HELD").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Reading the null device gives an immediate end of file, so without a check of the file type it
  // would pass for an empty file.
  fs::create_symlink("/dev/null", dir / "DEVICE");
  for (const char* name : {"PIPE", "HELD", "DEVICE"}) {
    SCOPED_TRACE(name);
    std::string bytes;
    // The child fills its own copy of bytes, so only the returned bool is checked. A blocked read
    // would show as kHung instead of kFalse.
    EXPECT_EQ(RunInChild([&] { return ReadWholeFile(dir / name, bytes); }), ChildOutcome::kFalse);
  }
  close(writer);
}

}  // namespace
