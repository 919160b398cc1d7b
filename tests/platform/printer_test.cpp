// The Linux printer against real targets: a file appended to, /dev/full
// (every write fails), and print commands that succeed, fail or hang.
#include "platform/linux/printer.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class LinuxPrinterTest : public ::testing::Test {
 protected:
  LinuxPrinterTest() {
    std::string templ = (std::filesystem::temp_directory_path() / "rdk14-printer-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
    // As the program does at start: a print command that goes away is a
    // failed write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~LinuxPrinterTest() override { std::filesystem::remove_all(dir); }

  std::string Read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Open, one write, close: what the memo does; false when any step fails.
  static bool PrintOnce(Printer& printer, std::string_view bytes) {
    if (!printer.Open()) return false;
    const bool written = printer.Write(bytes);
    return printer.Close() && written;
  }

  std::filesystem::path dir;
};

TEST_F(LinuxPrinterTest, AFileIsCreatedThenAppendedTo) {
  const std::string path = (dir / "printout.txt").string();
  LinuxPrinter printer(path);
  ASSERT_TRUE(PrintOnce(printer, "first\r\n"));
  ASSERT_TRUE(printer.Open());
  EXPECT_TRUE(printer.Write("second"));
  EXPECT_TRUE(printer.Write("\f\r\n"));
  EXPECT_TRUE(printer.Close());
  EXPECT_EQ(Read("printout.txt"), "first\r\nsecond\f\r\n");
}

TEST_F(LinuxPrinterTest, FailuresOfThePathAreNotReady) {
  LinuxPrinter full("/dev/full");
  ASSERT_TRUE(full.Open());
  EXPECT_FALSE(full.Write("a line\r\n"));
  full.Close();

  LinuxPrinter missingFolder((dir / "no-such-folder" / "out.txt").string());
  EXPECT_FALSE(missingFolder.Open());
  EXPECT_FALSE(missingFolder.Write("x"));

  LinuxPrinter folder(dir.string());
  EXPECT_FALSE(folder.Open());
}

TEST_F(LinuxPrinterTest, TheSettingIsReadFromTheEnvironment) {
  const std::string path = (dir / "from-env.txt").string();
  setenv("RINGDECK_PRINTER", path.c_str(), 1);
  LinuxPrinter printer;
  const bool printed = PrintOnce(printer, "env\r\n");
  unsetenv("RINGDECK_PRINTER");
  EXPECT_TRUE(printed);
  EXPECT_EQ(Read("from-env.txt"), "env\r\n");
}

TEST_F(LinuxPrinterTest, ACommandGetsTheBytesOnItsInput) {
  LinuxPrinter printer("|cat > '" + (dir / "piped.txt").string() + "'");
  ASSERT_TRUE(printer.Open());
  EXPECT_TRUE(printer.Write("one\r\n"));
  EXPECT_TRUE(printer.Write("two\f\r\n"));
  EXPECT_TRUE(printer.Close());
  EXPECT_EQ(Read("piped.txt"), "one\r\ntwo\f\r\n");
}

// "Café" and a form feed in CP437, and as each target gets it.
const std::string kCafe = "Caf\x82\f\r\n";
const std::string kCafeUtf8 = "Café\f\r\n";

TEST_F(LinuxPrinterTest, FilesAndCommandsGetTheLocalesCharsetDevicesCp437) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const std::string device = ttyname(slave);
  // What the device (a pseudo-terminal's far end) received.
  auto received = [master] {
    char buffer[64];
    const ssize_t n = read(master, buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  };
  const struct {
    std::string target, charset, file, expected;
  } cases[] = {
      {(dir / "a.txt").string(), "", "a.txt", kCafeUtf8},
      {(dir / "b.txt").string(), "CP437", "b.txt", kCafe},
      {"|cat > '" + (dir / "c.txt").string() + "'", "", "c.txt", kCafeUtf8},
      {device, "", "", kCafe},
      {device, "locale", "", kCafeUtf8},
  };
  for (const auto& c : cases) {
    LinuxPrinter printer(c.target, c.charset);
    EXPECT_TRUE(PrintOnce(printer, kCafe)) << c.target;
    EXPECT_EQ(c.file.empty() ? received() : Read(c.file), c.expected)
        << c.target << " " << c.charset;
  }
  // An 8-bit or ASCII locale gets what it can show.
  std::setlocale(LC_CTYPE, "C");
  LinuxPrinter ascii((dir / "d.txt").string());
  EXPECT_TRUE(PrintOnce(ascii, kCafe));
  EXPECT_EQ(Read("d.txt"), "Cafe\f\r\n");
  std::setlocale(LC_CTYPE, before.c_str());
  close(master);
  close(slave);
}

TEST_F(LinuxPrinterTest, ACharsetSettingItDoesNotKnowIsRefused) {
  LinuxPrinter printer((dir / "never.txt").string(), "utf8");
  EXPECT_FALSE(printer.Open());
  EXPECT_FALSE(std::filesystem::exists(dir / "never.txt"));
  setenv("RINGDECK_PRINTER_CHARSET", "utf8", 1);
  EXPECT_EQ(LinuxPrinter::CharsetSettingError(),
            "rdk14: RINGDECK_PRINTER_CHARSET must be cp437 or locale (it is \"utf8\")");
  setenv("RINGDECK_PRINTER_CHARSET", "Locale", 1);
  EXPECT_EQ(LinuxPrinter::CharsetSettingError(), "");
  unsetenv("RINGDECK_PRINTER_CHARSET");
  EXPECT_EQ(LinuxPrinter::CharsetSettingError(), "");
}

TEST_F(LinuxPrinterTest, ACommandThatFailsIsNotReady) {
  const struct {
    const char* setting;
    const char* what;
    const char* failure;  // why, as the user is told
  } kCases[] = {
      {"|exit 3", "exits non-zero without reading", "exit: exit status 3"},
      {"|cat > /dev/null; exit 1", "reads everything, then exits non-zero", "cat: exit status 1"},
      {"|kill -9 $$", "is killed", ""},
      {"|no-such-program-for-printing", "cannot be found",
       "not found: no-such-program-for-printing"},
      {"|", "is empty", ""},
  };
  for (const auto& c : kCases) {
    LinuxPrinter printer(c.setting);
    EXPECT_FALSE(PrintOnce(printer, "text\r\n")) << "a command that " << c.what;
    EXPECT_EQ(printer.Failure(), c.failure) << "a command that " << c.what;
  }
}

TEST_F(LinuxPrinterTest, ACommandThatEndsMidWriteIsAWriteFailure) {
  LinuxPrinter printer("|head -c 10 > /dev/null");
  ASSERT_TRUE(printer.Open());
  // Far more than a pipe holds, so the write is still going when head ends.
  EXPECT_FALSE(printer.Write(std::string(4 << 20, 'x')));
  printer.Close();
}

TEST_F(LinuxPrinterTest, AStalledCommandTimesOutInsteadOfHanging) {
  LinuxPrinter printer("|sleep 30");
  printer.stallMs = 200;
  printer.exitWaitMs = 200;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(printer.Open());
  EXPECT_FALSE(printer.Write(std::string(1 << 20, 'x')));
  EXPECT_FALSE(printer.Close());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A command that never reads: its input fits the pipe, or fills it. Each
// wait on it ends when the desk says so (Esc), at once, and the command is
// not left running.
TEST_F(LinuxPrinterTest, AWaitOnACommandThatNeverReadsEndsWhenTheDeskSaysSo) {
  for (std::size_t size : {std::size_t{100}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    const std::string pidFile = (dir / "pid").string();
    LinuxPrinter printer("|echo $$ > '" + pidFile + "'; exec sleep 100");
    const auto start = std::chrono::steady_clock::now();
    printer.SetKeepWaiting(
        [&] { return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300); });
    ASSERT_TRUE(printer.Open());
    const bool written = printer.Write(std::string(size, 'x'));
    EXPECT_EQ(written, size == 100) << "what the pipe holds is written at once";
    EXPECT_FALSE(printer.Close());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const pid_t command = std::stoi(Read("pid"));
    EXPECT_NE(kill(command, 0), 0) << "the command was stopped";
  }
}

// Unset, the printer is lp when lp is on PATH, else /dev/lp0, which is
// never created when it is not there.
TEST_F(LinuxPrinterTest, UnsetItIsLpOnPathElseTheParallelDevice) {
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  unsetenv("RINGDECK_PRINTER");
  std::filesystem::create_directory(dir / "bin");
  const std::string got = (dir / "lp-got.txt").string();
  {
    std::ofstream lp(dir / "bin" / "lp");
    lp << "#!/bin/sh\n/bin/cat > '" << got << "'\n";
  }
  std::filesystem::permissions(dir / "bin" / "lp", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(dir / "empty");

  setenv("PATH", (dir / "bin").c_str(), 1);
  LinuxPrinter withLp;
  const bool printedThroughLp = PrintOnce(withLp, "to lp\r\n");

  setenv("PATH", (dir / "empty").c_str(), 1);
  const bool hadDevice = std::filesystem::exists("/dev/lp0");
  LinuxPrinter withoutLp;
  const bool deviceOpened = withoutLp.Open();
  const std::string failure = withoutLp.Failure();
  withoutLp.Close();
  setenv("PATH", savedPath.c_str(), 1);

  EXPECT_TRUE(printedThroughLp);
  EXPECT_EQ(Read("lp-got.txt"), "to lp\r\n");
  if (!hadDevice) {
    EXPECT_FALSE(deviceOpened);
    EXPECT_EQ(failure, "no printer: set RINGDECK_PRINTER");
    EXPECT_FALSE(std::filesystem::exists("/dev/lp0"));
  }
}

}  // namespace
