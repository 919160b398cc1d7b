#include "desk/desk_files.h"

#include "desk/desk.h"
#include "desk/popups.h"

namespace {
constexpr const char* kPleaseWait = " Please Wait While I Update The Entries.";
}  // namespace

bool LoadDirectory(Desk& desk) {
  switch (ReadDirectoryFile(desk.folder, desk.table)) {
    case DirectoryRead::kRead:
      return true;
    case DirectoryRead::kMissing:
      return SaveDirectoryFile(desk.folder, desk.table);
    case DirectoryRead::kUnreadable:
      desk.directoryUnreadable = true;
      return false;
    case DirectoryRead::kDamaged:
      return false;
  }
  return false;
}

Next SaveDirectory(Desk& desk) {
  ClosePopups(desk);
  OpenPopup(desk, kPopup, 8, 20, 1, 41, 7, 15);
  desk.wm.WPrint(kPopup, kPleaseWait);
  desk.wm.WRefresh();
  // An empty table must never replace a file that was there but could not be read.
  if (desk.directoryUnreadable || !SaveDirectoryFile(desk.folder, desk.table)) {
    return Next::Notice(kDiskErrorNotice);
  }
  ClosePopups(desk);
  return Next::DrawList();
}

void LoadSettings(Desk& desk) {
  desk.settings = LoadSettingsFile(desk.folder, desk.options.speedGiven, desk.options.modemSpeed);
}

Next SaveSettings(Desk& desk) {
  if (!SaveSettingsFile(desk.folder, desk.settings)) return Next::Notice(kDiskErrorNotice);
  return ReturnToMain(desk);
}
