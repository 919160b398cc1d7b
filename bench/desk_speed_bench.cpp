// How fast the desk is where one key at a time does not show it: a burst
// of keys, the start-up with the title, the title on a slow line, a key
// during the title, and a desk left alone. The real rdk14 runs on a
// pseudo-terminal of 80 x 25 over a directory of 1000 entries; abook, a
// terminal address book, runs beside it on the same terminal and the same
// entries when it is installed (bench/desk-speed installs it).
//
//   desk_speed_bench path/to/rdk14
//
// Each figure is printed with its target; the exit status is 1 when one is
// missed. The slow line is a pseudo-terminal read at a fixed rate, its
// speed declared as the line's (B9600 for 960 B/s; the 9600 B/s line keeps
// the pseudo-terminal's own 38400, which tells the desk nothing). The
// desk's question at start, where its cursor is, is answered as the
// terminal type's emulator answers it: xterm's repeat writes a multibyte
// character again, tmux's does not.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/caller_files.h"
#include "bench/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kEntries = 1000;
constexpr int kBurst = 1000;
constexpr std::string_view kDown = "\x1bOB";  // both terminal types' Down in keypad mode
constexpr std::string_view kEnd = "\x1bOF";
// The main screen up to the row a slow line waits for, and a frame of the
// title already on the line when the key came.
constexpr std::size_t kKeyedMainScreenBytes = 2560;

// ---- A program on a pseudo-terminal, read as a terminal would ----

// What arrives on the master side, with the time of the last arrival; read
// at `bytesPerSecond` (0: as fast as it comes).
class Recorder {
 public:
  // `repeatsMultibyte`: the emulator's repeat (CSI n b) writes a multibyte
  // character again, as xterm's does and tmux's does not.
  Recorder(int master, int bytesPerSecond, bool repeatsMultibyte)
      : master_(master),
        rate_(bytesPerSecond),
        repeatsMultibyte_(repeatsMultibyte),
        thread_([this] { Run(); }) {}
  ~Recorder() {
    stop_ = true;
    thread_.join();
  }
  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  Clock::time_point Last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  // Waits until nothing has come for `quiet`; the bytes since the last call.
  std::size_t Take(std::chrono::milliseconds quiet = 250ms) {
    std::size_t last = 0;
    do {
      last = Size();
      std::this_thread::sleep_for(quiet);
    } while (Size() != last);
    const std::size_t fresh = last - taken_;
    taken_ = last;
    return fresh;
  }
  // The time `text` appeared after everything taken so far, or nothing
  // within `limit`.
  std::optional<Clock::time_point> WaitFor(std::string_view text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      {
        std::lock_guard lock(mutex_);
        if (bytes_.find(text, taken_) != std::string::npos) return last_;
      }
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }
  // How many bytes had come when `text` was through, counted from the start.
  std::size_t Through(std::string_view text) {
    std::lock_guard lock(mutex_);
    const std::size_t at = bytes_.find(text, taken_);
    return at == std::string::npos ? bytes_.size() : at + text.size();
  }

 private:
  void Run() {
    char buffer[16384];
    const auto start = Clock::now();
    std::size_t read = 0;
    while (!stop_) {
      std::size_t room = sizeof buffer;
      if (rate_ > 0) {
        // What the line has carried by now, less what was read.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const auto carried = static_cast<std::size_t>(seconds * rate_);
        room = std::min(room, carried > read ? carried - read : 0);
        if (room == 0) {
          std::this_thread::sleep_for(2ms);
          continue;
        }
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, room);
      if (n <= 0) break;
      read += static_cast<std::size_t>(n);
      std::lock_guard lock(mutex_);
      bytes_.append(buffer, static_cast<std::size_t>(n));
      last_ = Clock::now();
      AnswerPositionRequests();
    }
  }

  void AnswerPositionRequests() {
    const std::string answers = PositionAnswers(bytes_, asked_, repeatsMultibyte_);
    if (!answers.empty() && write(master_, answers.data(), answers.size()) < 0) return;
  }
  int master_;
  int rate_;
  bool repeatsMultibyte_;
  std::size_t asked_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string bytes_;
  Clock::time_point last_ = Clock::now();
  std::size_t taken_ = 0;
  std::thread thread_;
};

class Session {
 public:
  Session(const std::vector<std::string>& argv, const std::string& term, const fs::path& folder,
          int bytesPerSecond = 0) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    termios modes{};
    cfmakeraw(&modes);
    modes.c_cflag |= CS8 | CREAD;
    const speed_t speed = bytesPerSecond == 960 ? B9600 : B38400;
    cfsetispeed(&modes, speed);
    cfsetospeed(&modes, speed);
    if (openpty(&master_, &slave, nullptr, &modes, &size) != 0) return;
    started_ = Clock::now();
    pid_ = StartOnTerminal(slave, folder.c_str(), term, argv);
    close(slave);
    recorder_.emplace(master_, bytesPerSecond, term.starts_with("xterm"));
  }
  ~Session() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    recorder_.reset();
    close(master_);
  }
  void Send(std::string_view keys) { SendAll(master_, keys); }
  Recorder& Out() { return *recorder_; }
  int Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::optional<Recorder> recorder_;
};

// The times every thread of `pid` was put to sleep and woken.
long Wakeups(int pid) {
  long total = 0;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ignored;
  for (const auto& task : fs::directory_iterator(tasks, ignored)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        total += std::atol(line.c_str() + line.find(':') + 1);
  }
  return total;
}

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/rdk-speed-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct Program {
  std::string name;
  std::vector<std::string> argv;
  bool desk;
};

// ---- The measures ----

struct Burst {
  double ms = 0;
  std::size_t bytes = 0;
  long wakeups = 0;
  bool measured = false;
};

Burst MeasureBurst(const Program& p, const fs::path& folder) {
  Burst b;
  Session s(p.argv, "xterm-256color", folder);
  if (!s.Out().WaitFor(CallerName(14), 10s)) return b;
  s.Out().Take();
  // 1000 Downs over 1000 entries come back where they began: an End after
  // them makes the picture the burst ends in one to be sent.
  std::string burst;
  for (int i = 0; i < kBurst; ++i) burst += kDown;
  burst += kEnd;
  // Sent right after a clock tick, so that the next one stays out of it.
  if (p.desk) {
    const std::size_t before = s.Out().Size();
    while (s.Out().Size() == before) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    s.Out().Take(20ms);
  }
  const long wakeupsBefore = Wakeups(s.Pid());
  const auto sent = Clock::now();
  s.Send(burst);
  b.bytes = s.Out().Take(300ms);
  b.ms = std::chrono::duration<double, std::milli>(s.Out().Last() - sent).count();
  b.wakeups = Wakeups(s.Pid()) - wakeupsBefore;
  b.measured = true;
  return b;
}

std::size_t StartUpBytes(const Program& p, const fs::path& folder, const std::string& term) {
  Session s(p.argv, term, folder);
  if (!s.Out().WaitFor(CallerName(14), 15s)) return 0;
  return s.Out().Take();
}

struct TitleRun {
  double seconds = 0;
  std::size_t bytes = 0;  // what the line carried in that time
};

// From the start to the main screen on a line of `rate` bytes a second,
// with a Down pressed `keyAfter` into the title (then: from the key).
std::optional<TitleRun> TitleSeconds(const Program& p, const fs::path& folder, int rate,
                                     std::optional<std::chrono::milliseconds> keyAfter) {
  Session s(p.argv, "xterm-256color", folder, rate);
  Clock::time_point from = s.Started();
  std::size_t carried = 0;
  if (keyAfter) {
    if (!s.Out().WaitFor("\x1b", 5s)) return std::nullopt;
    std::this_thread::sleep_for(*keyAfter);
    from = Clock::now();
    carried = s.Out().Size();
    s.Send(kDown);
  }
  const auto shown = s.Out().WaitFor(CallerName(14), 120s);
  if (!shown) return std::nullopt;
  return TitleRun{std::chrono::duration<double>(*shown - from).count(),
                  s.Out().Through(CallerName(14)) - carried};
}

// The slowest of `runs` keys pressed during the title, to the main screen.
double TitleKeyMs(const Program& p, const fs::path& folder, int runs, double& median) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    Session s(p.argv, "xterm-256color", folder);
    if (!s.Out().WaitFor("\x1b", 5s)) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * i));
    const auto pressed = Clock::now();
    s.Send(kDown);
    if (const auto shown = s.Out().WaitFor(CallerName(14), 5s))
      ms.push_back(std::chrono::duration<double, std::milli>(*shown - pressed).count());
  }
  if (ms.empty()) return 1e9;
  std::sort(ms.begin(), ms.end());
  median = ms[ms.size() / 2];
  return ms.back();
}

long IdleWakeups(const Program& p, const fs::path& folder, int seconds) {
  Session s(p.argv, "xterm-256color", folder);
  if (!s.Out().WaitFor(CallerName(14), 10s)) return -1;
  std::this_thread::sleep_for(1500ms);  // the modem notice gone, the first ticks past
  const long before = Wakeups(s.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return Wakeups(s.Pid()) - before;
}

// ---- Printing ----

bool allMet = true;

void Row(const char* what, const std::string& desk, const std::string& peer, bool met,
         const std::string& target) {
  allMet = allMet && met;
  std::printf("  %-44s %12s   %-18s target %-22s %s\n", what, desk.c_str(), peer.c_str(),
              target.c_str(), met ? "met" : "MISSED");
}

std::string Format(const char* format, double value, double second = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, value, second);
  return text;
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    if (access((fs::path(std::string(rest.substr(0, colon))) / name).c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: desk_speed_bench path/to/rdk14\n");
    return 2;
  }
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("NO_COLOR");
  unsetenv("ESCDELAY");
  Folder deskFolder, bookFolder;
  WriteDirectory(deskFolder.Path(), kEntries);
  WriteAddressBook(bookFolder.Path(), kEntries);
  const Program desk{"rdk14", {fs::absolute(argv[1]).string(), "/N"}, true};
  const Program book{"abook",
                     {"abook", "-C", (bookFolder.Path() / "abookrc").string(), "-f",
                      (bookFolder.Path() / "addressbook").string()},
                     false};
  const bool haveBook = OnPath("abook");
  if (!haveBook)
    std::printf("abook is not installed: rdk14 alone (bench/desk-speed installs it)\n");
  std::printf("%s, 80 x 25, %d entries\n", argv[1], kEntries);

  const Burst d = MeasureBurst(desk, deskFolder.Path());
  const Burst b = haveBook ? MeasureBurst(book, bookFolder.Path()) : Burst{};
  const std::string bookBurst = b.measured ? Format("abook %.1f ms", b.ms) : "";
  Row("1000 Downs and an End at once, to last byte", Format("%.1f ms", d.ms), bookBurst,
      d.measured && (!b.measured || d.ms <= 1.5 * b.ms),
      b.measured ? Format("<= %.1f ms (1.5x)", 1.5 * b.ms) : "1.5x abook");
  Row("  their bytes (coalesced: one frame)", Format("%.0f B", static_cast<double>(d.bytes)),
      b.measured ? Format("abook %.0f B", static_cast<double>(b.bytes)) : "", d.bytes <= 8000,
      "<= 8000 B");
  Row("  their wake-ups, all threads", Format("%.0f", static_cast<double>(d.wakeups)),
      b.measured ? Format("abook %.0f", static_cast<double>(b.wakeups)) : "", true, "(shown)");

  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    const std::size_t bytes = StartUpBytes(desk, deskFolder.Path(), term);
    const std::size_t peer = haveBook ? StartUpBytes(book, bookFolder.Path(), term) : 0;
    const bool xterm = std::string_view(term) == "xterm-256color";
    const std::size_t target = xterm ? 16384 : 44036;
    const std::string what = std::string("start-up with the title, ") + term;
    Row(what.c_str(), Format("%.0f B", static_cast<double>(bytes)),
        peer ? Format("abook %.0f B", static_cast<double>(peer)) : "", bytes > 0 && bytes <= target,
        Format("<= %.0f B", static_cast<double>(target)));
  }

  for (const int rate : {960, 9600}) {
    const auto untouched = TitleSeconds(desk, deskFolder.Path(), rate, std::nullopt);
    const auto keyed = TitleSeconds(desk, deskFolder.Path(), rate, 150ms);
    const double untouchedTarget = rate == 960 ? 6.0 : 2.5;
    std::string what = "title to the main screen at " + std::to_string(rate) + " B/s";
    Row(what.c_str(), untouched ? Format("%.2f s", untouched->seconds) : "never", "",
        untouched && untouched->seconds <= untouchedTarget, Format("<= %.1f s", untouchedTarget));
    // A usable main screen is the main screen itself, drawn whole up to the
    // row looked for: some 1.9 KB, which 960 B/s cannot carry in 1 s. There
    // the key must cost no more than those bytes (and what was already on
    // its way when the key came), sent with nothing but the line's own time
    // between them.
    what = "  a key during it, to the main screen";
    const bool slow = rate == 960;
    const double lineSeconds = keyed ? static_cast<double>(keyed->bytes) / rate : 0;
    const bool keyedMet = keyed && (slow ? keyed->bytes <= kKeyedMainScreenBytes &&
                                               keyed->seconds <= lineSeconds + 0.3
                                         : keyed->seconds <= 1.0);
    Row(what.c_str(),
        keyed ? Format("%.2f s, %.0f B", keyed->seconds, static_cast<double>(keyed->bytes))
              : "never",
        keyed && slow ? Format("the line's %.2f s", lineSeconds) : "", keyedMet,
        slow ? Format("<= %.0f B, line + 0.3 s", static_cast<double>(kKeyedMainScreenBytes))
             : "<= 1.0 s");
  }

  double median = 0;
  const double slowest = TitleKeyMs(desk, deskFolder.Path(), 7, median);
  Row("a key during the title (slowest of 7)", Format("%.1f ms", slowest),
      Format("median %.1f ms", median), slowest <= 7.0, "<= 7 ms");

  constexpr int kIdleSeconds = 10;
  const long idle = IdleWakeups(desk, deskFolder.Path(), kIdleSeconds);
  const long bookIdle = haveBook ? IdleWakeups(book, bookFolder.Path(), kIdleSeconds) : -1;
  // The clock's ten, and one where the count straddles a second.
  Row("idle at the main screen, wake-ups in 10 s", Format("%.0f", static_cast<double>(idle)),
      bookIdle >= 0 ? Format("abook %.0f", static_cast<double>(bookIdle)) : "",
      idle >= 0 && idle <= 11, "<= 11 (the clock's)");

  std::printf("targets: %s\n", allMet ? "all met" : "MISSED");
  return allMet ? 0 : 1;
}
