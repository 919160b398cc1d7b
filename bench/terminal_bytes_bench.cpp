// How many bytes reach the terminal: the first paint of a main-screen-like
// image against the repaint after the highlight bar moves down one row
// (what one Down key on a full page costs). With the path of rdk14 as the
// argument it also measures the real program: twenty Down keys on a full
// page, a full repaint and one idle second of the clock.
//
//   terminal_bytes_bench [path/to/rdk14]
//
// Everything runs on pseudo-terminals of 80 x 25 with TERM=xterm-256color.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/pseudo_terminal.h"
#include "platform/linux/terminal_console.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kDownBudget = 300;

// Rows 1-25 as the main screen lays them out: a double frame in yellow on
// black, fourteen list rows in white on blue, the help lines below.
std::vector<Cell> MainScreenImage(int highlightRow) {
  std::vector<Cell> cells(50 * 80, Cell{' ', 0x1F});
  auto put = [&](int row, int col, std::uint8_t ch, std::uint8_t attr) {
    cells[(row - 1) * 80 + (col - 1)] = Cell{ch, attr};
  };
  auto text = [&](int row, int col, const std::string& s, std::uint8_t attr) {
    for (std::size_t i = 0; i < s.size(); ++i) put(row, col + static_cast<int>(i), s[i], attr);
  };
  for (int c = 2; c <= 79; ++c) {
    put(1, c, 205, 0x0E);
    put(3, c, 196, 0x0E);
    put(18, c, 196, 0x0E);
    put(25, c, 205, 0x0E);
  }
  for (int r = 2; r <= 24; ++r) {
    put(r, 1, 186, 0x0E);
    put(r, 80, 186, 0x0E);
  }
  put(1, 1, 201, 0x0E), put(1, 80, 187, 0x0E), put(25, 1, 200, 0x0E), put(25, 80, 188, 0x0E);
  text(1, 3, " F1 - Help ", 0x0B);
  text(2, 2, "# 1      Name        \xB3  Phone Number   \xB3                  Notes", 0x1F);
  for (int r = 4; r <= 17; ++r) {
    const std::uint8_t attr = r == highlightRow ? 0x30 : 0x1F;
    std::string line = "Caller number " + std::to_string(r - 3);
    line.resize(21, ' ');
    line += "\xB3 555-01" + std::to_string(10 + r);
    line.resize(39, ' ');
    line += "\xB3 notes about the call, row " + std::to_string(r);
    line.resize(78, ' ');
    text(r, 2, line, attr);
  }
  const char* help[] = {"\x18--Up 1 Line    Pg Up---Up 1 Page      Home-Top Of List",
                        "\x19--Down 1 Line  Pg Down-Down 1 Page    End--Bottom Of List",
                        "F--Find Entry   Enter---Dial Entry     E/N--Edit Entry/Notes",
                        "P--PrintDIR     H-------Hang Up Modem  Z----Zippy Calendar",
                        "A--Area Codes   C-------Calculator     D----DOS Shell",
                        "M--Manual Dial  T-------Time Zones     V----View Log"};
  for (int i = 0; i < 6; ++i) text(19 + i, 2, help[i], 0x1E);
  return cells;
}

bool MeasureConsole() {
  PseudoTerminal terminal;
  if (!terminal.Opened()) return false;
  bool fits = false;
  {
    ByteCounter counter(terminal.Master());
    TerminalConsole console(terminal.In(), terminal.Out());
    std::string error;
    if (!console.Start(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    console.ShowScreen(MainScreenImage(4).data(), 50, 80, false);
    console.HideCursor();
    const std::size_t full = counter.Take();
    console.ShowScreen(MainScreenImage(5).data(), 50, 80, false);
    console.HideCursor();
    const std::size_t down = counter.Take();
    console.Stop();
    counter.Take();
    std::printf("console: first full paint %zu bytes, highlight down one row %zu bytes\n", full,
                down);
    fits = down <= kDownBudget;
  }
  return fits;
}

// A PHONELIS of `count` entries: the count line, then 89-character records.
void WriteDirectory(const std::filesystem::path& folder, int count) {
  std::ofstream file(folder / "PHONELIS", std::ios::binary);
  file << count << "\r\n";
  for (int i = 1; i <= count; ++i) {
    std::string name = "Caller number " + std::to_string(i);
    std::string number = "555-01" + std::to_string(10 + i);
    std::string notes = "notes about call " + std::to_string(i);
    name.resize(21, ' ');
    number.resize(30, ' ');
    notes.resize(38, ' ');
    file << name << number << notes << "\r\n";
  }
}

// What the desk is measured against: its own Down key (medians with this
// benchmark's directory) before the clock became a layer of the window
// manager and before a hidden cursor stayed where it was, between ticks and
// right after one, when the refresh wiped the clock; and a terminal address
// book's Down key, with less colour.
constexpr std::size_t kDownBefore = 290, kDownAfterTickBefore = 385, kAddressBookDown = 219;
constexpr int kDowns = 20;
constexpr int kPageRows = 14;

void Send(int master, std::string_view keys) {
  if (write(master, keys.data(), keys.size()) < 0) std::perror("write");
}

void SetSize(int master, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master, TIOCSWINSZ, &size);
}

struct ProgramFigures {
  std::size_t startUp = 0, idleTick = 0, pageTurn = 0, fullRepaint = 0;
  std::vector<std::size_t> downs;  // each right after a clock tick, within a page
};

// Twenty Downs from entry 1 of 40, each sent right after a clock tick (the
// case that used to wipe the clock); the one that turns the page (14 to 15)
// repaints the whole list and is counted apart.
ProgramFigures DriveProgram(int master) {
  ProgramFigures f;
  ByteCounter counter(master);
  std::this_thread::sleep_for(3s);  // the title screen and the first paint
  f.startUp = counter.Take(300ms);
  counter.WaitForOutput();
  f.idleTick = counter.WaitForOutput();
  for (int entry = 1; static_cast<int>(f.downs.size()) < kDowns; ++entry) {
    counter.WaitForOutput();  // a tick: the Down follows at once
    Send(master, "\x1bOB");
    const std::size_t bytes = counter.Take(150ms);
    if (entry % kPageRows == 0)
      f.pageTurn = bytes;
    else
      f.downs.push_back(bytes);
  }
  // A terminal that grows and shrinks back is painted again in full.
  SetSize(master, 26, 81);
  counter.Take(300ms);
  SetSize(master, 25, 80);
  f.fullRepaint = counter.Take(300ms);
  Send(master, "\x1b");
  std::this_thread::sleep_for(500ms);
  return f;
}

bool MeasureProgram(const std::string& program) {
  char folderName[] = "/tmp/rdk-bench-XXXXXX";
  if (mkdtemp(folderName) == nullptr) return false;
  const std::filesystem::path folder = folderName;
  WriteDirectory(folder, 40);
  PseudoTerminal terminal;
  if (!terminal.Opened()) return false;
  const int master = terminal.Master(), slave = terminal.Slave();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
    if (chdir(folderName) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), "/N", static_cast<char*>(nullptr));
    _exit(127);
  }
  ProgramFigures f = DriveProgram(master);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(folder);

  std::vector<std::size_t> sorted = f.downs;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t median = (sorted[kDowns / 2 - 1] + sorted[kDowns / 2]) / 2;
  std::printf("rdk14: start-up %zu bytes, one idle second %zu bytes, full repaint %zu bytes\n",
              f.startUp, f.idleTick, f.fullRepaint);
  std::printf(
      "rdk14: %d Downs on a full page, each right after a clock tick: minimum %zu, "
      "median %zu, maximum %zu bytes (the page turn %zu)\n",
      kDowns, sorted.front(), median, sorted.back(), f.pageTurn);
  std::printf(
      "reference: before, %zu bytes between ticks and %zu right after one; "
      "a terminal address book %zu\n",
      kDownBefore, kDownAfterTickBefore, kAddressBookDown);
  return sorted.back() <= kDownBudget;
}
}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("NO_COLOR");
  bool fits = MeasureConsole();
  // The program runs in a folder of its own, so its path must not be relative.
  if (argc > 1) fits = MeasureProgram(std::filesystem::absolute(argv[1])) && fits;
  std::printf("%s: a Down key within %zu bytes\n", fits ? "ok" : "TOO MANY", kDownBudget);
  return fits ? 0 : 1;
}
