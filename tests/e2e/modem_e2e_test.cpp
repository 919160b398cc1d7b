// Dialling in a real terminal, with COM2 a pseudo-terminal whose far end
// answers like a modem: "OK" for every command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_harness.h"
#include "e2e/pty_modem.h"

namespace {

using e2e::AnsweringModem;

// rdk14 with the modem on, in `dir`, COM2 being `port`.
e2e::Options OnComPort(const std::string& dir, const std::string& port) {
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM2"] = port;
  return options;
}

// The same in a new folder whose directory holds the one `record`, with
// the answering modem on COM2.
e2e::Options OnModem(const AnsweringModem& modem, const std::string& record) {
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({record}));
  return OnComPort(dir, modem.name);
}

// Waits until start-up has sent the modem its last set-up line: on a
// pseudo-terminal, which has no DTR to drop, ATH after the AT.
void WaitForModemSetUp(AnsweringModem& modem) {
  modem.WaitForReceived("AT\r\nATH\r\n", 8);
}

// The settings a program puts back on the way out.
void ExpectSameLine(const termios& after, const termios& before, const std::string& what) {
  EXPECT_EQ(after.c_cflag, before.c_cflag) << what;
  EXPECT_EQ(after.c_iflag, before.c_iflag) << what;
  EXPECT_EQ(after.c_oflag, before.c_oflag) << what;
  EXPECT_EQ(after.c_lflag, before.c_lflag) << what;
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << what;
}

TEST(ModemE2E, AResizeDuringTheModemSetUpIsAnsweredAtOnce) {
  AnsweringModem modem;
  e2e::Terminal t(OnModem(modem, e2e::Record("Ann Smith", "555-1234")));
  // The set-up's pauses take a second and a half.
  ASSERT_TRUE(t.WaitFor("Setting Up The Modem", 10)) << t.Screen();
  t.Resize(70, 20);
  EXPECT_TRUE(t.WaitFor("at least 80 columns", 0.5)) << t.Screen();
  EXPECT_EQ(modem.Received().find("ATH"), std::string::npos) << "the set-up was over";
  t.Resize(80, 25);
  WaitForModemSetUp(modem);
  EXPECT_TRUE(t.WaitFor("Ann Smith", 5)) << t.Screen();
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

TEST(ModemE2E, DialAnEntrySeeTheReplyEndWithF10AndReadTheLog) {
  AnsweringModem modem;
  e2e::Terminal t(OnModem(modem, e2e::Record("Ann Smith", "555-1234")));

  // Start-up sets the modem up: ATM1L3, the empty set-up line, AT, and ATH
  // for the DTR that a pseudo-terminal lacks.
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  WaitForModemSetUp(modem);
  EXPECT_EQ(modem.Received(), "ATM1L3\r\n\r\nAT\r\nATH\r\n");
  ASSERT_TRUE(t.WaitFor("Ann Smith", 10)) << t.Screen();
  t.Settle();

  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("DIALER", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Ready to Dial: Ann Smith", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("At: 555-1234", 5)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Now Dialing: Ann Smith", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Modem Says: OK", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Elapsed: 00:00:0[0-9]", 5)) << t.Screen();
  EXPECT_NE(modem.Received().find("ATDT555-1234" + std::string(22, ' ') + "\r\n"),
            std::string::npos);

  // Any key hangs up; the call goes on being timed on the bottom row.
  t.Keys({"x"});
  ASSERT_TRUE(t.WaitFor("F10-End Call & Write Log", 10)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Elapsed Time:  00:00:0[0-9]", 5)) << t.Screen();
  const std::string open = t.File("DIALLOG.LOG");
  ASSERT_GE(open.size(), 161u + 71u);
  EXPECT_EQ(open.substr(161, 29), "Ann Smith" + std::string(15, ' ') + "#555-");

  t.Keys({"F10"});
  // The elapsed time and the F10 legend are gone for good.
  for (int i = 0; i < 50 && t.Screen().find("F10-End Call") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // past the next tick
  EXPECT_EQ(t.Screen().find("F10-End Call"), std::string::npos) << t.Screen();
  const std::string log = t.File("DIALLOG.LOG");
  ASSERT_EQ(log.size(), 161u + 81u) << log;
  EXPECT_EQ(log.substr(0, 16), "        NAME    ");
  EXPECT_EQ(log.substr(161 + 71, 6), "00:00:");
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");

  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

// A PHONELIS edited by hand, or a card from someone else, puts a command
// into a number: a CR and a second command, a NUL and an ESC; a ";" and a
// GSM modem's call forwarding. The modem is sent the dial string alone
// (the suffix's ";" where the setting puts it), and the log holds no
// control byte.
TEST(ModemE2E, NoCommandOfANumbersOwnReachesTheModem) {
  AnsweringModem modem;
  const std::string raw("555\rATS0=1&W\r\0\x1b[2J", 18);
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS",
                 e2e::DirectoryFile({e2e::Record("Raw", raw),
                                     e2e::Record("Helpdesk", "555;+CCFC=0,3,\"+19005550199\"")}));
  e2e::Options options = OnComPort(dir, modem.name);
  options.env["RINGDECK_DIAL_SUFFIX"] = ";";
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  WaitForModemSetUp(modem);
  ASSERT_TRUE(t.WaitFor("Helpdesk", 10)) << t.Screen();
  for (const char* move : {"", "Down"}) {
    const std::size_t from = modem.Received().size();
    if (*move) t.Keys({move});
    t.Settle();
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor("Ready to Dial", 5)) << t.Screen();
    t.Keys({"Enter"});
    ASSERT_TRUE(modem.WaitForReceived("ATDT", from)) << modem.Received();
    t.Keys({"x"});
    ASSERT_TRUE(t.WaitFor("F10-End Call", 10)) << t.Screen();
    t.Keys({"F10"});
    for (int i = 0; i < 50 && t.Screen().find("F10-End Call") != std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string sent = modem.Received();
  EXPECT_NE(sent.find("ATDT555T01W2;\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("ATDT555+0,3,+19005550199;\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.find(";+CCFC"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("ATS0"), std::string::npos) << sent;
  for (char byte : sent) EXPECT_TRUE(byte >= 32 || byte == '\r' || byte == '\n') << int(byte);
  const std::string log = t.File("DIALLOG.LOG");
  ASSERT_EQ(log.size(), 161u + 2 * 81u) << log;
  for (char byte : log) EXPECT_TRUE(byte >= 32 || byte == '\r' || byte == '\n') << int(byte);
  EXPECT_EQ(log.substr(161 + 25, 17), "555T01W2         ");
  EXPECT_EQ(log.substr(161 + 81 + 25, 17), "555+0,3,+19005550");
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
  // The entries keep what they held.
  EXPECT_NE(t.File("PHONELIS").find(raw), std::string::npos);
}

TEST(ModemE2E, SignalDuringALoggedCallPutsThePortBack) {
  struct Case {
    const char* what;
    int signal;
    bool ending;  // through shutdown; else a fatal signal
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, true}, {"SIGINT", SIGINT, true}, {"SIGSEGV", SIGSEGV, false}};
  for (const Case& c : cases) {
    AnsweringModem modem;
    const termios before = modem.Settings();
    e2e::Terminal t(OnModem(modem, e2e::Record("Bob", "555-9876")));
    ASSERT_TRUE(t.WaitFor("Bob", 20)) << t.Screen();
    ASSERT_TRUE(e2e::WaitForMainScreen(t, 10)) << t.Screen();
    WaitForModemSetUp(modem);
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor("Ready to Dial", 5)) << t.Screen();
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor("Now Dialing", 5)) << t.Screen();
    // The call's line is begun (a fatal signal must find it so).
    for (int i = 0; i < 50 && t.File("DIALLOG.LOG").size() < 161u + 71u; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(t.Pid(), c.signal);
    ASSERT_TRUE(t.WaitExit(10)) << c.what;
    ExpectSameLine(modem.Settings(), before, c.what);
    const std::string log = t.File("DIALLOG.LOG");
    EXPECT_EQ(log.substr(161, 4), "Bob ") << c.what;
    if (!c.ending) continue;
    EXPECT_EQ(t.ExitCode(), 0) << c.what;
    ASSERT_EQ(log.size(), 161u + 81u) << c.what << "\n" << log;
    EXPECT_EQ(log.substr(161 + 71, 6), "00:00:") << c.what;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << c.what;
  }
}

TEST(ModemE2E, SigtermDuringASlowSetUpEndsWithinTwoSeconds) {
  AnsweringModem modem;
  const termios before = modem.Settings();
  const std::string dir = e2e::MakeTempDir();
  // The defaults, but a command delay of 99: the set-up pauses 45 x 99
  // units after each command.
  auto zone = [](const std::string& v) { return v + std::string(14 - v.size(), ' '); };
  const std::string blank(14, ' ');
  e2e::WriteFile(dir + "/CONFDAT.DAT", zone(" 14 ") + zone(" 0 ") + zone(" 15 ") + zone(" 1 ") +
                                           zone(" 15 ") + zone(" 0 ") + zone(" 11 ") + zone(" 0 ") +
                                           zone(" 2 ") + zone(" 1 ") + zone(" 1 ") + zone(" 10 ") +
                                           "none\r" + blank + "none\r" + blank + zone(" 99 ") +
                                           zone(" 3 ") + " 300 \r\n");
  e2e::Terminal t(OnComPort(dir, modem.name));
  ASSERT_TRUE(modem.WaitForReceived("ATM1L3\r\n")) << t.Screen();
  const auto start = std::chrono::steady_clock::now();
  kill(t.Pid(), SIGTERM);
  ASSERT_TRUE(t.WaitExit(10));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(t.ExitCode(), 0);
  // The shutdown's hang-up: DTR down, and ATH as a pseudo-terminal has no DTR.
  EXPECT_EQ(modem.Received(), "ATM1L3\r\nATH\r\n");
  ExpectSameLine(modem.Settings(), before, "after the set-up");
}

TEST(ModemE2E, TheKeypadDialsInManualDialInApplicationKeypadMode) {
  AnsweringModem modem;
  e2e::Options options = OnComPort(e2e::MakeTempDir(), modem.name);
  // The terminal's keypad left in application mode (ESC =): tmux then sends
  // ESC O u for the keypad's 5.
  options.command = {"/bin/sh", "-c", "printf '\\033='; exec \"$0\"", e2e::ProgramPath()};
  e2e::Terminal t(options);
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  WaitForModemSetUp(modem);
  t.Type("m");
  ASSERT_TRUE(t.WaitFor("Erase Last Digit", 5)) << t.Screen();
  t.Keys({"KP5", "KP5", "KP5", "KP0", "KP1", "KP9", "KP*", "KPEnter"});
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Manual Dial", 5)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("At: 555019\\*", 5)) << t.Screen();
  const std::size_t sent = modem.Received().size();
  t.Keys({"KPEnter"});
  EXPECT_TRUE(modem.WaitForReceived("ATDT555019*\r\n", sent)) << modem.Received();
  t.Keys({"x"});
  t.Settle();
  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

// No device there, or a device with nothing on it: the notice, then the
// setup screen naming the device that was tried.
// A regular expression for `text` as it stands.
std::string Literally(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST(ModemE2E, NoModemShowsTheNoticeThenTheSetupScreenWithTheDevice) {
  // A pseudo-terminal whose far end is held open and never answers, as a
  // port with no modem on it.
  AnsweringModem silent([](const std::string&) { return std::string(); });
  // Another, of the group dialout as a USB modem's port is, for a user
  // outside the group: nobody, when the tests run as root.
  AnsweringModem locked;
  const bool asNobody = geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0 &&
                        getgrnam("dialout") != nullptr &&
                        chown(locked.name.c_str(), 0, getgrnam("dialout")->gr_gid) == 0 &&
                        chmod(locked.name.c_str(), 0660) == 0;
  // The notice's second row, and the setup screen's device row: the device
  // and the setting that name it, or why the port failed, where the
  // system said why.
  struct Case {
    std::string device, notice, row;
    bool asNobody = false;
  };
  // The silent port again, under a name as long as /dev/serial/by-id/ gives.
  const std::string links = e2e::MakeTempDir();
  const std::string longName = links + "/usb-Maker_Modem_0123456789ABCDEF-if00-port0";
  ASSERT_EQ(symlink(silent.name.c_str(), longName.c_str()), 0);
  std::vector<Case> cases = {
      {silent.name, "", "Device " + silent.name + " (RINGDECK_COM2)"},
      // A path too long for the row loses its middle; the setting still shows.
      {longName, "",
       "Device " + longName.substr(0, 7) + "..." + longName.substr(longName.size() - 16) +
           " (RINGDECK_COM2)"},
      {"/dev/rdk14-no-such-port", "/dev/rdk14-no-such-port: No such file",
       "Device /dev/rdk14-no-such-port: No such file"},
      // The softphone line before the install has put the program on PATH.
      {"|rdk14-no-such-softmodem --dial 'baresip {}'", "not found: rdk14-no-such-softmodem",
       "Command not found: rdk14-no-such-softmodem"},
  };
  if (asNobody) {
    cases.push_back({locked.name,
                     locked.name + ": Permission denied (is the user in the dialout group?)",
                     "Device " + locked.name + ": Permission denied", true});
  } else {
    std::printf("skipped: a port the user may not open (needs root, setpriv, a group dialout)\n");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const std::string dir = e2e::MakeTempDir();
    e2e::Options options = OnComPort(dir, c.device);
    if (c.asNobody) {
      chown(dir.c_str(), 65534, 65534);
      options.command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         e2e::ProgramPath()};
    }
    e2e::Terminal t(options);
    ASSERT_TRUE(
        t.WaitFor("The Modem Is Not Responding\\.  Use Configure To Set Another COM Port\\.", 20))
        << t.Screen();
    // The notice's frame: one row, or the reason on a second one.
    const std::string below = t.Row(9);
    if (c.notice.empty()) {
      EXPECT_NE(below.find("╚═"), std::string::npos) << t.Screen();
    } else {
      EXPECT_NE(below.find("║  " + c.notice + "  "), std::string::npos) << t.Screen();
    }
    ASSERT_TRUE(t.WaitFor("SETUP MENU", 10)) << t.Screen();
    EXPECT_TRUE(t.WaitFor("COM 2:", 5)) << t.Screen();
    // The device row, the rest of it blank.
    EXPECT_TRUE(t.WaitFor(Literally("║ " + c.row) + " *║", 5)) << t.Screen();
    t.Keys({"Escape"});
    EXPECT_TRUE(e2e::WaitForMainScreen(t, 5)) << t.Screen();
    EXPECT_EQ(t.Screen().find("SETUP MENU"), std::string::npos);
    t.Keys({"Escape"});
    EXPECT_TRUE(t.WaitExit(10));
  }
}

}  // namespace
