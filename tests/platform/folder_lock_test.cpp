#include "platform/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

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

TEST_F(FolderLockTest, EveryNameOfOneDirectoryMeetsTheSameWritersLock) {
  const std::chrono::milliseconds now(0);
  for (const SharedCase& c : kSharedCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    for (const char* name : {"A", "B", "C", "store"}) Folder(name);
    c.make(root);
    DirectoryLock writer;
    ASSERT_EQ(writer.Take(root / "A" / "PHONELIS", now), LockOutcome::kHeld);
    DirectoryLock other;
    EXPECT_EQ(other.Take(root / "B" / "PHONELIS", now), LockOutcome::kInUse);
    EXPECT_EQ(other.Holder().pid, getpid());
    EXPECT_FALSE(other.Held());

    // The writer saves (the first save makes a missing file), and a new
    // name is given to what is there now, in a folder no lock was taken
    // on: the lock went with each new file.
    for (int save = 0; save < 3; ++save) {
      ASSERT_TRUE(WriteFileAtomically(root / "A" / "PHONELIS", kDirectory));
    }
    fs::create_hard_link(fs::canonical(root / "A" / "PHONELIS"), root / "C" / "PHONELIS");
    EXPECT_EQ(other.Take(root / "B" / "PHONELIS", now), LockOutcome::kInUse);
    EXPECT_EQ(other.Take(root / "C" / "PHONELIS", now), LockOutcome::kInUse);
    writer.Release();
    EXPECT_EQ(other.Take(root / "C" / "PHONELIS", now), LockOutcome::kHeld);
  }
  DirectoryLock gone;
  EXPECT_EQ(gone.Take(root / "gone" / "PHONELIS", now), LockOutcome::kUnavailable);
}

// A desk keeps a second desk out of its folder for its whole run, and
// other writers out only while it holds the directory's lock.
TEST_F(FolderLockTest, ADeskKeepsOtherWritersOutOnlyWhileItChangesTheTable) {
  const std::chrono::milliseconds now(0);
  const fs::path file = Folder("desk") / "PHONELIS";
  fs::create_symlink(file, Folder("elsewhere") / "PHONELIS");
  for (bool made : {true, false}) {
    SCOPED_TRACE(made ? "a directory there" : "no directory yet");
    fs::remove(file);
    if (made) Put(file, kDirectory);
    FolderLock desk;
    ASSERT_EQ(desk.Take(file), LockOutcome::kHeld);
    EXPECT_EQ(FolderLock().Take(root / "elsewhere" / "PHONELIS"), LockOutcome::kInUse);

    DirectoryLock writer;
    if (made) {
      ASSERT_EQ(writer.Take(file, now), LockOutcome::kHeld);
      EXPECT_NE(desk.TakeDirectory(file, now), LockOutcome::kHeld);
      writer.Release();
    }
    ASSERT_EQ(desk.TakeDirectory(file, now), LockOutcome::kHeld);
    EXPECT_EQ(writer.Take(file, now), LockOutcome::kInUse);
    ASSERT_TRUE(WriteFileAtomically(file, kDirectory));  // the desk saves
    EXPECT_EQ(writer.Take(file, now), LockOutcome::kInUse);
    desk.ReleaseDirectory();
    EXPECT_EQ(writer.Take(file, now), LockOutcome::kHeld);
  }
}

// Every descriptor the lock lives in after saves closes at an exec: a
// program started then must not keep the directory locked.
TEST_F(FolderLockTest, TheLockSavesHandOnClosesAtExec) {
  const fs::path file = Folder("desk") / "PHONELIS";
  Put(file, kDirectory);
  DirectoryLock writer;
  ASSERT_EQ(writer.Take(file, std::chrono::milliseconds(0)), LockOutcome::kHeld);
  for (int save = 0; save < 2; ++save) ASSERT_TRUE(WriteFileAtomically(file, kDirectory));
  int onFile = 0;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec) != fs::canonical(file)) continue;
    ++onFile;
    EXPECT_TRUE(fcntl(std::stoi(fd.path().filename().string()), F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_EQ(onFile, 1);
}

// Holders that finish within the wait are waited for; one that stays is
// named at the end, and only while it holds the lock.
TEST_F(FolderLockTest, AWriterWaitsABoundedTimeAndNamesOnlyALiveHolder) {
  const fs::path file = Folder("desk") / "PHONELIS";
  Put(file, kDirectory);
  using std::chrono::milliseconds;
  using Clock = std::chrono::steady_clock;
  {
    LockHolderProcess holder(file, "rdk14-contacts");
    ASSERT_TRUE(holder.Held());
    std::thread letGo([&] {
      std::this_thread::sleep_for(milliseconds(300));
      holder.Stop();
    });
    DirectoryLock lock;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(lock.Take(file, milliseconds(5000)), LockOutcome::kHeld);
    EXPECT_LT(Clock::now() - start, milliseconds(2000));
    letGo.join();
  }
  {
    LockHolderProcess holder(file, "rdk14");
    DirectoryLock lock;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(lock.Take(file, milliseconds(300)), LockOutcome::kInUse);
    EXPECT_GE(Clock::now() - start, milliseconds(300));
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
    EXPECT_EQ(lock.Holder().Text(), "rdk14 (process " + std::to_string(holder.Pid()) + ")");
  }
  // A holder that has ended, its lock still kept by a process it left
  // behind (a descriptor inherited without exec): nobody to name.
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t parent = fork();
  if (parent == 0) {
    DirectoryLock lock;
    if (lock.Take(file, milliseconds(0)) != LockOutcome::kHeld) _exit(1);
    const pid_t left = fork();
    if (left == 0) {
      pause();
      _exit(0);
    }
    (void)!write(pids[1], &left, sizeof left);
    _exit(0);
  }
  close(pids[1]);
  pid_t left = 0;
  ASSERT_EQ(read(pids[0], &left, sizeof left), static_cast<ssize_t>(sizeof left));
  close(pids[0]);
  waitpid(parent, nullptr, 0);
  DirectoryLock lock;
  EXPECT_EQ(lock.Take(file, milliseconds(50)), LockOutcome::kInUse);
  EXPECT_EQ(lock.Holder().Text(), "another program");
  kill(left, SIGKILL);
  EXPECT_EQ(lock.Take(file, milliseconds(2000)), LockOutcome::kHeld);
}

TEST_F(FolderLockTest, ARefusalNamesTheProgramThatHoldsTheLock) {
  const fs::path file = Folder("desk") / "PHONELIS";
  Put(file, kDirectory);
  for (const char* program : {"rdk14", "rdk14-contacts"}) {
    SCOPED_TRACE(program);
    LockHolderProcess writer(file, program);
    ASSERT_TRUE(writer.Held());
    DirectoryLock lock;
    ASSERT_EQ(lock.Take(file, std::chrono::milliseconds(0)), LockOutcome::kInUse);
    EXPECT_EQ(lock.Holder().program, program);
    EXPECT_EQ(lock.Holder().Text(),
              std::string(program) + " (process " + std::to_string(writer.Pid()) + ")");
  }
  LockHolderProcess desk(file, "rdk14", LockHolderProcess::Holds::kFolder);
  FolderLock second;
  ASSERT_EQ(second.Take(file), LockOutcome::kInUse);
  EXPECT_EQ(second.Holder().Text(), "rdk14 (process " + std::to_string(desk.Pid()) + ")");
  EXPECT_EQ(LockHolder{}.Text(), "another program");
}

// A folder the user may write but not read (mode 0333): the folder cannot
// be opened to lock it, so a desk there holds the directory's lock for its
// whole run.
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
  const std::chrono::milliseconds now(0);
  EXPECT_EQ(RunInChild(
                [&] {
                  FolderLock desk;
                  if (desk.Take(file) != LockOutcome::kHeld) return false;
                  DirectoryLock writer;
                  const bool out = FolderLock().Take(file) == LockOutcome::kInUse &&
                                   writer.Take(file, now) == LockOutcome::kInUse;
                  desk.ReleaseDirectory();  // kept: it stands in for the folder's
                  const bool saved = bool(WriteFileAtomically(file, kDirectory));
                  return out && saved && writer.Take(file, now) == LockOutcome::kInUse &&
                         desk.TakeDirectory(file, now) == LockOutcome::kHeld;
                },
                nobody),
            ChildOutcome::kTrue);

  // With no directory there yet nothing can be locked: a clear refusal.
  fs::remove(file);
  EXPECT_EQ(RunInChild(
                [&] {
                  FolderLock lock;
                  return lock.Take(file) == LockOutcome::kUnavailable &&
                         lock.Reason() == "the folder " + closed.string() +
                                              " cannot be read (Permission denied) and holds no "
                                              "PHONELIS yet";
                },
                nobody),
            ChildOutcome::kTrue);
}

}  // namespace
