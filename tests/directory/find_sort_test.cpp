// Find over whole records and sort in byte order, through the fake console
// and the real PHONELIS in the fixture's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "codes/scan_codes.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "directory/main_list.h"
#include "directory/people_desk.h"
#include "directory/screens.h"

namespace {

KeyCode Ext(int scanCode) {
  return ExtendedKey(scanCode);
}
const KeyCode kF2 = Ext(scan::kF2);
const KeyCode kBs = OrdinaryKey(key::kBackspace);

// Makes one key of each byte of the text, so a CP437 letter such as \x81 counts as a single key
// press, then appends the keys in `after`, such as F2 or Backspace, which no plain text can spell.
std::vector<KeyCode> Typed(const std::string& text, std::vector<KeyCode> after = {}) {
  std::vector<KeyCode> keys;
  for (char c : text) keys.push_back(std::string(1, c));
  keys.insert(keys.end(), after.begin(), after.end());
  return keys;
}

// Script only queues keys; nothing reads them until a screen runs. A script that does not end with
// a key that leaves the screen makes the fake console throw once its patience runs out, and
// several tests use that to look at the screen while the window is still up.
class FindSort : public PeopleDesk {
 protected:
  void Script(const std::vector<KeyCode>& keys) {
    for (const KeyCode& k : keys) console.keys.push_back(k);
  }
};

const std::string kFullName = "Katherine Worthingtox";  // all 21 characters
// Thirty digits leave no blank between number and notes in the record, which the search for
// "890zed" depends on.
const std::string kFullNumber = "123456789012345678901234567890";

// The tests name these entries by position, counted from 1, so adding or reordering people changes
// the expected results below. Entry 8 matches none of the searched texts, which makes it a useful
// starting highlight.
const std::vector<Person> kPeople = {
    {"Anna", "555-0101", "plays smash ball"},  // 1
    {"Ann", "555-0102", "Gardener"},           // 2
    {"Cy Smith", "555-0103", ""},              // 3
    {kFullName, "555-7777", ""},               // 4
    {"Zoe", kFullNumber, "Zed"},               // 5
    {"Fay", "555-0106", "Gardener too"},       // 6
    {"Gus", "", "drives"},                     // 7
    {"Hal", "", ""},                           // 8
};

TEST_F(FindSort, FindShowsItsWindowWithABlinkingBlockForTheEmptyText) {
  Load(kPeople, 1);
  console.patience = 3;
  // No key is scripted, so the throw stops the screen at its first wait and leaves the freshly
  // drawn window on the console for the checks below.
  EXPECT_THROW(FindScreen(*desk), std::runtime_error);
  EXPECT_EQ(console.Text(19, 9, 65),
            " Type The Letters To Search For.  'F2' To Continue.  'Esc' Exits ");
  EXPECT_EQ(console.AttrAt(19, 9), 14);
  EXPECT_EQ(console.Text(20, 9, 65), std::string(65, '\xC4'));
  EXPECT_EQ(console.Text(21, 9, 3), " \xDB ");
  EXPECT_EQ(console.AttrAt(21, 10), 0x8F);  // blinking white
  EXPECT_EQ(console.At(18, 8).ch, 0xC9);
  EXPECT_EQ(console.AttrAt(18, 8), 15);
}

// Each case runs on a newly loaded table and ends with Esc, which leaves the highlight where the
// search put it. The search runs after every key, over the name, number and notes as one padded
// string.
TEST_F(FindSort, FindMatchesTheTextAnywhereInTheRecordFromTheSearchStart) {
  struct Case {
    const char* what;
    int current;
    std::vector<KeyCode> keys;
    int found;
  };
  // With "gardener" the letters stop at entry 2 and one F2 moves on to 6. Three presses still
  // leave 6, and only the fourth gets back to 2, so running out of matches does not wrap at once.
  // The two empty-text cases start with entry 5 highlighted and end at 1 and 2: the search start
  // is entry 1, not the highlighted entry.
  const std::vector<Case> cases = {
      {"letters in any case, counting from entry 1", 8, Typed("sM"), 1},
      {"a longer text narrows the search", 8, Typed("smi"), 3},
      {"Ann followed by a blank is not Anna", 8, Typed("ann "), 2},
      {"across the name and number", 8, Typed("TOX555"), 4},
      {"across the number and notes", 8, Typed("890zed"), 5},
      {"no match keeps the current entry", 4, Typed("qqq"), 4},
      {"F2 steps on to the next match", 1, Typed("gardener", {kF2}), 6},
      {"no later match keeps the last one", 1, Typed("gardener", {kF2, kF2, kF2}), 6},
      {"F2 past the end starts again at entry 1", 1, Typed("gardener", {kF2, kF2, kF2, kF2}), 2},
      {"Backspace on an empty text finds entry 1", 5, {kBs}, 1},
      {"F2 with an empty text takes the next entry", 5, {kF2}, 2},
      {"Backspace widens the search again", 8, Typed("ann x", {kBs, kBs}), 1},
      {"another key starts from entry 1 again", 1, Typed("gardener", {kF2, kBs}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(kPeople, c.current);
    Script(c.keys);
    console.Press(key::kEsc);
    EXPECT_TRUE(FindScreen(*desk).Is(Next::Kind::kCommandLoop));
    EXPECT_EQ(desk->table.current, c.found);
    // An empty queue shows that the screen took every key, including the closing Esc, and did not
    // return early.
    EXPECT_TRUE(console.keys.empty());
    EXPECT_TRUE(desk->wm.IsHidden(1));
  }
}

// Case folding has to cover the CP437 letters above 127 as well as A to Z. In the strings a hex
// escape runs on through any following hex digit, so a letter from a to f must not come directly
// after one.
TEST_F(FindSort, FindTakesTheTypedCp437LettersInEitherCase) {
  const std::vector<Person> people = {{"Mull", "555-0101", "cafe"},
                                      {"M\x81ller", "555-0102", "Caf\x82"}};  // Müller, Café
  // For "caf\x85" the first three letters already find entry 1 through its notes "cafe"; the last
  // letter then matches nothing and the highlight stays there. For "m\x81ll" the "m" alone finds
  // entry 1 and the second letter moves on to 2.
  const std::pair<std::string, int> cases[] = {
      {"m\x81ll", 2},    // as typed
      {"M\x9aLLER", 2},  // in capitals
      {"CAF\x90", 2},    // an accented capital
      {"mull", 1},       // u is no ü
      {"caf\x85", 1},    // à has no capital, and no entry holds it: no match
  };
  for (const auto& [typed, found] : cases) {
    SCOPED_TRACE(typed);
    Load(people, 1);
    Script(Typed(typed));
    console.Press(key::kEsc);
    EXPECT_TRUE(FindScreen(*desk).Is(Next::Kind::kCommandLoop));
    EXPECT_EQ(desk->table.current, found);
  }
}

// The name is in the table twice, as entries 4 and 9. F2 brings the highlight to 9, and a search
// run again for the extra Q would start from entry 1 and fall back to 4, so staying on 9 shows
// that the key was dropped.
TEST_F(FindSort, FindKeepsTwentyOneCharactersAndShowsThem) {
  std::vector<Person> people = kPeople;
  people.push_back({kFullName, "", "again"});  // entry 9
  Load(people, 8);
  console.patience = 3;
  // The 22nd character makes no search: the second match stays current.
  Script(Typed(kFullName, {kF2, OrdinaryKey('Q')}));
  EXPECT_THROW(FindScreen(*desk), std::runtime_error);
  EXPECT_EQ(desk->table.current, 9);
  EXPECT_EQ(console.Text(21, 10, 22), kFullName + "\xDB");

  // Nor is it kept, so Backspace then leaves twenty.
  Load(people, 8);
  // Had the Q been stored, Backspace would remove only that and leave all 21 letters. Instead the
  // twentieth letter is the last one shown, and the blinking block sits at column 10 + 20 = 30.
  Script(Typed(kFullName + "Q", {kBs}));
  EXPECT_THROW(FindScreen(*desk), std::runtime_error);
  EXPECT_EQ(desk->table.current, 4);
  EXPECT_EQ(console.Text(21, 10, 22), kFullName.substr(0, 20) + "\xDB ");
  EXPECT_EQ(console.AttrAt(21, 10), 15);
  EXPECT_EQ(console.AttrAt(21, 30), 0x8F);
}

// Six Backspaces cut the eleven characters of "plays smash" to "plays". The 22 cells read back are
// the longest text plus its block: 5 letters, the block and 16 blanks.
TEST_F(FindSort, ShorterTextWipesTheRestOfTheLongerOne) {
  Load(kPeople, 1);
  Script(Typed("plays smash", {kBs, kBs, kBs, kBs, kBs, kBs}));
  console.patience = 3;
  EXPECT_THROW(FindScreen(*desk), std::runtime_error);
  EXPECT_EQ(console.Text(21, 10, 22), "plays\xDB" + std::string(16, ' '));
}

// A page holds 14 entries, so pages start at 1, 15 and 29. Entry 20 belongs to the page starting
// at 15 and stands on row 4 + (20 - 15) = 9.
TEST_F(FindSort, FindFlipsTheListToTheFoundPageAndLeavesItThereOnEnter) {
  std::vector<Person> thirty;
  for (int i = 1; i <= 30; ++i) thirty.push_back({"Person " + std::to_string(i), "", ""});
  Load(thirty, 1);
  Script(Typed("person 20\r"));
  EXPECT_TRUE(FindScreen(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(desk->table.current, 20);
  EXPECT_EQ(desk->table.pageTop, 15);
  EXPECT_EQ(console.Text(9, 2, 9), "Person 20");
  EXPECT_EQ(console.AttrAt(9, 2), 0x70);
  EXPECT_EQ(console.Text(2, 4, 5), "20   ");
  EXPECT_EQ(console.Text(19, 2, 3), "\x18--");  // the legend again, the window gone
}

// The window opens with its corner at column 8, row 18. The arrow presses are more than enough to
// reach the edges, so column 2 and row 21 are limits rather than distances. F1 comes first to show
// that the moves and letters after it still reach the same window.
TEST_F(FindSort, FindWindowMovesWithinItsBoundsAndHelpGoesOnWithTheKey) {
  interpreter.programs["less"] = "/usr/bin/less";
  WriteFile("README.DOC", "help\r\n");
  Load(kPeople, 1);
  Script({Ext(scan::kF1)});
  for (int i = 0; i < 10; ++i) console.PressExtended(scan::kLeft);
  for (int i = 0; i < 5; ++i) console.PressExtended(scan::kDown);
  Script(Typed("smi"));
  console.Press(key::kEsc);
  EXPECT_TRUE(FindScreen(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(desk->help.helpTopic, "F - Find");
  EXPECT_EQ(interpreter.runs.size(), 1u);
  EXPECT_EQ(desk->popup.placement.column, 2);
  EXPECT_EQ(desk->popup.placement.row, 21);
  EXPECT_EQ(desk->table.current, 3);
}

TEST_F(FindSort, SortingASortedDirectoryWritesNothing) {
  const std::vector<Person> sorted = {{"Ann", "1", ""}, {"Bob", "2", ""}, {"Cy", "3", ""}};
  const std::string bytes = FileOf(sorted);
  WriteFile("PHONELIS", bytes);
  const auto path = dir / "PHONELIS";
  // The file is dated a day back after it has been written, since writing would reset the time.
  // Rewriting the same bytes would then still be noticed by the changed time.
  const auto old = std::filesystem::last_write_time(path) - std::chrono::hours(24);
  std::filesystem::last_write_time(path, old);
  Load(sorted, 2);
  EXPECT_TRUE(SortDirectory(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(ReadFile("PHONELIS"), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(path), old);
  EXPECT_TRUE(desk->clockEnabled);
  EXPECT_TRUE(desk->wm.IsHidden(1));
}

// Comparing whole padded records settles ties by number and then by notes, as the three Smiths
// show. "Ann" comes before "Anna" because the padding blank (0x20) is lower than "a" (0x61), and
// "Zed" before "abc" because capitals have lower codes. Bytes must compare as unsigned, or \x82
// would count as negative and come first.
TEST_F(FindSort, SortingOrdersWholeRecordsByByteAndSavesOnce) {
  const std::vector<Person> people = {
      {"abc", "", ""},      {"Smith", "555-2000", ""},
      {"\x82mile", "", ""},  // a code above 127 comes after the small letters
      {"Anna", "", ""},     {"Smith", "555-1000", "b"},
      {"Zed", "", ""},      {"Smith", "555-1000", "a"},
      {"Ann", "", ""},
  };
  Load(people, 3);
  desk->clockEnabled = true;
  // One save: the sort hands over to SaveDirectory, which redraws the list.
  Next next = SortDirectory(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kDrawList));
  EXPECT_TRUE(desk->clockEnabled);
  EXPECT_TRUE(Drive(next).Is(Next::Kind::kCommandLoop));
  const std::vector<Person> expected = {
      {"Ann", "", ""},
      {"Anna", "", ""},
      {"Smith", "555-1000", "a"},
      {"Smith", "555-1000", "b"},
      {"Smith", "555-2000", ""},
      {"Zed", "", ""},
      {"abc", "", ""},
      {"\x82mile", "", ""},
  };
  EXPECT_EQ(ReadFile("PHONELIS"), FileOf(expected));
  // The highlight stays on entry 3, whichever entry is there now.
  EXPECT_EQ(desk->table.current, 3);
  // Entry 3 is on row 4 + 2 = 6. It was the \x82 record before the sort and is a Smith after it.
  EXPECT_EQ(console.Text(6, 2, 5), "Smith");
  EXPECT_EQ(console.AttrAt(6, 2), 0x70);
}

// Three-letter names drawn from 62 characters can repeat among 1000 entries; the number, 0 to 6,
// then takes part in the order. The check does not depend on which names the generator gives,
// because the expected order is worked out from the table itself.
TEST_F(FindSort, SortingAFullDirectoryGivesTheByteOrder) {
  std::mt19937 generator(14);
  std::uniform_int_distribution<int> letter(0, 61);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  Load({}, 1);
  for (int i = 0; i < 1000; ++i) {
    std::string name;
    for (int k = 0; k < 3; ++k) name += letters[letter(generator)];
    AddEntry(name, std::to_string(i % 7), "");
  }
  std::vector<std::string> records;
  for (int i = 1; i <= 1000; ++i) records.push_back(desk->table.Entry(i).record);
  // std::string compares its characters as unsigned bytes, the same order the directory sort has
  // to give. The copies must be taken before SortDirectory rearranges the table.
  std::sort(records.begin(), records.end());
  EXPECT_TRUE(Drive(SortDirectory(*desk)).Is(Next::Kind::kCommandLoop));
  // Entries count from 1 and the vector from 0, hence the i - 1. ASSERT stops at the first
  // difference instead of reporting up to a thousand.
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(desk->table.Entry(i).record, records[i - 1]) << i;
  // The slot after the last entry must still be blank, so the sort has left no record behind
  // there.
  EXPECT_EQ(desk->table.Entry(1001), DirectoryEntry{});
}

}  // namespace
