#include "program/command_loop.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "accessories/screens.h"
#include "calendar/screens.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "directory/main_list.h"
#include "directory/screens.h"
#include "modem/screens.h"
#include "program/dial_on_start.h"
#include "program/leaving.h"
#include "settings/screens.h"

namespace {
struct LetterCommand {
  char letter;
  Screen screen;
  bool needsModem;
};

// Letters must be capitals, because they are compared with the capitalised key. A letter the
// switch in WhereKeyLeads already handles, such as E or H, would never be looked up here.
constexpr LetterCommand kLetterCommands[] = {
    {'M', ManualDial, true},      {'C', Calculator, false},     {'A', AreaCodes, false},
    {'T', TimeZones, false},      {'Q', QuickMemo, false},      {'G', Hangman, false},
    {'X', SetupScreen, false},    {'V', ViewCallLog, false},    {'N', EditNotes, false},
    {'S', SortDirectory, false},  {'Z', CalendarScreen, false}, {'F', FindScreen, false},
    {'P', PrintDirectory, false}, {'D', CommandShell, false},
};

// The screens that change the table: the directory's lock is taken for
// them first.
constexpr Screen kTableChanges[] = {InsertEntry, DeleteEntry, EditNotes, SortDirectory};

bool ChangesTheTable(const Next& next) {
  if (next.Is(Next::Kind::kDrawListAndEdit)) return true;
  if (!next.Is(Next::Kind::kScreen)) return false;
  return std::find(std::begin(kTableChanges), std::end(kTableChanges), next.screen) !=
         std::end(kTableChanges);
}

// Where one key leads; nothing when the key has no command.
std::optional<Next> WhereKeyLeads(Desk& desk, const KeyCode& key) {
  if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
    if (int to = NavigateTo(scanCode, desk.table.current, desk.table.count); to > 0) {
      desk.table.current = to;
      return Next::DrawList();
    }
    if (scanCode == scan::kIns) return Next::Open(InsertEntry);
    if (scanCode == scan::kDel) return Next::Open(DeleteEntry);
    return std::nullopt;
  }
  if (key.size() != 1) return std::nullopt;
  const char k = CapitalKey(key)[0];
  switch (k) {
    case key::kEsc:
      // With changes a save could not write, the way out tries again first.
      return desk.files.directoryUnsaved ? Next::Open(LeaveDesk) : Next::Shutdown();
    case key::kEnter:
      if (!desk.table.Current().HasNumber() || desk.options.noModem) return std::nullopt;
      return Next::ReadyToDial();
    case 'E':
      return Next::DrawListAndEdit();
    case 'H':
      return Next::ModemSetup(true, AfterSetup::kCommandLoop);
    default:
      break;
  }
  for (const LetterCommand& command : kLetterCommands) {
    if (command.letter != k) continue;
    if (command.needsModem && desk.options.noModem) return std::nullopt;
    return Next::Open(command.screen);
  }
  return std::nullopt;
}
}  // namespace

Next CommandLoop(Desk& desk) {
  for (;;) {
    // Nothing is open here: the table is PHONELIS again, so another
    // writer may have it, and what one wrote is shown.
    EndTableChange(desk);
    if (TakeOtherWritersChanges(desk)) return Next::DrawList();
    // A disk error met on another screen, or by F10 on this one.
    if (!desk.files.pendingDiskError.empty()) {
      return Next::DiskError(std::exchange(desk.files.pendingDiskError, {}));
    }
    if (std::optional<Next> dial = DialOnStart(desk)) return *dial;
    desk.call.dialMode = CallMode::kEntry;
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    HelpAnswer help = AnswerHelp(desk, "\xB3Moving");
    if (help.next) return *help.next;
    if (help.asked) continue;
    std::optional<Next> next = WhereKeyLeads(desk, key);
    if (!next) continue;
    if (ChangesTheTable(*next)) {
      std::string holder;
      switch (BeginTableChange(desk, holder)) {
        case ChangeStart::kReady:
          break;
        case ChangeStart::kReread:
          // The change is made to the directory as it is now, on screen.
          DrawListPage(desk);
          desk.wm.WRefresh();
          break;
        case ChangeStart::kRefused:
          EndTableChange(desk);
          return ShowNotice(desk, kBusyNotice, holder);
      }
    }
    return *next;
  }
}
