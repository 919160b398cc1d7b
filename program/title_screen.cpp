#include "program/title_screen.h"

#include <cstdint>
#include <string>

#include "codes/key_codes.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"

// The product name in block letters: full blocks with half blocks for the
// curves, RING over DECK.
const char* const kBanner[11] = {
    "      \xDB\xDB\xDB\xDB\xDB\xDD    \xDB\xDB\xDB\xDB\xDB\xDB   \xDB\xDD   \xDB   "
    "\xDE\xDB\xDB\xDB\xDB\xDD",
    "      \xDB    \xDB      \xDB\xDB     \xDB\xDB\xDD  \xDB   \xDB",
    "      \xDB\xDB\xDB\xDB\xDB\xDD      \xDB\xDB     \xDB \xDE\xDD \xDB   \xDB  \xDB\xDB\xDB",
    "      \xDB  \xDE\xDD       \xDB\xDB     \xDB  \xDE\xDB\xDB   \xDB    \xDB",
    "      \xDB   \xDE\xDB   \xDB\xDB\xDB\xDB\xDB\xDB   \xDB   \xDE\xDB   \xDE\xDB\xDB\xDB\xDB\xDD",
    "",
    "      \xDB\xDB\xDB\xDB\xDB\xDD   \xDB\xDB\xDB\xDB\xDB\xDB   \xDE\xDB\xDB\xDB\xDB\xDD   \xDB   "
    "\xDE\xDD",
    "      \xDB    \xDB   \xDB        \xDB        \xDB  \xDE\xDD",
    "      \xDB    \xDB   \xDB\xDB\xDB\xDB     \xDB        \xDB\xDB\xDB\xDB",
    "      \xDB    \xDB   \xDB        \xDB        \xDB  \xDE\xDD",
    "      \xDB\xDB\xDB\xDB\xDB\xDD   \xDB\xDB\xDB\xDB\xDB\xDB   \xDE\xDB\xDB\xDB\xDB\xDD   \xDB   "
    "\xDE\xDD",
};

namespace {
struct Legend {
  int row, column;
  const char* text;
};

// Positions follow the boxes DrawKeypad prints. Boxes start at columns 2, 10 and 18 and are 7
// wide, so a digit sits 3 columns in (5, 13, 21) and three letters start one column earlier.
// Letters take a box's second row and digits its third: the box at row 5 has them on rows 6 and 7.
constexpr Legend kKeypadLegends[] = {
    {2, 12, "ABC"},  {2, 20, "DEF"},  {3, 5, "1"},   {3, 13, "2"},  {3, 21, "3"},  {6, 4, "GHI"},
    {6, 12, "JKL"},  {6, 20, "MNO"},  {7, 5, "4"},   {7, 13, "5"},  {7, 21, "6"},  {10, 4, "PRS"},
    {10, 12, "TUV"}, {10, 20, "WXY"}, {11, 5, "7"},  {11, 13, "8"}, {11, 21, "9"}, {14, 12, "OPR"},
    {15, 5, "*"},    {15, 13, "0"},   {15, 21, "#"},
};

// Three boxes of 7 columns and two blanks make a row 23 columns wide.
std::string Repeat3(const std::string& box) {
  return box + " " + box + " " + box;
}

// Esc and Enter are how a user skips an opening: they only finish the
// title (Esc on the main screen would end the run before it was seen).
bool OnlyFinishesTheTitle(const KeyCode& key) {
  return key == OrdinaryKey(key::kEsc) || key == OrdinaryKey(key::kEnter);
}

// A key pressed during the title finishes it: true from then on. Any other
// key waits in the keyboard queue for the main screen.
bool TitleCutShort(Desk& desk, bool& finished) {
  if (finished || !desk.keyboard.Queue().empty()) return true;
  const KeyCode key = desk.services.console.ReadKey();
  if (key.empty()) return false;
  if (!OnlyFinishesTheTitle(key)) desk.keyboard.StuffKeys(key);
  finished = true;
  return true;
}

// The pause between two steps, ended by a key: the console wakes at the
// key, and what is left of the pause is not slept.
void TitlePause(Desk& desk, bool& finished, int n) {
  if (Desk::quitRequested) throw ShutdownRequested{};
  const std::int64_t end = desk.services.clock.MonotonicMs() + n + 1;
  desk.services.console.WaitForKey(n + 1, -1);
  if (TitleCutShort(desk, finished)) return;
  const std::int64_t left = end - desk.services.clock.MonotonicMs();
  if (left > 0) desk.Pause(static_cast<int>(left) - 1);
}

// SlideIn, where a key makes the window jump to its place.
void TitleSlideIn(Desk& desk, bool& finished, WindowHandle window, int row, int column) {
  for (int r = 27; r >= row; --r) {
    const bool cutShort = TitleCutShort(desk, finished);
    if (cutShort) r = row;
    desk.wm.WMove(window, r, column);
    desk.wm.WRefresh();
    if (!cutShort) TitlePause(desk, finished, 10);
  }
}

void DrawBanner(Desk& desk, bool& finished) {
  WindowManager& wm = desk.wm;
  wm.WHide(kPopup, 0);
  wm.WColor(kPopup, kWhite, kBlue);
  wm.WClear(kPopup);
  for (int row = 1; row <= 11; ++row) {
    wm.WLocate(kPopup, row, 2);
    wm.WPrint(kPopup, kBanner[row - 1]);
  }
  wm.WColor(kPopup, kLightCyan, kBlue);
  wm.WLocate(kPopup, 12, 48);
  wm.WPrint(kPopup, "Version 1.4");
  wm.WFrame(kPopup, kPopupFrame, kWhite, kBlue);
  wm.WShadow(kPopup, kShadowCell, kShadowColour, kBlack);
  TitleSlideIn(desk, finished, kPopup, 2, 17);
}

void DrawKeypad(Desk& desk, bool& finished) {
  WindowManager& wm = desk.wm;
  PlaceWindow(desk, kSecondPopup, kLightGrey, 27, 2);
  wm.WHide(kSecondPopup, 0);
  wm.WFrame(kSecondPopup, kPopupFrame, kWhite, kBlack);
  const std::string top = Repeat3("\xDA" + std::string(5, '\xC4') + "\xBF");
  const std::string side = Repeat3("\xB3" + std::string(5, ' ') + "\xB3");
  const std::string bottom = Repeat3("\xC0" + std::string(5, '\xC4') + "\xD9");
  for (int boxRow : {1, 5, 9, 13}) {
    const std::string* lines[4] = {&top, &side, &side, &bottom};
    for (int i = 0; i < 4; ++i) {
      wm.WLocate(kSecondPopup, boxRow + i, 2);
      wm.WPrint(kSecondPopup, *lines[i]);
    }
  }
  wm.WColor(kSecondPopup, kWhite, kBlack);
  for (const Legend& legend : kKeypadLegends) {
    wm.WLocate(kSecondPopup, legend.row, legend.column);
    wm.WPrint(kSecondPopup, legend.text);
  }
  TitleSlideIn(desk, finished, kSecondPopup, 8, 3);
}

void DrawSwitchReminder(Desk& desk, bool& finished) {
  WindowManager& wm = desk.wm;
  PlaceWindow(desk, kThirdPopup, kLightCyan, 27, 32);
  wm.WHide(kThirdPopup, 0);
  wm.WFrame(kThirdPopup, kPopupFrame, kYellow, kBlack);
  wm.WColor(kThirdPopup, kWhite, kBlack);
  wm.WLocate(kThirdPopup, 1, 1);
  wm.WPrintLine(kThirdPopup, "Load Toggles: /M(Mono) /C(Color) /N(No Modem)");
  wm.WPrint(kThirdPopup, "/S(Snow) /Ix(x=IRQ) /300 /1200 /2400 /9600 BPS");
  TitleSlideIn(desk, finished, kThirdPopup, 15, 32);
}
}  // namespace

void PlayTitleScreen(Desk& desk) {
  WindowManager& wm = desk.wm;
  // The windows keep these sizes only for the title; every screen resizes them.
  wm.WResize(kPopup, 12, 59);
  wm.WResize(kSecondPopup, 16, 26);
  wm.WResize(kThirdPopup, 2, 46);
  for (WindowHandle h = kPopup; h <= kThirdPopup; ++h) wm.WHide(h, 1);

  wm.WColor(kMainWindow, kLightCyan, kBlack);
  wm.WLocate(kMainWindow, 1, 1);
  wm.WPrint(kMainWindow, std::string(2000, '\xB1'));
  bool finished = false;  // a key was pressed: every window jumps to its place
  DrawBanner(desk, finished);
  DrawKeypad(desk, finished);
  DrawSwitchReminder(desk, finished);

  for (WindowHandle h : {kThirdPopup, kSecondPopup, kPopup}) {
    wm.WClear(h);
    wm.WHide(h, 1);
    wm.WRefresh();
  }
}
