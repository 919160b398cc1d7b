// An 80 x 25 pseudo-terminal for the benchmarks: the master end the
// benchmark reads and writes as the terminal would, and the slave end, also
// as the two streams a TerminalConsole runs on.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Writes all of `bytes` to `fd` (the terminal's keys), or as much as it takes.
inline void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The desk asks at start where its probe left the cursor, on the row it
// wrote after a carriage return; an emulator answers ESC [ row ; col R.
// The answers to the questions in `bytes` after `asked` (which moves past
// them): a repeat (ESC [ n b) counts after a multibyte character only where
// the terminal repeats one (`repeatsMultibyte`: xterm does, tmux does not).
inline std::string PositionAnswers(const std::string& bytes, std::size_t& asked,
                                   bool repeatsMultibyte) {
  static constexpr std::string_view kAsk = "\x1b[6n";
  std::string answers;
  for (std::size_t at = bytes.find(kAsk, asked); at != std::string::npos;
       at = bytes.find(kAsk, asked)) {
    asked = at + kAsk.size();
    const std::size_t row = bytes.rfind('\r', at);
    int col = 1;
    bool multibyte = false;
    for (std::size_t i = row == std::string::npos ? 0 : row + 1; i < at; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b && i + 1 < at && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < at && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                            bytes[end] == ';' || bytes[end] == '?'))
          ++end;
        if (end < at && bytes[end] == 'b' && (repeatsMultibyte || !multibyte))
          col += std::max(1, std::atoi(bytes.c_str() + i + 2));
        i = end;
      } else if ((c & 0xC0) != 0x80) {
        ++col;
        multibyte = c >= 0x80;
      }
    }
    answers += "\x1b[1;" + std::to_string(col) + "R";
  }
  return answers;
}

// Starts `argv` in `folder` under TERM=`term`, in a session of its own with
// `slave` as its controlling terminal and its three streams, as a terminal
// window starts its program. The child's pid; -1 when it could not fork.
inline pid_t StartOnTerminal(int slave, const char* folder, const std::string& term,
                             const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
  if (chdir(folder) != 0) _exit(126);
  setenv("TERM", term.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
  }
  ~PseudoTerminal() {
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Opened() const { return master_ >= 0; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  // The slave end as a console's input and output (made on first use).
  std::FILE* In() { return in_ != nullptr ? in_ : (in_ = fdopen(dup(slave_), "r")); }
  std::FILE* Out() { return out_ != nullptr ? out_ : (out_ = fdopen(dup(slave_), "w")); }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

// Counts what arrives on the terminal's master side (and so keeps the
// console's writes from ever blocking).
class ByteCounter {
 public:
  explicit ByteCounter(int master) : master_(master), thread_([this] { Run(); }) {}
  ~ByteCounter() {
    stop_ = true;
    thread_.join();
  }
  // Bytes since the last call, once nothing has come for `quiet`.
  std::size_t Take(std::chrono::milliseconds quiet = std::chrono::milliseconds(150)) {
    std::size_t last = 0;
    do {
      last = total_;
      std::this_thread::sleep_for(quiet);
    } while (total_ != last);
    const std::size_t fresh = total_ - taken_;
    taken_ = total_.load();
    return fresh;
  }
  // Waits (at most two seconds) for the next output and lets it end; its bytes.
  std::size_t WaitForOutput() {
    Take(std::chrono::milliseconds(10));
    const std::size_t before = total_;
    for (int i = 0; i < 200 && total_ == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Take(std::chrono::milliseconds(50));
  }

 private:
  void Run() {
    char buffer[8192];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      total_ += static_cast<std::size_t>(n);
    }
  }
  int master_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> total_ = 0;
  std::size_t taken_ = 0;
  std::thread thread_;
};
