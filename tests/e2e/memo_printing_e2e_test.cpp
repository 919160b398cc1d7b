// The memo and the directory printed by the real program: to a file, to a
// print command, and to /dev/full, where every write fails.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "e2e/e2e_harness.h"

using e2e::Options;
using e2e::Terminal;

namespace {

const std::string kDirectory = e2e::DirectoryFile(
    {e2e::Record("Bob", "555-1234", "Plumber"), e2e::Record("Ann Smith", "555-0102", "Gardener")});

const std::string kListing =
    "\f         Name           Phone Number                      Notes\r" + std::string(78, '-') +
    "\r\n" + "Bob ----------------- 555-1234 -------- Plumber" + std::string(31, ' ') + "\r\n" +
    "Ann Smith ----------- 555-0102 -------- Gardener" + std::string(30, ' ') + "\r\n" + "\f\r\n";

// Waits until the file holds `size` bytes or more, and returns it.
std::string WaitForFile(const std::string& path, std::size_t size) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) {
    bytes = e2e::ReadFile(path);
    if (bytes.size() >= size) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return bytes;
}

class MemoPrintingE2E : public ::testing::Test {
 protected:
  // Starts the desk with the directory (the one above by default) and the
  // printer settings.
  void Start(const std::string& printer, const std::string& directory = kDirectory,
             const std::string& charset = "") {
    dir = e2e::MakeTempDir();
    e2e::WriteFile(dir + "/PHONELIS", directory);
    Options o = e2e::InFolder(dir);
    o.env["RINGDECK_PRINTER"] = printer;
    if (!charset.empty()) o.env["RINGDECK_PRINTER_CHARSET"] = charset;
    terminal = std::make_unique<Terminal>(o);
    ASSERT_TRUE(e2e::WaitForMainScreen(*terminal)) << terminal->Screen();
  }
  // P, then Enter at its prompt; false when the prompt never came.
  bool PrintTheDirectory() {
    terminal->Keys({"p"});
    if (!terminal->WaitFor("Press 'Enter' To Print The Phone Directory", 5)) return false;
    terminal->Keys({"Enter"});
    return true;
  }
  void Leave() {
    terminal->Keys({"Escape"});
    EXPECT_TRUE(terminal->WaitExit(10));
  }
  std::string dir;
  std::unique_ptr<Terminal> terminal;
};

TEST_F(MemoPrintingE2E, AMemoTypedAndPrintedToAFile) {
  const std::string out = e2e::MakeTempDir() + "/memo.txt";
  Start(out);
  Terminal& t = *terminal;
  t.Keys({"q"});
  ASSERT_TRUE(t.WaitFor("F10-Print  Esc-Exit  Tab-Crsor  Ins-Off", 5)) << t.Screen();
  t.Type("Call Ann back");
  t.Keys({"Enter"});
  t.Type("at four");
  ASSERT_TRUE(t.WaitFor("at four", 5)) << t.Screen();
  t.Keys({"F10"});
  const std::string expected = "Call Ann back" + std::string(26, ' ') + "\r\n" + "at four" +
                               std::string(32, ' ') + "\r\n" + std::string(39, ' ') + "\r\n" +
                               std::string(39, ' ') + "\r\n";
  EXPECT_EQ(WaitForFile(out, expected.size()), expected);
  t.Keys({"Escape"});
  t.Settle();
  EXPECT_EQ(t.Screen().find("F10-Print"), std::string::npos) << t.Screen();
  Leave();
}

TEST_F(MemoPrintingE2E, TheDirectoryPrintedToAFile) {
  const std::string out = e2e::MakeTempDir() + "/listing.txt";
  Start(out);
  ASSERT_TRUE(PrintTheDirectory()) << terminal->Screen();
  EXPECT_EQ(WaitForFile(out, kListing.size()), kListing);
  terminal->Settle();
  EXPECT_EQ(terminal->Screen().find("Press 'Enter'"), std::string::npos) << terminal->Screen();
  Leave();
}

// Under LANG=C.UTF-8 a file gets UTF-8, unless CP437 is asked for.
TEST_F(MemoPrintingE2E, TheDirectoryPrintedToAFileIsInTheLocalesCharset) {
  const std::string directory = e2e::DirectoryFile({e2e::Record("M\x81ller", "1", "Caf\x82")});
  // The entry line with its name and notes as the file gets them.
  auto listing = [](const std::string& name, const std::string& notes) {
    const std::size_t heading = kListing.find("\r\n") + 2;
    return kListing.substr(0, heading) + name + " " + std::string(14, '-') + " 1 " +
           std::string(15, '-') + " " + notes + std::string(34, ' ') + "\r\n\f\r\n";
  };
  for (const std::string charset : {"", "cp437"}) {
    const std::string out = e2e::MakeTempDir() + "/listing.txt";
    Start(out, directory, charset);
    ASSERT_TRUE(PrintTheDirectory()) << terminal->Screen();
    const std::string expected =
        charset.empty() ? listing("Müller", "Café") : listing("M\x81ller", "Caf\x82");
    EXPECT_EQ(WaitForFile(out, expected.size()), expected) << charset;
    Leave();
  }
}

// The command's own output must not reach the screen of the desk.
TEST_F(MemoPrintingE2E, TheDirectoryPrintedThroughACommand) {
  const std::string out = e2e::MakeTempDir() + "/piped.txt";
  Start("|cat > '" + out + "'; echo SCRIBBLE; echo SCRIBBLE >&2");
  ASSERT_TRUE(PrintTheDirectory()) << terminal->Screen();
  EXPECT_EQ(WaitForFile(out, kListing.size()), kListing);
  terminal->Settle();
  EXPECT_EQ(terminal->Screen().find("SCRIBBLE"), std::string::npos) << terminal->Screen();
  EXPECT_NE(terminal->Screen().find("Esc - Exit"), std::string::npos) << terminal->Screen();
  Leave();
}

TEST_F(MemoPrintingE2E, APrinterWhereEveryWriteFails) {
  Start("/dev/full");
  ASSERT_TRUE(PrintTheDirectory()) << terminal->Screen();
  ASSERT_TRUE(terminal->WaitFor("The Printer Is Not Ready! Press 'Escape' to Exit", 5))
      << terminal->Screen();
  // Enter goes on with the next line, which fails again.
  terminal->Keys({"Enter"});
  terminal->Settle();
  EXPECT_NE(terminal->Screen().find("The Printer Is Not Ready!"), std::string::npos);
  terminal->Keys({"Escape"});
  terminal->Settle();
  EXPECT_EQ(terminal->Screen().find("Not Ready"), std::string::npos) << terminal->Screen();
  EXPECT_NE(terminal->Screen().find("Bob"), std::string::npos);

  // The memo shows its own message, then its legend again.
  terminal->Keys({"q"});
  ASSERT_TRUE(terminal->WaitFor("F10-Print", 5));
  terminal->Type("x");
  terminal->Keys({"F10"});
  ASSERT_TRUE(terminal->WaitFor("The Printer Is Not Ready!  Try Again.", 5)) << terminal->Screen();
  ASSERT_TRUE(terminal->WaitFor("F10-Print  Esc-Exit", 5)) << terminal->Screen();
  terminal->Keys({"Escape"});
  terminal->Settle();
  Leave();
}

}  // namespace

// A print command that never reads keeps the desk waiting; Esc ends the
// wait at once, as it ends printing at the not-ready prompt.
TEST_F(MemoPrintingE2E, EscEndsTheWaitOnAPrinterThatNeverReads) {
  Start("|sleep 100");
  ASSERT_TRUE(PrintTheDirectory()) << terminal->Screen();
  ASSERT_TRUE(terminal->WaitFor("Printing Phone Directory", 5)) << terminal->Screen();
  const auto pressed = std::chrono::steady_clock::now();
  terminal->Keys({"Escape"});
  for (int i = 0; i < 100 && terminal->Screen().find("Printing") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(2));
  EXPECT_EQ(terminal->Screen().find("Printing"), std::string::npos) << terminal->Screen();
  EXPECT_EQ(terminal->Screen().find("Not Ready"), std::string::npos) << terminal->Screen();
  EXPECT_NE(terminal->Screen().find("Esc - Exit"), std::string::npos) << terminal->Screen();
  Leave();
}
