// Find (an incremental search over whole records) and sort (Shell's method
// over whole records in byte order).
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "codes/cp437.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "directory/main_list.h"
#include "directory/screens.h"

namespace {

constexpr std::size_t kMaxSearchLength = 21;
constexpr MovableBounds kFindBounds{2, 14, 2, 21};
constexpr int kTypedText = 15;
// The codes a search text takes: the printable ASCII and the CP437
// characters the user types in the terminal's own charset (not 255, a
// blank's look-alike).
constexpr int kFirstTyped = 32, kLastTyped = 254;

constexpr const char* kFindPrompt =
    " Type The Letters To Search For.  'F2' To Continue.  'Esc' Exits ";
// A blinking block stands for the cursor at the end of the search text.
constexpr const char* kBlockCursor = "\xDB";

struct FindState {
  std::string text;
  int start = 1;  // the first entry the next search looks at
};

void OpenFindWindow(Desk& desk) {
  WindowManager& wm = desk.wm;
  OpenPopup(desk, kPopup, 19, 9, 3, 65, kWhite, kYellow);
  desk.popup.movableBounds = kFindBounds;
  wm.WPrintLine(kPopup, kFindPrompt);
  wm.WPrintLine(kPopup, std::string(65, '\xC4'));
  wm.WColor(kPopup, kBlinkingWhite, kBlack);
  wm.WPrint(kPopup, std::string(" ") + kBlockCursor);
  wm.WRefresh();
}

void ShowSearchText(Desk& desk, const std::string& text) {
  PrintStoredAt(desk, kPopup, 3, 2, kTypedText, kBlack, text);
  // The blanks wipe the rest of a longer earlier text.
  desk.wm.WColor(kPopup, kBlinkingWhite, kBlack);
  desk.wm.WPrint(kPopup, kBlockCursor + std::string(18, ' '));
  desk.wm.WRefresh();
}

// The first entry from the search start on that holds the text anywhere in
// its 89 characters, across field borders too. No wrap-around.
std::optional<int> FindFrom(const DirectoryTable& table, const std::string& text, int start) {
  const std::string wanted = Cp437Upper(text);
  for (int i = start; i <= table.count; ++i) {
    if (Cp437Upper(table.Entry(i).record).find(wanted) != std::string::npos) return i;
  }
  return std::nullopt;
}

void Search(Desk& desk, FindState& state) {
  ShowSearchText(desk, state.text);
  std::optional<int> found = FindFrom(desk.table, state.text, state.start);
  if (!found) return;
  desk.table.current = *found;
  state.start = *found;
  // The list shows the found entry's page; the find window stays open above
  // it and the key loop goes on.
  DrawListPage(desk);
  desk.wm.WRefresh();
}

// Entries compare as whole records, byte by byte as unsigned codes.
bool Greater(const DirectoryEntry& a, const DirectoryEntry& b) {
  return std::lexicographical_compare(
      b.record.begin(), b.record.end(), a.record.begin(), a.record.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

bool IsSorted(const DirectoryTable& table) {
  for (int i = 1; i < table.count; ++i) {
    if (Greater(table.Entry(i), table.Entry(i + 1))) return false;
  }
  return true;
}

// Diminishing-gap insertion sort, gaps n div 2, n div 4, ..., 1. (The last
// halving to gap 0 would compare nothing, so the loop stops before it.)
void ShellSort(DirectoryTable& table) {
  const int n = table.count;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = 1; i <= n - gap; ++i) {
      for (int j = i; j > 0; j -= gap) {
        if (!Greater(table.Entry(j), table.Entry(j + gap))) break;
        std::swap(table.Entry(j), table.Entry(j + gap));
      }
    }
  }
}

}  // namespace

Next FindScreen(Desk& desk) {
  OpenFindWindow(desk);
  FindState state;
  for (;;) {
    if (state.start > desk.table.count) state.start = 1;
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    const int scanCode = ScanCodeOf(key);
    if (scanCode == scan::kF2) {
      state.start = state.start + 1 > desk.table.count ? 1 : state.start + 1;
      Search(desk, state);
      continue;
    }
    state.start = 1;
    HelpAnswer help = AnswerHelp(desk, "F - Find");
    if (help.next) return *help.next;
    // F1 then counts as an ordinary extended key of this screen.
    if (key == OrdinaryKey(key::kEsc) || key == OrdinaryKey(key::kEnter)) {
      return ReturnToMain(desk);
    }
    if (scanCode >= 0) {
      MovePopup(desk, scanCode);
      continue;
    }
    if (key.size() != 1) continue;
    const int code = static_cast<unsigned char>(key[0]);
    if (code == key::kBackspace) {
      if (!state.text.empty()) state.text.pop_back();
      Search(desk, state);
    } else if (code >= kFirstTyped && code <= kLastTyped) {
      state.text += key[0];
      if (state.text.size() > kMaxSearchLength) {
        state.text.resize(kMaxSearchLength);
        continue;
      }
      Search(desk, state);
    }
  }
}

Next SortDirectory(Desk& desk) {
  desk.clockEnabled = false;
  OpenPopup(desk, kPopup, 10, 20, 1, 38, kLightRed, kBlinkingWhite);
  desk.wm.WPrint(kPopup, " Please Wait While I Sort The Entries");
  desk.wm.WRefresh();
  if (IsSorted(desk.table)) {
    // Nothing moves, so nothing is written.
    ClosePopups(desk);
    desk.clockEnabled = true;
    return Next::CommandLoop();
  }
  desk.wm.WRefresh();
  ShellSort(desk.table);
  ClosePopups(desk);
  desk.clockEnabled = true;
  return SaveDirectory(desk);
}
