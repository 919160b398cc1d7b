// The manual dial keypad: a telephone keypad with a number display, for
// numbers that are not in the directory.
#include <optional>
#include <string>

#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "modem/screens.h"

namespace {
// The display is 31 columns wide inside its frame (5 to 35). With 29 characters a full number
// starts at column 6 and ends at 34, so a blank stays on either side.
constexpr int kMaxDigits = 29;
constexpr int kDisplayEnd = 35;  // the number's last character stands at column 34

struct KeyRow {
  const char* letters[3];
  const char* digits[3];
};

constexpr KeyRow kKeyRows[4] = {
    {{"   ", "ABC", "DEF"}, {"1", "2", "3"}},
    {{"GHI", "JKL", "MNO"}, {"4", "5", "6"}},
    {{"PRS", "TUV", "WXY"}, {"7", "8", "9"}},
    {{"   ", "OPR", "   "}, {"*", "0", "#"}},
};

constexpr ColouredText kLegend[] = {
    {kLightCyan, 20, 12, ","},        {kWhite, 20, 14, "- 2 Second Delay"},
    {kLightCyan, 21, 8, "Del"},       {kWhite, 21, 12, "- Restart"},
    {kLightCyan, 21, 24, "Esc"},      {kWhite, 21, 28, "- Exit"},
    {kLightCyan, 22, 7, "Backspace"}, {kWhite, 22, 17, "- Erase Last Digit"},
    {kLightCyan, 23, 3, "Enter"},     {kWhite, 23, 9, "- Dial"},
    {kLightCyan, 23, 17, "Tab"},      {kWhite, 23, 21, "- Dial With Prefix"},
};

// Letters A-Y as on a telephone dial (Q is 7); Z has no digit.
constexpr char kDialDigits[] = "2223334445556667777888999";

// One line of three key boxes side by side. Each box is 7 characters and 2 blanks, which gives the
// step of 9 columns that DrawKeypad uses for the labels.
std::string KeyLine(char left, char fill, char right) {
  std::string one = std::string(1, left) + std::string(5, fill) + right + "  ";
  return one + one + one;
}

void DrawKeypad(Desk& desk) {
  PrintAt(desk, kPopup, 1, 4, kLightGrey, kBlack, "\xC9" + std::string(31, '\xCD') + "\xBB");
  PrintAt(desk, kPopup, 2, 4, kLightGrey, kBlack, "\xBA" + std::string(31, ' ') + "\xBA");
  PrintAt(desk, kPopup, 3, 4, kLightGrey, kBlack, "\xC8" + std::string(31, '\xCD') + "\xBC");
  for (int k = 0; k < 4; ++k) {
    // Boxes are four rows high and stand without a gap: tops at 4, 8, 12 and 16, the last ending
    // at 19, just above the legend.
    int top = 4 + 4 * k;
    PrintAt(desk, kPopup, top, 8, kLightGrey, kBlack, KeyLine('\xDA', '\xC4', '\xBF'));
    PrintAt(desk, kPopup, top + 1, 8, kLightGrey, kBlack, KeyLine('\xB3', ' ', '\xB3'));
    PrintAt(desk, kPopup, top + 2, 8, kLightGrey, kBlack, KeyLine('\xB3', ' ', '\xB3'));
    PrintAt(desk, kPopup, top + 3, 8, kLightGrey, kBlack, KeyLine('\xC0', '\xC4', '\xD9'));
  }
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i) {
      PrintAt(desk, kPopup, 5 + 4 * k, 10 + 9 * i, kWhite, kBlack, kKeyRows[k].letters[i]);
      PrintAt(desk, kPopup, 6 + 4 * k, 11 + 9 * i, kWhite, kBlack, kKeyRows[k].digits[i]);
    }
  }
  PrintTexts(desk, kPopup, kLegend);
}

// Right-aligned: "555" starts at column 32. A longer number covers the one before it, but a
// shorter one leaves old characters at the left, so BlankDisplay must come first.
void ShowNumber(Desk& desk) {
  const std::string& number = desk.call.manualNumber;
  PrintAt(desk, kPopup, 2, kDisplayEnd - static_cast<int>(number.size()), kLightGreen, kBlack,
          number);
  desk.wm.WRefresh();
}

// Clears only between the frame's sides and does not refresh; the caller does that.
void BlankDisplay(Desk& desk) {
  PrintAt(desk, kPopup, 2, 5, kLightGreen, kBlack, std::string(31, ' '));
}

// The character a key adds to the number, if any.
std::optional<char> DialCharacter(const KeyCode& key) {
  // Rules out the empty code and longer ones, such as those of extended keys.
  if (key.size() != 1) return std::nullopt;
  char c = key[0];
  // Capitals only, so the caller passes the key through CapitalKey first. 'R' is index 17 and
  // gives '7'.
  if (c >= 'A' && c <= 'Y') return kDialDigits[c - 'A'];
  if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',') return c;
  return std::nullopt;
}
}  // namespace

// Collects the number in desk.call.manualNumber, where the DIALER window reads it after this popup
// has closed; dialMode tells it whether to put the dial prefix in front.
Next ManualDial(Desk& desk) {
  OpenRightHalfPopup(desk, kLightGrey);
  DrawKeypad(desk);
  desk.wm.WRefresh();
  desk.call.manualNumber.clear();

  for (;;) {
    const KeyCode key = CapitalKey(PollKey(desk));
    if (key.empty()) continue;
    HelpAnswer help = AnswerHelp(desk, "M - Manual");
    if (help.next) return *help.next;
    if (help.asked) continue;
    // Without a number, Enter and Tab drop through to DialCharacter, which has nothing for them,
    // so an empty number is never dialled from here.
    const bool haveNumber = !desk.call.manualNumber.empty();
    if (key[0] == key::kEnter && haveNumber) {
      desk.call.dialMode = CallMode::kManual;
      ClosePopups(desk);
      return Next::ReadyToDial();
    }
    if (key[0] == key::kTab && haveNumber) {
      desk.call.dialMode = CallMode::kManualWithPrefix;
      ClosePopups(desk);
      return Next::ReadyToDial();
    }
    if (key[0] == key::kEsc) return ReturnToMain(desk);
    const int scanCode = ScanCodeOf(key);
    if (scanCode == scan::kDel) {
      desk.call.manualNumber.clear();
      BlankDisplay(desk);
      desk.wm.WRefresh();
      continue;
    }
    if (key[0] == key::kBackspace) {
      // pop_back on an empty string is undefined.
      if (!haveNumber) continue;
      BlankDisplay(desk);
      desk.call.manualNumber.pop_back();
      ShowNumber(desk);
      continue;
    }
    if (scanCode >= 0) MovePopup(desk, scanCode);
    std::optional<char> c = DialCharacter(key);
    // At 29 characters further digits are ignored; Backspace and Del still work, being handled
    // above.
    if (!c || static_cast<int>(desk.call.manualNumber.size()) >= kMaxDigits) continue;
    desk.call.manualNumber += *c;
    ShowNumber(desk);
  }
}
