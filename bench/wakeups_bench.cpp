// How often a waiting desk wakes: runs the real rdk14 in a tmux terminal,
// opens one screen at a time, leaves it alone and counts the times the
// kernel put the program to sleep and woke it (voluntary context switches
// in /proc/PID/status). The call screen and the keypad run with COM2 on a
// pseudo-terminal standing in for the modem.
//   wakeups_bench [seconds]   (default 10)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_harness.h"
#include "e2e/pty_modem.h"
#include "stored/settings.h"

namespace {

long VoluntarySwitches(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

struct Screen {
  const char* name;
  std::vector<std::string> keys;  // from the main screen
  bool modem;
  const char* shows;  // a text the screen shows, to tell it was the one meant
};

const Screen kScreens[] = {
    {"main screen", {}, false, "Esc - Exit"},
    {"find", {"f"}, false, "Type The Letters To Search For"},
    {"area codes", {"a"}, false, "AREA CODE"},
    {"time zones", {"t"}, false, "TIME ZONE"},
    {"quick memo", {"q"}, false, "-Print"},
    {"calendar", {"z"}, false, "SU   MO   TU"},
    {"hangman", {"g"}, false, "HANGMAN"},
    {"calculator", {"c"}, false, "RND#"},
    {"setup screen", {"x"}, false, "SETUP MENU"},
    {"keypad", {"m"}, true, "Erase Last Digit"},
    {"call screen", {"Enter", "Enter"}, true, "Now Dialing"},
};

e2e::Options OptionsFor(const Screen& screen, const e2e::AnsweringModem& modem) {
  if (!screen.modem) return e2e::WithArgs({"/N"});
  const std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", e2e::DirectoryFile({e2e::Record("Ann Smith", "555-1234")}));
  Settings settings = DefaultSettings();
  settings.hangupWait = 60;  // the call screen stays up for the whole count
  SaveSettingsFile(dir, settings);
  e2e::Options options = e2e::InFolder(dir, {});
  options.env["RINGDECK_COM" + std::to_string(settings.comPort)] = modem.name;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A modem that answers the set-up and the dial with OK and is silent
  // after: a waiting call screen has nothing but the clock to wake it.
  e2e::AnsweringModem modem;
  std::printf("wake-ups of a waiting rdk14 in %d s (voluntary context switches)\n", seconds);
  for (const Screen& screen : kScreens) {
    e2e::Terminal t(OptionsFor(screen, modem));
    if (!e2e::WaitForMainScreen(t, 20)) {
      std::printf("%-14s the main screen never came\n", screen.name);
      continue;
    }
    // The modem set-up (when there is a modem), then the screen opening.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    t.Keys(screen.keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const int pid = t.Pid();
    const long before = VoluntarySwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long after = VoluntarySwitches(pid);
    const bool shown = t.Screen().find(screen.shows) != std::string::npos;
    std::printf("%-14s %5ld%s\n", screen.name, after - before, shown ? "" : "   (not shown!)");
  }
  return 0;
}
