// Editing, inserting and deleting entries from the main screen, checked on
// the screen and in PHONELIS byte for byte.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "codes/scan_codes.h"
#include "desk/popups.h"
#include "directory/main_list.h"
#include "directory/people_desk.h"
#include "directory/screens.h"

namespace {

const std::vector<Person> kThree = {
    {"Ann", "555-0101", "first"}, {"Bob", "555-0102", "second"}, {"Cy", "555-0103", "third"}};

// The highlight bar of the default colours: black on light grey.
constexpr std::uint8_t kBar = 0x70;

class EntryEditor : public PeopleDesk {
 protected:
  // Runs a screen until the scripted keys are used up, to look at it while
  // it still waits for a key.
  template <typename Screen>
  void RunUntilKeysRunOut(Screen screen) {
    console.patience = 3;
    EXPECT_THROW(Drive(screen(*desk)), std::runtime_error);
  }

  Next EditCurrent() { return Drive(Next::DrawListAndEdit()); }

  std::string Phonelis() const { return ReadFile("PHONELIS"); }
  bool PopupsHidden() const {
    return desk->wm.IsHidden(1) && desk->wm.IsHidden(2) && desk->wm.IsHidden(3);
  }
};

TEST_F(EntryEditor, EscInTheNameKeepsItWhileNumberAndNotesAreEditedAndSaved) {
  Load(kThree, 2);
  console.Type("Zed");
  console.Press(key::kEsc);
  for (int i = 0; i < 4; ++i) console.Press(key::kBackspace);
  console.Type("9999\r!\r");
  EXPECT_TRUE(EditCurrent().Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({kThree[0], {"Bob", "555-9999", "second!"}, kThree[2]}));
  // The list is drawn again with the bar on the edited entry.
  EXPECT_EQ(console.Text(5, 2, 21), PadCut("Bob", 21));
  EXPECT_EQ(console.Text(5, 24, 17), PadCut("555-9999", 17));
  EXPECT_EQ(console.Text(5, 42, 38), PadCut("second!", 38));
  EXPECT_EQ(console.AttrAt(5, 2), kBar);
  EXPECT_EQ(console.Text(2, 4, 4), "2   ");
  EXPECT_TRUE(PopupsHidden());
}

TEST_F(EntryEditor, OnlyTheNotesKeyDecidesTabStartsAgainAtTheName) {
  Load(kThree, 1);
  // Tab and Esc in the name and number only move on; Tab after the notes
  // goes round again, and Esc there undoes that round's notes only.
  console.Type("a\t");
  console.Press(key::kEsc);
  console.Type("+\tb\r\rx");
  console.Press(key::kEsc);
  EXPECT_TRUE(EditCurrent().Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({{"Annab", "555-0101", "first+"}, kThree[1], kThree[2]}));
}

TEST_F(EntryEditor, FieldsAreTypedInPlaceWithTheNumberHintBelow) {
  desk->settings.colours.normalFg = 7;  // grey on blue, unlike the field window
  desk->settings.colours.normalBg = 1;
  Load(kThree, 2);
  console.Type("\r");  // leave the name; the number field then waits
  RunUntilKeysRunOut([](Desk&) { return Next::DrawListAndEdit(); });
  // Window 3 lies over the number's cell of row 5, white on black, with the
  // cursor after the number; the hint is framed two rows below.
  EXPECT_EQ(console.Text(5, 24, 17), PadCut("555-0102", 17));
  EXPECT_EQ(console.AttrAt(5, 24), 15);
  EXPECT_EQ(console.cursorRow, 5);
  EXPECT_EQ(console.cursorCol, 24 + 8);
  EXPECT_EQ(console.Text(7, 10, 45), " Start The Number With 'X' To Ignore Prefix. ");
  EXPECT_EQ(console.AttrAt(7, 11), 14);
  EXPECT_EQ(console.At(6, 9).ch, 0xC9);
  EXPECT_EQ(console.AttrAt(6, 9), 15);
  // No bar while editing: the name is back in the normal colours.
  EXPECT_EQ(console.AttrAt(5, 2), 0x17);
  EXPECT_EQ(console.AttrAt(5, 42), 0x17);
}

TEST_F(EntryEditor, NumberKeepsAllThirtyCharactersAndNoDoubleQuoteIsTyped) {
  Load({{"", "", ""}}, 1);
  const std::string number = "X1-800-555-0199 ext 12345 6789";
  ASSERT_EQ(number.size(), 30u);
  console.Type("Dee\"s\r" + number + "0\r\"ok\"\r");
  EXPECT_TRUE(EditCurrent().Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({{"Dees", number, "ok"}}));
  EXPECT_EQ(console.Text(4, 24, 17), number.substr(0, 17));
}

TEST_F(EntryEditor, TypedLettersBeyondAsciiAreStoredAsTheirCp437Codes) {
  Load({{"", "", ""}}, 1);
  // What the key parser makes of "Müller", "Café ñ" and a no-break space.
  console.Type(
      "M\x81ller\r\r"
      "Caf\x82 \xA4\xFF\r");
  EXPECT_TRUE(EditCurrent().Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({{"M\x81ller", "", "Caf\x82 \xA4"}}));
}

TEST_F(EntryEditor, NotesAloneAreSavedOrContinueWithTheWholeEntryAfterTab) {
  Load(kThree, 3);
  console.Type("!\r");
  EXPECT_TRUE(Drive(EditNotes(*desk)).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({kThree[0], kThree[1], {"Cy", "555-0103", "third!"}}));

  console.Type("?\tQ\r\r\r");
  EXPECT_TRUE(Drive(EditNotes(*desk)).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({kThree[0], kThree[1], {"CyQ", "555-0103", "third!?"}}));
}

TEST_F(EntryEditor, InsertPutsABlankEntryAtTheCurrentPlaceAndEditsIt) {
  std::vector<Person> six;
  for (int i = 1; i <= 6; ++i)
    six.push_back({"P" + std::to_string(i), "55" + std::to_string(i), ""});
  Load(six, 5);
  console.Type("New\r123\rnote\r");
  EXPECT_TRUE(Drive(InsertEntry(*desk)).Is(Next::Kind::kCommandLoop));
  std::vector<Person> expected = six;
  expected.insert(expected.begin() + 4, Person{"New", "123", "note"});
  EXPECT_EQ(Phonelis(), FileOf(expected));
  EXPECT_EQ(desk->table.count, 7);
  EXPECT_EQ(desk->table.current, 5);
  EXPECT_EQ(console.Text(8, 2, 3), "New");
  EXPECT_EQ(console.Text(9, 2, 2), "P5");
}

TEST_F(EntryEditor, InsertLeftWithEscEverywhereSavesTheBlankEntry) {
  Load({kThree[0], kThree[1]}, 1);
  console.Type("\x1b\x1b\x1b");
  EXPECT_TRUE(Drive(InsertEntry(*desk)).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(Phonelis(), FileOf({{"", "", ""}, kThree[0], kThree[1]}));
}

TEST_F(EntryEditor, InsertOnAFullDirectoryDoesNothing) {
  Load({}, 1);
  for (int i = 1; i <= 1000; ++i) AddEntry("N" + std::to_string(i), "", "");
  EXPECT_TRUE(InsertEntry(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(desk->table.count, 1000);
  EXPECT_EQ(desk->table.Entry(1).Name(), PadCut("N1", 21));
  EXPECT_FALSE(FileExists("PHONELIS"));
}

std::vector<Person> Ten() {
  std::vector<Person> people;
  for (int i = 1; i <= 10; ++i)
    people.push_back({"Entry " + std::to_string(i), "555-10" + std::to_string(i), "n"});
  return people;
}

TEST_F(EntryEditor, DeleteRemovesTheEntryButOnlyBlanksTheLastOne) {
  struct Case {
    const char* what;
    std::vector<Person> before;
    int current;
    const char* answer;
    std::vector<Person> after;
    int currentAfter;
  };
  std::vector<Person> withoutThird = Ten();
  withoutThird.erase(withoutThird.begin() + 2);
  std::vector<Person> lastBlanked = Ten();
  lastBlanked.back() = {};
  const std::vector<Case> cases = {
      {"entry 3 of 10", Ten(), 3, "y", withoutThird, 3},
      {"the last of 10", Ten(), 10, "Y", lastBlanked, 10},
      {"the only entry", {kThree[0]}, 1, "y", {{}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.before, c.current);
    console.Type(c.answer);
    EXPECT_TRUE(Drive(DeleteEntry(*desk)).Is(Next::Kind::kCommandLoop));
    EXPECT_EQ(Phonelis(), FileOf(c.after));
    EXPECT_EQ(desk->table.count, static_cast<int>(c.after.size()));
    EXPECT_EQ(desk->table.current, c.currentAfter);
    EXPECT_EQ(desk->table.Entry(desk->table.count + 1), DirectoryEntry{});
    EXPECT_TRUE(PopupsHidden());
  }
  // The entry that followed the deleted one is current and highlighted.
  Load(Ten(), 3);
  console.Type("y");
  Drive(DeleteEntry(*desk));
  EXPECT_EQ(console.Text(6, 2, 7), "Entry 4");
  EXPECT_EQ(console.AttrAt(6, 2), kBar);
}

TEST_F(EntryEditor, DeleteAnsweredNoChangesNothing) {
  for (const char* no : {"n", "N", "\x1b"}) {
    SCOPED_TRACE(no);
    Load(kThree, 2);
    console.Type("x\r");  // other keys are not answers
    console.Type(no);
    EXPECT_TRUE(DeleteEntry(*desk).Is(Next::Kind::kCommandLoop));
    EXPECT_EQ(desk->table.count, 3);
    EXPECT_EQ(desk->table.Entry(2).Name(), PadCut("Bob", 21));
    EXPECT_TRUE(PopupsHidden());
    EXPECT_FALSE(FileExists("PHONELIS"));
  }
}

TEST_F(EntryEditor, DeleteQuestionIsCentredOnTheNameInItsColours) {
  struct Case {
    std::string name;
    int column;  // inside the pop-up, whose first column is screen column 4
  };
  const std::vector<Case> cases = {{std::string(21, 'W'), 2}, {"", 12}, {"Ann", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE("name '" + c.name + "'");
    Load({{c.name, "1", ""}}, 1);
    RunUntilKeysRunOut(DeleteEntry);
    const int at = 3 + c.column;
    const std::string question = "Are You Sure You Want To Delete " + c.name + "?   (Y)es Or (N)o";
    EXPECT_EQ(console.Text(8, at, static_cast<int>(question.size())), question);
    EXPECT_EQ(console.Text(8, at - 1, 1), " ");
    const int nameAt = at + 32, afterName = nameAt + static_cast<int>(c.name.size());
    EXPECT_EQ(console.AttrAt(8, at), 10);
    if (!c.name.empty()) {
      EXPECT_EQ(console.AttrAt(8, nameAt), 15);
    }
    EXPECT_EQ(console.AttrAt(8, afterName), 14);       // "?   ("
    EXPECT_EQ(console.AttrAt(8, afterName + 5), 15);   // "Y"
    EXPECT_EQ(console.AttrAt(8, afterName + 6), 14);   // ")es Or ("
    EXPECT_EQ(console.AttrAt(8, afterName + 14), 15);  // "N"
    EXPECT_EQ(console.AttrAt(8, afterName + 15), 14);  // ")o"
    // A single-line light red frame.
    EXPECT_EQ(console.At(7, 3).ch, 0xDA);
    EXPECT_EQ(console.AttrAt(7, 3), 12);
    EXPECT_EQ(console.At(9, 76).ch, 0xD9);
  }
}

TEST_F(EntryEditor, DeleteQuestionMovesWithTheArrowsWithinItsBounds) {
  Load(kThree, 1);
  for (int i = 0; i < 5; ++i) console.PressExtended(scan::kRight);
  for (int i = 0; i < 10; ++i) console.PressExtended(scan::kUp);
  console.PressExtended(scan::kLeft);
  console.PressExtended(scan::kHome);  // no arrow: stays
  console.Type("n");
  DeleteEntry(*desk);
  EXPECT_EQ(desk->popup.placement.column, 6);
  EXPECT_EQ(desk->popup.placement.row, 2);
}

TEST_F(EntryEditor, DeleteHelpThenTheSameKeyCountsAsAnExtendedKey) {
  interpreter.programs["less"] = "/usr/bin/less";
  WriteFile("README.DOC", "help\r\n");
  Load(kThree, 1);
  console.PressExtended(scan::kF1);
  console.Type("n");
  EXPECT_TRUE(DeleteEntry(*desk).Is(Next::Kind::kCommandLoop));
  EXPECT_EQ(desk->help.helpTopic, "Del -");
  EXPECT_EQ(interpreter.runs.size(), 1u);
  // The question waited for its answer after the help, and F1 moved nothing.
  EXPECT_TRUE(console.keys.empty());
  EXPECT_EQ(desk->popup.placement.row, 8);
  EXPECT_EQ(desk->popup.placement.column, 4);
  EXPECT_EQ(desk->table.count, 3);
}

}  // namespace
