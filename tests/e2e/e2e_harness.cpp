/*
 * Drives a program inside tmux by running one short tmux command per action, each through Run,
 * which spawns a process and collects its output. A Terminal starts its own server on its own
 * socket, sends keys to the single session "t", and polls captures of the pane until a pattern
 * shows or the picture stops changing. Sockets and temporary folders lie in one scratch folder per
 * process, so the server is killed by the destructor while the folder stays until the process
 * ends.
 */
#include "e2e/e2e_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {
// Rows of blanks become empty lines rather than vanishing, so row numbers still hold after
// trimming.
std::string TrimLines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    std::size_t end = line.find_last_not_of(" \t");
    out += (end == std::string::npos ? "" : line.substr(0, end + 1)) + "\n";
  }
  return out;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

// The RDK14 environment variable overrides the path compiled in.
std::string ProgramPath() {
  if (const char* p = std::getenv("RDK14")) return p;
  return RDK14_PATH;
}

std::string Run(const std::vector<std::string>& argv, int* status, const std::string& input) {
  int out[2], in[2];
  // Close-on-exec keeps these ends out of other children; the copies dup2 makes as descriptors 0
  // and 1 stay open in the child.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  std::vector<char*> args;
  // posix_spawnp wants char* but does not write to the strings; the pointers borrow from argv,
  // which outlives the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end, or the read loop below would never see end of
  // file.
  close(out[1]);
  close(in[0]);
  if (rc != 0) {
    close(out[0]);
    close(in[1]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  if (!input.empty()) {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
  }
  // Closing gives the child end of file on its input, even when there was nothing to send.
  close(in[1]);
  std::string result;
  char buffer[4096];
  // Output is drained before waitpid, so a child with more to say than the pipe holds cannot block
  // while the parent waits for it.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(out[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A death by signal is reported as shells do: SIGKILL, 9, gives 137.
  if (status) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

namespace {
// Everything a test process makes, its folders and its tmux servers'
// sockets, lies in one folder under $TMPDIR, removed when the process ends.
class Scratch {
 public:
  static const std::string& Folder() {
    // Built at the first call and destroyed at normal process exit, so a process that makes no
    // folder leaves nothing to remove.
    static Scratch scratch;
    return scratch.folder_;
  }

 private:
  Scratch() {
    folder_ = (std::filesystem::temp_directory_path() / "rdk14-e2e-XXXXXX").string();
    if (!mkdtemp(folder_.data())) throw std::runtime_error("mkdtemp failed");
    // Tests that run rdk14 as nobody give it a folder inside.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all |
                                              std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec);
  }
  ~Scratch() {
    // A test may have taken its owner's rights from a folder (an unwritable
    // desk): they come back first, or not even root could empty it.
    std::error_code ec;
    // Each folder gets its rights back before the iterator steps into it. Symbolic links are
    // passed over, since changing rights through one would alter its target. The error_code forms
    // keep the destructor from throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(folder_, ec);
  }
  std::string folder_;
};
}  // namespace

std::string MakeTempDir() {
  std::string templ = Scratch::Folder() + "/desk-XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  return templ;
}

// A missing file reads as an empty string, which lets tests poll for a log that is yet to be
// written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// resize both pads and cuts, so an overlong field cannot shift the next one. The fields end at 21,
// 51 and 89; with CR LF a record is 91 bytes.
std::string Record(const std::string& name, const std::string& number, const std::string& notes) {
  std::string r = name;
  r.resize(21, ' ');
  r += number;
  r.resize(51, ' ');
  r += notes;
  r.resize(89, ' ');
  return r + "\r\n";
}

std::string DirectoryFile(const std::vector<std::string>& records) {
  std::string bytes = std::to_string(records.size()) + "\r\n";
  for (const std::string& r : records) bytes += r;
  return bytes;
}

Terminal::Terminal(Options options) {
  static std::atomic<int> serial{0};
  // The counter gives each Terminal in the process its own socket, hence its own server.
  socket_ = Scratch::Folder() + "/tmux-" + std::to_string(serial++);
  dir_ = options.dir.empty() ? MakeTempDir() : options.dir;
  const std::string conf = dir_ + "/.tmux.conf";
  // remain-on-exit keeps the dead pane, which ExitCode and the last screen are read from;
  // escape-time 0 passes a lone Escape on without waiting to see if it begins a sequence.
  WriteFile(conf,
            "set -g escape-time 0\nset -g status off\nset -g remain-on-exit on\n"
            "set -g default-terminal tmux-256color\n");
  std::vector<std::string> args = {"-f",          conf,
                                   "new-session", "-d",
                                   "-s",          "t",
                                   "-x",          std::to_string(options.cols),
                                   "-y",          std::to_string(options.rows),
                                   "-c",          dir_,
                                   "env",         "TERM=tmux-256color",
                                   "LANG=C.UTF-8"};
  // These settings follow "env" and must precede the program, because env takes the first word
  // without "=" as the command.
  for (const auto& [k, v] : options.env) args.push_back(k + "=" + v);
  if (options.command.empty()) {
    args.push_back(ProgramPath());
    for (const std::string& a : options.args) args.push_back(a);
  } else {
    args.insert(args.end(), options.command.begin(), options.command.end());
  }
  // tmux takes a ";" that ends an argument for the end of its command;
  // "\;" there is a ";" of the argument's own.
  for (std::string& arg : args)
    if (!arg.empty() && arg.back() == ';') arg.insert(arg.size() - 1, "\\");
  int status = 0;
  Tmux(args, &status);
  // Removed before the status is checked, so the desk folder is rid of it on failure too.
  std::remove(conf.c_str());
  if (status != 0) throw std::runtime_error("tmux would not start");
}

Terminal::~Terminal() {
  // After HangUp there is no server left; the failure goes unnoticed because no status is asked
  // for.
  Tmux({"kill-server"});
}

std::string Terminal::Tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, status);
}

void Terminal::Keys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    // Without -l, tmux looks the word up as a key name, so "Enter" is one key, not five letters.
    Tmux({"send-keys", "-t", "t", k});
    Sleep(50);
  }
}

void Terminal::Type(const std::string& text) {
  Tmux({"send-keys", "-t", "t", "-l", text});
  Sleep(50);
}

namespace {
// tmux's send-keys -H arguments for `bytes`.
void AppendHexKeys(std::vector<std::string>& args, const std::string& bytes) {
  args.insert(args.end(), {"send-keys", "-t", "t", "-H"});
  // unsigned char keeps bytes from 0x80 up from being sign-extended: 0xC3 gives "c3".
  for (unsigned char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
}
}  // namespace

void Terminal::Bytes(const std::string& bytes) {
  std::vector<std::string> args;
  AppendHexKeys(args, bytes);
  Tmux(args);
  Sleep(50);
}

void Terminal::Bytes(const std::string& first, int pauseMs, const std::string& second) {
  std::vector<std::string> args;
  AppendHexKeys(args, first);
  // One tmux command line, so no program start lands in the pause.
  args.insert(args.end(), {";", "run-shell", "sleep " + std::to_string(pauseMs / 1000.0), ";"});
  AppendHexKeys(args, second);
  Tmux(args);
  Sleep(50);
}

std::string Terminal::Screen() {
  return TrimLines(Tmux({"capture-pane", "-p", "-t", "t"}));
}

std::string Terminal::Row(int row) {
  std::istringstream in(Screen());
  std::string line;
  for (int r = 1; std::getline(in, line); ++r)
    if (r == row) return line;
  return {};
}

std::string Terminal::Colours() {
  return Tmux({"capture-pane", "-p", "-e", "-t", "t"});
}

std::string Terminal::Cursor() {
  // tmux counts from zero, so 1 is added to each: a visible cursor in the top left corner gives "1
  // 1 1".
  std::string s = Tmux({"display-message", "-p", "-t", "t",
                        "#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1} #{cursor_flag}"});
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The pattern is searched in the whole screen, rows joined by newlines, so literal brackets and
// dots need escaping. A test that expects no match waits out the full time.
bool Terminal::WaitFor(const std::string& regex, double seconds) {
  const std::regex re(regex);
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (std::regex_search(Screen(), re)) return true;
    Sleep(100);
  }
  // One last look after the deadline catches a change made during the final sleep.
  return std::regex_search(Screen(), re);
}

void Terminal::Settle(int ms) {
  std::string last;
  int same = 0;
  // With ms at 300, six captures in a row must equal the one before; a change of colour or cursor
  // alone starts the count again. There is no time limit, so ms must be shorter than the gap
  // between changes the screen makes by itself.
  while (same * 50 < ms) {
    std::string now = Colours() + Cursor();
    same = now == last ? same + 1 : 0;
    last = now;
    Sleep(50);
  }
}

std::optional<int> Terminal::ExitCode() {
  std::string dead = Tmux({"display-message", "-p", "-t", "t", "#{pane_dead}"});
  // A prefix test, since tmux ends its answer with a newline; an empty answer, as when the server
  // is gone, also counts as no exit code.
  if (dead.rfind("1", 0) != 0) return std::nullopt;
  std::string code = Tmux({"display-message", "-p", "-t", "t", "#{pane_dead_status}"});
  return std::atoi(code.c_str());
}

bool Terminal::WaitExit(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ExitCode()) return true;
    Sleep(100);
  }
  return ExitCode().has_value();
}

int Terminal::Pid() {
  // env replaces itself with the program it starts, so the pane's process id is the program's own.
  return std::atoi(Tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"}).c_str());
}

void Terminal::HangUp() {
  Tmux({"kill-server"});
}

void Terminal::Resize(int cols, int rows) {
  Tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

bool WaitForMainScreen(Terminal& t, double seconds) {
  // The clock gets up to 5 seconds beyond the time allowed for the title.
  if (!t.WaitFor("Ringdeck V1\\.4", seconds) || !t.WaitFor("Current Time:", 5)) return false;
  t.Settle();
  return true;
}

std::string AboveClock(Terminal& t) {
  std::istringstream in(t.Screen());
  std::string line, out;
  for (int row = 1; row <= 24 && std::getline(in, line); ++row) out += line + "\n";
  return out;
}

int ColumnOf(const std::string& row, const std::string& text) {
  std::size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (std::size_t i = 0; i < at; ++i)
    column += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
  return column;
}

}  // namespace e2e
