// Runs the real rdk14 in a detached tmux terminal of a fixed size, types
// keys into it as a person would, and reads the screen as the terminal
// shows it. Each Terminal has its own tmux server and temporary folder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Options {
  std::vector<std::string> args;              // the switches, e.g. {"/N"}
  std::map<std::string, std::string> env;     // extra settings, e.g. RINGDECK_COM2
  std::string dir;                            // folder to run in; empty: a new temporary one
  int cols = 80, rows = 25;
  // When not empty, run this instead of rdk14 with `args` (e.g. a shell
  // that runs rdk14 and then inspects the terminal).
  std::vector<std::string> command;
};

// Options with only the switches set, e.g. WithArgs({"/N"}).
inline Options WithArgs(std::vector<std::string> args) {
  Options o;
  o.args = std::move(args);
  return o;
}

// Runs a program from an argument vector and returns its standard output
// (and its exit code in `status`).
std::string Run(const std::vector<std::string>& argv, int* status = nullptr,
                const std::string& input = {});

std::string MakeTempDir();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

class Terminal {
 public:
  explicit Terminal(Options options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // tmux key names: Enter Escape Tab BSpace Up Down Left Right Home End
  // PPage NPage IC DC F1..F10 C-s, or single characters.
  void Keys(const std::vector<std::string>& keys);
  // Literal text, one key per character.
  void Type(const std::string& text);
  // The screen, one line per row, trailing blanks cut.
  std::string Screen();
  std::string Row(int row);  // one-based, trailing blanks cut
  // The screen with its colour escape sequences.
  std::string Colours();
  // "ROW COL VISIBLE" of the terminal cursor, one-based.
  std::string Cursor();
  // Waits until the regular expression matches the screen; false on timeout.
  bool WaitFor(const std::string& regex, double seconds = 10);
  // Waits until the screen has not changed for `ms`.
  void Settle(int ms = 300);
  // The exit code once the program has ended.
  std::optional<int> ExitCode();
  bool WaitExit(double seconds = 10);
  // The process id of the program inside the terminal.
  int Pid();

  const std::string& Dir() const { return dir_; }
  std::string File(const std::string& name) const { return ReadFile(dir_ + "/" + name); }

 private:
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);
  std::string socket_;
  std::string dir_;
};

// The path of the rdk14 under test.
std::string ProgramPath();

}  // namespace e2e
