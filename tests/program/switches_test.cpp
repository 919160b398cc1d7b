/*
 * Checks the two steps that turn the program's arguments into start-up options. ReadCommandLine
 * sorts the argument list into an action, a folder, a number to dial and a tail of what remains.
 * ScanSwitches then looks for switches in the tail, and WantsUsage judges the tail and the scan's
 * result together. The folder has to leave the tail before the scan, because a path such as
 * /tmp/numbers contains /n, which reads as the switch for no modem.
 */
#include "program/switches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Switches are found anywhere in the tail, in either case and without blanks between them:
// "xx/9600yy" still gives 9600. Where two contradict each other the later one holds, so "/C/M"
// ends monochrome and "/M/C" in colour.
TEST(Switches, Table) {
  struct Case {
    const char* tail;
    // The value monochrome starts from; it stands unless /C or /M overrides it.
    bool detectedMono;
    bool mono, noModem, snow;
    // Stays 0 without a number: "/I05" gives 5, "/IQ" gives 0 and still asks for no usage.
    int irq;
    int speed;
    // True when the tail holds text but no switch was found in it: "/X" asks for usage, "/X /N"
    // and an empty tail do not.
    bool usage;
  } cases[] = {
      {"", false, false, false, false, 0, 300, false},
      {"", true, true, false, false, 0, 300, false},
      {"/c", true, false, false, false, 0, 300, false},
      {"   /N", false, false, true, false, 0, 300, false},
      {"/X", false, false, false, false, 0, 300, true},
      {"/X /N", false, false, true, false, 0, 300, false},
      {"/C/M", false, true, false, false, 0, 300, false},
      {"/M/C", true, false, false, false, 0, 300, false},
      {"/I5", false, false, false, false, 5, 300, false},
      {"/I 5", false, false, false, false, 5, 300, false},
      {"/I05", false, false, false, false, 5, 300, false},
      {"/I12/N", false, false, true, false, 12, 300, false},
      {"/IQ", false, false, false, false, 0, 300, false},
      {"/s", false, false, false, true, 0, 300, false},
      {"/2400", false, false, false, false, 0, 2400, false},
      {"/3000", false, false, false, false, 0, 300, false},
      {"/120", false, false, false, false, 0, 300, true},
      {"xx/9600yy", false, false, false, false, 0, 9600, false},
      {"/1200 /9600", false, false, false, false, 0, 9600, false},
  };
  for (const Case& c : cases) {
    StartupOptions o = ScanSwitches(c.tail, c.detectedMono);
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(o.monochrome, c.mono);
    EXPECT_EQ(o.noModem, c.noModem);
    EXPECT_EQ(o.snowCheck, c.snow);
    EXPECT_EQ(o.irq, c.irq);
    EXPECT_EQ(o.modemSpeed, c.speed);
    EXPECT_EQ(WantsUsage(c.tail, o), c.usage);
  }
}

// A modemSpeed of 300 is also the default, so only speedGiven tells whether the user chose a
// speed.
TEST(Switches, SpeedGivenOnlyBySpeedSwitch) {
  EXPECT_TRUE(ScanSwitches("/1200", false).speedGiven);
  EXPECT_FALSE(ScanSwitches("/N", false).speedGiven);
  EXPECT_TRUE(ScanSwitches("/N", false).switchGiven);
}

// The command line as the shell hands it over, with a folder "numbers"
// whose path would read as the switch /N.
TEST(Switches, CommandLineWithAFolderHelpAndVersion) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path base = fs::temp_directory_path() / ("rdk14-switches-" + std::to_string(getpid()));
  const std::string numbers = (base / "numbers").string();
  const std::string other = (base / "other").string();
  fs::create_directories(numbers);
  fs::create_directories(other);
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string tail, folder, mistake;
  };
  // The remaining arguments are joined with one blank, and an empty one adds no separator, so ""
  // and " " give " ". Help outranks an unknown argument after it, and of --version and --help the
  // first wins.
  const Case cases[] = {
      {{}, Action::kRun, "", ".", ""},
      {{"", " "}, Action::kRun, " ", ".", ""},
      {{"/N", "/c"}, Action::kRun, "/N /c", ".", ""},
      {{numbers}, Action::kRun, "", numbers, ""},
      {{"/M", numbers, "/N"}, Action::kRun, "/M /N", numbers, ""},
      // Not a folder: read for switches as before.
      {{numbers + "-gone"}, Action::kRun, numbers + "-gone", ".", ""},
      {{"--help"}, Action::kHelp, "", ".", ""},
      {{"/N", "-h", "/X"}, Action::kHelp, "", ".", ""},
      {{"--version", "--help"}, Action::kVersion, "", ".", ""},
      {{"/X"}, Action::kMistake, "", "", "no switch or folder in \"/X\""},
      {{numbers, "help"}, Action::kMistake, "", "", "no switch or folder in \"help\""},
      {{"--helpme"}, Action::kMistake, "", "", "no switch or folder in \"--helpme\""},
      {{numbers, other},
       Action::kMistake,
       "",
       "",
       "one folder at a time: \"" + numbers + "\" and \"" + other + "\""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(c.args);
    // An empty argument list has no args[0] to name the case by.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(line.action, c.action);
    // Each action has its own fields to compare; for help and version the action alone counts, and
    // the other columns are just filler.
    if (c.action == Action::kMistake) {
      EXPECT_EQ(line.mistake, c.mistake);
    } else if (c.action == Action::kRun) {
      EXPECT_EQ(line.tail, c.tail);
      EXPECT_EQ(line.folder, c.folder);
    }
  }
  // The folder's name sets no switch.
  const StartupOptions options = ScanSwitches(ReadCommandLine({numbers}).tail, false);
  EXPECT_FALSE(options.noModem);
  EXPECT_TRUE(ScanSwitches(ReadCommandLine({numbers + "-gone"}).tail, false).noModem);
  // Reached even after a failed check, since EXPECT, unlike ASSERT, does not leave the test.
  fs::remove_all(base);
}

TEST(Switches, ANumberToDialFromATelUriOrDial) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("rdk14-dial-" + std::to_string(getpid()));
  const std::string telFolder = (base / "tel:folder").string();
  fs::create_directories(telFolder);
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string dial, tail, text;  // text: the mistake, or the folder
  };
  // The number is handed on as typed, with its tel: prefix and ;ext= part, and never enters the
  // tail. Both spellings of --dial count together with a tel: argument, so "tel:1" and "--dial 2"
  // are two numbers and a mistake.
  const Case cases[] = {
      {{"tel:+15550101"}, Action::kRun, "tel:+15550101", "", "."},
      {{"TEL:555-0101;ext=22", "/N"}, Action::kRun, "TEL:555-0101;ext=22", "/N", "."},
      {{"--dial", "555 0101", "/M"}, Action::kRun, "555 0101", "/M", "."},
      {{"/M", "--dial=5550101"}, Action::kRun, "5550101", "/M", "."},
      // A folder of that name is the desk's folder, as any folder is.
      {{telFolder}, Action::kRun, "", "", telFolder},
      {{"--dial"}, Action::kMistake, "", "", "--dial needs the number to dial"},
      {{"--dial="}, Action::kMistake, "", "", "--dial needs the number to dial"},
      {{"tel:1", "--dial", "2"},
       Action::kMistake,
       "",
       "",
       "one number at a time: \"tel:1\" and \"2\""},
      {{"--help", "tel:1"}, Action::kHelp, "", "", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::kMistake) {
      EXPECT_EQ(line.mistake, c.text);
    } else if (c.action == Action::kRun) {
      EXPECT_EQ(line.dial, c.dial);
      EXPECT_EQ(line.tail, c.tail);
      EXPECT_EQ(line.folder, c.text);
    }
  }
  fs::remove_all(base);
}
