// How long the console takes to hand over a lone Esc: from the moment the
// Esc byte is written to the terminal until ReadKey returns it, for several
// ESCDELAY settings (unset is the default). Also three Escs sent at once (a
// user closing the three fields of the entry editor in a hurry), and an
// arrow key whose last two bytes come 50 or 80 ms after its Esc, as a
// network pause splits it: within ESCDELAY it must stay one Up key.
//
//   esc_wait_bench [trials]
//
// Runs on a pseudo-terminal of 80 x 25 with TERM=xterm-256color. The bar a
// lone Esc has to clear is 1.5 x ESCDELAY.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/pseudo_terminal.h"
#include "platform/linux/terminal_console.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

void Send(int master, std::string_view bytes) {
  if (write(master, bytes.data(), bytes.size()) < 0) std::perror("write");
}

double MsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Keys read until `count` have come or two seconds have passed.
std::vector<KeyCode> ReadKeys(TerminalConsole& console, std::size_t count) {
  std::vector<KeyCode> keys;
  const auto give_up = SteadyClock::now() + 2s;
  while (keys.size() < count && SteadyClock::now() < give_up) {
    console.WaitForKey(100, -1);
    for (KeyCode key = console.ReadKey(); !key.empty(); key = console.ReadKey())
      keys.push_back(key);
  }
  return keys;
}

std::string Describe(const std::vector<KeyCode>& keys) {
  std::string text;
  for (const KeyCode& key : keys) {
    if (!text.empty()) text += ' ';
    if (key.size() == 2) {
      text += "scan " + std::to_string(static_cast<unsigned char>(key[1]));
    } else if (key == "\x1b") {
      text += "Esc";
    } else {
      text += "'" + key + "'";
    }
  }
  return text.empty() ? "nothing" : text;
}

struct Figures {
  double min = 0, median = 0, max = 0;
};

Figures Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2], ms.back()};
}

// One ESCDELAY setting (nullptr: unset); false when a lone Esc missed its bar.
bool Measure(const char* escDelay, int trials) {
  if (escDelay != nullptr) {
    setenv("ESCDELAY", escDelay, 1);
  } else {
    unsetenv("ESCDELAY");
  }
  PseudoTerminal terminal;
  if (!terminal.Opened()) return false;
  const int master = terminal.Master();
  bool within = false;
  {
    ByteCounter drain(master);  // what the console paints is not measured
    TerminalConsole console(terminal.In(), terminal.Out());
    std::string error;
    if (!console.Start(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    const int delay = KeyParser::EscDelayFromSetting(escDelay);
    std::vector<double> lone, three;
    bool allEsc = true;
    for (int i = 0; i < trials; ++i) {
      std::this_thread::sleep_for(20ms);
      auto start = SteadyClock::now();
      Send(master, "\x1b");
      allEsc = ReadKeys(console, 1) == std::vector<KeyCode>{"\x1b"} && allEsc;
      lone.push_back(MsSince(start));

      std::this_thread::sleep_for(20ms);
      start = SteadyClock::now();
      Send(master, "\x1b\x1b\x1b");
      allEsc = ReadKeys(console, 3) == std::vector<KeyCode>(3, "\x1b") && allEsc;
      three.push_back(MsSince(start));
    }
    std::string splits;
    for (auto pause : {50ms, 80ms}) {
      std::this_thread::sleep_for(20ms);
      Send(master, "\x1b");
      // The rest comes while the console is reading, as over a network.
      std::thread rest([&] {
        std::this_thread::sleep_for(pause);
        Send(master, "[A");
      });
      const std::vector<KeyCode> keys = ReadKeys(console, 3);
      rest.join();
      splits += "  split by " + std::to_string(pause.count()) + " ms: " + Describe(keys);
    }
    console.Stop();

    const Figures one = Summarise(lone), all = Summarise(three);
    within = one.max < 1.5 * delay && allEsc;
    std::printf(
        "ESCDELAY %-6s (%4d ms): lone Esc min %6.1f median %6.1f max %6.1f ms (%.2f x)"
        "  three Escs median %6.1f ms\n   arrow%s%s\n",
        escDelay ? escDelay : "unset", delay, one.min, one.median, one.max,
        delay > 0 ? one.median / delay : 0.0, all.median, splits.c_str(),
        allEsc ? "" : "  (an Esc went missing)");
  }
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  bool ok = true;
  for (const char* escDelay : {static_cast<const char*>(nullptr), "25", "100", "300"})
    ok = Measure(escDelay, trials) && ok;
  std::printf("%s\n", ok ? "every lone Esc under 1.5 x ESCDELAY" : "a lone Esc took too long");
  return ok ? 0 : 1;
}
