/*
 * Checks how the phone directory passes between the bytes of its file and the table in memory,
 * first on plain strings and then through a desk with a real folder. ParseDirectory fills a table
 * and says by its result whether the file was complete; FormatDirectory goes the other way, and
 * small builders make the records and bytes that both are held against. The desk tests add what
 * surrounds them: finding the file whatever its case, creating a missing one, and leaving the old
 * file alone when a save is refused or fails.
 */
#include "stored/directory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "desk/desk_files.h"
#include "desk/flow.h"
#include "directory/main_list.h"
#include "fakes/desk_fixture.h"
#include "platform/file_size_limit.h"

namespace {

const std::string kBlank(kEntryWidth, ' ');

// The 89-character record for a name, number and notes.
std::string Record(const std::string& name, const std::string& number = "",
                   const std::string& notes = "") {
  return PadCut(name, kNameWidth) + PadCut(number, kNumberWidth) + PadCut(notes, kNotesWidth);
}

std::string Entry(int i) {
  return Record("Name " + std::to_string(i), "555-" + std::to_string(i));
}

// A PHONELIS with this count line and these record lines, as written.
std::string File(const std::string& countLine, const std::vector<std::string>& lines) {
  std::string bytes = countLine + "\r\n";
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> Entries(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(Entry(i));
  return v;
}

// The slots after the count must be blank too, which catches records left over from an earlier
// parse into the same table. Entry counts from 1, the vector from 0. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void ExpectTable(const DirectoryTable& t, const std::vector<std::string>& records) {
  ASSERT_EQ(t.count, static_cast<int>(records.size()));
  for (int i = 1; i <= t.count; ++i) EXPECT_EQ(t.Entry(i).record, records[i - 1]) << "entry " << i;
  for (int i = t.count + 1; i <= kTableSlots; ++i) ASSERT_EQ(t.Entry(i).record, kBlank);
}

// PadCut and TrimRight themselves are tried in tests/codes/blanks_test.cpp.
TEST(DirectoryFields, SettersPadAndCutToTheFieldWidths) {
  DirectoryEntry e;
  e.SetName("Ann");
  e.SetNumber(std::string(35, '9'));
  e.SetNotes("n");
  EXPECT_EQ(e.record, Record("Ann", std::string(30, '9'), "n"));
  EXPECT_EQ(e.record.size(), 89u);
}

TEST(DirectoryFile, WritesAndReadsBackByteForByte) {
  DirectoryTable t;
  t.count = 2;
  t.Entry(1).record = Record("Ann", "X555-1", "first");
  // A high byte, a control byte and a quote, then 86 tildes: 3 + 86 fills the 89 columns, so
  // nothing is padded and the bytes must come out raw.
  t.Entry(2).record = std::string("\xB3\x01\"", 3) + std::string(86, '~');
  const std::string bytes = FormatDirectory(t);
  EXPECT_EQ(bytes, "2\r\n" + t.Entry(1).record + "\r\n" + t.Entry(2).record + "\r\n");

  DirectoryTable back;
  EXPECT_TRUE(ParseDirectory(bytes, back));
  ExpectTable(back, {t.Entry(1).record, t.Entry(2).record});
}

TEST(DirectoryFile, ThousandEntries) {
  DirectoryTable t;
  t.count = kMaxEntries;
  for (int i = 1; i <= kMaxEntries; ++i) t.Entry(i).record = Entry(i);
  const std::string bytes = FormatDirectory(t);
  // Six bytes for "1000" and its line end, then 89 + 2 for each record, so record i, counted from
  // 0, starts at 6 + 91 * i.
  ASSERT_EQ(bytes.size(), 6u + 1000u * 91u);
  EXPECT_EQ(bytes.substr(0, 6), "1000\r\n");
  for (int i = 0; i < kMaxEntries; ++i) {
    ASSERT_EQ(bytes.substr(6 + i * 91, 91), Entry(i + 1) + "\r\n");
  }
  DirectoryTable back;
  EXPECT_TRUE(ParseDirectory(bytes, back));
  ExpectTable(back, Entries(1000));
}

TEST(DirectoryFile, CountAboveTheLimitLoadsTheFirstThousand) {
  DirectoryTable t;
  EXPECT_TRUE(ParseDirectory(File("1200", Entries(1200)), t));
  ExpectTable(t, Entries(1000));
  EXPECT_EQ(FormatDirectory(t), File("1000", Entries(1000)));
}

TEST(DirectoryFile, ShortFileKeepsWhatIsThereAndFails) {
  struct Case {
    const char* what;
    std::string bytes;
    bool complete;
    std::vector<std::string> expected;
  } cases[] = {
      {"two of three", File("3", Entries(2)), false, {Entry(1), Entry(2), kBlank}},
      {"end-of-file mark", File("3", Entries(2)) + "\x1A", false, {Entry(1), Entry(2), kBlank}},
      {"no record at all", "2\r\n", false, {kBlank}},
      // A last line without its line end still holds the record.
      {"last line end lost",
       File("3", Entries(2)) + "Cut",
       true,
       {Entry(1), Entry(2), Record("Cut")}},
      {"line feed lost",
       File("3", Entries(2)) + "Cut\r",
       true,
       {Entry(1), Entry(2), Record("Cut")}},
  };
  // A short table ends in one blank entry after the records found, whatever the count line said:
  // two of three gives a count of 3, but none of two gives 1, not 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirectoryTable t;
    EXPECT_EQ(ParseDirectory(c.bytes, t), c.complete);
    ExpectTable(t, c.expected);
  }
}

TEST(DirectoryFile, RecordsAreLinesSoAWrongLengthShiftsNothing) {
  std::vector<std::string> lines = Entries(5);
  lines[1] = lines[1].substr(0, 88);    // one short
  lines[3] = lines[3] + "overflowing";  // too long: cut
  std::string bytes = File("5", lines);
  DirectoryTable t;
  EXPECT_TRUE(ParseDirectory(bytes, t));
  // The character cut from the second line was a padding blank, so padding restores it; the fourth
  // line, 100 characters long, loses the eleven added. All five therefore match the plain entries.
  ExpectTable(t, Entries(5));

  // Line feeds alone, a stray CR inside a record, and an end-of-file mark.
  std::string unix = "2\n" + Entry(1) + "\n" + Entry(2).substr(0, 10) + "\r" + "\n\x1A";
  EXPECT_TRUE(ParseDirectory(unix, t));
  ExpectTable(t, {Entry(1), PadCut(Entry(2).substr(0, 10), kEntryWidth)});
  std::string innerCr = "1\r\nab\rcd\r\n";
  // The carriage return between b and c ends nothing: it stays in the record as one of five
  // characters, padded to 89.
  EXPECT_TRUE(ParseDirectory(innerCr, t));
  ExpectTable(t, {Record("ab\rcd")});
}

// The result is false throughout, but the first line fares differently: a blank one or a number
// below 1 is dropped, while other text such as "x7" or "2a" is taken for a record and becomes
// entry 1. With no records at all the table still holds one blank entry.
TEST(DirectoryFile, UnreadableCountLineKeepsTheRecordLines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty file", "", {kBlank}},
      {"only a line end", "\r\n", {kBlank}},
      {"blank count line", File("  ", Entries(2)), Entries(2)},
      {"garbage count line", File("x7", Entries(2)), {Record("x7"), Entry(1), Entry(2)}},
      {"count line lost", File(Entry(1), {Entry(2), Entry(3)}), Entries(3)},
      {"count zero", File("0", Entries(2)), Entries(2)},
      {"negative count", File("-4", {}), {kBlank}},
      {"count with a letter", File("2a", {}), {Record("2a")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirectoryTable t;
    EXPECT_FALSE(ParseDirectory(c.bytes, t));
    ExpectTable(t, c.expected);
  }
  // Without a count, no more than the table's limit.
  DirectoryTable t;
  EXPECT_FALSE(ParseDirectory(File("many", Entries(1100)), t));
  EXPECT_EQ(t.count, 1000);
  // The word "many" took entry 1, so entry 1000 is the 999th record and the last 101 of the 1100
  // are dropped.
  EXPECT_EQ(t.Entry(1000).record, Entry(999));
}

TEST(DirectoryFile, CountLineMayCarryBlanks) {
  DirectoryTable t;
  EXPECT_TRUE(ParseDirectory(File(" 2 ", Entries(2)), t));
  ExpectTable(t, Entries(2));
  // A huge count is only the limit, and these three records are too few.
  EXPECT_FALSE(ParseDirectory(File("99999999999999999999", Entries(3)), t));
  ExpectTable(t, {Entry(1), Entry(2), Entry(3), kBlank});
}

TEST(DirectoryFile, AnyBytesGiveAUsableTable) {
  // The seed is fixed and the draws come straight from the generator, whose sequence the C++
  // standard lays down, so a failing round comes up again on the next run.
  std::mt19937 gen(1234);
  // Mostly the bytes that matter to the reader, so that counts and line
  // ends come up often.
  const std::string alphabet = "0123456789\r\n\n \x1A-+a\xFF";
  DirectoryTable t;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(gen() % 400, '\0');
    for (char& b : bytes) {
      b = gen() % 4 == 0 ? static_cast<char>(gen() % 256) : alphabet[gen() % alphabet.size()];
    }
    if (round % 10 == 0) bytes = std::to_string(gen() % 2000) + "\r\n" + bytes;
    // Either result will do for random bytes. One table serves all the rounds, so whatever a round
    // failed to clear would show in the slots past the count.
    ParseDirectory(bytes, t);
    ASSERT_GE(t.count, 1);
    ASSERT_LE(t.count, kMaxEntries);
    ASSERT_EQ(t.current, 1);
    for (int i = 1; i <= kTableSlots; ++i) {
      ASSERT_EQ(t.Entry(i).record.size(), 89u);
      if (i > t.count) {
        ASSERT_EQ(t.Entry(i).record, kBlank);
      }
    }
  }
}

class DirectoryDesk : public DeskFixture {};

TEST_F(DirectoryDesk, MissingFileIsCreatedAsANewDirectory) {
  EXPECT_TRUE(LoadDirectory(*desk));
  EXPECT_EQ(ReadFile("PHONELIS"), "1\r\n" + kBlank + "\r\n");
  ExpectTable(desk->table, {kBlank});
}

TEST_F(DirectoryDesk, LoadFindsTheFileWhateverItsCase) {
  WriteFile("phonelis", File("2", Entries(2)));
  EXPECT_TRUE(LoadDirectory(*desk));
  ExpectTable(desk->table, Entries(2));
  EXPECT_FALSE(FileExists("PHONELIS"));
}

TEST_F(DirectoryDesk, ShortOrUnreadableFileIsReported) {
  WriteFile("PHONELIS", File("3", Entries(2)));
  EXPECT_FALSE(LoadDirectory(*desk));
  ExpectTable(desk->table, {Entry(1), Entry(2), kBlank});

  // A folder under the file's name is there but cannot be read as a file, unlike a missing file,
  // which would be created and give true. The two entries of the first load must be gone as well.
  std::filesystem::remove(dir / "PHONELIS");
  std::filesystem::create_directory(dir / "PHONELIS");
  EXPECT_FALSE(LoadDirectory(*desk));
  ExpectTable(desk->table, {kBlank});
}

TEST_F(DirectoryDesk, AFileThatCouldNotBeReadIsNeverSavedOverThatRun) {
  SetUpScreen();
  std::filesystem::create_directory(dir / "PHONELIS");
  ASSERT_FALSE(LoadDirectory(*desk));
  // Even once it can be read again, the empty table the desk started with
  // must not replace it.
  std::filesystem::remove(dir / "PHONELIS");
  const std::string theirs = File("3", Entries(3));
  WriteFile("PHONELIS", theirs);
  AddEntry("New", "555-9", "");
  // The second try shows that the first one does not use up the refusal.
  for (int save = 1; save <= 2; ++save) {
    Next next = SaveDirectory(*desk);
    EXPECT_TRUE(next.Is(Next::Kind::kNotice));
    EXPECT_EQ(next.text, kDiskErrorNotice);
    EXPECT_EQ(ReadFile("PHONELIS"), theirs);
  }
}

TEST_F(DirectoryDesk, ALinkToAFileNotMadeYetGetsTheNewDirectory) {
  std::filesystem::create_directory(dir / "data");
  // A relative target is resolved from the link's own folder, so this means data/PHONELIS under
  // dir. The new file must appear there, with the link kept and not replaced by a file.
  std::filesystem::create_symlink("data/PHONELIS", dir / "PHONELIS");
  EXPECT_TRUE(LoadDirectory(*desk));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "PHONELIS"));
  EXPECT_EQ(ReadFile("data/PHONELIS"), "1\r\n" + kBlank + "\r\n");
}

TEST_F(DirectoryDesk, SaveWritesTheWholeTableThenRedrawsTheList) {
  SetUpScreen();
  WriteFile("Phonelis", File("1", {kBlank}));
  AddEntry("Ann", "555-1", "a");
  AddEntry("Bob", "555-2", "b");
  Next next = SaveDirectory(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kDrawList));
  EXPECT_EQ(ReadFile("Phonelis"),
            File("2", {Record("Ann", "555-1", "a"), Record("Bob", "555-2", "b")}));
  EXPECT_FALSE(FileExists("PHONELIS")) << "the existing spelling is kept";
  // The wait pop-up was window 1, and it is put away again.
  EXPECT_TRUE(desk->wm.IsHidden(1));
  int rows = 0, cols = 0;
  desk->wm.WGetVisibleSize(1, rows, cols);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 41);
  EXPECT_EQ(desk->wm.BufferCell(1, 1, 2).ch, 'P');
}

TEST_F(DirectoryDesk, FailedSaveKeepsTheOldFileAndTheChanges) {
  SetUpScreen();
  const std::string old = File("2", Entries(2));
  WriteFile("PHONELIS", old);
  ASSERT_TRUE(LoadDirectory(*desk));
  for (int i = 3; i <= 200; ++i)
    AddEntry("Name " + std::to_string(i), "555-" + std::to_string(i), "");
  // Two hundred entries take 5 + 200 * 91 = 18205 bytes, far past the 4096 allowed below, so the
  // save cannot complete. The result is declared outside the block so that it can be checked once
  // the limit has ended.
  Next next;
  {
    // Nothing else may write to a file while the limit holds.
    FileSizeLimit limit(4096);
    next = SaveDirectory(*desk);
  }
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(next.text, kDiskErrorNotice);
  EXPECT_EQ(console.Text(8, 20, 40), " Please Wait While I Update The Entries.");
  EXPECT_EQ(ReadFile("PHONELIS"), old);
  ExpectTable(desk->table, Entries(200));

  // With room again, the next save writes the whole directory.
  EXPECT_TRUE(SaveDirectory(*desk).Is(Next::Kind::kDrawList));
  EXPECT_EQ(ReadFile("PHONELIS"), File("200", Entries(200)));
}

TEST_F(DirectoryDesk, SaveNeverWritesMoreThanTheLimit) {
  SetUpScreen();
  // The count is forced past the limit without adding entries; the save must bring it back to 1000
  // in the table as well as in the file.
  desk->table.count = 1005;
  Next next = SaveDirectory(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kDrawList));
  EXPECT_EQ(desk->table.count, 1000);
  EXPECT_EQ(ReadFile("PHONELIS").size(), 6u + 1000u * 91u);
}

}  // namespace
