// PHONELIS shared with another writer while the desk is open: the desk
// holds the directory's lock only during a change, and takes up what the
// other writer saved between changes, the highlight on the same entry.
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "desk/desk_files.h"
#include "fakes/desk_fixture.h"
#include "platform/folder_lock.h"
#include "stored/directory.h"

namespace {

struct Person {
  const char* name;
  const char* number;
};

std::string Directory(const std::vector<Person>& people) {
  DirectoryTable table;
  table.count = static_cast<int>(people.size());
  for (int i = 1; i <= table.count; ++i) {
    table.Entry(i).SetName(people[i - 1].name);
    table.Entry(i).SetNumber(people[i - 1].number);
  }
  return FormatDirectory(table);
}

class DirectorySharing : public DeskFixture {
 protected:
  DirectorySharing() {
    WriteFile("PHONELIS", Directory({{"Ann", "1"}, {"Bob", "2"}, {"Cy", "3"}}));
    EXPECT_EQ(lock.Take(dir / "PHONELIS"), LockOutcome::kHeld);
    desk->files.folderLock = &lock;
    EXPECT_TRUE(LoadDirectory(*desk));
  }

  // Another writer saves `people`, as rdk14-contacts does: under the lock.
  LockOutcome OtherWriterSaves(const std::vector<Person>& people) {
    DirectoryLock writer;
    const LockOutcome taken = writer.Take(dir / "PHONELIS", std::chrono::milliseconds(0));
    if (taken == LockOutcome::kHeld) WriteFileAtomically(dir / "PHONELIS", Directory(people));
    return taken;
  }

  std::string CurrentName() { return TrimRight(desk->table.Current().Name()); }

  FolderLock lock;
};

TEST_F(DirectorySharing, WhatAnotherWriterSavedIsTakenUpWithTheHighlightOnTheSameEntry) {
  struct Case {
    const char* what;
    std::vector<Person> saved;
    int current;  // where the highlight goes from Bob (entry 2)
  };
  const Case cases[] = {
      {"an entry added before it", {{"Aaron", "0"}, {"Ann", "1"}, {"Bob", "2"}, {"Cy", "3"}}, 3},
      {"its number changed", {{"Ann", "1"}, {"Cy", "3"}, {"Bob", "22"}}, 3},
      {"the entry removed: the same place", {{"Ann", "1"}, {"Cy", "3"}, {"Dee", "4"}}, 2},
      {"a shorter directory without it", {{"Ann", "1"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("PHONELIS", Directory({{"Ann", "1"}, {"Bob", "2"}, {"Cy", "3"}}));
    ASSERT_TRUE(LoadDirectory(*desk));
    desk->table.current = 2;
    EXPECT_FALSE(TakeOtherWritersChanges(*desk)) << "nothing replaced yet";
    ASSERT_EQ(OtherWriterSaves(c.saved), LockOutcome::kHeld);
    EXPECT_TRUE(TakeOtherWritersChanges(*desk));
    EXPECT_EQ(desk->table.count, static_cast<int>(c.saved.size()));
    EXPECT_EQ(desk->table.current, c.current);
    EXPECT_FALSE(TakeOtherWritersChanges(*desk)) << "taken up once";
  }
}

TEST_F(DirectorySharing, AChangeKeepsOtherWritersOutAndStartsFromTheFileAsItIsNow) {
  // Replaced between the last look and the key: the change reads it first.
  ASSERT_EQ(OtherWriterSaves({{"Ann", "1"}, {"Bob", "2"}, {"Cy", "3"}, {"Dee", "4"}}),
            LockOutcome::kHeld);
  desk->table.current = 3;
  std::string holder;
  EXPECT_EQ(BeginTableChange(*desk, holder), ChangeStart::kReread);
  EXPECT_EQ(desk->table.count, 4);
  EXPECT_EQ(CurrentName(), "Cy");

  // While the change is open nobody else writes, and the desk's save keeps
  // the lock until the desk is back at its main screen.
  EXPECT_EQ(OtherWriterSaves({{"Zed", "9"}}), LockOutcome::kInUse);
  desk->table.Current().SetNotes("typed");
  ASSERT_TRUE(StoreDirectory(*desk));
  EXPECT_EQ(OtherWriterSaves({{"Zed", "9"}}), LockOutcome::kInUse);
  EXPECT_FALSE(TakeOtherWritersChanges(*desk)) << "its own save is no other writer's";
  EndTableChange(*desk);
  ASSERT_EQ(OtherWriterSaves({{"Zed", "9"}}), LockOutcome::kHeld);

  // The next change starts from that file.
  EXPECT_EQ(BeginTableChange(*desk, holder), ChangeStart::kReread);
  EXPECT_EQ(CurrentName(), "Zed");
  EndTableChange(*desk);
}

TEST_F(DirectorySharing, AChangeAnotherWriterKeepsWaitingForIsRefusedWithItsName) {
  DirectoryLock writer;
  ASSERT_EQ(writer.Take(dir / "PHONELIS", std::chrono::milliseconds(0)), LockOutcome::kHeld);
  std::string holder;
  EXPECT_EQ(BeginTableChange(*desk, holder), ChangeStart::kRefused);
  EXPECT_EQ(holder, "unit_tests (process " + std::to_string(getpid()) + ")");
  EXPECT_GE(clock.MonotonicMs(), kDeskLockWait.count()) << "it waited on the desk's clock";
  EXPECT_FALSE(TakeOtherWritersChanges(*desk)) << "a writer at work is met at the next tick";
}

}  // namespace
