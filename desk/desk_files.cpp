#include "desk/desk_files.h"

#include "desk/desk.h"
#include "desk/popups.h"

namespace {
constexpr const char* kPleaseWait = " Please Wait While I Update The Entries.";
// Why a table is not saved over a PHONELIS that could not be read.
constexpr const char* kKeptUnreadable = "kept, it was unreadable";
}  // namespace

FileResult LoadDirectory(Desk& desk) {
  const std::filesystem::path path = DirectoryFilePath(desk.folder);
  std::string why;
  switch (ReadDirectoryFile(desk.folder, desk.table, &why)) {
    case DirectoryRead::kRead:
      return {};
    case DirectoryRead::kMissing:
      return SaveDirectoryFile(desk.folder, desk.table);
    case DirectoryRead::kUnreadable:
      desk.directoryUnreadable = true;
      break;
    case DirectoryRead::kDamaged:
      break;
  }
  return {false, path, why};
}

FileResult StoreDirectory(Desk& desk) {
  // An empty table must never replace a file that was there but could not be read.
  FileResult saved = desk.directoryUnreadable
                         ? FileResult{false, DirectoryFilePath(desk.folder), kKeptUnreadable}
                         : SaveDirectoryFile(desk.folder, desk.table);
  desk.directoryUnsaved = !saved;
  return saved;
}

FileResult SaveDirectoryNow(Desk& desk) {
  ClosePopups(desk);
  OpenPopup(desk, kPopup, 8, 20, 1, 41, 7, 15);
  desk.wm.WPrint(kPopup, kPleaseWait);
  desk.wm.WRefresh();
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
  desk.settings = LoadSettingsFile(desk.folder, desk.options.speedGiven, desk.options.modemSpeed);
}

Next SaveSettings(Desk& desk) {
  if (FileResult saved = SaveSettingsFile(desk.folder, desk.settings); !saved) {
    return Next::DiskError(saved.Reason());
  }
  return ReturnToMain(desk);
}
