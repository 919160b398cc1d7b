/*
 * Checks the built-in city table and the finder window that searches it. The first tests call
 * FindCities without a screen; it returns indices into kCityTable, which are then compared by name
 * and zone. The later tests queue keys on the fake console, run the finder until the keys are used
 * up, and read the window back from the screen. Positions there are relative to the window: row 0
 * and column 0 are the frame, and row 1, column 1 is the first cell inside it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "accessories/finder_fixture.h"
#include "accessories/time_zone_table.h"
#include "fakes/screen_text.h"

namespace {

// ---- The built-in table ----

TEST(TimeZoneTable, HoldsEveryCityWithItsZone) {
  std::map<char, int> zones;
  for (const CityZone& c : kCityTable) {
    // A zone seen for the first time starts at zero, so the map ends up with just the letters the
    // table uses.
    ++zones[c.zone];
    // The zone label starts in column 28 of the list, so names must stay short. "NEW CASTLE, NEW
    // BRUNSWICK" uses all 25 characters.
    EXPECT_LE(c.name.size(), 25u) << c.name;
    // The finder turns typed letters into capitals, so a name with a small letter in it could not
    // be found past that letter.
    for (char ch : c.name) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << c.name;
  }
  // Comparing whole maps also fails on a zone letter that is not listed. The counts add up to 304
  // cities, so a new city changes one of them.
  EXPECT_EQ(
      zones,
      (std::map<char, int>{
          {'E', 149}, {'C', 88}, {'P', 29}, {'M', 28}, {'F', 5}, {'K', 3}, {'H', 1}, {'N', 1}}));
  EXPECT_EQ(kCityTable.front().name, "ABILENE, TX");
  EXPECT_EQ(kCityTable.back().name, "YUMA, AZ");
  // The fourth entry from the end, since the last index is 303; it moves if a city is added or
  // dropped before it.
  EXPECT_EQ(kCityTable[300].name, "WORCESTER, MA");
}

TEST(TimeZoneTable, CitiesAreSpeltAndZonedAsTheyAre) {
  const std::vector<std::pair<std::string_view, char>> cities = {
      {"ALEXANDRIA, VA", 'E'},       {"CHATTANOOGA, TN", 'E'},      {"EVANSVILLE, IN", 'C'},
      {"REGINA, SASKATCHEWAN", 'C'}, {"GANDER, NEWFOUNDLAND", 'N'}, {"BINGHAMTON, NY", 'E'},
      {"NIAGARA FALLS, NY", 'E'},    {"SAN BERNARDINO, CA", 'P'},
  };
  for (auto [name, zone] : cities) {
    // A limit of 2 is enough to show a duplicate: the full name must bring back a single index.
    std::vector<int> found = FindCities(name, 2);
    ASSERT_EQ(found.size(), 1u) << name;
    EXPECT_EQ(kCityTable[found[0]].zone, zone) << name;
    // Still in alphabetical order among its neighbours.
    EXPECT_LT(kCityTable[found[0] - 1].name, name);
    // Cities added here must not be the first or last of the table, which have no neighbour on one
    // side. The plain comparison also puts a blank before letters, while the table lists NEWPORT
    // NEWS ahead of NEW YORK, so not every city would pass.
    EXPECT_GT(kCityTable[found[0] + 1].name, name);
  }
}

// One search and what it must find; first and last stay empty when total is 0.
struct FindCase {
  std::string prefix;
  std::size_t total;  // with no limit
  std::string first, last;
};

TEST(TimeZoneTable, FindsCitiesByTheStartOfTheirName) {
  const std::vector<FindCase> cases = {
      {"NEW", 7, "NEW BEDFORD, MA", "NEWARK, NJ"},
      {"NEW Y", 1, "NEW YORK, NY", "NEW YORK, NY"},
      {"A", 21, "ABILENE, TX", "AUSTIN, TX"},
      {"SAN", 8, "SAN ANTONIO, TX", "SANTA FE, NM"},
      // A prefix longer than every name, and one found nowhere.
      {"WASHINGTON D.C. AND BEYOND", 0, "", ""},
      {"ZZ", 0, "", ""},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.prefix);
    // 1000 is more than the table holds, so nothing is cut off.
    std::vector<int> all = FindCities(c.prefix, 1000);
    // Stops the test on a wrong count, because front and back below need a list that is not empty.
    ASSERT_EQ(all.size(), c.total);
    if (c.total == 0) continue;
    EXPECT_EQ(kCityTable[all.front()].name, c.first);
    EXPECT_EQ(kCityTable[all.back()].name, c.last);
    // 13 is the number of rows in the window's list: "A" is cut from 21 to 13, while "NEW" keeps
    // its 7. The type is spelled out because the two arguments differ in type.
    EXPECT_EQ(FindCities(c.prefix, 13).size(), std::min<std::size_t>(c.total, 13));
  }
}

// ---- The screen ----

// The window's interior starts at screen row 2, column 41.
constexpr int kTop = 2, kLeft = 41;

// Hands the finder and its opening place to the shared fixture, which runs it and reads the
// window.
class TimeZonesTest : public FinderFixture {
 protected:
  TimeZonesTest() : FinderFixture(TimeZones, kTop, kLeft) {}
  // The list area as "name|label" per row, trailing empty rows cut.
  std::vector<std::string> Listed() { return FinderFixture::Listed(2, 26, 28, 11); }
};

TEST_F(TimeZonesTest, OpensWithItsLayoutAndAnEmptyList) {
  RunAndStay();
  const std::string picture = ScreenText(console, 1, 25, 40, 80);
  // The frame's top, ten rows of text and rule, 13 list rows and the frame's bottom make up the 25
  // screen rows. The list therefore starts in window row 11.
  const std::string blankRow = "║                                       ║\n";
  std::string list;
  for (int i = 0; i < 13; ++i) list += blankRow;
  EXPECT_EQ(picture,
            "╔═══════════════════════════════════════╗\n"
            "║  Type in the first few characters of  ║\n"
            "║  the city name you are searching for. ║\n"
            "║          Press Escape to exit.        ║\n"
            "║                                       ║\n"
            "║   ╔═══════════════════════════════╗   ║\n"
            "║   ║ _                             ║   ║\n"
            "║   ╚═══════════════════════════════╝   ║\n"
            "║                            TIME ZONE  ║\n"
            "║        CITY NAME          +/- EASTERN ║\n"
            "║───────────────────────────────────────║\n" +
                list + "╚═══════════════════════════════════════╝\n");
  struct Colour {
    int row, col;
    std::uint8_t attr;
  };
  // The word Escape, from column 17, stands out in 0x0B within a line in 0x0F. The empty field's
  // underscore at 6,6 has the blink bit set, 0x8F.
  for (Colour c : std::vector<Colour>{{0, 0, 0x0E},
                                      {1, 3, 0x0F},
                                      {3, 11, 0x0F},
                                      {3, 17, 0x0B},
                                      {3, 24, 0x0F},
                                      {5, 4, 0x07},
                                      {6, 6, 0x8F},
                                      {8, 29, 0x0B},
                                      {9, 9, 0x0B},
                                      {10, 1, 0x0E},
                                      {10, 39, 0x0E}}) {
    EXPECT_EQ(ShownAttr(c.row, c.col), c.attr) << c.row << "," << c.col;
  }
}

// The text field is compared over the length of shown, so a blank after the underscore also checks
// that the cell behind it has been cleared.
struct ScreenCase {
  const char* name;
  std::vector<KeyCode> keys;
  std::string shown;  // row 6 from column 6
  std::vector<std::string> listed;
};

std::vector<KeyCode> Keys(const std::string& text) {
  std::vector<KeyCode> keys;
  // Makes a key of one character; keys are strings, since extended keys need more than a
  // character.
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

// Joins key lists, so that Keys("YO") + bs + bs + bs queues Y, O and three Backspaces.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(TimeZonesTest, ListsTheCitiesThatBeginWithTheTypedText) {
  const std::vector<KeyCode> bs = {KeyCode(1, key::kBackspace)};
  // In table order, where NEWPORT NEWS stands before NEW YORK. A search for "NEW " must therefore
  // go on past NEWPORT NEWS to find NEW YORK, as the backspace case expects.
  const std::vector<std::string> newCities = {
      "NEW BEDFORD, MA|EASTERN    ",  "NEW CASTLE, NEW BRUNSWICK|ATLANTIC +1",
      "NEW HAVEN, CT|EASTERN    ",    "NEW ORLEANS, LA|CENTRAL  -1",
      "NEWPORT NEWS, VA|EASTERN    ", "NEW YORK, NY|EASTERN    ",
      "NEWARK, NJ|EASTERN    "};
  // Labels are 11 characters wide, with blanks where there is no difference, so they wipe whatever
  // stood there. After "A" has filled 13 rows, "SAN" needs 8 and the other five must come back
  // empty. With 29 characters the underscore is in column 35, right against the box side, 0xBA, in
  // column 36.
  const std::vector<ScreenCase> cases = {
      {"lower case is taken as upper", Keys("new"), "NEW_ ", newCities},
      {"a blank narrows the prefix", Keys("NEW Y"), "NEW Y_", {"NEW YORK, NY|EASTERN    "}},
      {"thirteen rows at most",
       Keys("A"),
       "A_",
       {"ABILENE, TX|CENTRAL  -1", "AKRON, OH|EASTERN    ", "ALBANY, NY|EASTERN    ",
        "ALBUQUERQUE, NM|MOUNTAIN -2", "ALEXANDRIA, VA|EASTERN    ", "ALLENTOWN, PA|EASTERN    ",
        "ALTOONA, PA|EASTERN    ", "AMARILLO, TX|CENTRAL  -1", "ANCHORAGE, AK|ALASKA   -4",
        "ANDERSON, IN|EASTERN    ", "ANNAPOLIS, MD|EASTERN    ", "ANN ARBOR, MI|EASTERN    ",
        "APPLETON, WI|CENTRAL  -1"}},
      {"a shorter list clears the longer one",
       Keys("A") + bs + Keys("SAN"),
       "SAN_",
       {"SAN ANTONIO, TX|CENTRAL  -1", "SAN BERNARDINO, CA|PACIFIC  -3",
        "SAN DIEGO, CA|PACIFIC  -3", "SAN FRANCISCO, CA|PACIFIC  -3", "SAN JOSE, CA|PACIFIC  -3",
        "SAN JUAN, PR|ATLANTIC +1", "SANTA BARBARA, CA|PACIFIC  -3", "SANTA FE, NM|MOUNTAIN -2"}},
      {"digits and punctuation change nothing",
       Keys("NEW Y,1.-"),
       "NEW Y_",
       {"NEW YORK, NY|EASTERN    "}},
      {"backspace searches the shorter text",
       Keys("NEW Y") + bs,
       "NEW _ ",
       {"NEW BEDFORD, MA|EASTERN    ", "NEW CASTLE, NEW BRUNSWICK|ATLANTIC +1",
        "NEW HAVEN, CT|EASTERN    ", "NEW ORLEANS, LA|CENTRAL  -1", "NEW YORK, NY|EASTERN    "}},
      {"backspace to empty leaves the last list",
       Keys("YO") + bs + bs + bs,
       "_ ",
       {"YORK, PA|EASTERN    ", "YOUNGSTOWN, OH|EASTERN    ", "YUMA, AZ|MOUNTAIN -2"}},
      {"hawaii", Keys("HON"), "HON_", {"HONOLULU, HI|HAWAII   -5"}},
      {"newfoundland", Keys("GAN"), "GAN_", {"GANDER, NEWFOUNDLAND|NEWFNDL +1\xAB"}},
      {"no match empties the list", Keys("HOQ"), "HOQ_", {}},
      // The thirtieth character would spoil the prefix if it were taken.
      {"twenty-nine characters at most",
       Keys(std::string(29, ' ') + "Z"),
       std::string(29, ' ') + "_\xBA",
       {}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const KeyCode& k : c.keys) console.keys.push_back(k);
    // The finder opens afresh for each case, so the keys begin with an empty field.
    RunAndStay();
    EXPECT_EQ(Shown(6, 6, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(Listed(), c.listed);
  }
  // These read the screen of the last case. Cell 6,6 now holds a typed blank in 0x0F where the
  // empty field had its blinking underscore.
  EXPECT_EQ(ShownAttr(11, 2), 0x0F);
  EXPECT_EQ(ShownAttr(6, 6), 0x0F);
}

TEST_F(TimeZonesTest, ArrowKeysMoveTheWindowSidewaysOnly) {
  // Right has no effect because the window opens at its limit: 39 columns from 41 on, plus the
  // frame, reach column 80.
  for (int s : {scan::kRight, scan::kDown, scan::kHome, scan::kPgDn}) console.PressExtended(s);
  console.Type("Z");  // arrows do nothing more: the text goes on as typed
  RunAndStay();
  EXPECT_EQ(desk->popup.placement.column, 41);
  EXPECT_EQ(desk->popup.placement.row, 2);
  EXPECT_EQ(Shown(6, 6, 2), "Z_");

  // 39 steps lead from column 41 to column 2, so the remaining presses test the limit.
  for (int i = 0; i < 45; ++i) console.PressExtended(scan::kLeft);
  console.PressExtended(scan::kUp);
  RunAndStay();
  EXPECT_EQ(desk->popup.placement.column, 2);
  EXPECT_EQ(desk->popup.placement.row, 2);
  EXPECT_EQ(console.Text(1, 1, 1), "\xC9");
  // Window column 3 is screen column 2 + 3 - 1 = 4.
  EXPECT_EQ(console.Text(2, 4, 7), "Type in");
}

TEST_F(TimeZonesTest, EscapeLeavesTheMainScreenAsItWas) {
  // Typing first puts seven cities on the screen, so Escape has more than an empty window to clear
  // away.
  console.Type("NEW");
  ExpectEscapeLeavesTheMainScreen();
}

TEST_F(TimeZonesTest, F1AsksForHelpOnItsTopic) {
  ExpectF1AsksForHelpOn("T - Time");
}

TEST_F(TimeZonesTest, HelpComesBackToTheFinder) {
  // Row 6, column 6 is the first cell of the text field.
  ExpectHelpComesBack("T - Time", 6, 6);
}

}  // namespace
