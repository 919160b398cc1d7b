// rdk14-softmodem as the desk meets it: the command of a COMn set to
// |command, driven through the desk's own serial port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/serial_port.h"
#include "tests/platform/scoped_setting.h"
#include "tests/softmodem/recorder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SoftModemLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rdk14-softmodem-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    recorder::Install(dir);
  }
  void TearDown() override {
    port.SerialClose();
    fs::remove_all(dir);
  }

  std::string In(const std::string& name) const { return (dir / name).string(); }

  // Opens COM1 with the softmodem and `args` as its command.
  void Open(const std::vector<std::string>& args) {
    std::string command = std::string("|") + SOFTMODEM_PATH;
    for (const std::string& arg : args) command += " " + recorder::ShellQuoted(arg);
    ScopedSetting com1("RINGDECK_COM1", command.c_str());
    ASSERT_TRUE(port.SerialOpen(1, 0, 8, 0, 9600, 0));
  }
  void Send(const std::string& line) { ASSERT_TRUE(port.SerialSend(line + "\r\n")); }

  // What the modem says until `want` has come, or for `ms` when it does not.
  std::string Replies(const std::string& want, int ms = 3000) {
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && got.find(want) == std::string::npos) {
      while (port.SerialDataWaiting()) got += static_cast<char>(port.SerialReadByte());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
  }
  std::optional<std::string> Recorded(const std::string& name, int ms = 3000) {
    return recorder::Recorded(dir, name, ms);
  }

  fs::path dir;
  LinuxSerialPort port;
};

TEST_F(SoftModemLine, AnswersTheSetUpDialsTheNumberAndHangsUpOnATH) {
  Open({"--dial", In("record") + " dialled {number} tel:{number}", "--hangup",
        In("record") + " hungup {number}"});
  Send("ATM1L2");
  EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
  // An empty line (the empty set-up string) and text without AT get no answer.
  Send("");
  Send("hello");
  Send("AT");
  EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");

  Send("ATDT555-1234" + std::string(22, ' '));
  EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Recorded("dialled"), "5551234\ntel:5551234\n");
  EXPECT_FALSE(fs::exists(dir / "hungup"));

  Send("ATH");
  EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Recorded("hungup"), "5551234\n");
  // On-hook already: a second ATH has no call to end.
  fs::remove(dir / "hungup");
  Send("ATH");
  EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(Recorded("hungup", 300), std::nullopt);
}

TEST_F(SoftModemLine, TheLinesHangUpAndItsCloseEndTheCall) {
  for (const bool byDtr : {true, false}) {
    SCOPED_TRACE(byDtr ? "DTR dropped" : "port closed");
    for (const char* name : {"dialled", "ended", "hungup"}) fs::remove(dir / name);
    Open({"--dial", In("hold") + " {number}", "--hangup", In("record") + " hungup {number}"});
    Send("ATDT+1 (212) 555-0100;");
    EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
    ASSERT_EQ(Recorded("dialled"), "+12125550100\n");
    if (byDtr)
      ASSERT_TRUE(port.SerialSetDtr(0));
    else
      port.SerialClose();
    // The dial command still holding the call is ended, the hang-up runs.
    EXPECT_EQ(Recorded("ended"), "+12125550100\n");
    EXPECT_EQ(Recorded("hungup"), "+12125550100\n");
    if (!byDtr) continue;
    // After the line's hang-up the modem takes commands again.
    Send("AT");
    EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
    port.SerialClose();
  }
}

// Whether some process of `group` still runs (not merely waits to be
// collected).
bool GroupRuns(pid_t group) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) continue;
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, processGroup = 0;
    if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z')
      return true;
  }
  return false;
}

// A dial command that ignores SIGTERM, and has a child that does too, is
// killed with its whole group soon after the hang-up, however it comes.
TEST_F(SoftModemLine, ADialCommandThatIgnoresSigtermIsKilledWithItsGroup) {
  for (const char* hangUp : {"ATH", "DTR", "close"}) {
    SCOPED_TRACE(hangUp);
    fs::remove(dir / "stubborn-group");
    Open({"--dial", In("stubborn") + " {number}"});
    Send("ATDT5551234");
    EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
    const std::optional<std::string> recorded = Recorded("stubborn-group");
    ASSERT_TRUE(recorded);
    const pid_t group = std::stoi(*recorded);
    ASSERT_TRUE(GroupRuns(group));
    const auto start = Clock::now();
    if (std::string(hangUp) == "ATH")
      Send("ATH");
    else if (std::string(hangUp) == "DTR")
      ASSERT_TRUE(port.SerialSetDtr(0));
    else
      port.SerialClose();
    while (GroupRuns(group) && Clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(GroupRuns(group));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    if (GroupRuns(group)) kill(-group, SIGKILL);
    port.SerialClose();
  }
}

TEST_F(SoftModemLine, WhatGoesWrongIsSaidOnTheReplyLine) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
    const char* reply;
  };
  const Case cases[] = {
      // A wrong command line: every command gets the reason, set-up included.
      {{"--dial", "xdg-open tel:"}, "ATM1L3", "\r\nERROR --dial: no {number}\r\n"},
      {{"--dial", "xdg-open tel:"}, "ATDT5551234", "\r\nERROR --dial: no {number}\r\n"},
      {{"--dial", "call '{number}"}, "AT", "\r\nERROR --dial: unclosed quote\r\n"},
      {{"--dail", "call {number}"}, "AT", "\r\nERROR unknown option --dail\r\n"},
      {{"--dial", "/nonexistent/phone {number}"}, "ATDT5551234",
       "\r\nERROR cannot run /nonexistent/phone\r\n"},
      {{"--dial", "true {number}"}, "ATDT ;", "\r\nERROR no number to dial\r\n"},
      // A dial command that fails once it runs says so after the OK.
      {{"--dial", "false {number}"}, "ATDT5551234", "\r\nOK\r\n\r\nERROR false exit 1\r\n"},
  };
  for (const Case& c : cases) {
    Open(c.args);
    Send(c.line);
    EXPECT_EQ(Replies(std::string(c.reply).substr(2)), c.reply) << c.line;
    port.SerialClose();
  }
}

}  // namespace

namespace {
TEST_F(SoftModemLine, ACallTheAgentTellsOfRingsOnTheLineWithCallerId) {
  // An agent that tells of one call, then of its end six seconds later.
  const std::string agent =
      "echo 'baresip is ready.'; sleep 0.2;"
      "echo 'sip:desk@127.0.0.1: Incoming call from: Doe John sip:+15550101@127.0.0.1:5062 - "
      "(press a to accept)'; sleep 6; echo 'sip:+15550101@127.0.0.1: session closed: Bye'; "
      "sleep 30";
  Open({"--dial", In("record") + " dialled {number}", "--incoming", "sh -c \"" + agent + "\""});
  const std::string report = Replies("NAME = Doe John\r\n");
  EXPECT_EQ(report.substr(0, 17), "\r\nRING\r\n\r\nDATE = ");
  EXPECT_NE(report.find("\r\nTIME = "), std::string::npos);
  EXPECT_NE(report.find("\r\nNMBR = +15550101\r\nNAME = Doe John\r\n"), std::string::npos)
      << report;
  // It rings again while the call rings, and no more once it has ended.
  EXPECT_EQ(Replies("RING\r\n", 5500), "\r\nRING\r\n");
  EXPECT_EQ(Replies("RING", 6000), "");
  // The modem still answers the desk meanwhile.
  Send("AT");
  EXPECT_EQ(Replies("OK\r\n"), "\r\nOK\r\n");
}

TEST_F(SoftModemLine, AnAgentThatCannotRunIsToldOnEveryCommand) {
  Open({"--dial", In("record") + " {number}", "--incoming", In("no-such-agent")});
  Send("AT");
  EXPECT_EQ(Replies("\r\n", 3000).substr(0, 8), "\r\nERROR ");
}
}  // namespace
