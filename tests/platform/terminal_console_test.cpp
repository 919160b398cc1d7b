// The terminal console on a real pseudo-terminal: what it sends to the
// terminal and what it makes of the bytes the terminal sends back.
#include "platform/linux/terminal_console.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codes/scan_codes.h"
#include "platform/linux/terminal_type.h"
#include "platform/mini_terminal.h"
#include "platform/scoped_setting.h"

namespace {

using namespace std::chrono_literals;

// The text among the escape sequences of terminal output.
std::string VisibleText(const std::string& out) {
  return std::regex_replace(out, std::regex("\x1b(\\[[0-9;?]*[ -/]*[@-~]|[()][AB0]|[=>])|\r"), "");
}

KeyCode Ext(int scan) {
  return KeyCode{'\0', static_cast<char>(scan)};
}
KeyCode Ord(int code) {
  return KeyCode(1, static_cast<char>(code));
}

// A screen image of 50 x 80 like the main screen's: a frame, a list and a
// highlight bar on one row.
class Image {
 public:
  Image() : cells_(50 * 80, Cell{' ', 0x1E}) {
    for (int c = 1; c <= 80; ++c) {
      Put(1, c, 205, 0x1B);
      Put(25, c, 205, 0x1B);
    }
    for (int r = 2; r <= 24; ++r) {
      Put(r, 1, 186, 0x1B);
      Put(r, 80, 186, 0x1B);
      const std::string line = "Entry " + std::to_string(r) + "  Somebody Important  555-0100";
      for (std::size_t i = 0; i < line.size(); ++i) Put(r, 3 + static_cast<int>(i), line[i], 0x1F);
    }
  }
  void Put(int row, int col, int ch, std::uint8_t attr) {
    cells_[(row - 1) * 80 + (col - 1)] = Cell{static_cast<std::uint8_t>(ch), attr};
  }
  void PaintRow(int row, std::uint8_t attr) {
    for (int c = 2; c <= 79; ++c) cells_[(row - 1) * 80 + (c - 1)].attr = attr;
  }
  // As a refresh with no cursor shows it: the picture, then the cursor hidden.
  void ShowOn(TerminalConsole& console) const {
    ShowAlone(console);
    console.HideCursor();
  }
  // As the clock's layer shows it: no cursor placement follows.
  void ShowAlone(TerminalConsole& console) const {
    console.ShowScreen(cells_.data(), 50, 80, false);
  }

 private:
  std::vector<Cell> cells_;
};

class TerminalConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    term_.emplace("TERM", "xterm-256color");
    locale_.emplace("LC_ALL", "C.UTF-8");
    noColour_.emplace("NO_COLOR", nullptr);
    escDelay_.emplace("ESCDELAY", nullptr);
  }

  void TearDown() override { CloseTerminal(); }

  void CloseTerminal() {
    console_.reset();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    stop_ = false;
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    in_ = out_ = nullptr;
    slave_ = master_ = -1;
    received_.clear();
    taken_ = 0;
    answered_ = 0, answeredUpTo_ = 0;
  }

  // A pseudo-terminal of the size and a console on it (not yet started).
  TerminalConsole& OpenTerminal(int cols, int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    tcgetattr(slave_, &original_);
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    reader_ = std::thread([this] { ReadTerminal(); });
    console_.emplace(in_, out_);
    return *console_;
  }

  TerminalConsole& StartTerminal(int cols = 80, int rows = 25) {
    TerminalConsole& console = OpenTerminal(cols, rows);
    std::string error;
    EXPECT_TRUE(console.Start(error)) << error;
    return console;
  }

  void Resize(int cols, int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
    // This process does not own the terminal, so it tells itself.
    std::raise(SIGWINCH);
  }

  // What the console sent since the last call, once the terminal is quiet.
  std::string Output() {
    std::size_t last = static_cast<std::size_t>(-1);
    for (int i = 0; i < 300; ++i) {
      std::this_thread::sleep_for(20ms);
      std::lock_guard lock(mutex_);
      if (received_.size() == last) break;
      last = received_.size();
    }
    std::lock_guard lock(mutex_);
    std::string fresh = received_.substr(taken_);
    taken_ = received_.size();
    return fresh;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next key, waiting up to two seconds.
  KeyCode NextKey() {
    for (int i = 0; i < 200; ++i) {
      console_->WaitForKey(10, -1);
      KeyCode key = console_->ReadKey();
      if (!key.empty()) return key;
    }
    return {};
  }

  // Closes the terminal's far end, as a terminal window closed would.
  void HangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    master_ = -1;
  }

  termios SlaveModes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }

  termios original_{};
  std::optional<TerminalConsole> console_;

 private:
  void ReadTerminal() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
      // An emulator asked where its cursor is says so, after what was typed.
      for (std::size_t at = received_.find("\x1b[6n"); at != std::string::npos;
           at = received_.find("\x1b[6n", at + 1)) {
        if (static_cast<int>(at) < answeredUpTo_) continue;
        answeredUpTo_ = static_cast<int>(at) + 1;
        const int column = answered_++ == 0 ? answerColumn_.load() : repeatedColumn_.load();
        if (column == 0) continue;
        const std::string answer = (answered_ == 1 ? typedFirst_ : std::string()) + "\x1b[1;" +
                                   std::to_string(column) + "R";
        if (write(master_, answer.data(), answer.size()) < 0) break;
      }
      // An emulator that takes the window-size request grows as asked.
      std::smatch size;
      if (growOnRequest_ &&
          std::regex_search(received_, size, std::regex("\x1b\\[8;([0-9]+);([0-9]+)t"))) {
        growOnRequest_ = false;
        SetSize(master_, std::stoi(size[2]), std::stoi(size[1]));
      }
    }
  }

  static void SetSize(int fd, int cols, int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(fd, TIOCSWINSZ, &size);
  }

 protected:
  std::atomic<bool> growOnRequest_ = false;
  // The column the terminal reports for the cursor, 0 for no answer; what
  // was typed just before the answer.
  std::atomic<int> answerColumn_ = 0;
  // The column after the repeat of the probe character, asked second.
  std::atomic<int> repeatedColumn_ = 0;
  std::string typedFirst_;
  int answered_ = 0, answeredUpTo_ = 0;

 private:
  std::optional<ScopedSetting> term_, locale_, noColour_, escDelay_;
  int master_ = -1, slave_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string received_;
  std::size_t taken_ = 0;
};

TEST_F(TerminalConsoleTest, TooSmallTerminalIsRefusedBeforeAnythingIsShown) {
  TerminalConsole& console = OpenTerminal(79, 30);
  std::string error;
  EXPECT_FALSE(console.Start(error));
  EXPECT_EQ(error, "rdk14: the terminal must be at least 80 columns by 25 rows (it is 79x30)");
  EXPECT_EQ(Output(), "\x1b[8;30;80t");  // the request to grow, and nothing more
  const termios modes = SlaveModes();
  EXPECT_EQ(modes.c_lflag, original_.c_lflag);

  EXPECT_EQ(TerminalConsole::SizeError(24, 80),
            "rdk14: the terminal must be at least 80 columns by 25 rows (it is 80x24)");
  EXPECT_EQ(TerminalConsole::SizeError(25, 80), "");
  EXPECT_EQ(TerminalConsole::SizeError(60, 200), "");
}

TEST_F(TerminalConsoleTest, ATerminalOfTwentyFourRowsIsAskedToGrowFirst) {
  struct GrowCase {
    const char* term;
    bool grows;  // the emulator takes the request
    bool asked;
    bool started;
  };
  const GrowCase cases[] = {
      {"xterm-256color", true, true, true},
      {"xterm-256color", false, true, false},  // refused once the wait is over
      {"vt100", true, false, false},           // would not understand it: not asked
  };
  for (const GrowCase& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.grows ? " growing" : " staying"));
    ScopedSetting term("TERM", c.term);
    growOnRequest_ = c.grows;
    TerminalConsole& console = OpenTerminal(80, 24);
    std::string error;
    EXPECT_EQ(console.Start(error), c.started) << error;
    if (!c.started) {
      EXPECT_EQ(error, "rdk14: the terminal must be at least 80 columns by 25 rows (it is 80x24)");
    }
    EXPECT_EQ(Output().find("\x1b[8;25;80t") != std::string::npos, c.asked);
    CloseTerminal();
  }
  growOnRequest_ = false;
}

TEST_F(TerminalConsoleTest, NotATerminalIsRefused) {
  std::FILE* file = std::tmpfile();
  TerminalConsole console(file, file);
  std::string error;
  EXPECT_FALSE(console.Start(error));
  EXPECT_EQ(error, "rdk14: standard input and output must be a terminal");
  console.Stop();
  std::fclose(file);
}

TEST_F(TerminalConsoleTest, TerminalBytesBecomePcKeys) {
  StartTerminal();
  // Raw: Ctrl-C, Ctrl-S and Ctrl-V are keys, nothing is echoed.
  const termios modes = SlaveModes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(modes.c_iflag & (IXON | ICRNL), 0u);

  // F1 and Down as this terminal type sends them and as others do, the
  // keypad in application mode, a reply that is no key.
  Type(
      "a\x1bOP\x1b[B\x1bOB\r\n\x7f\b\x03\x13\x16\xC3\xA9\x1b[3~\x1b[[A\x1bOq\x1bOk"
      "\x1b[?64;1;2;6;9;15;18;21;22cz");
  const std::vector<KeyCode> expected = {
      Ord('a'),        Ext(scan::kF1), Ext(scan::kDown), Ext(scan::kDown), Ord(13),   Ord(13),
      Ord(8),          Ord(8),         Ord(3),           Ord(0x13),        Ord(0x16), Ord(130),
      Ext(scan::kDel), Ext(scan::kF1), Ord('1'),         Ord('+'),         Ord('z')};
  for (const KeyCode& key : expected) EXPECT_EQ(NextKey(), key);

  // A lone Esc is not taken for a key before the delay has passed (the
  // console's clock counts whole milliseconds).
  const auto before = std::chrono::steady_clock::now();
  Type("\x1b");
  EXPECT_EQ(NextKey(), Ord(27));
  EXPECT_GE(std::chrono::steady_clock::now() - before,
            std::chrono::milliseconds(KeyParser::kDefaultEscDelayMs - 2));
}

TEST_F(TerminalConsoleTest, KeysAsTheTerminalTypeDescribesThem) {
  // TERM=ansi names no function keys; the SCO console's are taken, so its
  // F4 (ESC [ P) is no F1.
  ScopedSetting ansi("TERM", "ansi");
  StartTerminal();
  Type("\x1b[M\x1b[P\x1b[V\x1b[Y\x1b[I\x1b[A");
  for (const KeyCode& key :
       {Ext(scan::kF1), Ext(scan::kF4), Ext(scan::kF10), Ext(scan::kPgUp), Ext(scan::kUp)})
    EXPECT_EQ(NextKey(), key);
  CloseTerminal();

  // rxvt's Shift with Delete ends without a final byte.
  ScopedSetting rxvt("TERM", "rxvt-unicode");
  StartTerminal();
  Type("\x1b[3$x");
  EXPECT_EQ(NextKey(), Ext(scan::kDel));
  EXPECT_EQ(NextKey(), Ord('x'));
}

// Milliseconds that WaitForKey(ms, also) slept.
template <typename Console>
long SleptMs(Console& console, int ms, int also = -1) {
  const auto start = std::chrono::steady_clock::now();
  console.WaitForKey(ms, also);
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
}

TEST_F(TerminalConsoleTest, WaitingSleepsUntilAKeyTheOtherInputOrTheTime) {
  TerminalConsole& console = StartTerminal();
  // Reading never waits; with nothing typed the wait sleeps its whole time.
  EXPECT_EQ(console.ReadKey(), "");
  const long idle = SleptMs(console, 300);
  EXPECT_GE(idle, 295);
  EXPECT_LT(idle, 600);

  std::thread typist([this] {
    std::this_thread::sleep_for(100ms);
    Type("k");
  });
  const long typed = SleptMs(console, 3000);
  typist.join();
  EXPECT_GE(typed, 90);
  EXPECT_LT(typed, 1000);
  EXPECT_EQ(console.ReadKey(), Ord('k'));

  // A lone Esc is decided within the wait, not after it.
  Type("\x1b");
  EXPECT_LT(SleptMs(console, 3000), 1000);
  EXPECT_EQ(console.ReadKey(), Ord(27));

  // Input on the other descriptor (the modem's port) ends the wait too.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::thread modem([&] {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(write(pipeFds[1], "O", 1), 1);
  });
  EXPECT_LT(SleptMs(console, 3000, pipeFds[0]), 1000);
  modem.join();
  // Gone away, it is no reason to wake.
  close(pipeFds[1]);
  char byte = 0;
  EXPECT_EQ(read(pipeFds[0], &byte, 1), 1);
  EXPECT_GE(SleptMs(console, 200, pipeFds[0]), 195);
  close(pipeFds[0]);
  EXPECT_FALSE(console.InputEnded());
}

TEST_F(TerminalConsoleTest, AClosedTerminalEndsTheInputAtOnce) {
  TerminalConsole& console = StartTerminal();
  HangUp();
  EXPECT_LT(SleptMs(console, 3000), 1000);
  EXPECT_TRUE(console.InputEnded());
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_LT(SleptMs(console, 3000), 100);
  console.Stop();
}

TEST_F(TerminalConsoleTest, OnlyTheChangedCellsAreSent) {
  TerminalConsole& console = StartTerminal(100, 30);
  Image image;
  image.Put(3, 40, 1, 0x1E);  // a glyph, never a control byte
  image.Put(3, 41, 0, 0x1E);
  for (int r = 26; r <= 50; ++r) image.Put(r, 10, 'Q', 0x1E);  // below the display
  image.PaintRow(4, 0x70);
  image.ShowOn(console);
  const std::string first = Output();
  EXPECT_NE(first.find("\xE2\x98\xBA"), std::string::npos);
  EXPECT_NE(first.find("\xE2\x95\x90"), std::string::npos);  // the frame's double line
  EXPECT_EQ(first.find('\x01'), std::string::npos);
  EXPECT_EQ(first.find('\0'), std::string::npos);
  EXPECT_EQ(first.find('Q'), std::string::npos);

  // The highlight bar moves down one row.
  image.PaintRow(4, 0x1F);
  image.PaintRow(5, 0x70);
  image.ShowOn(console);
  const std::string down = Output();
  EXPECT_LE(down.size(), 400u) << "full paint " << first.size();
  EXPECT_GT(first.size(), 4 * down.size());

  image.ShowOn(console);
  EXPECT_LE(Output().size(), 16u);
}

// The parameters of the select-graphic-rendition sequences in `text`.
std::vector<std::string> SgrParameters(const std::string& text) {
  std::vector<std::string> found;
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), sgr); it != std::sregex_iterator();
       ++it) {
    std::stringstream parameters((*it)[1].str());
    for (std::string p; std::getline(parameters, p, ';');) found.push_back(p.empty() ? "0" : p);
  }
  return found;
}

// The parameters in effect at the end of `text`: its foreground,
// background, bold, blink and reverse, as its sequences left them.
std::vector<std::string> SgrInEffect(const std::string& text) {
  std::string fg, bg, bold, blink, reverse;
  for (const std::string& p : SgrParameters(text)) {
    const int n = std::stoi(p);
    if (n == 0) fg = bg = bold = blink = reverse = "";
    if (n == 1) bold = p;
    if (n == 5) blink = p;
    if (n == 7) reverse = p;
    if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) fg = p;
    if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) bg = p;
  }
  return {fg, bg, bold, blink, reverse};
}

TEST_F(TerminalConsoleTest, PcColoursOnTheTerminalPalette) {
  struct ColourCase {
    const char* term;
    const char* noColour;
    std::uint8_t attr;
    std::vector<std::string> parameters;
  };
  const ColourCase cases[] = {
      {"xterm-256color", nullptr, 0x1E, {"93", "44"}},       // yellow on blue
      {"xterm-256color", nullptr, 0x41, {"34", "41"}},       // blue on red
      {"xterm-256color", nullptr, 0x36, {"33", "46"}},       // brown on cyan
      {"xterm-256color", nullptr, 0x9C, {"91", "44", "5"}},  // blinking light red
      {"xterm", nullptr, 0x1E, {"33", "44", "1"}},           // eight colours: bright is bold
      // Dark grey on black, the shadow: bold black on black, never the
      // terminal's own colours.
      {"xterm", nullptr, 0x08, {"30", "40", "1"}},
      {"xterm", nullptr, 0x00, {"30", "40"}},
      // Every combination has colours of its own, magenta on brown too.
      {"xterm", nullptr, 0x65, {"35", "43"}},
      {"xterm-256color", nullptr, 0x08, {"90", "40"}},  // bright black
      {"xterm-256color", "1", 0x70, {"7"}},             // reverse, no colour
  };
  for (const ColourCase& c : cases) {
    ScopedSetting term("TERM", c.term);
    ScopedSetting noColour("NO_COLOR", c.noColour);
    TerminalConsole& console = StartTerminal();
    EXPECT_EQ(console.HasColours(), c.noColour == nullptr);
    std::vector<Cell> cells(25 * 80, Cell{' ', 0x07});
    cells[80 * 5 + 5] = Cell{'X', c.attr};
    console.ShowScreen(cells.data(), 25, 80, false);
    console.HideCursor();
    const std::string out = Output();
    const std::size_t x = out.find('X');
    ASSERT_NE(x, std::string::npos);
    const std::vector<std::string> set = SgrInEffect(out.substr(0, x));
    for (const std::string& p : c.parameters)
      EXPECT_NE(std::find(set.begin(), set.end(), p), set.end())
          << c.term << " attr " << int(c.attr) << " lacks " << p;
    if (c.noColour) {
      for (const std::string& p : SgrParameters(out))
        EXPECT_FALSE(std::regex_match(p, std::regex("([349]|10)[0-9]"))) << p;
    }
    CloseTerminal();
  }
}

// A locale for setlocale: installed already, or generated from its source
// into a folder of its own under $TMPDIR, which LOCPATH names while the
// locale is in use. One folder per locale: a second locale generated into
// a LOCPATH that glibc has already read went unseen.
class TestLocale {
 public:
  TestLocale(const std::string& name, const std::string& source, const std::string& charset) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    installed_ = std::setlocale(LC_CTYPE, name.c_str()) != nullptr;
    std::setlocale(LC_CTYPE, before.c_str());
    if (installed_) return;
    std::string path = (std::filesystem::temp_directory_path() / "rdk14-locale-XXXXXX").string();
    if (!mkdtemp(path.data())) return;
    folder_ = path;
    const std::string command = "localedef -i " + source + " -f " + charset + " " + folder_ + "/" +
                                name + " >/dev/null 2>&1";
    // localedef's status does not tell warnings from a missing charmap (1
    // for both, where the locales package is not installed): the locale
    // counts as made when it loads with the charset asked for.
    const int status = std::system(command.c_str());
    generated_ = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
                 LoadsWithCharset(name, charset);
  }
  ~TestLocale() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TestLocale(const TestLocale&) = delete;
  TestLocale& operator=(const TestLocale&) = delete;

  bool Available() const { return installed_ || generated_; }
  // The LOCPATH the locale is found with: its own folder, or none at all.
  const char* LocPath() const { return generated_ ? folder_.c_str() : nullptr; }

 private:
  bool LoadsWithCharset(const std::string& name, const std::string& charset) const {
    ScopedSetting locPath("LOCPATH", folder_.c_str());
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const bool loads =
        std::setlocale(LC_CTYPE, name.c_str()) != nullptr && charset == nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    return loads;
  }

  bool installed_ = false, generated_ = false;
  std::string folder_;
};

TEST_F(TerminalConsoleTest, EightBitCharsetsShowTheGlyphsTheyHave) {
  struct GlyphCase {
    const char* term;
    const char* locale;
    std::uint8_t code;
    std::string sent;      // the bytes for the cell
    bool lineSet = false;  // sent in the terminal's line-drawing set
  };
  const GlyphCase cases[] = {
      {"xterm", "en_US.ISO-8859-1", 129, "\xFC"},     // ü, Latin-1's own
      {"xterm", "en_US.ISO-8859-1", 196, "q", true},  // ─, the line set's
      {"xterm", "en_US.ISO-8859-1", 224, "a"},        // α: the look-alike
      {"xterm", "ru_RU.KOI8-R", 196, "\x80"},         // ─, KOI8-R's own
      {"xterm", "ru_RU.KOI8-R", 205, "\xA0"},         // ═ as well
      {"xterm", "ru_RU.KOI8-R", 129, "u"},
      {"ansi", "C", 196, "-"},  // the PC font's bytes would garble the line
      {"ansi", "C", 129, "u"},
      {"vt100", "C", 196, "q", true},
  };
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::map<std::string, std::unique_ptr<TestLocale>> locales;
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.locale + " " + std::to_string(c.code));
    const std::string name = c.locale;
    const char* locPath = nullptr;
    if (name != "C") {
      std::unique_ptr<TestLocale>& locale = locales[name];
      if (!locale) locale = std::make_unique<TestLocale>(name, name.substr(0, 5), name.substr(6));
      if (!locale->Available()) {
        std::printf("skipped: the locale %s is not installed and localedef cannot make it\n",
                    c.locale);
        continue;
      }
      locPath = locale->LocPath();
    }
    ScopedSetting locPathSetting("LOCPATH", locPath);
    ScopedSetting term("TERM", c.term);
    ScopedSetting locale("LC_ALL", c.locale);
    TerminalConsole& console = StartTerminal();
    std::vector<Cell> cells(25 * 80, Cell{' ', 0x07});
    cells[80 * 5 + 5] = Cell{'{', 0x07};
    cells[80 * 5 + 6] = Cell{c.code, 0x07};
    cells[80 * 5 + 7] = Cell{'}', 0x07};
    console.ShowScreen(cells.data(), 25, 80, false);
    const std::string out = Output();
    const std::size_t open = out.find('{'), close = out.find('}');
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << out;
    const std::string between = out.substr(open + 1, close - open - 1);
    EXPECT_NE(between.find(c.sent), std::string::npos) << between;
    const bool shifted =
        between.find("\x1b(0") != std::string::npos || between.find('\x0e') != std::string::npos;
    EXPECT_EQ(shifted, c.lineSet) << between;
    EXPECT_EQ(between.find("\x1b[11m"), std::string::npos) << between;
    CloseTerminal();
  }
  std::setlocale(LC_ALL, before.c_str());
}

TEST(TerminalType, TodaysEmulatorsWithoutAnEntryStandInAsXterm) {
  const std::pair<const char*, bool> cases[] = {
      {"xterm-kitty", true}, {"alacritty", true},   {"alacritty-direct", true},
      {"foot", true},        {"foot-extra", true},  {"wezterm", true},
      {"contour", true},     {"st-256color", true}, {"ghostty", true},
      {"footprint", false},  {"newer-term", false}, {"xterm-256color", false},  // its own entry
  };
  for (auto [term, standsIn] : cases) {
    const ScopedSetting setting("TERM", term);
    // Only where this system lacks the entry.
    const bool known =
        std::system(("infocmp " + std::string(term) + " >/dev/null 2>&1").c_str()) == 0;
    EXPECT_EQ(StandInTerminalType(-1), standsIn && !known ? "xterm-256color" : "") << term;
  }
  EXPECT_EQ(WrappedLines("aaa bbb ccc", 7), "aaa bbb\nccc");
  EXPECT_EQ(WrappedLines("a " + std::string(9, 'x') + " b", 7),
            "a\n" + std::string(9, 'x') + "\nb");
}

TEST_F(TerminalConsoleTest, LineDrawingIsEnabledBeforeTheFirstShiftOut) {
  // tmux and screen reach their line-drawing set through SO, in G1, which a
  // terminal starts as ASCII.
  for (const char* type : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(type);
    ScopedSetting term("TERM", type);
    ScopedSetting all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), lang("LANG", "C");
    TerminalConsole& console = StartTerminal();
    Image image;
    image.Put(1, 1, 201, 0x1B);
    image.ShowOn(console);
    const std::string out = Output();
    const std::size_t enacs = out.find("\x1b)0"), shiftOut = out.find('\x0e');
    ASSERT_NE(shiftOut, std::string::npos) << out;
    EXPECT_LT(enacs, shiftOut) << out;
    MiniTerminal terminal(25, 80, true, true);
    terminal.Feed(out);
    EXPECT_EQ(terminal.At(0, 0).glyph, "acs:l");  // ╔ and ═: the set's single lines
    EXPECT_EQ(terminal.At(0, 1).glyph, "acs:q");
    EXPECT_EQ(terminal.At(1, 0).glyph, "acs:x");
    EXPECT_EQ(terminal.At(1, 2).glyph, "E");
    CloseTerminal();
  }
}

TEST_F(TerminalConsoleTest, WhereAmbiguousCharactersAreWideNoneIsSent) {
  // The frame and the shades: ambiguous width, each.
  Image image;
  image.Put(3, 40, 177, 0x1E);
  image.Put(4, 40, 24, 0x1E);  // ↑
  struct WidthCase {
    const char* what;
    int column;  // the cursor's after the probe character; 0: no answer
    bool wide;
  };
  const WidthCase cases[] = {{"wide", 3, true}, {"narrow", 2, false}, {"no answer", 0, false}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.what);
    answerColumn_ = c.column;
    typedFirst_ = "x";
    const auto before = std::chrono::steady_clock::now();
    TerminalConsole& console = StartTerminal();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, 250ms + 200ms);  // the wait, and no more
    const std::string probe = Output();
    image.ShowOn(console);
    const std::string out = Output();
    const bool anyUtf8 =
        std::any_of(out.begin(), out.end(), [](char b) { return (b & 0x80) != 0; });
    EXPECT_EQ(anyUtf8, !c.wide) << out;
    if (c.wide) {
      // The lines from the line-drawing set, the rest as ASCII.
      EXPECT_NE(out.find("\x1b(0"), std::string::npos) << out;
      MiniTerminal terminal(25, 80, true, true);
      terminal.Feed(probe + out);
      EXPECT_EQ(terminal.At(0, 0).glyph, "acs:q");
      EXPECT_EQ(terminal.At(1, 0).glyph, "acs:x");
    }
    // A key typed before the answer is not lost.
    if (c.column > 0) {
      EXPECT_EQ(NextKey(), Ord('x'));
    }
    CloseTerminal();
  }
  answerColumn_ = 0;
}

TEST_F(TerminalConsoleTest, AMultibyteCharacterIsRepeatedOnlyWhereTheTerminalSaidItCan) {
  // A frame's top edge: a double line 60 columns long.
  Image image;
  for (int col = 10; col < 70; ++col) image.Put(3, col, 205, 0x1E);
  struct RepeatCase {
    const char* what;
    int repeatedColumn;  // after the probe and its repeat; 0: no second answer
    bool repeats;
  };
  const RepeatCase cases[] = {
      {"xterm: the repeat moved on", 3, true},
      {"tmux: nothing repeated", 2, false},
      {"no second answer", 0, false},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.what);
    answerColumn_ = 2;
    repeatedColumn_ = c.repeatedColumn;
    TerminalConsole& console = StartTerminal();
    const std::string probe = Output();
    // The repeat is asked about only after the first answer's question.
    EXPECT_NE(probe.find("\x1b[6n\x1b[1b\x1b[6n"), std::string::npos) << probe;
    image.ShowOn(console);
    const std::string out = Output();
    EXPECT_EQ(out.find("\xE2\x95\x90\x1b[59b") != std::string::npos, c.repeats) << out;
    CloseTerminal();
  }
  answerColumn_ = 0, repeatedColumn_ = 0;
}

TEST_F(TerminalConsoleTest, CursorSizesStayDistinguishable) {
  TerminalConsole& console = StartTerminal();
  Image().ShowOn(console);
  Output();
  console.SetCursorPosition(3, 4);
  console.SetCursorShape(7, 7);  // overwrite: the normal cursor, underline
  const std::string normal = Output();
  EXPECT_NE(normal.find("\x1b[3;4H"), std::string::npos);
  EXPECT_NE(normal.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(normal.find("\x1b[3 q"), std::string::npos);

  console.SetCursorShape(5, 7);  // insert: the very visible cursor, block
  const std::string insert = Output();
  EXPECT_NE(insert.find("\x1b[?12;25h"), std::string::npos);
  EXPECT_NE(insert.find("\x1b[1 q"), std::string::npos);

  console.HideCursor();
  EXPECT_NE(Output().find("\x1b[?25l"), std::string::npos);

  console.Stop();
  const std::string stop = Output();
  EXPECT_NE(stop.find("\x1b[2 q"), std::string::npos);  // the terminal's own shape back
  EXPECT_NE(stop.find("\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalConsoleTest, AKeysRefreshesGoOutAsOneFrame) {
  TerminalConsole& console = StartTerminal();
  Output();  // into the desk's screen
  Image image;
  auto refresh = [&](int row, int col) {
    image.ShowAlone(console);
    console.SetCursorPosition(row, col);
    console.SetCursorShape(7, 7);
  };
  refresh(5, 10);
  EXPECT_NE(Output().find("Somebody Important"), std::string::npos);

  // A typed character: the character alone, the cursor already after it.
  image.Put(5, 10, 'x', 0x1F);
  refresh(5, 11);
  std::string out = Output();
  EXPECT_EQ(VisibleText(out), "x") << out;
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[HdGABCD]|\b"))) << out;

  // Refreshes one after the other, as opening the editor makes them: only
  // the last picture reaches the terminal.
  image.PaintRow(7, 0x70);
  refresh(7, 2);
  image.PaintRow(7, 0x1F);
  refresh(7, 3);
  image.PaintRow(7, 0x30);
  refresh(7, 4);
  out = Output();
  std::vector<std::string> set = SgrParameters(out);
  EXPECT_EQ(std::find(set.begin(), set.end(), "47"), set.end()) << out;
  EXPECT_NE(std::find(set.begin(), set.end(), "46"), set.end()) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\x1b\\[(7;)?4[HG]$"))) << out;

  // A picture with no placement after it (the clock's row) goes out by
  // itself, and puts the cursor back into the field.
  image.Put(25, 30, '7', 0x0F);
  image.ShowAlone(console);
  out = Output();
  std::size_t text = out.find('7');
  ASSERT_NE(text, std::string::npos);
  const std::size_t back = out.rfind("\x1b[7;4H");
  ASSERT_NE(back, std::string::npos);
  EXPECT_GT(back, text);
  EXPECT_FALSE(std::regex_search(out.substr(back + 1), std::regex("\x1b\\[[0-9;]*[HdG]")));

  // Hidden, the cursor stays where the last change left it: no move home.
  console.HideCursor();
  Output();
  image.Put(25, 30, '8', 0x0F);
  image.ShowOn(console);
  out = Output();
  text = out.find('8');
  ASSERT_NE(text, std::string::npos);
  EXPECT_FALSE(std::regex_search(out.substr(text), std::regex("\x1b\\[[0-9;]*[HdGABCD]|\r")))
      << out;
}

// Reads (and sleeps) until the console has answered a resize; whether it
// asks the caller to repaint.
bool ResizeAnswered(TerminalConsole& console) {
  for (int i = 0; i < 20; ++i) {
    console.WaitForKey(10, -1);
    console.ReadKey();
    if (console.TakeResize()) return true;
  }
  return false;
}

TEST_F(TerminalConsoleTest, ResizeIsReportedOnceAndNeverBreaksDrawing) {
  TerminalConsole& console = StartTerminal();
  Image image;
  image.ShowOn(console);
  Output();
  EXPECT_FALSE(console.TakeResize());
  for (auto [cols, rows] : {std::pair{120, 40}, std::pair{80, 25}}) {
    Resize(cols, rows);
    EXPECT_TRUE(ResizeAnswered(console)) << cols << "x" << rows;
    EXPECT_FALSE(console.TakeResize());
    image.ShowOn(console);
    console.SetCursorPosition(25, 80);
    image.Put(25, 70, static_cast<int>('0') + rows % 10, 0x0E);
    image.ShowOn(console);
    EXPECT_NE(Output().find("Somebody Important"), std::string::npos) << cols << "x" << rows;
  }
}

TEST_F(TerminalConsoleTest, TooSmallATerminalShowsOneLineUntilTheDeskFitsAgain) {
  TerminalConsole& console = StartTerminal();
  Image image;
  image.ShowOn(console);
  console.SetCursorPosition(5, 10);
  Output();
  Resize(70, 20);
  EXPECT_FALSE(ResizeAnswered(console));
  EXPECT_NE(Output().find("\x1b[?25l"), std::string::npos);  // no cursor beside the line
  for (auto [cols, rows] : {std::pair{10, 3}, std::pair{200, 24}, std::pair{70, 20}}) {
    Resize(cols, rows);
    EXPECT_FALSE(ResizeAnswered(console)) << cols << "x" << rows;
    const std::string line = TerminalConsole::TooSmallLine(rows, cols);
    const std::string shown = Output();
    EXPECT_NE(shown.find(line), std::string::npos) << cols << "x" << rows << ": " << shown;
    EXPECT_EQ(shown.find("Somebody"), std::string::npos) << shown;
    // Keys are not taken, and the desk's drawing waits unseen.
    Type("q");
    console.WaitForKey(100, -1);
    EXPECT_EQ(console.ReadKey(), "");
    // The clock's row, drawn meanwhile.
    for (int i = 0; i < 8; ++i) image.Put(25, 70 + i, "12:34:56"[i], 0x0E);
    image.ShowOn(console);
    EXPECT_EQ(Output().find("Somebody"), std::string::npos);
  }
  EXPECT_EQ(TerminalConsole::TooSmallLine(20, 70),
            "The terminal must be at least 80 columns by 25 rows (it is 70x20)");
  EXPECT_EQ(TerminalConsole::TooSmallLine(20, 40), "At least 80x25, please (it is 40x20)");
  EXPECT_EQ(TerminalConsole::TooSmallLine(3, 10), "At least 8");

  // Large enough again: the whole desk as it was, with what came meanwhile.
  Resize(80, 25);
  EXPECT_TRUE(ResizeAnswered(console));
  const std::string back = VisibleText(Output());
  EXPECT_NE(back.find("Somebody Important"), std::string::npos) << back;
  EXPECT_NE(back.find("12:34:56"), std::string::npos) << back;
  EXPECT_EQ(back.find("at least"), std::string::npos);
  Type("z");
  EXPECT_EQ(NextKey(), Ord('z'));
}

TEST_F(TerminalConsoleTest, SuspendHandsTheTerminalOverAndResumeTakesItBack) {
  TerminalConsole& console = StartTerminal();
  Image().ShowOn(console);
  Output();
  console.Suspend("            Type EXIT And Press Enter To Return To Ringdeck!");
  const std::string handedOver = Output();
  EXPECT_NE(handedOver.find("            Type EXIT And Press Enter To Return To Ringdeck!\r\n"),
            std::string::npos);
  EXPECT_NE(handedOver.find("\x1b[37m"), std::string::npos);
  EXPECT_NE(handedOver.find("\x1b[40m"), std::string::npos);
  EXPECT_NE(SlaveModes().c_lflag & ICANON, 0u);
  EXPECT_NE(SlaveModes().c_lflag & ECHO, 0u);
  // Keys belong to the other program now.
  EXPECT_EQ(console.ReadKey(), "");

  console.Resume();
  EXPECT_EQ(SlaveModes().c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(Output().find("Somebody Important"), std::string::npos);  // everything again

  console.Stop();
  console.Stop();
  EXPECT_EQ(SlaveModes().c_lflag, original_.c_lflag);
  std::string error;
  EXPECT_TRUE(console.Start(error)) << error;
  Type("z");
  EXPECT_EQ(NextKey(), Ord('z'));
}
}  // namespace

namespace {
TEST_F(TerminalConsoleTest, ACrashLeavesTheScreenAsTheTerminalTypeSays) {
  struct LeaveCase {
    const char* term;
    std::string leave;  // attributes off, cleared, cursor normal, its shape, keypad off, own screen
  };
  const LeaveCase cases[] = {
      {"xterm-256color",
       "\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b[2 q\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t"},
      {"tmux-256color", "\x1b[m\x0f\x1b[H\x1b[J\x1b[34h\x1b[?25h\x1b[2 q\x1b[?1l\x1b>\x1b[?1049l"},
      {"linux", "\x1b[m\x0f\x1b[H\x1b[J\x1b[?25h\x1b[?0c"},
  };
  for (const LeaveCase& c : cases) {
    ScopedSetting term("TERM", c.term);
    TerminalConsole& console = StartTerminal();
    Image().ShowOn(console);
    Output();
    TerminalConsole::RestoreAfterCrash();
    EXPECT_EQ(Output(), c.leave) << c.term;
    // Given back in order, there is nothing left for a crash to undo.
    console.Stop();
    Output();
    TerminalConsole::RestoreAfterCrash();
    EXPECT_EQ(Output(), "") << c.term;
    CloseTerminal();
  }
}
}  // namespace
