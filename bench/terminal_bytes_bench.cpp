// How many bytes reach the terminal, and in how many writes.
//
//   terminal_bytes_bench [path/to/rdk14]
//
// Without an argument: the console alone, a main-screen-like image painted
// and its highlight bar moved down one row. With the path of rdk14 it runs
// the real program on a pseudo-terminal of 80 x 25, for xterm-256color and
// for tmux-256color, and counts the bytes from a key to 250 ms of quiet:
// start-up to the main screen (the title played), one Down on a full page,
// one character typed into a field, opening the editor, a clock tick, 1000
// Downs in one burst, and the time from a key pressed during the title to
// the main screen. abook, a terminal address book, runs beside it on the
// same terminals and the same 1000 entries when it is installed, and the
// ratios are printed. With strace installed it also counts the writes of
// one typed character, one move in a field, opening the editor and a Down.
// It ends with 1 when a target is missed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/caller_files.h"
#include "bench/pseudo_terminal.h"
#include "platform/linux/terminal_console.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kQuiet = 250ms;
constexpr int kEntries = 1000;
constexpr int kDowns = 12;  // within the first page: no page turns among them
constexpr int kBurst = 1000;
constexpr std::string_view kDown = "\x1bOB";  // both terminal types' Down in keypad mode
constexpr std::string_view kHome = "\x1bOH";
constexpr std::string_view kLeft = "\x1bOD";

// What arrives on the terminal's master side, kept whole.
class Recorder {
 public:
  Recorder(int master, bool repeatsMultibyte)
      : master_(master), repeatsMultibyte_(repeatsMultibyte), thread_([this] { Run(); }) {}
  ~Recorder() {
    stop_ = true;
    thread_.join();
  }
  // Bytes since the last call, once nothing has come for `quiet`.
  std::size_t Take(std::chrono::milliseconds quiet = kQuiet) {
    std::size_t last = 0;
    do {
      last = Size();
      std::this_thread::sleep_for(quiet);
    } while (Size() != last);
    const std::size_t fresh = last - taken_;
    taken_ = last;
    return fresh;
  }
  // Waits (at most two seconds) for output to begin, lets it end; its bytes.
  std::size_t NextOutput() {
    Take(20ms);
    const std::size_t before = Size();
    for (int i = 0; i < 400 && Size() == before; ++i) std::this_thread::sleep_for(5ms);
    return Take();
  }
  // Waits for `text` to appear after everything taken so far; false after `limit`.
  bool WaitFor(std::string_view text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      {
        std::lock_guard lock(mutex_);
        if (bytes_.find(text, taken_) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

 private:
  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  void Run() {
    char buffer[16384];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      bytes_.append(buffer, static_cast<std::size_t>(n));
      // As an emulator would: the desk's start-up question is answered, so
      // it does not wait out the time it gives one that never answers.
      const std::string answers = PositionAnswers(bytes_, asked_, repeatsMultibyte_);
      if (!answers.empty() && write(master_, answers.data(), answers.size()) < 0) return;
    }
  }
  int master_;
  bool repeatsMultibyte_;
  std::size_t asked_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string bytes_;
  std::size_t taken_ = 0;
  std::thread thread_;
};

int OpenTerminal(int& slave) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  return master;
}

// A program on a pseudo-terminal of its own, in `folder`, with TERM set.
class Session {
 public:
  Session(const std::vector<std::string>& argv, const std::string& term,
          const std::filesystem::path& folder) {
    int slave = -1;
    master_ = OpenTerminal(slave);
    pid_ = StartOnTerminal(slave, folder.c_str(), term, argv);
    close(slave);
    recorder_.emplace(master_, term.starts_with("xterm"));
  }
  ~Session() {
    // The whole group: under strace the desk is strace's child.
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    recorder_.reset();
    close(master_);
  }
  void Send(std::string_view keys) { SendAll(master_, keys); }
  // The bytes one key (or burst) brings, up to `quiet`.
  std::size_t Answer(std::string_view keys) {
    Send(keys);
    return recorder_->Take();
  }
  Recorder& Out() { return *recorder_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<Recorder> recorder_;
};

std::size_t Median(std::vector<std::size_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// ---- The console alone ----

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

void MeasureConsole(const std::string& term) {
  setenv("TERM", term.c_str(), 1);
  int slave = -1;
  const int master = OpenTerminal(slave);
  if (master < 0) return;
  std::FILE* in = fdopen(dup(slave), "r");
  std::FILE* out = fdopen(dup(slave), "w");
  {
    Recorder recorder(master, term.starts_with("xterm"));
    TerminalConsole console(in, out);
    std::string error;
    if (!console.Start(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    console.ShowScreen(MainScreenImage(4).data(), 50, 80, false);
    console.HideCursor();
    const std::size_t full = recorder.Take(100ms);
    console.ShowScreen(MainScreenImage(5).data(), 50, 80, false);
    console.HideCursor();
    const std::size_t down = recorder.Take(100ms);
    console.Stop();
    recorder.Take(100ms);
    std::printf("console, %s: first full paint %zu bytes, highlight down one row %zu bytes\n",
                term.c_str(), full, down);
  }
  std::fclose(in);
  std::fclose(out);
  close(slave);
  close(master);
}

// ---- The programs ----

struct Figures {
  std::size_t startUp = 0, down = 0, typed = 0, editorOpen = 0, tick = 0, fieldTick = 0, burst = 0;
  double startUpSeconds = 0;
  std::optional<double> titleSkipMs;  // rdk14 only
  bool measured = false;
};

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/rdk-bench-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A key sent right after a clock tick, so that the next tick stays out.
std::size_t AfterTick(Session& s, std::string_view keys) {
  s.Out().NextOutput();
  return s.Answer(keys);
}

Figures MeasureDesk(const std::string& program, const std::string& term) {
  Figures f;
  Folder folder;
  WriteDirectory(folder.Path(), kEntries);
  {
    Session s({program, "/N"}, term, folder.Path());
    const auto start = Clock::now();
    // The title plays in small steps; the main screen is up once its clock ticks.
    if (!s.Out().WaitFor(CallerName(14), 10s)) return f;
    f.startUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.startUp = s.Out().Take();
    // The first tick writes the clock's label too; the ones after it, the time.
    s.Out().NextOutput();
    std::vector<std::size_t> ticks;
    for (int i = 0; i < 3; ++i) ticks.push_back(s.Out().NextOutput());
    f.tick = Median(ticks);
    std::vector<std::size_t> downs;
    for (int i = 0; i < kDowns; ++i) downs.push_back(AfterTick(s, kDown));
    f.down = Median(downs);
    f.editorOpen = AfterTick(s, "e");
    f.fieldTick = s.Out().NextOutput();
    f.typed = AfterTick(s, "x");
    // Esc keeps each field as it was; after the notes the editor saves.
    for (int field = 0; field < 3; ++field) s.Answer("\x1b");
    s.Answer(kHome);
    std::string burst;
    for (int i = 0; i < kBurst; ++i) burst += kDown;
    s.Send(burst);
    f.burst = s.Out().Take(500ms);
  }
  {
    // A key during the title: the main screen at once, the key kept for it.
    Session s({program, "/N"}, term, folder.Path());
    s.Out().WaitFor("\x1b", 5s);
    std::this_thread::sleep_for(150ms);
    const auto pressed = Clock::now();
    s.Send(kDown);
    if (s.Out().WaitFor(CallerName(14), 5s))
      f.titleSkipMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
  }
  f.measured = true;
  return f;
}

Figures MeasureAddressBook(const std::string& term) {
  Figures f;
  Folder folder;
  WriteAddressBook(folder.Path(), kEntries);
  const std::vector<std::string> argv = {"abook", "-C", (folder.Path() / "abookrc").string(), "-f",
                                         (folder.Path() / "addressbook").string()};
  {
    Session s(argv, term, folder.Path());
    const auto start = Clock::now();
    if (!s.Out().WaitFor(CallerName(14), 10s)) return f;
    f.startUpSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.startUp = s.Out().Take();
    std::vector<std::size_t> downs;
    for (int i = 0; i < kDowns; ++i) downs.push_back(s.Answer(kDown));
    f.down = Median(downs);
    s.Answer("/");  // the search prompt: its one field
    f.typed = s.Answer("x");
    s.Answer("\x07");  // Ctrl-G leaves the prompt
  }
  {
    Session s(argv, term, folder.Path());
    if (!s.Out().WaitFor(CallerName(14), 10s)) return f;
    s.Out().Take();
    std::string burst;
    for (int i = 0; i < kBurst; ++i) burst += kDown;
    s.Send(burst);
    f.burst = s.Out().Take(500ms);
  }
  f.measured = true;
  return f;
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path dir(std::string(rest.substr(0, colon)));
    if (access((dir / name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

void PrintRow(const char* what, std::size_t desk, const Figures& book, std::size_t bookValue) {
  if (!book.measured || bookValue == 0) {
    std::printf("  %-34s %9zu B\n", what, desk);
    return;
  }
  std::printf("  %-34s %9zu B   abook %9zu B   ratio %5.2f\n", what, desk, bookValue,
              static_cast<double>(desk) / static_cast<double>(bookValue));
}

void PrintTable(const std::string& term, const Figures& d, const Figures& b) {
  std::printf("%s (80 x 25, bytes from a key to %lld ms of quiet)\n", term.c_str(),
              static_cast<long long>(kQuiet.count()));
  PrintRow("Down", d.down, b, b.down);
  PrintRow("one typed character", d.typed, b, b.typed);
  PrintRow("1000 Downs in one burst", d.burst, b, b.burst);
  PrintRow("start-up to the main screen", d.startUp, b, b.startUp);
  std::printf("  %-34s %9.2f s", "start-up time", d.startUpSeconds);
  if (b.measured) std::printf("   abook %9.2f s", b.startUpSeconds);
  std::printf("\n");
  PrintRow("opening the editor", d.editorOpen, b, 0);
  PrintRow("a clock tick", d.tick, b, 0);
  PrintRow("a clock tick beside a field", d.fieldTick, b, 0);
  if (d.titleSkipMs)
    std::printf("  %-34s %9.1f ms\n", "a key during the title to the main", *d.titleSkipMs);
  else
    std::printf("  %-34s %12s\n", "a key during the title to the main", "never");
}

// What the desk aims at on each terminal type: at or under the address
// book's Down, a typed character and a clock tick in a few bytes, the
// played title no dearer than before, and the main screen soon after a key
// pressed during the title.
struct Targets {
  std::size_t down, typed = 12, tick = 26, startUp = 44'036;
  double titleSkipMs = 100;
};

bool MeetsTargets(const std::string& term, const Figures& d) {
  const Targets t{term == "tmux-256color" ? std::size_t{223} : std::size_t{215}};
  const bool met = d.down <= t.down && d.typed <= t.typed &&
                   std::max(d.tick, d.fieldTick) <= t.tick && d.startUp <= t.startUp &&
                   d.titleSkipMs && *d.titleSkipMs <= t.titleSkipMs;
  std::printf(
      "  targets (Down <= %zu, typed <= %zu, tick <= %zu, start-up <= %zu B, "
      "title key <= %.0f ms): %s\n",
      t.down, t.typed, t.tick, t.startUp, t.titleSkipMs, met ? "met" : "MISSED");
  return met;
}

// ---- Writes per key, through strace ----

// The number of writes to the terminal in strace's log so far.
std::size_t TerminalWrites(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::size_t writes = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("write(1,") != std::string::npos) ++writes;
  return writes;
}

void MeasureWrites(const std::string& program) {
  if (!OnPath("strace")) {
    std::printf("writes per key: strace is not installed, not counted\n");
    return;
  }
  Folder folder;
  WriteDirectory(folder.Path(), kEntries);
  const std::filesystem::path log = folder.Path() / "writes.log";
  Session s({"strace", "-f", "-qq", "-e", "trace=write", "-o", log.string(), program, "/N"},
            "xterm-256color", folder.Path());
  if (!s.Out().WaitFor(CallerName(14), 20s)) {
    std::printf("writes per key: the desk did not start under strace\n");
    return;
  }
  s.Out().Take();
  auto count = [&](std::string_view keys) {
    s.Out().NextOutput();  // a tick first
    const std::size_t before = TerminalWrites(log);
    s.Answer(keys);
    return TerminalWrites(log) - before;
  };
  const std::size_t down = count(kDown);
  const std::size_t open = count("e");
  const std::size_t typed = count("x");
  const std::size_t moved = count(kLeft);
  std::printf(
      "writes per key (xterm-256color): Down %zu, opening the editor %zu, "
      "a typed character %zu, a move in the field %zu\n",
      down, open, typed, moved);
}
}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("NO_COLOR");
  const std::vector<std::string> terms = {"xterm-256color", "tmux-256color"};
  for (const std::string& term : terms) MeasureConsole(term);
  if (argc < 2) return 0;
  // The program runs in a folder of its own, so its path must not be relative.
  const std::string program = std::filesystem::absolute(argv[1]);
  const bool haveAddressBook = OnPath("abook");
  if (!haveAddressBook) std::printf("abook is not installed: rdk14 alone\n");
  bool met = true;
  for (const std::string& term : terms) {
    const Figures desk = MeasureDesk(program, term);
    if (!desk.measured) {
      std::printf("%s: rdk14 did not come to its main screen\n", term.c_str());
      return 1;
    }
    const Figures book = haveAddressBook ? MeasureAddressBook(term) : Figures{};
    PrintTable(term, desk, book);
    met = MeetsTargets(term, desk) && met;
  }
  MeasureWrites(program);
  return met ? 0 : 1;
}
