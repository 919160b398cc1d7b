/*
 * Checks the settings file in both directions: FormatSettings lays seventeen values out in a fixed
 * order, twelve numbers, two texts and three numbers, and ParseSettings reads them back. Many
 * tests take the bytes of the default file and overwrite one value in place, so the other values
 * keep their columns. Two kinds of damage are kept apart: a file whose values cannot be told from
 * one another gives the defaults as a whole, while a number out of range costs only its own field.
 * The desk tests then load and save through a real folder, where a speed from the command line
 * overrides the stored one.
 */
#include "stored/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "desk/desk_files.h"
#include "desk/flow.h"
#include "fakes/desk_fixture.h"
#include "platform/child_process.h"
#include "settings/screens.h"

namespace {

std::string Spaces(int n) {
  return std::string(n, ' ');
}

// CONFDAT.DAT as the program writes it for the defaults: numbers in zones
// of 14, each text ended by its carriage return and followed by a full zone.
const std::string kDefaultFile =
    " 14 " + Spaces(10) + " 0 " + Spaces(11) + " 15 " + Spaces(10) + " 1 " + Spaces(11) + " 15 " +
    Spaces(10) + " 0 " + Spaces(11) + " 11 " + Spaces(10) + " 0 " + Spaces(11) + " 2 " +
    Spaces(11) + " 1 " + Spaces(11) + " 1 " + Spaces(11) + " 10 " + Spaces(10) + "none\r" +
    Spaces(14) + "none\r" + Spaces(14) + " 10 " + Spaces(10) + " 3 " + Spaces(11) + " 300 \r\n";

// The fixed true says that the file was there; with false, ParseSettings is expected to give the
// defaults.
Settings Parse(const std::string& bytes, bool speedGiven = false, std::int32_t speed = 300) {
  return ParseSettings(bytes, true, speedGiven, speed);
}

TEST(SettingsFile, DefaultsWriteExactlyAndReadBack) {
  EXPECT_EQ(FormatSettings(DefaultSettings()), kDefaultFile);
  EXPECT_EQ(Parse(kDefaultFile), DefaultSettings());
}

TEST(SettingsFile, TextsAndNegativeNumbersKeepTheLayout) {
  Settings s = DefaultSettings();
  s.dialPrefix = "ATDT9,,";
  s.modemSetupString.clear();
  s.speakerVolume = 0;
  s.modemSpeed = 9600;
  s.hangupWait = 60;
  s.colours.linesFg = -3;  // never kept by the setup screen, but the layout has a sign position
  const std::string bytes = FormatSettings(s);
  // The text starts at column 168; the zones after a text count from its CR.
  const std::string tail = " 60 " + Spaces(10) + "ATDT9,,\r" + Spaces(14) + "none\r" + Spaces(14) +
                           " 10 " + Spaces(10) + " 0 " + Spaces(11) + " 9600 \r\n";
  EXPECT_EQ(bytes.substr(0, 14), "-3 " + Spaces(11));
  EXPECT_EQ(bytes.substr(154), tail);

  // The colour is not among the fields compared, since one below 0 takes its default on reading.
  Settings back = Parse(bytes);
  EXPECT_EQ(back.dialPrefix, "ATDT9,,");
  EXPECT_EQ(back.modemSetupString, "");
  EXPECT_EQ(back.modemSpeed, 9600);
  EXPECT_EQ(back.hangupWait, 60);
  EXPECT_EQ(back.speakerVolume, 0);
}

TEST(SettingsFile, SavedTextsReadBackAndWriteTheSameBytes) {
  // Every text the setup screen can keep, in both text values, after every
  // hang-up wait it can set (the number written before the prefix).
  for (const char* text : {",ATDT9,", ",", ",,,", " ,", "ATDT9, ", "NONE", "A\"B;C"}) {
    // Whether the wait has one digit or two, its zone is 14 wide and the prefix starts at column
    // 168. SettingText turns letters to upper case, so a typed "none" is kept as "NONE" and cannot
    // be mistaken for the file's word for an empty text.
    for (std::int16_t wait : {0, 9, 60}) {
      Settings s = DefaultSettings();
      s.hangupWait = wait;
      s.dialPrefix = SettingText(text);
      s.modemSetupString = SettingText(text);
      SCOPED_TRACE(s.dialPrefix + " after " + std::to_string(wait));
      const std::string bytes = FormatSettings(s);
      EXPECT_EQ(Parse(bytes), s);
      EXPECT_EQ(FormatSettings(Parse(bytes)), bytes);
    }
  }
  EXPECT_EQ(SettingText("  atdt9, "), "ATDT9, ");
  EXPECT_EQ(SettingText("   "), "");
}

TEST(SettingsFile, ReadingRules) {
  // Commas end numbers, a text keeps its commas and inner blanks but not
  // its leading ones, and only the lower-case "none" means empty.
  const std::string commas = "7,1,14,4,15,1,12,1,3,2,2,0,   ,,ATDP 0, 1\rNONE\r\n5,1,2400";
  // The comma after the 0 ends value 12, the three blanks are dropped, and all from the next comma
  // to the carriage return is the prefix. The line feed after the second text is skipped before
  // the 5, and the end of the data ends the speed.
  Settings s = Parse(commas);
  EXPECT_EQ(s.colours, (ColourScheme{7, 1, 14, 4, 15, 1, 12, 1}));
  EXPECT_EQ(s.comPort, 3);
  EXPECT_EQ(s.logCalls, 2);
  EXPECT_EQ(s.toneDial, 2);
  EXPECT_EQ(s.hangupWait, 0);
  EXPECT_EQ(s.dialPrefix, ",,ATDP 0, 1");
  EXPECT_EQ(s.modemSetupString, "NONE");
  EXPECT_EQ(s.commandDelay, 5);
  EXPECT_EQ(s.speakerVolume, 1);
  EXPECT_EQ(s.modemSpeed, 2400);

  // A text longer than the setup screen allows is cut to 30 characters.
  std::string longText = kDefaultFile;
  // Only the four letters of the first "none" are replaced, so its carriage return still ends the
  // text. Were the ten surplus letters read as the second text, the next "none" would stand where
  // a number belongs and the whole file would give defaults.
  longText.replace(168, 4, std::string(40, 'Z'));
  EXPECT_EQ(Parse(longText).dialPrefix, std::string(30, 'Z'));
}

TEST(SettingsFile, SpeedRule) {
  struct Case {
    const char* stored;
    bool given;
    std::int32_t commandLine;
    std::int32_t expected;
  } cases[] = {
      {"300", false, 300, 300},   {"1200", false, 300, 1200},       {"2400", false, 300, 2400},
      {"9600", false, 300, 9600}, {"4800", false, 300, 300},        {"0", false, 300, 300},
      {"-1200", false, 300, 300}, {"99999999999", false, 300, 300}, {"1200", true, 9600, 9600},
      {"4800", true, 2400, 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::string bytes = kDefaultFile;
    // The speed starts six characters from the end: three digits, a blank, CR and LF. As the last
    // value it can grow without moving another.
    bytes.replace(bytes.size() - 6, 3, c.stored);
    EXPECT_EQ(Parse(bytes, c.given, c.commandLine).modemSpeed, c.expected);
  }
}

TEST(SettingsFile, UnreadableFilesGiveDefaults) {
  Settings defaults = DefaultSettings();
  Settings given9600 = defaults;
  given9600.modemSpeed = 9600;
  // Ends after value 10, or before the speed; a word where a number belongs.
  const std::string afterTen = "7,1,14,4,15,1,12,1,3,2";
  const std::string noSpeed = kDefaultFile.substr(0, kDefaultFile.size() - 6);
  std::string word = "1,1,1,1,1,1,1,1,1,1,1,abc,x\ry\r1,1,1200";
  // Some of the values in afterTen differ from the defaults, so keeping the readable start of a
  // broken file would show here. A speed given on the command line still counts, as it does not
  // come from the file.
  for (const std::string& bytes : {std::string(), afterTen, noSpeed, word}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(Parse(bytes), defaults);
    EXPECT_EQ(Parse(bytes, true, 9600), given9600);
  }
  EXPECT_EQ(ParseSettings(kDefaultFile, false, false, 300), defaults) << "missing file";
  // Only whole numbers are numbers: a stray letter spoils the file as well.
  std::string letter = kDefaultFile;
  // This makes the first value "1x". Reading only as far as the letter would give 1, a colour in
  // range that differs from the default 14, and the comparison would fail.
  letter.replace(1, 2, "1x");
  EXPECT_EQ(Parse(letter), defaults);
}

// Where value `v` (1-17) starts in kDefaultFile.
std::size_t ZoneStart(int v) {
  if (v <= 12) return (v - 1) * 14;
  // Values 13 and 14 are the texts, each "none", a carriage return and 14 blanks, 19 characters in
  // all. Value 15 thus starts at 168 + 38 = 206 and value 16 at 220. The texts have no zone of
  // their own, so 13 and 14 must not be passed in.
  constexpr std::size_t kAfterTexts = 168 + 2 * (5 + 14);
  return kAfterTexts + (v - 15) * 14;
}

TEST(SettingsFile, OutOfRangeValuesTakeTheFieldsDefault) {
  struct Case {
    int value;
    const char* stored;
  } cases[] = {
      {1, "16"},     {2, "8"},    {3, "-1"},  {4, "9"},  {5, "40"},  {6, "8"},
      {7, "99"},     {8, "-2"},   {9, "0"},   {9, "5"},  {12, "61"}, {12, "-1"},
      {12, "70000"}, {15, "100"}, {15, "-1"}, {16, "4"}, {16, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + ": " + c.stored);
    std::string bytes = kDefaultFile;
    // The blanks are cut so that exactly 14 characters replace 14; a longer or shorter piece would
    // shift every value after it.
    bytes.replace(ZoneStart(c.value), 14, (" " + std::string(c.stored) + Spaces(14)).substr(0, 14));
    // Every other value is the default already, so the whole record must be.
    EXPECT_EQ(Parse(bytes), DefaultSettings());
  }

  // In range is kept, at both ends.
  Settings edge = DefaultSettings();
  edge.colours = {15, 7, 0, 0, 15, 7, 0, 7};
  edge.comPort = 4;
  edge.logCalls = 2;
  edge.hangupWait = 0;
  edge.commandDelay = 99;
  edge.speakerVolume = 0;
  EXPECT_EQ(Parse(FormatSettings(edge)), edge);
  // One past each upper end, 99 and 3. Both fields fall back, to 10 and 3, without spoiling the
  // file.
  edge.commandDelay = 100;
  edge.speakerVolume = 4;
  Settings back = Parse(FormatSettings(edge));
  EXPECT_EQ(back.commandDelay, 10);
  EXPECT_EQ(back.speakerVolume, 3);
  EXPECT_EQ(back.comPort, 4) << "the other fields are still read";
}

// These two differ from the other numbers: anything but 1, even one too large for the field, reads
// as 2 (off) and not as the default, which is 1.
TEST(SettingsFile, OnOffSettingsAreOnOnlyForOne) {
  struct Case {
    const char* stored;
    std::int16_t expected;
  } cases[] = {{"1", 1}, {"2", 2}, {"0", 2}, {"3", 2}, {"-1", 2}, {"99999999999", 2}};
  for (int value : {10, 11}) {  // logCalls, toneDial
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(value) + ": " + c.stored);
      std::string bytes = kDefaultFile;
      bytes.replace(ZoneStart(value), 14, (" " + std::string(c.stored) + Spaces(14)).substr(0, 14));
      Settings s = Parse(bytes);
      EXPECT_EQ(value == 10 ? s.logCalls : s.toneDial, c.expected);
      EXPECT_EQ(value == 10 ? s.toneDial : s.logCalls, 1) << "the other one stays on";
    }
  }
}

TEST(SettingsFile, BlanksBeforeACommaAndACommaAfterATextSeparate) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string prefix, setup;
    std::int32_t speed;
  } cases[] = {
      {"blanks before every comma between numbers",
       "7 ,1 ,14 ,4 ,15 ,1 ,12 ,1 ,3 ,2 ,2 ,0,ATDT9\r,NONE\r,5  ,1 ,2400 \r\n", "ATDT9", "NONE",
       2400},
      // The program writes every text after a zone of blanks: what follows
      // them is the text, a first comma too.
      {"a text after blanks keeps its first comma",
       "7 ,1 ,14 ,4 ,15 ,1 ,12 ,1 ,3 ,2 ,2 ,0           ,ATDT9,\r  , \r,5  ,1 ,2400 \r\n",
       ",ATDT9,", ", ", 2400},
      {"a comma after each text's CR LF", "7,1,14,4,15,1,12,1,3,2,2,0,none\r\n,ATZ\r\n,5,1,2400",
       "", "ATZ", 2400},
      {"blanks after the comma too",
       "7 , 1 , 14 , 4 , 15 , 1 , 12 , 1 , 3 , 2 , 2 , 0, none\r"
       "none\r 5 , 1 , 2400",
       "", "", 2400},
  };
  // A comma right after a number or a text's line end is a separator, but once blanks have come it
  // belongs to the text. So "0,ATDT9" gives "ATDT9", while "0", blanks and ",ATDT9," gives
  // ",ATDT9,". Blanks after a separating comma are dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = Parse(c.bytes);
    EXPECT_EQ(s.colours, (ColourScheme{7, 1, 14, 4, 15, 1, 12, 1}));
    EXPECT_EQ(s.comPort, 3);
    EXPECT_EQ(s.logCalls, 2);
    EXPECT_EQ(s.hangupWait, 0);
    EXPECT_EQ(s.dialPrefix, c.prefix);
    EXPECT_EQ(s.modemSetupString, c.setup);
    EXPECT_EQ(s.commandDelay, 5);
    EXPECT_EQ(s.speakerVolume, 1);
    EXPECT_EQ(s.modemSpeed, c.speed);
  }
  // Two commas in a row still leave a value out: not a file to trust.
  EXPECT_EQ(Parse("7 ,,1,14,4,15,1,12,1,3,2,2,0,x\ry\r5,1,2400"), DefaultSettings());
}

class SettingsDesk : public DeskFixture {};

TEST_F(SettingsDesk, LoadReadsTheFileWhateverItsCase) {
  Settings stored = DefaultSettings();
  stored.comPort = 1;
  stored.dialPrefix = "ATDT9,";
  stored.modemSpeed = 1200;
  WriteFile("confdat.dat", FormatSettings(stored));
  desk->options.speedGiven = false;
  LoadSettings(*desk);
  EXPECT_EQ(desk->settings, stored);

  // The same file is loaded again: only the speed gives way to the command line, 2400 over the
  // stored 1200, and the port still comes from the file.
  desk->options.speedGiven = true;
  desk->options.modemSpeed = 2400;
  LoadSettings(*desk);
  EXPECT_EQ(desk->settings.modemSpeed, 2400);
  EXPECT_EQ(desk->settings.comPort, 1);
}

TEST_F(SettingsDesk, LoadWithoutAFileGivesDefaultsAndCreatesNothing) {
  // Set away from the default of 2, so that a load which left the old settings standing would be
  // noticed.
  desk->settings.comPort = 4;
  desk->options.speedGiven = true;
  desk->options.modemSpeed = 9600;
  LoadSettings(*desk);
  Settings expected = DefaultSettings();
  expected.modemSpeed = 9600;
  EXPECT_EQ(desk->settings, expected);
  EXPECT_FALSE(FileExists("CONFDAT.DAT"));
}

TEST_F(SettingsDesk, SaveWritesTheFileAndReturnsToMain) {
  SetUpScreen();
  desk->settings.speakerVolume = 1;
  Next next = SaveSettings(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kCommandLoop));
  Settings expected = DefaultSettings();
  expected.speakerVolume = 1;
  EXPECT_EQ(ReadFile("CONFDAT.DAT"), FormatSettings(expected));
  EXPECT_EQ(desk->settings.dialPrefix, "") << "\"none\" is only the file's word";
}

TEST_F(SettingsDesk, SaveKeepsTheNameOfAnExistingFile) {
  SetUpScreen();
  WriteFile("Confdat.dat", "old");
  SaveSettings(*desk);
  EXPECT_EQ(ReadFile("Confdat.dat"), kDefaultFile);
  EXPECT_FALSE(FileExists("CONFDAT.DAT"));
}

TEST_F(SettingsDesk, FailedSaveShowsTheDiskErrorAndKeepsTheSettings) {
  SetUpScreen();
  // A folder that does not exist makes the write fail; the notice's detail is the file name
  // followed by the system's own error text.
  desk->files.folder = dir / "gone";
  desk->settings.comPort = 3;
  Next next = SaveSettings(*desk);
  EXPECT_TRUE(next.Is(Next::Kind::kNotice));
  EXPECT_EQ(next.text, kDiskErrorNotice);
  EXPECT_EQ(next.detail, "CONFDAT.DAT: No such file or directory");
  EXPECT_EQ(desk->settings.comPort, 3);
}

TEST_F(SettingsDesk, ASettingsFileThatIsAPipeIsAFileErrorAtOnce) {
  SetUpScreen();
  ASSERT_EQ(mkfifo((dir / "CONFDAT.DAT").c_str(), 0644), 0);
  desk->options.speedGiven = true;
  desk->options.modemSpeed = 2400;
  // Opening a pipe normally waits for someone at its other end, so a plain open could hang the
  // test; the work is done in a child process instead. The lambda hands back a single bool, hence
  // the checks joined with && in place of EXPECT lines.
  const ChildOutcome outcome = RunInChild([&] {
    LoadSettings(*desk);
    Settings expected = DefaultSettings();
    expected.modemSpeed = 2400;
    Next next = SaveSettings(*desk);
    return desk->settings == expected && next.Is(Next::Kind::kNotice) &&
           next.text == kDiskErrorNotice && next.detail == "CONFDAT.DAT: not a regular file";
  });
  EXPECT_EQ(outcome, ChildOutcome::kTrue);
  // The failed save must leave the pipe itself in place, not put a regular file there.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "CONFDAT.DAT"));
}

}  // namespace
