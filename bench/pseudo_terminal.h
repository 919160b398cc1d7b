// An 80 x 25 pseudo-terminal for the benchmarks: the master end the
// benchmark reads and writes as the terminal would, and the slave end, also
// as the two streams a TerminalConsole runs on.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
