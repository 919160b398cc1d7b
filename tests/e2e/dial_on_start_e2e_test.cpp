// rdk14 started with a number to dial, as the desktop starts it for a
// tel: link: straight at the DIALER window, COM2 a pseudo-terminal that
// answers like a modem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_harness.h"
#include "e2e/pty_modem.h"

namespace {

using e2e::AnsweringModem;

// Starts the program with a number on its command line and checks that the DIALER window comes up
// with the name and number to dial, or that a bad request ends the run with status 2. The dialling
// tests share a two-entry directory and a modem on a pseudo-terminal, declared before the terminal
// because its name goes into the program's environment.
e2e::Options Dialling(const AnsweringModem& modem, std::vector<std::string> args) {
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann Smith", "555-1234"),
                                                        e2e::Record("Doe John", "1 (555) 0101")}));
  e2e::Options options = e2e::InFolder(dir, std::move(args));
  options.env["RINGDECK_COM2"] = modem.name;
  return options;
}

TEST(DialOnStartE2E, ATelLinkOfAnEntryOpensTheDialerWithItsNameAndEscGoesToTheList) {
  AnsweringModem modem;
  // The link's digits, 15550101, equal those of "1 (555) 0101", so the entry is found although the
  // punctuation differs.
  e2e::Terminal t(Dialling(modem, {"tel:+1-555-0101"}));
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Doe John", 15)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("At: 1 \\(555\\) 0101", 2)) << t.Screen();
  t.Keys({"Escape"});
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  EXPECT_FALSE(t.WaitFor("DIALER", 1)) << t.Screen();
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(DialOnStartE2E, ANumberNotInTheDirectoryIsDialledAsCleaned) {
  AnsweringModem modem;
  // %2D decodes to a hyphen, ext=22 becomes two commas and the extension, and phone-context is
  // dropped: 555-0199,,22.
  e2e::Terminal t(Dialling(modem, {"--dial", "tel:555%2D0199;ext=22;phone-context=example.com"}));
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Manual Dial", 15)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("At: 555-0199,,22", 2)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Now Dialing: Manual Dial", 5)) << t.Screen();
  EXPECT_TRUE(modem.WaitForReceived("ATDT555-0199,,22\r\n")) << modem.Received();
  t.Keys({"x"});
  ASSERT_TRUE(t.WaitFor("F10-End Call", 10)) << t.Screen();
  t.Keys({"F10", "Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(DialOnStartE2E, WhatCannotBeDialledIsRefusedBeforeTheScreenIsTaken) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } const cases[] = {
      {{"tel:abc"}, "rdk14: no phone number in \"tel:abc\"\n"},
      {{"--dial"}, "rdk14: --dial needs the number to dial\n"},
      {{"tel:5550101", "/N"}, "rdk14: tel:5550101 cannot be dialled without the modem (/N)\n"},
      {{"--dial", "1234567890123456789012345678901"},
       "rdk14: \"1234567890123456789012345678901\" is longer than the 29 characters the desk "
       "dials\n"},
  };
  for (const Case& c : cases) {
    // Run captures standard output alone, so a shell folds standard error into it; $0 is the
    // program, $@ the case's arguments.
    std::vector<std::string> argv{"sh", "-c", "\"$0\" \"$@\" 2>&1", e2e::ProgramPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    int status = -1;
    const std::string said = e2e::Run(argv, &status);
    // Compares the first line only; without a newline, npos + 1 wraps to 0 and the empty string
    // fails the match.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), c.said) << c.args[0];
    EXPECT_EQ(status, 2) << c.args[0];
  }
}

}  // namespace
