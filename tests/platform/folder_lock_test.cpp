#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/lock_holder_process.h"

namespace fs = std::filesystem;

namespace {

const std::string kDirectory = "1\r\n" + std::string(89, ' ') + "\r\n";

class FolderLockTest : public ::testing::Test {
 protected:
  FolderLockTest() {
    std::string templ = (fs::temp_directory_path() / "rdk14-lock-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root = templ;
    chmod(root.c_str(), 0755);
  }
  ~FolderLockTest() override {
    std::error_code ec;
    fs::permissions(root / "closed", fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  fs::path Folder(const std::string& name) {
    fs::create_directories(root / name);
    return root / name;
  }
  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path root;
};

// Two folders whose PHONELIS is one directory: a program in B must not
// pass the lock of a desk in A, whichever way the names meet.
struct SharedCase {
  const char* what;
  void (*make)(const fs::path& root);
};

const SharedCase kSharedCases[] = {
    {"a relative link in A, an absolute one in B",
     [](const fs::path& r) {
       std::ofstream(r / "store" / "PHONELIS", std::ios::binary) << kDirectory;
       fs::create_symlink("../store/PHONELIS", r / "A" / "PHONELIS");
       fs::create_symlink(r / "store" / "PHONELIS", r / "B" / "PHONELIS");
     }},
    {"links to a directory not made yet",
     [](const fs::path& r) {
       fs::create_symlink("../store/PHONELIS", r / "A" / "PHONELIS");
       fs::create_symlink(r / "store" / "PHONELIS", r / "B" / "PHONELIS");
     }},
    {"a hard link across folders",
     [](const fs::path& r) {
       std::ofstream(r / "A" / "PHONELIS", std::ios::binary) << kDirectory;
       fs::create_hard_link(r / "A" / "PHONELIS", r / "B" / "PHONELIS");
     }},
};

TEST_F(FolderLockTest, EveryNameOfOneDirectoryMeetsTheSameLock) {
  for (const SharedCase& c : kSharedCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    for (const char* name : {"A", "B", "C", "store"}) Folder(name);
    c.make(root);
    FolderLock desk;
    ASSERT_EQ(desk.Take(root / "A" / "PHONELIS"), FolderLock::Outcome::kHeld);
    FolderLock other;
    EXPECT_EQ(other.Take(root / "B" / "PHONELIS"), FolderLock::Outcome::kInUse);
    EXPECT_EQ(other.Holder().pid, getpid());
    EXPECT_FALSE(other.Held());

    // The desk saves (the first save makes a missing file), and a new name
    // is given to what is there now, in a folder no lock was taken on:
    // the lock went with each new file.
    for (int save = 0; save < 3; ++save) {
      ASSERT_TRUE(WriteFileAtomically(root / "A" / "PHONELIS", kDirectory));
    }
    fs::create_hard_link(fs::canonical(root / "A" / "PHONELIS"), root / "C" / "PHONELIS");
    EXPECT_EQ(other.Take(root / "B" / "PHONELIS"), FolderLock::Outcome::kInUse);
    EXPECT_EQ(other.Take(root / "C" / "PHONELIS"), FolderLock::Outcome::kInUse);
  }
  FolderLock after;  // the last desk has let go
  EXPECT_EQ(after.Take(root / "C" / "PHONELIS"), FolderLock::Outcome::kHeld);
  FolderLock gone;
  EXPECT_EQ(gone.Take(root / "gone" / "PHONELIS"), FolderLock::Outcome::kUnavailable);
}

TEST_F(FolderLockTest, ARefusalNamesTheProgramThatHoldsTheLock) {
  const fs::path file = Folder("desk") / "PHONELIS";
  Put(file, kDirectory);
  for (const char* program : {"rdk14", "rdk14-contacts"}) {
    SCOPED_TRACE(program);
    LockHolderProcess holder(file, program);
    ASSERT_TRUE(holder.Held());
    FolderLock lock;
    ASSERT_EQ(lock.Take(file), FolderLock::Outcome::kInUse);
    EXPECT_EQ(lock.Holder().program, program);
    EXPECT_EQ(lock.Holder().Text(),
              std::string(program) + " (process " + std::to_string(holder.Pid()) + ")");
  }
  EXPECT_EQ(LockHolder{}.Text(), "another program");
}

// A folder the user may write but not read (mode 0333): the folder cannot
// be opened to lock it, the directory in it can.
TEST_F(FolderLockTest, AFolderTheUserMayNotReadIsGuardedByItsDirectory) {
  const std::optional<uid_t> nobody = OrdinaryUser();
  if (!nobody) GTEST_SKIP() << "needs root to run a part as another user";
  const fs::path closed = Folder("closed");
  const fs::path file = closed / "PHONELIS";
  Put(file, kDirectory);
  ASSERT_EQ(chown(closed.c_str(), *nobody, *nobody), 0);
  ASSERT_EQ(chown(file.c_str(), *nobody, *nobody), 0);
  chmod(file.c_str(), 0600);
  chmod(closed.c_str(), 0333);
  auto TakeAsNobody = [&](const fs::path& f, FolderLock::Outcome wanted) {
    return RunInChild([&] { return FolderLock().Take(f) == wanted; }, nobody);
  };

  EXPECT_EQ(TakeAsNobody(file, FolderLock::Outcome::kHeld), ChildOutcome::kTrue);
  {
    FolderLock desk;
    ASSERT_EQ(desk.Take(file), FolderLock::Outcome::kHeld);
    EXPECT_EQ(TakeAsNobody(file, FolderLock::Outcome::kInUse), ChildOutcome::kTrue);
    ASSERT_TRUE(WriteFileAtomically(file, kDirectory));  // a new file in its place
    EXPECT_EQ(TakeAsNobody(file, FolderLock::Outcome::kInUse), ChildOutcome::kTrue);
  }

  // With no directory there yet nothing can be locked: a clear refusal.
  fs::remove(file);
  EXPECT_EQ(RunInChild(
                [&] {
                  FolderLock lock;
                  return lock.Take(file) == FolderLock::Outcome::kUnavailable &&
                         lock.Reason() == "the folder " + closed.string() +
                                              " cannot be read (Permission denied) and holds no "
                                              "PHONELIS yet";
                },
                nobody),
            ChildOutcome::kTrue);
}

}  // namespace
