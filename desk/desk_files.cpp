#include "desk/desk_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "codes/pc_colours.h"
#include "desk/desk.h"
#include "desk/popups.h"

namespace {
constexpr const char* kPleaseWait = " Please Wait While I Update The Entries.";
// Why a table is not saved over a PHONELIS that could not be read.
constexpr const char* kKeptUnreadable = "kept, it was unreadable";
// How often the desk looks again while another writer holds the lock.
constexpr int kLockRetryMs = 50;

void ShowPleaseWait(Desk& desk) {
  ClosePopups(desk);
  OpenPopup(desk, kPopup, 8, 20, 1, 41, kLightGrey, kWhite);
  desk.wm.WPrint(kPopup, kPleaseWait);
  desk.wm.WRefresh();
}

bool LockHeld(const Desk& desk) {
  return !desk.files.folderLock || desk.files.folderLock->DirectoryHeld();
}

// The directory's lock, waiting up to kDeskLockWait in short pauses (a
// signal still ends the desk meanwhile); `holder` names who kept it.
bool HoldDirectoryLock(Desk& desk, std::string& holder) {
  if (LockHeld(desk)) return true;
  const std::filesystem::path path = DirectoryFilePath(desk.files.folder);
  const std::int64_t deadline = desk.services.clock.MonotonicMs() + kDeskLockWait.count();
  for (;;) {
    switch (desk.files.folderLock->TakeDirectory(path, std::chrono::milliseconds(0))) {
      case LockOutcome::kHeld:
        return true;
      case LockOutcome::kUnavailable:
        holder = desk.files.folderLock->Directory().Reason();
        return false;
      case LockOutcome::kInUse:
        break;
    }
    if (desk.services.clock.MonotonicMs() >= deadline) {
      holder = desk.files.folderLock->Directory().Holder().Text();
      return false;
    }
    desk.Pause(kLockRetryMs);
  }
}

bool SameRecord(const DirectoryEntry& a, const DirectoryEntry& b) {
  return a == b;
}

bool SameName(const DirectoryEntry& a, const DirectoryEntry& b) {
  return a.Name() == b.Name();
}

// The entry of `fresh` that is `old`'s current one: the same record
// nearest to where it was, else the same name, else the same place.
int SameEntry(const DirectoryTable& old, const DirectoryTable& fresh) {
  const DirectoryEntry& was = old.Entry(old.current);
  for (bool (*same)(const DirectoryEntry&, const DirectoryEntry&) : {SameRecord, SameName}) {
    int best = 0;
    for (int i = 1; i <= fresh.count; ++i) {
      if (same(fresh.Entry(i), was) &&
          (best == 0 || std::abs(i - old.current) < std::abs(best - old.current))) {
        best = i;
      }
    }
    if (best != 0) return best;
  }
  return std::clamp(old.current, 1, fresh.count);
}

// Reads PHONELIS again into the table (the lock held); true when the table
// changed. A file that cannot be read whole leaves the table as it is.
bool RereadDirectory(Desk& desk) {
  const std::filesystem::path path = DirectoryFilePath(desk.files.folder);
  desk.files.directoryStamp = StampOf(path);
  auto fresh = std::make_unique<DirectoryTable>();
  if (ReadDirectoryFile(desk.files.folder, *fresh) != DirectoryRead::kRead) return false;
  desk.files.directoryUnreadable = false;
  fresh->current = SameEntry(desk.table, *fresh);
  fresh->pageTop = desk.table.pageTop;
  const bool changed = fresh->count != desk.table.count || fresh->slots != desk.table.slots ||
                       fresh->current != desk.table.current;
  desk.table = *fresh;
  return changed;
}

bool ReplacedSinceRead(const Desk& desk) {
  const std::optional<FileStamp> now = StampOf(DirectoryFilePath(desk.files.folder));
  return now && now != desk.files.directoryStamp;
}

// Before a change, the bytes themselves: a rewrite in place (a PHONELIS
// with hard links) within the file system's clock step of the last read
// keeps its stamp.
bool DiffersFromTable(const Desk& desk) {
  std::string bytes;
  return ReadWholeFile(DirectoryFilePath(desk.files.folder), bytes) &&
         bytes != FormatDirectory(desk.table);
}
}  // namespace

FileResult LoadDirectory(Desk& desk) {
  const std::filesystem::path path = DirectoryFilePath(desk.files.folder);
  // Read under the lock, so that a writer rewriting the file in place (a
  // PHONELIS with hard links) is never read half done.
  std::string holder;
  const bool locked = HoldDirectoryLock(desk, holder);
  desk.files.directoryStamp = StampOf(path);
  std::string why;
  FileResult loaded{false, path, {}};
  switch (ReadDirectoryFile(desk.files.folder, desk.table, &why)) {
    case DirectoryRead::kRead:
      loaded = {};
      break;
    case DirectoryRead::kMissing:
      loaded = locked ? StoreDirectory(desk) : FileResult{};
      desk.files.directoryUnsaved = false;
      break;
    case DirectoryRead::kUnreadable:
      desk.files.directoryUnreadable = true;
      loaded.error = why;
      break;
    case DirectoryRead::kDamaged:
      loaded.error = why;
      break;
  }
  EndTableChange(desk);
  return loaded;
}

FileResult StoreDirectory(Desk& desk) {
  const std::filesystem::path path = DirectoryFilePath(desk.files.folder);
  std::string holder;
  FileResult saved;
  if (desk.files.directoryUnreadable) {
    // An empty table must never replace a file that was there but could not be read.
    saved = {false, path, kKeptUnreadable};
  } else if (!HoldDirectoryLock(desk, holder)) {
    saved = {false, path, "in use by " + holder};
  } else {
    saved = SaveDirectoryFile(desk.files.folder, desk.table);
    if (saved) desk.files.directoryStamp = StampOf(path);
  }
  desk.files.directoryUnsaved = !saved;
  return saved;
}

ChangeStart BeginTableChange(Desk& desk, std::string& holder) {
  if (!desk.files.folderLock) return ChangeStart::kReady;
  if (!desk.files.folderLock->DirectoryHeld() &&
      desk.files.folderLock->TakeDirectory(DirectoryFilePath(desk.files.folder),
                                           std::chrono::milliseconds(0)) != LockOutcome::kHeld) {
    ShowPleaseWait(desk);
    const bool held = HoldDirectoryLock(desk, holder);
    ClosePopups(desk);
    if (!held) return ChangeStart::kRefused;
  }
  // Unsaved changes are the desk's own, kept under the lock all along.
  if (desk.files.directoryUnsaved || desk.files.directoryUnreadable) return ChangeStart::kReady;
  if (!ReplacedSinceRead(desk) && !DiffersFromTable(desk)) return ChangeStart::kReady;
  RereadDirectory(desk);
  return ChangeStart::kReread;
}

void EndTableChange(Desk& desk) {
  if (desk.files.folderLock && !desk.files.directoryUnsaved)
    desk.files.folderLock->ReleaseDirectory();
}

bool TakeOtherWritersChanges(Desk& desk) {
  if (!desk.files.folderLock || desk.files.directoryUnsaved || !ReplacedSinceRead(desk))
    return false;
  // A writer still at work is met again at the next tick.
  if (desk.files.folderLock->TakeDirectory(DirectoryFilePath(desk.files.folder),
                                           std::chrono::milliseconds(0)) != LockOutcome::kHeld) {
    return false;
  }
  const bool changed = RereadDirectory(desk);
  EndTableChange(desk);
  return changed;
}

FileResult SaveDirectoryNow(Desk& desk) {
  ShowPleaseWait(desk);
  FileResult saved = StoreDirectory(desk);
  // A failure's notice takes the window over at once.
  if (saved) ClosePopups(desk);
  return saved;
}

Next SaveDirectory(Desk& desk) {
  if (FileResult saved = SaveDirectoryNow(desk); !saved) return Next::DiskError(saved.Reason());
  return Next::DrawList();
}

void LoadSettings(Desk& desk) {
  desk.settings =
      LoadSettingsFile(desk.files.folder, desk.options.speedGiven, desk.options.modemSpeed);
}

Next SaveSettings(Desk& desk) {
  if (FileResult saved = SaveSettingsFile(desk.files.folder, desk.settings); !saved) {
    return Next::DiskError(saved.Reason());
  }
  return ReturnToMain(desk);
}
