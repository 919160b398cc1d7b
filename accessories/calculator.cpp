// The paper-tape calculator: a tall window on the right half of the screen
// with a six-line display, four function keys and a keypad of twenty keys.
// The arithmetic lives in calculator_engine.cpp; this file draws it.
#include <array>
#include <string>
#include <string_view>

#include "accessories/calculator_engine.h"
#include "accessories/screens.h"
#include "codes/pc_colours.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "toolkit/console_services.h"

namespace {

constexpr int kBoxColour = kLightGrey, kLabelColour = kWhite, kDisplayColour = kLightGreen;
// The display text fills columns 8 to 33, wide enough for the 26 characters FormatNumber may give,
// and the box borders stand in columns 7 and 34.
constexpr int kDisplayColumn = 8;
constexpr std::size_t kDisplayWidth = 26;

// Every key label: the four function keys, then the keypad row by row.
constexpr std::array<std::string_view, 24> kKeyLabels = {
    "P(\xE3)", "R(\xFB)", "S(+/-)", "N(RND#)",       //
    "7",       "8",       "9",      "!",       "C",  //
    "4",       "5",       "6",      "X",       "/",  //
    "1",       "2",       "3",      "+",       "-",  //
    "0",       ".",       "^",      "=",       "M"};
// Each width is the label plus two borders: S(+/-) has 6 characters and gets 8. With gaps of 2 the
// boxes start in columns 3, 11, 19 and 29.
constexpr std::array<int, 4> kFunctionKeyWidths = {6, 6, 8, 9};
constexpr int kFunctionKeyRow = 9, kFunctionKeyColumn = 3;
// The function keys take rows 9 to 11, so the keypad follows directly at row 12; four rows of
// boxes three high end at row 23.
constexpr int kKeypadRow = 12, kKeypadColumn = 4, kKeypadRows = 4, kKeypadColumns = 5;
constexpr int kKeyWidth = 5, kKeyGap = 2;

void DrawDisplayBox(Desk& desk) {
  constexpr int kColumn = kDisplayColumn - 1;
  const int inner = static_cast<int>(kDisplayWidth);
  PrintAt(desk, kPopup, 1, kColumn, kBoxColour, kBlack,
          "\xC9" + std::string(inner, '\xCD') + "\xBB");
  for (int row = 2; row <= 7; ++row) {
    PrintAt(desk, kPopup, row, kColumn, kBoxColour, kBlack,
            "\xBA" + std::string(inner, ' ') + "\xBA");
  }
  PrintAt(desk, kPopup, 8, kColumn, kBoxColour, kBlack,
          "\xC8" + std::string(inner, '\xCD') + "\xBC");
}

// A single-line box three rows high with its label on the middle row.
void DrawKey(Desk& desk, int row, int column, int width, std::string_view label, int labelColumn) {
  // The width must be at least 2, since width - 2 becomes a string length.
  PrintAt(desk, kPopup, row, column, kBoxColour, kBlack,
          "\xDA" + std::string(width - 2, '\xC4') + "\xBF");
  PrintAt(desk, kPopup, row + 1, column, kBoxColour, kBlack,
          "\xB3" + std::string(width - 2, ' ') + "\xB3");
  PrintAt(desk, kPopup, row + 2, column, kBoxColour, kBlack,
          "\xC0" + std::string(width - 2, '\xC4') + "\xD9");
  // The label goes last because the middle row drawn above blanks the inside of the box.
  PrintAt(desk, kPopup, row + 1, labelColumn, kLabelColour, kBlack, label);
}

void DrawKeys(Desk& desk) {
  int column = kFunctionKeyColumn;
  for (std::size_t i = 0; i < kFunctionKeyWidths.size(); ++i) {
    int width = kFunctionKeyWidths[i];
    DrawKey(desk, kFunctionKeyRow, column, width, kKeyLabels[i], column + 1);
    column += width + kKeyGap;
  }
  // The keypad reads on in kKeyLabels after the four function keys, so its 20 labels are elements
  // 4 to 23.
  std::size_t label = kFunctionKeyWidths.size();
  for (int r = 0; r < kKeypadRows; ++r) {
    for (int c = 0; c < kKeypadColumns; ++c) {
      int row = kKeypadRow + 3 * r;
      int left = kKeypadColumn + c * (kKeyWidth + kKeyGap);
      DrawKey(desk, row, left, kKeyWidth, kKeyLabels[label++], left + 2);
    }
  }
}

// The result is exactly 26 characters long, so printing it also wipes what the row showed before:
// "12" becomes 24 blanks and the two digits. Cutting the text first keeps the subtraction from
// going below zero.
std::string RightAligned(std::string_view text) {
  text = text.substr(0, kDisplayWidth);
  return std::string(kDisplayWidth - text.size(), ' ') + std::string(text);
}

void DrawMemorySign(Desk& desk, bool shown) {
  constexpr std::array<std::string_view, 3> kSign = {"\xDA\xC4\xBF", "\xB3M\xB3", "\xC0\xC4\xD9"};
  for (int row = 1; row <= 3; ++row) {
    // The three blanks cover the same columns, 3 to 5, that the sign uses beside the display box.
    PrintAt(desk, kPopup, row, 3, kDisplayColour, kBlack, shown ? kSign[row - 1] : "   ");
  }
}

void ShowChanges(Desk& desk, CalculatorEngine& engine) {
  CalcChanges changes = engine.TakeChanges();
  if (changes.scrolled) {
    // Tape elements 0 to 4 go to rows 2 to 6. Element 5 is not drawn, since row 7 shows the entry
    // line.
    for (int line = 1; line <= 5; ++line) {
      PrintAt(desk, kPopup, line + 1, kDisplayColumn, kDisplayColour, kBlack,
              RightAligned(engine.Tape()[line - 1]));
    }
  }
  if (changes.display)
    PrintAt(desk, kPopup, 7, kDisplayColumn, kDisplayColour, kBlack, RightAligned(engine.Entry()));
  if (changes.sign) DrawMemorySign(desk, engine.MemorySignShown());
  // The tape rows need no test of their own here, because scrolled is reported together with
  // display.
  if (changes.display || changes.sign) desk.wm.WRefresh();
}

void OpenCalculatorWindow(Desk& desk) {
  OpenRightHalfPopup(desk, kBoxColour);
  DrawDisplayBox(desk);
  DrawKeys(desk);
  desk.wm.WRefresh();
  desk.wm.WColor(kPopup, kDisplayColour, kBlack);
}

}  // namespace

Next Calculator(Desk& desk) {
  OpenCalculatorWindow(desk);
  // The engine lives only as long as the window, so the tape and the memory start afresh at each
  // opening.
  CalculatorEngine engine(desk.services.random);
  ShowChanges(desk, engine);
  for (;;) {
    KeyCode key = desk.ReadKey();
    // The engine decides what a key means; a key that moves the window or leaves draws nothing on
    // the display.
    switch (engine.Press(key)) {
      case CalcAction::kLeave:
        return ReturnToMain(desk);
      case CalcAction::kMove:
        MovePopup(desk, ScanCodeOf(key));
        break;
      case CalcAction::kNone:
        ShowChanges(desk, engine);
        break;
    }
  }
}
