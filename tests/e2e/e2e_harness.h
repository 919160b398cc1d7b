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
  std::vector<std::string> args;           // the switches, e.g. {"/N"}
  std::map<std::string, std::string> env;  // extra settings, e.g. RINGDECK_COM2
  std::string dir;                         // folder to run in; empty: a new temporary one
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

// Options to run rdk14 with `args` in the existing folder `dir`.
inline Options InFolder(const std::string& dir, std::vector<std::string> args = {"/N"}) {
  Options o = WithArgs(std::move(args));
  o.dir = dir;
  return o;
}

// A PHONELIS record: the name, number and notes in their fields of 21, 30
// and 38 characters, then CR LF.
std::string Record(const std::string& name, const std::string& number,
                   const std::string& notes = "");
// A whole PHONELIS: the count of entries, then the records.
std::string DirectoryFile(const std::vector<std::string>& records);

// Runs a program from an argument vector and returns its standard output
// (and its exit code in `status`).
std::string Run(const std::vector<std::string>& argv, int* status = nullptr,
                const std::string& input = {});

// A new folder inside the test process's scratch folder under $TMPDIR,
// which goes, with all in it, when the process ends.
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
  // Raw bytes exactly as given, in one write (tmux would read an escape
  // sequence in Type's text as a key of its own).
  void Bytes(const std::string& bytes);
  // `first`, then `second` `pauseMs` later, timed inside tmux as a network
  // pause would split them.
  void Bytes(const std::string& first, int pauseMs, const std::string& second);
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
  // Closes the terminal under the program, as closing its window does.
  void HangUp();
  // Gives the terminal a new size, as dragging its window's corner does.
  void Resize(int cols, int rows);

  const std::string& Dir() const { return dir_; }
  std::string File(const std::string& name) const { return ReadFile(dir_ + "/" + name); }

 private:
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);
  std::string socket_;
  std::string dir_;
};

// The path of the rdk14 under test.
std::string ProgramPath();

// Waits until the main screen shows its title and its clock, then for the
// screen to settle; false on timeout.
bool WaitForMainScreen(Terminal& t, double seconds = 15);

// Rows 1-24 of the screen: row 25 carries the clock, which moves on by itself.
std::string AboveClock(Terminal& t);

// The column (one-based, in characters) where `text` starts in a row of
// UTF-8; 0 when it is not there.
int ColumnOf(const std::string& row, const std::string& text);

}  // namespace e2e
