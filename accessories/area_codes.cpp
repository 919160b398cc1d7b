// The area-code finder (A): browse the built-in table one place at a time,
// or type part of a place name or a code to list the entries that hold it.
#include <string>
#include <string_view>
#include <vector>

#include "accessories/area_code_table.h"
#include "accessories/screens.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "toolkit/console_services.h"

namespace {

// The list takes rows 11 to 23, whether it shows a browsed group or search hits.
constexpr int kListTop = 11;
constexpr std::size_t kListRows = 13;
// The text starts in column 10 and the inside of its box ends in column 39, so 29 characters reach
// column 38 and leave the last cell for the cursor mark.
constexpr std::size_t kSearchLimit = 29;
// A location of 43 characters fills columns 3 to 45 and the divider stands in 46, so a code in
// columns 51 to 53 touches neither.
constexpr int kCodeColumn = 51;

constexpr std::string_view kInstructions[] = {
    "Type the first few characters of the city, state,",
    "or province you are searching for, or type in the",
    "area code to find the matching location.",
    "Also use: \x18, \x19, Page Up, Page Down, Home, and End",
    "to scroll the listing.  Escape to exit.",
};
constexpr std::string_view kHeading = "     CITY, STATE OR PROVINCE           AREA CODE";

// Browsing and searching keep separate state: a search leaves browse alone, so a later Down steps
// on from the group last browsed, not from the entries found.
struct Finder {
  std::vector<AreaCodeEntry> table;
  std::vector<AreaCodeGroup> groups;
  std::string search;
  int browse = 1;  // the group shown, one-based
};

void DrawFrameItems(Desk& desk) {
  PrintAt(desk, kPopup, 10, 1, kYellow, kBlack,
          std::string(45, '\xC4') + '\xC2' + std::string(10, '\xC4'));
  for (int i = 0; i < 5; ++i) PrintAt(desk, kPopup, i + 1, 6, kWhite, kBlack, kInstructions[i]);
  PrintAt(desk, kPopup, 6, 8, kLightGrey, kBlack, '\xC9' + std::string(31, '\xCD') + '\xBB');
  PrintAt(desk, kPopup, 7, 8, kLightGrey, kBlack, '\xBA' + std::string(31, ' ') + '\xBA');
  PrintAt(desk, kPopup, 8, 8, kLightGrey, kBlack, '\xC8' + std::string(31, '\xCD') + '\xBC');
  PrintAt(desk, kPopup, 9, 8, kLightCyan, kBlack, kHeading);
}

void ClearList(Desk& desk) {
  // The divider belongs to the blank row: 44 blanks from column 2 put it in column 46, under the
  // tee that DrawFrameItems sets in row 10.
  const std::string blankRow = std::string(44, ' ') + '\xB3' + std::string(9, ' ');
  for (std::size_t i = 0; i < kListRows; ++i) {
    PrintAt(desk, kPopup, kListTop + static_cast<int>(i), 2, kYellow, kBlack, blankRow);
  }
}

void ShowEntry(Desk& desk, const AreaCodeEntry& entry, int row) {
  PrintAt(desk, kPopup, row, 3, kWhite, kBlack, entry.location);
  PrintAt(desk, kPopup, row, kCodeColumn, kWhite, kBlack, entry.code);
}

void ShowGroup(Desk& desk, const Finder& f) {
  ClearList(desk);
  // Group and entry numbers both count from one, hence the two subtractions. A group {5, 7} shows
  // table elements 4 to 6 on rows 11 to 13. Nothing here cuts a group short, so none may exceed
  // kListRows entries.
  const AreaCodeGroup& g = f.groups[static_cast<std::size_t>(f.browse - 1)];
  for (int n = g.first; n <= g.last; ++n) {
    ShowEntry(desk, f.table[static_cast<std::size_t>(n - 1)], kListTop + (n - g.first));
  }
  desk.wm.WRefresh();
}

// After a Backspace the trailing blank wipes the character that was removed.
void ShowSearchText(Desk& desk, const Finder& f, bool afterBackspace) {
  PrintAt(desk, kPopup, 7, 10, kWhite, kBlack, f.search);
  desk.wm.WColor(kPopup, kBlinkingWhite, kBlack);
  desk.wm.WPrint(kPopup, afterBackspace ? "_ " : "_");
  desk.wm.WRefresh();
}

void Search(Desk& desk, const Finder& f) {
  ClearList(desk);
  desk.wm.WRefresh();
  int row = kListTop;
  for (int n : SearchAreaCodes(f.table, f.search, kListRows)) {
    ShowEntry(desk, f.table[static_cast<std::size_t>(n - 1)], row++);
    desk.wm.WRefresh();
  }
}

// Browse keys answer true; other extended keys move the window.
bool Browse(Finder& f, int scanCode) {
  // At either end the number stays put but the key still counts as handled, so the group is drawn
  // again. That is also how browsing takes the list back after a search.
  const int last = static_cast<int>(f.groups.size());
  switch (scanCode) {
    case scan::kDown:
    case scan::kPgDn:
      if (f.browse < last) ++f.browse;
      return true;
    case scan::kUp:
    case scan::kPgUp:
      if (f.browse > 1) --f.browse;
      return true;
    case scan::kHome:
      f.browse = 1;
      return true;
    case scan::kEnd:
      f.browse = last;
      return true;
    default:
      return false;
  }
}

void Open(Desk& desk, Finder& f) {
  OpenPopup(desk, kPopup, 2, 24, 23, 56, kUnframed, kYellow);
  desk.wm.WFrame(kPopup, kPopupFrame, kYellow, kBlack);
  desk.popup.movableBounds = {2, 24, 2, 2};
  DrawFrameItems(desk);
  desk.wm.WRefresh();
  // Both tables must be filled before ShowGroup, which indexes them at once for group 1.
  f.table = BuildAreaCodeTable();
  f.groups = BuildAreaCodeGroups();
  ShowSearchText(desk, f, false);
  ShowGroup(desk, f);
}

}  // namespace

Next AreaCodes(Desk& desk) {
  Finder f;
  Open(desk, f);
  for (;;) {
    KeyCode key = PollKey(desk);
    HelpAnswer help = AnswerHelp(desk, "A - Area");
    if (help.next) return *help.next;
    if (help.asked) continue;
    if (key.empty()) continue;
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      if (Browse(f, scanCode)) {
        ShowGroup(desk, f);
      } else {
        MovePopup(desk, scanCode);
      }
      continue;
    }
    const int c = CharCodeAt(CapitalKey(key), 1);
    if (c == key::kBackspace) {
      if (f.search.empty()) continue;
      f.search.pop_back();
      ShowSearchText(desk, f, true);
      // When the last character goes, the list keeps the previous hits, because an empty text
      // would match the entries without narrowing them.
      if (!f.search.empty()) Search(desk, f);
    } else if (c == key::kEsc) {
      return ReturnToMain(desk);
    } else if (c >= ' ' && c <= 'Z' && f.search.size() < kSearchLimit) {
      f.search += static_cast<char>(c);
      ShowSearchText(desk, f, false);
      Search(desk, f);
    }
  }
}
