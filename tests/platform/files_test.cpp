#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/child_process.h"
#include "platform/file_size_limit.h"
#include "platform/folder_lock.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    std::string templ = (fs::temp_directory_path() / "rdk14-files-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
  }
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
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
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
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "PHONELIS");
  EXPECT_EQ(ResolveFileName(dir, "phonelis"), dir / "phonelis");
  EXPECT_EQ(ResolveFileName(dir / "gone", "PHONELIS"), dir / "gone" / "PHONELIS");
}

TEST_F(FilesTest, ReadWholeFileReadsEveryByte) {
  std::string bytes("1\r\n\0\x1A\xFF", 6);
  bytes += std::string(200000, 'z');
  Put("f", bytes);
  std::string read = "old";
  ASSERT_TRUE(ReadWholeFile(dir / "f", read));
  EXPECT_EQ(read, bytes);

  read = "kept";
  EXPECT_FALSE(ReadWholeFile(dir / "missing", read));
  EXPECT_FALSE(ReadWholeFile(dir, read)) << "a folder is no file";
  EXPECT_EQ(read, "kept");
}

TEST_F(FilesTest, WriteReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "new\r\n"));
  EXPECT_EQ(Get("PHONELIS"), "new\r\n");
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", std::string(100000, 'a')));
  EXPECT_EQ(Get("PHONELIS"), std::string(100000, 'a'));
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", ""));
  EXPECT_EQ(Get("PHONELIS"), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"PHONELIS"});
}

TEST_F(FilesTest, WriteKeepsTheOldFilesMode) {
  Put("CONFDAT.DAT", "old");
  chmod((dir / "CONFDAT.DAT").c_str(), 0604);
  ASSERT_TRUE(WriteFileAtomically(dir / "CONFDAT.DAT", "new"));
  EXPECT_EQ(ModeOf(dir / "CONFDAT.DAT"), 0604u);

  // A new file is made as any file is, through the umask.
  mode_t old = umask(022);
  bool ok = WriteFileAtomically(dir / "NEW", "x");
  umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ModeOf(dir / "NEW"), 0644u);
}

TEST_F(FilesTest, WriteThroughALinkUpdatesTheLinkedFile) {
  fs::create_directory(dir / "elsewhere");
  Put("elsewhere/PHONELIS", "old");
  fs::create_symlink(dir / "elsewhere" / "PHONELIS", dir / "PHONELIS");
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "PHONELIS"));
  EXPECT_EQ(Get("elsewhere/PHONELIS"), "new");
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = "1\r\n" + std::string(89, 'o') + "\r\n";
  Put("PHONELIS", old);
  bool written = true;
  {
    FileSizeLimit limit(4096);
    written = WriteFileAtomically(dir / "PHONELIS", std::string(10000, 'n'));
  }
  EXPECT_FALSE(written);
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
  bool saved;
  void (*make)(const fs::path& folder);
  void (*check)(const fs::path& folder);
};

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
struct stat StatOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

const WriteCase kWriteCases[] = {
    {"a link to a file not made yet", false, true,
     [](const fs::path& f) {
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
    const fs::path folder = dir / std::to_string(&c - kWriteCases);
    fs::create_directory(folder);
    c.make(folder);
    // In a child with a deadline: a save must never wait on what it finds.
    EXPECT_EQ(RunInChild([&] { return WriteFileAtomically(folder / "PHONELIS", kNew); }),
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
  bool othersFolder;
  mode_t fileMode;
  bool othersFile;
  bool saved;
};

constexpr PermissionCase kPermissionCases[] = {
    {"a read-only file", 0755, false, 0444, false, false},
    {"someone else's file", 0755, false, 0644, true, false},
    {"a writable file in a folder closed to new files", 0555, false, 0644, false, true},
    {"a read-only file in a folder closed to new files", 0555, false, 0444, false, false},
    {"someone else's writable file in a shared sticky folder", 01777, true, 0666, true, true},
};

TEST_F(FilesTest, SavesHonourWhatTheUserMayWrite) {
  const std::optional<uid_t> user = OrdinaryUser();
  const uid_t uid = user ? *user : geteuid();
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
    PutFile(file, kOld);
    if (user && !c.othersFolder) {
      ASSERT_EQ(chown(folder.c_str(), uid, uid), 0);
    }
    if (user && !c.othersFile) {
      ASSERT_EQ(chown(file.c_str(), uid, uid), 0);
    }
    chmod(file.c_str(), c.fileMode);
    chmod(folder.c_str(), c.folderMode);
    const ino_t inode = StatOf(file).st_ino;

    EXPECT_EQ(RunInChild([&] { return WriteFileAtomically(file, kNew); }, user),
              c.saved ? ChildOutcome::kTrue : ChildOutcome::kFalse);
    chmod(folder.c_str(), 0755);
    const struct stat st = StatOf(file);
    EXPECT_EQ(GetFile(file), c.saved ? kNew : kOld);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
    EXPECT_EQ(st.st_uid, c.othersFile ? geteuid() : uid) << "the owner stays";
    if (c.saved && c.folderMode != 0755) {
      EXPECT_EQ(st.st_ino, inode) << "rewritten in place";
    }
    ExpectNoTemporaryFile(folder);
  }
}

TEST_F(FilesTest, AnInPlaceRewriteThatCannotFitLeavesTheOldFile) {
  Put("PHONELIS", kOld);
  fs::create_hard_link(dir / "PHONELIS", dir / "SPARE");
  const std::string big(10000, 'n');
  bool written = true;
  {
    FileSizeLimit limit(4096);
    written = WriteFileAtomically(dir / "PHONELIS", big);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Get("PHONELIS"), kOld);
  EXPECT_EQ(Names(), (std::vector<std::string>{"PHONELIS", "SPARE"}));

  // With room again it is written in place, seen under both names.
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", big));
  EXPECT_TRUE(Get("SPARE") == big);
  ASSERT_TRUE(WriteFileAtomically(dir / "SPARE", kNew));
  EXPECT_EQ(Get("PHONELIS"), kNew) << "a shorter directory leaves nothing of the longer one";
}

TEST_F(FilesTest, ReadingAnythingButARegularFileFailsAtOnce) {
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0644), 0);
  // The same pipe with a writer that never writes nor closes.
  ASSERT_EQ(mkfifo((dir / "HELD").c_str(), 0644), 0);
  const int writer = open((dir / "HELD").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  fs::create_symlink("/dev/null", dir / "DEVICE");
  for (const char* name : {"PIPE", "HELD", "DEVICE"}) {
    SCOPED_TRACE(name);
    std::string bytes;
    EXPECT_EQ(RunInChild([&] { return ReadWholeFile(dir / name, bytes); }), ChildOutcome::kFalse);
  }
  close(writer);
}

}  // namespace

TEST(FolderLockTest, OneHolderAFolderUntilItLetsGo) {
  const std::filesystem::path folder = ::testing::TempDir() + "folder_lock_test";
  std::filesystem::create_directories(folder);
  {
    FolderLock first;
    ASSERT_EQ(first.Take(folder), FolderLock::Outcome::kHeld);
    FolderLock second;  // another open of the folder, as another program makes
    EXPECT_EQ(second.Take(folder), FolderLock::Outcome::kInUse);
    EXPECT_FALSE(second.Held());
  }
  FolderLock after;
  EXPECT_EQ(after.Take(folder), FolderLock::Outcome::kHeld);
  FolderLock missing;
  EXPECT_EQ(missing.Take(folder / "none"), FolderLock::Outcome::kUnavailable);
}
