// Dialling with what people have today, in a real terminal: a program as
// the modem (rdk14-softmodem handing the call to a recording script), and
// a GSM modem that places voice calls only.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_harness.h"
#include "e2e/pty_modem.h"
#include "softmodem/recorder.h"

namespace {

// The length of DIALLOG.LOG's header and hyphen line.
constexpr std::size_t kLogHead = 161;

// Waits until the screen no longer matches `text`; false on timeout.
bool WaitGone(e2e::Terminal& t, const std::string& text, double seconds = 5) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (t.Screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The call's line in DIALLOG.LOG, finished with an elapsed time of some
// seconds (the call screen was seen timing it).
void ExpectFinishedLogLine(e2e::Terminal& t, const std::string& name, const std::string& number) {
  const std::string log = t.File("DIALLOG.LOG");
  ASSERT_EQ(log.size(), kLogHead + 81) << log;
  EXPECT_EQ(log.substr(kLogHead, 42), name + std::string(24 - name.size(), ' ') + "#" + number +
                                          std::string(17 - number.size(), ' '));
  EXPECT_EQ(log.substr(kLogHead + 71, 7), "00:00:0");
  EXPECT_NE(log.substr(kLogHead + 71, 8), "00:00:00");
}

TEST(PhonesE2E, SoftmodemDialsAnEntryAndF10EndsTheCall) {
  const std::string dir = e2e::MakeTempDir();
  recorder::Install(dir);
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann Smith", "555-1234")}));
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM2"] =
      std::string("|") + SOFTMODEM_PATH + " --dial " +
      recorder::ShellQuoted(dir + "/record dialled {number}") + " --hangup " +
      recorder::ShellQuoted(dir + "/record hungup {number}");
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  ASSERT_TRUE(t.WaitFor("Ann Smith", 10)) << t.Screen();
  // The set-up went to a softmodem of its own, and dialled nothing.
  EXPECT_EQ(recorder::Recorded(dir, "dialled", 0), std::nullopt);

  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Ann Smith", 5)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Now Dialing: Ann Smith", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Modem Says: OK", 5)) << t.Screen();
  EXPECT_EQ(recorder::Recorded(dir, "dialled"), "5551234\n");
  // The call screen times the call; the line waits for its elapsed time.
  EXPECT_TRUE(t.WaitFor("Elapsed: 00:00:0[1-9]", 5)) << t.Screen();
  EXPECT_EQ(t.File("DIALLOG.LOG").size(), kLogHead + 71);
  EXPECT_EQ(recorder::Recorded(dir, "hungup", 0), std::nullopt);

  t.Keys({"F10"});
  EXPECT_EQ(recorder::Recorded(dir, "hungup"), "5551234\n");
  EXPECT_TRUE(WaitGone(t, "DIALER")) << t.Screen();
  ExpectFinishedLogLine(t, "Ann Smith", "555-1234");

  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(PhonesE2E, AWrongSoftmodemCommandLineIsShownOnTheCallScreen) {
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann Smith", "555-1234")}));
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM2"] =
      std::string("|") + SOFTMODEM_PATH + " --dial " + recorder::ShellQuoted("xdg-open tel:");
  e2e::Terminal t(options);
  // Its ERROR answers the set-up: the modem is there, and says what is wrong.
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  ASSERT_TRUE(t.WaitFor("Ann Smith", 10)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Ann Smith", 5)) << t.Screen();
  t.Keys({"Enter"});
  EXPECT_TRUE(t.WaitFor("Modem Says: ERROR --dial: no \\{number\\}", 5)) << t.Screen();
  t.Keys({"x"});
  EXPECT_TRUE(WaitGone(t, "Now Dialing")) << t.Screen();
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

// A GSM/LTE modem: no speaker to set (ERROR to ATM), and a call only when
// the dial string ends in ";" (a voice call); a data call finds no carrier.
std::string GsmAnswer(const std::string& line) {
  if (line.rfind("AT", 0) != 0) return "";
  if (line.rfind("ATM", 0) == 0) return "ERROR\r\n";
  if (line.rfind("ATD", 0) == 0) return line.back() == ';' ? "OK\r\n" : "NO CARRIER\r\n";
  return "OK\r\n";
}

TEST(PhonesE2E, AGsmModemPlacesTheCallWithTheDialSuffix) {
  e2e::AnsweringModem modem(GsmAnswer);
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Bob Jones", "555-9876")}));
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM2"] = modem.name;
  options.env["RINGDECK_DIAL_SUFFIX"] = ";";
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  ASSERT_TRUE(t.WaitFor("Bob Jones", 10)) << t.Screen();
  // The speaker command's ERROR is an answer: the set-up went on to its end.
  EXPECT_EQ(modem.Received(), "ATM1L3\r\n\r\nAT\r\nATH\r\n");

  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Bob Jones", 5)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Now Dialing: Bob Jones", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Modem Says: OK", 5)) << t.Screen();
  const std::string setUp = "ATM1L3\r\n\r\nAT\r\nATH\r\n";
  EXPECT_EQ(modem.Received().substr(setUp.size()), "ATDT555-9876;\r\n");
  EXPECT_TRUE(t.WaitFor("Elapsed: 00:00:0[1-9]", 5)) << t.Screen();

  // F10 ends the call: its log line is written and the modem hung up, with
  // ATH as well, as the port has no DTR to drop.
  t.Keys({"F10"});
  EXPECT_TRUE(modem.WaitForReceived("ATH\r\n", setUp.size())) << modem.Received();
  EXPECT_EQ(modem.Received().substr(setUp.size()), "ATDT555-9876;\r\nAT\r\nATH\r\n");
  EXPECT_TRUE(WaitGone(t, "Hanging Up Modem!")) << t.Screen();
  ExpectFinishedLogLine(t, "Bob Jones", "555-9876");

  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

}  // namespace
