/*
 * Checks the area code finder in two layers: the table, its groups and the search are called
 * directly, then the window is run with keys queued on a console and its cells are read back. Keys
 * must be queued before RunAndStay, and the text and attribute checks come after it. Entry numbers
 * in groups and search results start at 1 while the vectors and kAreaCodeData start at 0, so entry
 * n is element n - 1. Both layers use the same places and codes, so a change to the table's texts
 * or order shows up in both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "accessories/area_code_table.h"
#include "accessories/finder_fixture.h"
#include "fakes/screen_text.h"

namespace {

// ---- The built-in table ----

TEST(AreaCodeTable, HoldsEveryEntryInItsField) {
  std::vector<AreaCodeEntry> table = BuildAreaCodeTable();
  ASSERT_EQ(table.size(), 143u);
  for (const AreaCodeEntry& e : table) {
    // Locations are filled with blanks to the full width: the Alabama text is 40 characters and
    // carries 3 blanks. The search for "DA  " further down relies on that fill.
    EXPECT_EQ(e.location.size(), 43u) << e.location;
    ASSERT_EQ(e.code.size(), 3u) << e.location;
    // A std::string counts a zero byte like any other character, so the size check alone would let
    // a terminator in the last column pass.
    EXPECT_NE(e.location.back(), '\0');
  }
  EXPECT_EQ(table[0].location, "ALABAMA (Birmingham, Mobile, Huntsville)   ");
  EXPECT_EQ(table[0].code, "205");
  // Texts kept exactly, odd spacing included; the longest fills the field.
  EXPECT_EQ(table[25].location, "FLORIDA (Daytona, Jacksonville,Tallahassee)");
  EXPECT_EQ(table[86].location.substr(0, 28), "NEW YORK (NYC: Staten Island");
  EXPECT_EQ(table[142].location.substr(0, 18), "YUKON (Whitehorse)");
  EXPECT_EQ(table[142].code, "403");
}

// Each group is a whole run of consecutive entries with the same place.
TEST(AreaCodeTable, GroupsAreTheRunsOfOnePlace) {
  std::vector<AreaCodeGroup> groups = BuildAreaCodeGroups();
  ASSERT_EQ(groups.size(), 67u);
  // Carrying the expected start from group to group proves that the groups leave no gap and share
  // no entry: they begin at 1 and must end by expecting 144, one past the last of the 143 entries.
  int expectedFirst = 1;
  int largest = 0;
  for (const AreaCodeGroup& g : groups) {
    // This check and the next stop the test on failure because the numbers are used as array
    // indexes just below.
    ASSERT_EQ(g.first, expectedFirst);
    ASSERT_LE(g.first, g.last);
    std::string_view place = PlaceOf(kAreaCodeData[g.first - 1].location);
    for (int n = g.first; n <= g.last; ++n) {
      EXPECT_EQ(PlaceOf(kAreaCodeData[n - 1].location), place) << "entry " << n;
    }
    // Element g.last, counted from 0, is the entry after the group. It must belong to another
    // place, or one run has been split in two. The group ending at 143 has no entry after it.
    if (g.last < 143) {
      EXPECT_NE(PlaceOf(kAreaCodeData[g.last].location), place) << "entry " << g.last + 1;
    }
    largest = std::max(largest, g.last - g.first + 1);
    expectedFirst = g.last + 1;
  }
  EXPECT_EQ(expectedFirst, 144);
  // The largest group is California, entries 8 to 20, which is 13 entries. The list has 13 rows
  // (window rows 11 to 23), so a longer group would not fit.
  EXPECT_EQ(largest, 13);
  // The eighth group starts at entry 8, so the seven groups before it hold one entry each.
  EXPECT_EQ(groups[7].first, 8);
  EXPECT_EQ(groups[7].last, 20);
  // A text without a bracketed part is its own place.
  EXPECT_EQ(PlaceOf("WASHINGTON D.C."), "WASHINGTON D.C.");
}

// The expected entries are numbered from 1 and stand in table order; an empty list means that
// nothing matches.
struct SearchCase {
  std::string text;
  std::vector<int> entries;
};

TEST(AreaCodeTable, SearchFindsTheTextAnywhereInTheKey) {
  const std::vector<SearchCase> cases = {
      // Not a prefix match: New Orleans comes first; stops at 13.
      {"NEW", {51, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86}},
      {"403", {3, 94, 143}},
      {"LOUIS", {49, 51, 52, 68}},
      {"21", {14, 38, 42, 64, 88, 96, 108, 127}},
      // Blanks match the fill of the location field.
      {"DA  ", {6}},
      {"(NYC", {86, 87, 88}},
      // Spelt as the cities spell themselves.
      {"BINGHAMTON", {82}},
      {"BISMARCK", {93}},
      // The key is in upper case: lower-case search text never matches.
      {"new", {}},
      {"ZZZ", {}},
  };
  std::vector<AreaCodeEntry> table = BuildAreaCodeTable();
  for (const SearchCase& c : cases) {
    // The limit of 13 is what ends the "NEW" case at entry 86: entry 87, New York's Staten Island,
    // matches too but would be the fourteenth.
    EXPECT_EQ(SearchAreaCodes(table, c.text, 13), c.entries) << c.text;
  }
}

// ---- The screen ----

// The window's interior starts at screen row 2, column 24.
constexpr int kTop = 2, kLeft = 24;

class AreaCodesTest : public FinderFixture {
 protected:
  AreaCodesTest() : FinderFixture(AreaCodes, kTop, kLeft) {}
  // The list area as "location|code" per row, trailing empty rows cut.
  std::vector<std::string> Listed() { return FinderFixture::Listed(3, 43, 51, 3); }
};

TEST_F(AreaCodesTest, OpensOnTheFirstGroupWithItsLayout) {
  RunAndStay();
  // Screen columns 23-80: the frame and the 56 interior columns.
  EXPECT_EQ(ScreenText(console, 1, 25, 23, 80),
            "╔════════════════════════════════════════════════════════╗\n"
            "║     Type the first few characters of the city, state,  ║\n"
            "║     or province you are searching for, or type in the  ║\n"
            "║     area code to find the matching location.           ║\n"
            "║     Also use: ↑, ↓, Page Up, Page Down, Home, and End  ║\n"
            "║     to scroll the listing.  Escape to exit.            ║\n"
            "║       ╔═══════════════════════════════╗                ║\n"
            "║       ║ _                             ║                ║\n"
            "║       ╚═══════════════════════════════╝                ║\n"
            "║            CITY, STATE OR PROVINCE           AREA CODE ║\n"
            "║─────────────────────────────────────────────┬──────────║\n"
            "║  ALABAMA (Birmingham, Mobile, Huntsville)   │    205   ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "║                                             │          ║\n"
            "╚════════════════════════════════════════════════════════╝\n");
  // Attributes are PC text mode bytes: the low four bits are the text colour, the next three the
  // background, and the top bit blinks. The cursor's 0x8F is therefore bright white 0x0F plus
  // 0x80.
  EXPECT_EQ(console.AttrAt(1, 23), 0x0E);  // yellow frame
  EXPECT_EQ(ShownAttr(1, 6), 0x0F);        // instructions
  EXPECT_EQ(ShownAttr(6, 8), 0x07);        // search box
  EXPECT_EQ(ShownAttr(7, 10), 0x8F);       // blinking cursor
  EXPECT_EQ(ShownAttr(9, 13), 0x0B);       // heading
  EXPECT_EQ(ShownAttr(10, 1), 0x0E);       // separator
  EXPECT_EQ(ShownAttr(12, 46), 0x0E);      // divider
  EXPECT_EQ(ShownAttr(11, 3), 0x0F);       // entry
  EXPECT_EQ(ShownAttr(11, 51), 0x0F);
}

// One run of the window: the scan codes pressed in order, and the rows listed afterwards.
struct BrowseCase {
  const char* name;
  std::vector<int> scans;
  std::vector<std::string> listed;
};

TEST_F(AreaCodesTest, BrowsesOneGroupAtATimeWithinTheTable) {
  const std::vector<std::string> california = {"CALIFORNIA (Anaheim)|714",
                                               "CALIFORNIA (Bakersfield, Santa Barbara)|805",
                                               "CALIFORNIA (Beverly Hills, Long Beach)|310",
                                               "CALIFORNIA (Burbank)|818",
                                               "CALIFORNIA (Corona)|909",
                                               "CALIFORNIA (Fresno)|209",
                                               "CALIFORNIA (Los Angeles)|213",
                                               "CALIFORNIA (Oakland)|510",
                                               "CALIFORNIA (Sacramento)|916",
                                               "CALIFORNIA (San Diego)|619",
                                               "CALIFORNIA (San Francisco)|415",
                                               "CALIFORNIA (San Jose)|408",
                                               "CALIFORNIA (Santa Rosa)|707"};
  using namespace scan;
  // Page Up and Page Down move by one group, just as Up and Down do. California is the eighth
  // group, so seven Downs reach it. The last case goes one group past it with eight, then steps
  // back twice, over California to the seventh group.
  const std::vector<BrowseCase> cases = {
      {"down", {kDown}, {"ALASKA (Fairbanks, Anchorage)|907"}},
      {"page down", {kPgDn, kPgDn}, {"ALBERTA (Edmonton, Calgary)|403"}},
      {"up at the first group", {kUp, kPgUp}, {"ALABAMA (Birmingham, Mobile, Huntsville)|205"}},
      {"end", {kEnd}, {"YUKON (Whitehorse)|403"}},
      {"down at the last group", {kEnd, kDown, kPgDn}, {"YUKON (Whitehorse)|403"}},
      {"up from the end", {kEnd, kUp}, {"WYOMING (Casper, Cheyenne)|307"}},
      {"home", {kEnd, kHome}, {"ALABAMA (Birmingham, Mobile, Huntsville)|205"}},
      {"the largest group fills the list",
       {kDown, kDown, kDown, kDown, kDown, kDown, kDown},
       california},
      // A short group after a long one leaves no rows of it behind.
      {"page up after california",
       {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kPgUp, kPgUp},
       {"BRITISH COLUMBIA (Vancouver)|604"}},
  };
  for (const BrowseCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int s : c.scans) console.PressExtended(s);
    // Each run begins again at the first group: one Down gives Alaska, yet the next case's two
    // Page Downs give Alberta, the third group.
    RunAndStay();
    EXPECT_EQ(Listed(), c.listed);
    // Row 23 is the last list row; its divider must survive both a full list and the clearing of a
    // long one.
    EXPECT_EQ(Shown(23, 46, 1), "\xB3");
    EXPECT_EQ(desk->popup.placement.row, kTop);  // Up and Down browse, they never move the window
  }
}

TEST_F(AreaCodesTest, TypedTextIsSearchedAnywhereInTheTable) {
  // Typed letters are put in upper case before the search. SearchAreaCodes itself finds nothing
  // for "new", as the table test shows.
  console.Type("new");
  RunAndStay();
  EXPECT_EQ(Shown(7, 10, 5), "NEW_ ");
  // The cell that first held the blinking cursor now holds a steady N; after three letters the
  // cursor is at column 10 + 3 = 13.
  EXPECT_EQ(ShownAttr(7, 10), 0x0F);
  EXPECT_EQ(ShownAttr(7, 13), 0x8F);
  EXPECT_EQ(Listed(), (std::vector<std::string>{
                          "LOUISIANA (Baton Rouge, New Orleans)|504",
                          "NEW BRUNSWICK (St John)|506",
                          "NEW HAMPSHIRE (Manchester, Nashua)|603",
                          "NEW JERSEY (Atlantic City, Trenton)|609",
                          "NEW JERSEY (Belvidere)|908",
                          "NEW JERSEY (Jersey City, Newark)|201",
                          "NEW MEXICO (Albuquerque, Santa Fe)|505",
                          "NEW YORK (Albany, Schenectady)|518",
                          "NEW YORK (Binghamton, Elmira)|607",
                          "NEW YORK (Buffalo, Rochester)|716",
                          "NEW YORK (Hempstead)|516",
                          "NEW YORK (Mt Vernon, Poughkeepsie)|914",
                          "NEW YORK (NYC: Bronx, Brooklyn, Queens)|718",
                      }));
}

TEST_F(AreaCodesTest, ANarrowerSearchClearsTheRowsOfTheLastOne) {
  console.Type("NEW");
  for (int i = 0; i < 3; ++i) console.Press(key::kBackspace);
  console.Type("403");
  RunAndStay();
  EXPECT_EQ(Shown(7, 10, 4), "403_");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ALBERTA (Edmonton, Calgary)|403",
                                                "NORTHWEST TERRITORIES (Yellowknife)|403",
                                                "YUKON (Whitehorse)|403"}));
  // Row 14 is the first below the three results in rows 11 to 13. The 54 cells from column 2 are
  // 44 blanks, the divider at column 46 and 9 blanks, so clearing must spare the divider.
  EXPECT_EQ(Shown(14, 2, 54), std::string(44, ' ') + "\xB3" + std::string(9, ' '));
}

// The length of `shown` decides how many cells are compared; a blank after the cursor proves that
// no deleted character is left there.
struct EditCase {
  const char* name;
  std::vector<KeyCode> keys;
  std::string shown;  // row 7 from column 10
  std::vector<std::string> listed;
};

TEST_F(AreaCodesTest, SearchTextEditing) {
  const KeyCode bs(1, key::kBackspace);
  // The matches for "Q" anywhere in the key, hence Dubuque, Albuquerque and Queens beside Quebec.
  // Emptying the text starts no new search, so these rows stay until a browse key returns to the
  // groups.
  const std::vector<std::string> quebec = {"IOWA (Burlington, Davenport,Dubuque,Keokuk)|319",
                                           "NEW MEXICO (Albuquerque, Santa Fe)|505",
                                           "NEW YORK (NYC: Bronx, Brooklyn, Queens)|718",
                                           "QUEBEC (Montreal)|514",
                                           "QUEBEC (Quebec City)|418",
                                           "QUEBEC (Sherbrooke)|819"};
  // In the last case the 29 characters taken fill columns 10 to 38, the cursor stands at 39 and
  // the box's right side at 40, so a thirtieth would leave the cursor no room.
  const std::vector<EditCase> cases = {
      {"characters above Z and backspace on empty are ignored",
       {bs, "[", "{", "~", "\x80", "4", "0", "3", "5"},
       "4035_ ",
       {}},
      {"backspace that leaves text searches again",
       {"4", "0", "3", "5", bs},
       "403_ ",
       {"ALBERTA (Edmonton, Calgary)|403", "NORTHWEST TERRITORIES (Yellowknife)|403",
        "YUKON (Whitehorse)|403"}},
      {"backspace to empty keeps the results", {"q", bs}, "_ ", quebec},
      {"until a browse key",
       {"q", bs, ExtendedKey(scan::kHome)},
       "_ ",
       {"ALABAMA (Birmingham, Mobile, Huntsville)|205"}},
      // The thirtieth character would spoil the match if it were taken.
      {"twenty-nine characters at most",
       {"N", "E", "W", " ", "Y", "O", "R", "K", " ", "(", "N", "Y", "C", ":", " ",
        "S", "T", "A", "T", "E", "N", " ", "I", "S", "L", "A", "N", "D", ")", "X"},
       "NEW YORK (NYC: STATEN ISLAND)_\xBA",
       {"NEW YORK (NYC: Staten Island)|718"}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const KeyCode& k : c.keys) console.keys.push_back(k);
    // The search text starts empty on each run, so no case sees the keys of the one before.
    RunAndStay();
    EXPECT_EQ(Shown(7, 10, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(Listed(), c.listed);
  }
}

TEST_F(AreaCodesTest, SidewaysKeysMoveTheWindowWithinItsBounds) {
  console.PressExtended(scan::kRight);
  RunAndStay();
  // The interior is 56 columns wide, so at column 24 it ends at 79 with the frame at 80, the
  // screen's edge. Right has no room to move it.
  EXPECT_EQ(desk->popup.placement.column, 24);
  EXPECT_EQ(console.Text(1, 23, 1), "\xC9");

  // From column 24 to the limit at 2 is 22 columns, so 30 presses overrun it. Column 2 leaves
  // column 1 for the frame.
  for (int i = 0; i < 30; ++i) console.PressExtended(scan::kLeft);
  console.PressExtended(scan::kF5);  // not an arrow: stays where it is
  RunAndStay();
  EXPECT_EQ(desk->popup.placement.column, 2);
  EXPECT_EQ(desk->popup.placement.row, 2);
  EXPECT_EQ(console.Text(1, 1, 1), "\xC9");
  // The contents move with the frame: list column 3 is now screen column 2 + 3 - 1 = 4.
  EXPECT_EQ(console.Text(12, 4, 7), "ALABAMA");
}

TEST_F(AreaCodesTest, EscapeLeavesTheMainScreenAsItWas) {
  // The search and the browse key each redraw the list first, so Escape is tried on a window that
  // has changed since it opened.
  console.Type("NEW");
  console.PressExtended(scan::kDown);
  ExpectEscapeLeavesTheMainScreen();
}

TEST_F(AreaCodesTest, F1AsksForHelpOnItsTopic) {
  ExpectF1AsksForHelpOn("A - Area");
  EXPECT_EQ(desk->popup.placement.column, 24);  // F1 is not a move key
}

TEST_F(AreaCodesTest, HelpComesBackToTheFinder) {
  // 7 and 10 are the window row and column of the cursor in an empty search box.
  ExpectHelpComesBack("A - Area", 7, 10);
}

}  // namespace
