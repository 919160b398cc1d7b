/*
 * Runs the command interpreter, clock and random source against the real system: probe files on
 * disk, the shell and utilities in /bin, the running clock. Expected values come from facts the
 * test sets up itself, such as a script's exit code, or from a second reading of the same source.
 * Several tests change state the whole process shares. Environment variables go through a
 * ScopedSetting made before the call that reads them, while the SIGPIPE action and standard input
 * are saved first and put back by hand, so later tests find them as they were.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_command_interpreter.h"
#include "platform/linux/linux_random.h"
#include "platform/scoped_setting.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer
    // rather than a literal.
    std::string name = (fs::temp_directory_path() / "rdk-services-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& text, fs::perms mode) const {
    const std::string path = path_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A
    // script still open for writing could not be executed.
    std::ofstream(path) << text;
    fs::permissions(path, mode);
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

constexpr fs::perms kExecutable = fs::perms::owner_all;
constexpr fs::perms kPlain = fs::perms::owner_read | fs::perms::owner_write;

TEST(LinuxCommandInterpreterTest, FindProgramSearchesPathForExecutableFiles) {
  TempFolder folder;
  folder.File("rdk-probe", "#!/bin/sh\n", kExecutable);
  folder.File("rdk-plain", "text\n", kPlain);
  fs::create_directory(folder.Path() + "/rdk-folder");
  // The missing first folder makes the search go on past a failed entry; the last two let it find
  // sh.
  ScopedSetting path("PATH", ("/nonexistent:" + folder.Path() + ":/usr/bin:/bin").c_str());
  LinuxCommandInterpreter interpreter;

  EXPECT_EQ(interpreter.FindProgram("rdk-probe"), folder.Path() + "/rdk-probe");
  EXPECT_EQ(interpreter.FindProgram("rdk-plain"), std::nullopt);
  EXPECT_EQ(interpreter.FindProgram("rdk-folder"), std::nullopt);
  EXPECT_EQ(interpreter.FindProgram("rdk-no-such-program"), std::nullopt);
  EXPECT_EQ(interpreter.FindProgram(""), std::nullopt);
  const auto sh = interpreter.FindProgram("sh");
  ASSERT_TRUE(sh.has_value());
  EXPECT_EQ(access(sh->c_str(), X_OK), 0);
}

TEST(LinuxCommandInterpreterTest, FindProgramTakesANameWithASlashAsAPath) {
  TempFolder folder;
  const std::string plain = folder.File("plain", "text\n", kPlain);
  ScopedSetting path("PATH", "/nonexistent");
  LinuxCommandInterpreter interpreter;

  EXPECT_EQ(interpreter.FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_EQ(interpreter.FindProgram(plain), std::nullopt);
  // A directory usually has execute bits too, so testing those alone would wrongly accept /bin.
  EXPECT_EQ(interpreter.FindProgram("/bin"), std::nullopt);
  EXPECT_EQ(interpreter.FindProgram("/nonexistent/sh"), std::nullopt);
}

TEST(LinuxCommandInterpreterTest, RunProgramGivesTheExitCodeOrMinusOne) {
  TempFolder folder;
  const std::string plain = folder.File("plain", "text\n", kPlain);
  LinuxCommandInterpreter interpreter;
  struct Case {
    std::vector<std::string> argv;
    int result;
  };
  // A program that ran gives 0 to 255, with death by a signal as 128 plus its number (SIGTERM is
  // 15, so 143). That leaves -1 free to mean that nothing was started.
  const Case cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"/bin/sh", "-c", "exit 7"}, 7},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {{"/nonexistent/program"}, -1},
      {{plain}, -1},
      {{"true"}, -1},  // a path is needed: no search, no shell
      {{}, -1},
      {{""}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(interpreter.RunProgram(c.argv), c.result) << (c.argv.empty() ? "" : c.argv[0]);
}

TEST(LinuxCommandInterpreterTest, ArgumentsReachTheProgramUnchanged) {
  LinuxCommandInterpreter interpreter;
  const std::string tricky = "a b;c $(x) 'q' *";
  // After -c and the script, the next argument becomes $0, so "sh" fills that place and the two
  // tricky texts arrive as $1 and $2.
  EXPECT_EQ(interpreter.RunProgram({"/bin/sh", "-c", "test \"$1\" = \"$2\"", "sh", tricky, tricky}),
            0);
  // Splitting at the blanks would give five arguments here instead of one.
  EXPECT_EQ(interpreter.RunProgram({"/bin/sh", "-c", "test $# -eq 1", "sh", tricky}), 0);
}

TEST(LinuxCommandInterpreterTest, ChildOwnsCtrlCWhileTheDeskWaits) {
  LinuxCommandInterpreter interpreter;
  // What the desk ignores (SIGPIPE) the child still gets by default.
  struct sigaction ignore {
  }, before{}, after{};
  // An ignored signal stays ignored across exec. Unless it is reset for the child, the shell would
  // survive its own SIGPIPE and exit with 0.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  EXPECT_EQ(interpreter.RunProgram({"/bin/sh", "-c", "kill -PIPE $$; exit 0"}), 128 + SIGPIPE);
  sigaction(SIGPIPE, &before, nullptr);

  // A SIGINT meant for the child does not end the desk, and the desk's own
  // handling comes back afterwards.
  sigaction(SIGINT, nullptr, &before);
  // $PPID is the test process itself, so a SIGINT left at its default action would end the whole
  // test run here.
  EXPECT_EQ(interpreter.RunProgram({"/bin/sh", "-c", "kill -INT $PPID; exit 3"}), 3);
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(LinuxCommandInterpreterTest, RunShellRunsTheUsersShellElseSh) {
  LinuxCommandInterpreter interpreter;
  {
    ScopedSetting shell("SHELL", "/bin/false");
    EXPECT_EQ(interpreter.RunShell(), 1);
  }
  // A missing $SHELL (or one that cannot start) falls back to /bin/sh,
  // which here reads end of input and ends with 0.
  const int savedInput = dup(STDIN_FILENO);
  const int empty = open("/dev/null", O_RDONLY);
  dup2(empty, STDIN_FILENO);
  close(empty);
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* value : {static_cast<const char*>(nullptr), "", "/nonexistent/shell"}) {
    ScopedSetting shell("SHELL", value);
    EXPECT_EQ(interpreter.RunShell(), 0) << (value ? value : "(unset)");
  }
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
}

TEST(LinuxCommandInterpreterTest, SettingIsTheEnvironment) {
  LinuxCommandInterpreter interpreter;
  {
    ScopedSetting value("RDK_TEST_SETTING", "/dev/ttyUSB0");
    EXPECT_EQ(interpreter.Setting("RDK_TEST_SETTING"), "/dev/ttyUSB0");
  }
  {
    ScopedSetting empty("RDK_TEST_SETTING", "");
    EXPECT_EQ(interpreter.Setting("RDK_TEST_SETTING"), "");
  }
  ScopedSetting unset("RDK_TEST_SETTING", nullptr);
  EXPECT_EQ(interpreter.Setting("RDK_TEST_SETTING"), std::nullopt);
}

TEST(LinuxClockTest, TextsAndPauses) {
  LinuxClock clock;
  EXPECT_TRUE(std::regex_match(clock.DateText(), std::regex(R"((0[1-9]|1[0-2])-[0-3]\d-\d{4})")))
      << clock.DateText();
  const std::string time = clock.TimeText();
  ASSERT_TRUE(std::regex_match(time, std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)"))) << time;
  const double seconds = clock.SecondsSinceMidnight();
  const int fromText = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
                       std::stoi(time.substr(6, 2));
  // The same moment, give or take a tick across a second (or midnight).
  const double apart = seconds - fromText;
  // The text is read first, so the seconds may be slightly ahead. Across midnight, 23:59:59 gives
  // 86399 and a following 0.5 gives -86398.5, which the second condition accepts.
  EXPECT_TRUE((apart >= 0 && apart < 2) || apart < -86390) << seconds << " vs " << time;
  // Holds when the value is a whole number of hundredths of a second.
  EXPECT_DOUBLE_EQ(seconds * 100, std::round(seconds * 100));

  const std::int64_t before = clock.MonotonicMs();
  clock.SleepMs(30);
  const std::int64_t slept = clock.MonotonicMs() - before;
  EXPECT_GE(slept, 30);
  EXPECT_LT(slept, 1000);
  clock.SleepMs(0);
  clock.SleepMs(-5);
}

TEST(LinuxRandomTest, SeededSequenceInTheUnitInterval) {
  LinuxRandom a, b;
  a.Seed(1234);
  b.Seed(1234);
  std::set<double> distinct;
  for (int i = 0; i < 1000; ++i) {
    const double x = a.NextUnit();
    EXPECT_EQ(x, b.NextUnit());
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
    distinct.insert(x);
  }
  EXPECT_GT(distinct.size(), 990u);
  b.Seed(1235);
  // Rewinding a puts both generators at their first draw, so the seeds alone make the difference.
  a.Seed(1234);
  EXPECT_NE(a.NextUnit(), b.NextUnit());
}
}  // namespace
