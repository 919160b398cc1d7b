// The Q key: a 155-character scratch pad in a small movable window. It is
// never kept: every opening starts empty.
#include <algorithm>
#include <string>
#include <vector>

#include "accessories/screens.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/printer_wait.h"
#include "desk/reason_lines.h"
#include "desk/viewer.h"

namespace {

constexpr int kColumns = 39;
constexpr int kTextRows = 4;
constexpr int kMemoSize = 155;
// The fourth row shows one cell more than the memo holds; the cursor may
// rest there, a character never.
constexpr int kLastCell = kMemoSize;
constexpr int kLastRowStart = (kTextRows - 1) * kColumns;  // 117

constexpr int kTextColour = kLightCyan, kRuleColour = kYellow, kLabelColour = kWhite,
              kNotReadyColour = kLightRed;
constexpr int kCursorFg = 0, kCursorBg = 7;  // inverse: the cursor is not the terminal's
constexpr const char* kHelpTopic = "Q - Quick";
constexpr const char* kLegend = "F10        Esc       Tab        Ins";
constexpr const char* kNotReady = " The Printer Is Not Ready!  Try Again. ";
constexpr int kNotReadyPause = 2000;

struct Label {
  int column;
  const char* text;
};
constexpr Label kPrintLabel{4, "-Print"};
constexpr Label kExitLabel{15, "-Exit"};
constexpr Label kMoveLabels[] = {{25, "-Crsor"}, {25, "-Move  "}};
constexpr Label kInsertLabels[] = {{36, "-Off"}, {36, "-On "}};

struct Memo {
  std::string text = std::string(kMemoSize, ' ');
  int cursor = 0;
  bool insertMode = false;
  bool moveMode = false;
};

void PrintLabel(Desk& desk, const Label& label) {
  PrintAt(desk, kPopup, 6, label.column, kLabelColour, kBlack, label.text);
}

void DrawLegend(Desk& desk, const Memo& memo) {
  PrintAt(desk, kPopup, 6, 1, kTextColour, kBlack, kLegend);
  PrintLabel(desk, kPrintLabel);
  PrintLabel(desk, kExitLabel);
  PrintLabel(desk, kMoveLabels[memo.moveMode]);
  PrintLabel(desk, kInsertLabels[memo.insertMode]);
}

// The memo's cells as shown: the text and the always-blank last cell.
std::string Shown(const Memo& memo) {
  return memo.text + ' ';
}

void Redraw(Desk& desk, const Memo& memo) {
  // Control characters typed with Ctrl are shown as their glyphs, not obeyed.
  desk.wm.WControlCodes(kPopup, 0);
  const std::string shown = Shown(memo);
  for (int row = 1; row <= kTextRows; ++row) {
    PrintAt(desk, kPopup, row, 1, kTextColour, kBlack,
            std::string_view(shown).substr((row - 1) * kColumns, kColumns));
  }
  PrintAt(desk, kPopup, memo.cursor / kColumns + 1, memo.cursor % kColumns + 1, kCursorFg,
          kCursorBg, std::string_view(shown).substr(memo.cursor, 1));
  desk.wm.WControlCodes(kPopup, 1);
  desk.wm.WRefresh();
}

void Open(Desk& desk, Memo& memo) {
  OpenPopup(desk, kPopup, 7, 20, 6, kColumns, kYellow, kYellow);
  desk.wm.WRefresh();
  memo = Memo{};
  desk.popup.movableBounds = {2, 40, 2, 18};
  PrintAt(desk, kPopup, 5, 1, kRuleColour, kBlack, std::string(kColumns, '\xC4'));
  DrawLegend(desk, memo);
  PrintAt(desk, kPopup, 1, 1, kBlue, kWhite, " ");
  desk.wm.WRefresh();
}

void Type(Memo& memo, char c) {
  const int p = memo.cursor;
  if (memo.insertMode) {
    memo.text.insert(memo.text.begin() + p, c);
    memo.text.resize(kMemoSize);
  } else {
    memo.text[p] = c;
  }
  memo.cursor = p + 1;
}

// The blank last cell holds no character, so there is nothing to delete
// there.
void DeleteAt(Memo& memo, int p) {
  if (p >= kMemoSize) return;
  memo.text.erase(memo.text.begin() + p);
  memo.text.push_back(' ');
}

int EndOfText(const Memo& memo) {
  const std::size_t last = memo.text.find_last_not_of(' ');
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

int NextRowStart(int cursor) {
  return std::min(cursor / kColumns + 1, kTextRows - 1) * kColumns;
}

// Four lines of exactly 39 characters, trailing blanks included.
std::string PrintedMemo(const Memo& memo) {
  const std::string shown = Shown(memo);
  std::string lines;
  for (int row = 0; row < kTextRows; ++row)
    lines += shown.substr(row * kColumns, kColumns) + "\r\n";
  return lines;
}

bool SendToPrinter(Printer& printer, const std::string& lines) {
  if (!printer.Open()) return false;
  const bool written = printer.Write(lines);
  const bool closed = printer.Close();
  return written && closed;
}

void Print(Desk& desk, const Memo& memo) {
  // Esc ends a wait on the printer; the memo is then not printed.
  PrinterWait wait(desk);
  if (SendToPrinter(desk.services.printer, PrintedMemo(memo))) return;
  PrintAt(desk, kPopup, 6, 1, kNotReadyColour, kBlack, kNotReady);
  desk.wm.WRefresh();
  desk.Pause(kNotReadyPause);
  // The row has room for one message: the reason, where the printer knows
  // it, follows for as long.
  const std::vector<std::string> why =
      ReasonLines("", desk.services.printer.Failure(), kColumns - 2, 1);
  for (const std::string& line : why) {
    PrintAt(desk, kPopup, 6, 1, kNotReadyColour, kBlack, std::string(kColumns, ' '));
    PrintStoredAt(desk, kPopup, 6, 2, kTextColour, kBlack, line);
    desk.wm.WRefresh();
    desk.Pause(kNotReadyPause);
  }
  DrawLegend(desk, memo);
  desk.wm.WRefresh();
}

// A cursor move; one that is refused redraws nothing.
void MoveCursor(Desk& desk, Memo& memo, int to) {
  if (to < 0 || to > kLastCell || to == memo.cursor) return;
  memo.cursor = to;
  Redraw(desk, memo);
}

// The arrows: the window in move mode, else the cursor.
void Arrow(Desk& desk, Memo& memo, int scanCode) {
  if (memo.moveMode) {
    MovePopup(desk, scanCode);
    return;
  }
  const int c = memo.cursor;
  switch (scanCode) {
    case scan::kLeft:
      MoveCursor(desk, memo, c - 1);
      break;
    case scan::kRight:
      MoveCursor(desk, memo, c + 1);
      break;
    case scan::kUp:
      if (c >= kColumns) MoveCursor(desk, memo, c - kColumns);
      break;
    case scan::kDown:
      if (c < kLastRowStart) MoveCursor(desk, memo, c + kColumns);
      break;
    default:
      break;
  }
}

// The memo's extended keys; those it does not list are ignored.
void ExtendedKeyPressed(Desk& desk, Memo& memo, int scanCode) {
  switch (scanCode) {
    case scan::kF10:
      Print(desk, memo);
      break;
    case scan::kIns:
      memo.insertMode = !memo.insertMode;
      PrintLabel(desk, kInsertLabels[memo.insertMode]);
      desk.wm.WRefresh();
      break;
    case scan::kLeft:
    case scan::kRight:
    case scan::kUp:
    case scan::kDown:
      Arrow(desk, memo, scanCode);
      break;
    case scan::kDel:
      DeleteAt(memo, memo.cursor);
      Redraw(desk, memo);
      break;
    case scan::kHome:
      memo.cursor = 0;
      Redraw(desk, memo);
      break;
    case scan::kEnd:
      memo.cursor = EndOfText(memo);
      Redraw(desk, memo);
      break;
    default:
      break;
  }
}

void OrdinaryKeyPressed(Desk& desk, Memo& memo, char c) {
  switch (c) {
    case key::kBackspace:
      if (memo.cursor == 0) return;
      --memo.cursor;
      DeleteAt(memo, memo.cursor);
      break;
    case key::kTab:
      memo.moveMode = !memo.moveMode;
      PrintLabel(desk, kMoveLabels[memo.moveMode]);
      desk.wm.WRefresh();
      return;
    case key::kEnter:
      memo.cursor = NextRowStart(memo.cursor);
      break;
    default:
      // The last display cell cannot take a character.
      if (memo.cursor + 1 > kLastCell) return;
      Type(memo, c);
      break;
  }
  Redraw(desk, memo);
}

}  // namespace

Next QuickMemo(Desk& desk) {
  Memo memo;
  Open(desk, memo);
  for (;;) {
    KeyCode key = PollKey(desk);
    HelpAnswer help = AnswerHelp(desk, kHelpTopic);
    if (help.next) return *help.next;
    if (help.asked) continue;
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] == key::kEsc) return ReturnToMain(desk);
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      ExtendedKeyPressed(desk, memo, scanCode);
    } else {
      OrdinaryKeyPressed(desk, memo, key[0]);
    }
  }
}
