// Dialling with what people have today, in a real terminal: a program as
// the modem (rdk14-softmodem handing the call to a recording script).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_harness.h"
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
  const std::string log = t.File("DIALLOG.LOG");
  ASSERT_EQ(log.size(), kLogHead + 81) << log;
  EXPECT_EQ(log.substr(kLogHead, 42), "Ann Smith" + std::string(15, ' ') + "#555-1234" +
                                          std::string(9, ' '));
  EXPECT_EQ(log.substr(kLogHead + 71, 7), "00:00:0");
  EXPECT_NE(log.substr(kLogHead + 71, 8), "00:00:00");

  t.Keys({"Escape"});
  EXPECT_TRUE(t.WaitExit(10));
}

}  // namespace
