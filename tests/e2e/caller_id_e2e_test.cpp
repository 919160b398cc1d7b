// Caller ID in a real terminal: COM2 a pseudo-terminal whose far end
// answers like a modem and, when the test says so, reports an incoming
// call in one of the forms modems use.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "e2e/e2e_harness.h"
#include "e2e/pty_modem.h"

namespace {

using e2e::AnsweringModem;

const std::string kHeader =
    "        NAME                 NUMBER             DATE         TIME      ELAPSED\r\n" +
    std::string(79, '-') + "\r\n";

// rdk14 with caller ID set to `setting`, COM2 being `modem`, in a folder
// whose directory knows John Doe.
e2e::Options WithCallerId(const AnsweringModem& modem, const std::string& setting,
                          std::string& dir) {
  dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Doe John", "1 (555) 0101")}));
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM2"] = modem.name;
  options.env["RINGDECK_CALLER_ID"] = setting;
  return options;
}

// The desk at its main screen with the port open for the watch.
void WaitForWatch(e2e::Terminal& t, AnsweringModem& modem, const std::string& command) {
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();
  ASSERT_TRUE(modem.WaitForReceived("AT\r\nATH\r\n", 8)) << modem.Received();
  // The set-up's AT, ATH, then the watch's own command once it has the port.
  ASSERT_TRUE(modem.WaitForReceived("ATH\r\n" + command)) << modem.Received();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the port is open by now
}

// The line of the call, once ringing is over; empty when none came.
std::string WaitForIncomingLog(e2e::Terminal& t) {
  for (int i = 0; i < 150; ++i) {
    std::string log = t.File("INCOMING.LOG");
    if (!log.empty()) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

struct Form {
  const char* name;
  const char* setting;
  const char* command;  // what the watch sends on opening the port
  const char* report;
  const char* shown;
  const char* logged;  // columns 1-45 of the call's line
};

const Form kForms[] = {
    {"Hayes", "AT+VCID=1", "AT+VCID=1\r\n",
     "\r\nRING\r\n\r\nDATE = 0104\r\nTIME = 0612\r\nNMBR = 5550101\r\nNAME = DOE J\r\n\r\nRING\r\n",
     "Call: Doe John", "Doe John                #5550101             "},
    {"GSM", "AT+CLIP=1", "AT+CLIP=1\r\n",
     "\r\n+CRING: VOICE\r\n\r\n+CLIP: \"+4930123456\",145,,,,0\r\n", "Call: \\+4930123456",
     "Incoming Call           #+4930123456         "},
    {"Private", "1", "", "\r\nRING\r\n\r\nNMBR = P\r\n", "Call: Private",
     "Private                 #                    "},
};

class CallerIdE2E : public ::testing::TestWithParam<Form> {};

TEST_P(CallerIdE2E, TheCallerIsShownAtTheMainScreenAndTheCallLogged) {
  const Form& form = GetParam();
  AnsweringModem modem;
  std::string dir;
  e2e::Terminal t(WithCallerId(modem, form.setting, dir));
  WaitForWatch(t, modem, form.command);
  const std::string before = modem.Received();

  modem.Send(form.report);
  EXPECT_TRUE(t.WaitFor(form.shown, 2)) << t.Screen();
  EXPECT_TRUE(t.WaitFor("Current Time:", 1)) << t.Screen();
  const std::string log = WaitForIncomingLog(t);
  ASSERT_EQ(log.size(), kHeader.size() + 81) << log;
  EXPECT_EQ(log.substr(0, kHeader.size()), kHeader);
  const std::string line = log.substr(kHeader.size());
  EXPECT_EQ(line.substr(0, 45), form.logged);
  EXPECT_TRUE(std::regex_match(
      line.substr(45),
      std::regex("\\d\\d-\\d\\d-\\d{4}    \\d\\d:\\d\\d:\\d\\d    00:00:0[0-2]\r\n")))
      << line;
  EXPECT_FALSE(t.WaitFor(form.shown, 0.5)) << t.Screen();
  // The watch only listened: nothing more went to the modem.
  EXPECT_EQ(modem.Received(), before);
  // DIALLOG.LOG is the calls made; it is left alone.
  EXPECT_EQ(t.File("DIALLOG.LOG"), "");

  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

INSTANTIATE_TEST_SUITE_P(CallerId, CallerIdE2E, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.name);
                         });

TEST(CallerIdScreensE2E, TheEditorKeepsWhatIsTypedWhileItRings) {
  AnsweringModem modem;
  std::string dir;
  e2e::Terminal t(WithCallerId(modem, "1", dir));
  WaitForWatch(t, modem, "");

  t.Keys({"IC"});
  t.Settle(500);
  t.Type("Zeb");
  ASSERT_TRUE(t.WaitFor("Zeb", 5)) << t.Screen();
  modem.Send("RING\r\nNMBR = 555 0101\r\n");
  t.Type("ra Zed");
  EXPECT_TRUE(t.WaitFor("Call: Doe John", 2)) << t.Screen();
  t.Type(" Jr");
  EXPECT_TRUE(t.WaitFor("Zebra Zed Jr", 5)) << t.Screen();
  const std::string log = WaitForIncomingLog(t);
  EXPECT_EQ(log.substr(kHeader.size(), 45), "Doe John                #555 0101            ") << log;
  EXPECT_TRUE(t.WaitFor("Zebra Zed Jr", 1)) << t.Screen();

  t.Keys({"Escape"});
}

TEST(CallerIdScreensE2E, ACallDialledWhileTheWatchIsOnIsNotDisturbed) {
  AnsweringModem modem;
  std::string dir;
  e2e::Terminal t(WithCallerId(modem, "AT+CLIP=1", dir));
  WaitForWatch(t, modem, "AT+CLIP=1\r\n");

  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Ready to Dial: Doe John", 5)) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Now Dialing: Doe John", 5)) << t.Screen();
  EXPECT_TRUE(modem.WaitForReceived("ATDT1 (555) 0101")) << modem.Received();
  modem.Send("RING\r\n");
  // The dialler has the port: the modem's words are its reply, not a caller.
  EXPECT_TRUE(t.WaitFor("Modem Says: RING", 5)) << t.Screen();
  EXPECT_FALSE(t.WaitFor("Call: ", 1.5)) << t.Screen();
  const std::size_t hungUp = modem.Received().size();
  t.Keys({"x"});
  // Once the modem is hung up, the watch has the port again.
  EXPECT_TRUE(modem.WaitForReceived("AT+CLIP=1\r\n", hungUp)) << modem.Received();
  t.Keys({"F10", "Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

}  // namespace
