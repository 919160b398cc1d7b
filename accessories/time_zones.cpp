// The time-zone finder (T): type the first letters of a city and the cities
// of the built-in table that begin with them are listed with their zone.
#include <string>
#include <string_view>

#include "accessories/screens.h"
#include "accessories/time_zone_table.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "toolkit/console_services.h"

namespace {

constexpr int kListTop = 11;
constexpr std::size_t kListRows = 13;
// The text starts in column 6 and the inside of the box ends in column 35, so 29 characters reach
// column 34 and the cursor mark takes the last cell.
constexpr std::size_t kSearchLimit = 29;
// A name of 25 characters ends in column 26, which leaves one blank before the label; its 11
// characters end in column 38.
constexpr int kLabelColumn = 28;

constexpr std::string_view kLine =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// The rule must reach from column 1 to column 39, where the list's blank rows also end.
static_assert(kLine.size() == 39);

constexpr ColouredText kItems[] = {
    {kWhite, 1, 3, "Type in the first few characters of"},
    {kWhite, 2, 3, "the city name you are searching for."},
    {kWhite, 3, 11, "Press"},
    {kLightCyan, 3, 17, "Escape"},
    {kWhite, 3, 24, "to exit."},
    {kLightCyan, 8, 29, "TIME ZONE "},
    {kLightCyan, 9, 9, "CITY NAME          +/- EASTERN"},
    {kYellow, 10, 1, kLine},
    {kBlinkingWhite, 6, 6, "_"},
};

void DrawSearchBox(Desk& desk) {
  const std::string bar(31, '\xCD');
  PrintAt(desk, kPopup, 5, 4, kLightGrey, kBlack, '\xC9' + bar + '\xBB');
  PrintAt(desk, kPopup, 6, 4, kLightGrey, kBlack, '\xBA' + std::string(31, ' ') + '\xBA');
  PrintAt(desk, kPopup, 7, 4, kLightGrey, kBlack, '\xC8' + bar + '\xBC');
}

void Open(Desk& desk) {
  OpenRightHalfPopup(desk, kYellow);
  // The box goes first, since its middle row would blank the "_" that kItems puts in row 6, column
  // 6. ShowSearch puts the mark in that same cell when the text is empty.
  DrawSearchBox(desk);
  PrintTexts(desk, kPopup, kItems);
  desk.wm.WRefresh();
}

// An empty search leaves the list showing what it showed.
void ShowSearch(Desk& desk, const std::string& search, bool afterBackspace) {
  PrintAt(desk, kPopup, 6, 6, kWhite, kBlack, search);
  desk.wm.WColor(kPopup, kBlinkingWhite, kBlack);
  // When the S of BOS is removed, the mark lands on the S and the blank on the old mark.
  desk.wm.WPrint(kPopup, afterBackspace ? "_ " : "_");
  desk.wm.WRefresh();
  // Any name begins with an empty prefix, so going on would list the first 13 cities.
  if (search.empty()) return;
  const std::string blanks(38, ' ');
  for (std::size_t i = 0; i < kListRows; ++i) {
    PrintAt(desk, kPopup, kListTop + static_cast<int>(i), 2, kWhite, kBlack, blanks);
  }
  desk.wm.WRefresh();
  int row = kListTop;
  // These indexes count from zero and go straight into the table. The limit of 13 ends the list on
  // row 23.
  for (int i : FindCities(search, kListRows)) {
    const CityZone& city = kCityTable[static_cast<std::size_t>(i)];
    PrintAt(desk, kPopup, row, 2, kWhite, kBlack, city.name);
    PrintAt(desk, kPopup, row, kLabelColumn, kWhite, kBlack, ZoneLabel(city.zone));
    ++row;
  }
  desk.wm.WRefresh();
}

}  // namespace

Next TimeZones(Desk& desk) {
  Open(desk);
  std::string search;
  for (;;) {
    KeyCode key = PollKey(desk);
    HelpAnswer help = AnswerHelp(desk, "T - Time");
    if (help.next) return *help.next;
    if (help.asked) continue;
    if (key.empty()) continue;
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      MovePopup(desk, scanCode);
      continue;
    }
    const int c = CharCodeAt(CapitalKey(key), 1);
    if (c == key::kEsc) return ReturnToMain(desk);
    if (c == key::kBackspace) {
      // There must be a character for pop_back to remove.
      if (search.empty()) continue;
      search.pop_back();
      ShowSearch(desk, search, true);
    } else if (((c >= 'A' && c <= 'Z') || c == ' ') && search.size() < kSearchLimit) {
      // The table's names are in upper case, so the capital form of the key is what can match.
      // Digits and punctuation are ignored, as are further letters once 29 characters are held.
      search += static_cast<char>(c);
      ShowSearch(desk, search, false);
    }
  }
}
