// A modem on a pseudo-terminal for the end-to-end tests: the desk opens the
// far end as its port (RINGDECK_COMn = `name`), and a thread answers each
// command line as a modem would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace e2e {

class AnsweringModem {
 public:
  // The reply to one command line (without its CR), "" for none.
  using Answer = std::function<std::string(const std::string& line)>;

  // A Hayes modem: OK to every line that begins with AT.
  static std::string Hayes(const std::string& line) {
    return line.rfind("AT", 0) == 0 ? "OK\r\n" : "";
  }

  explicit AnsweringModem(Answer answer = Hayes) : answer_(std::move(answer)) {
    char path[256];
    if (openpty(&master_, &slave_, path, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    name = path;
    // No echo on the port's end: the test holds it open, so a reply that
    // comes after the desk has closed the port would otherwise come back.
    termios t{};
    if (tcgetattr(slave_, &t) != 0) throw std::runtime_error("tcgetattr");
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (tcsetattr(slave_, TCSANOW, &t) != 0) throw std::runtime_error("tcsetattr");
    // Out of the way of the programs the test starts: they must inherit
    // neither end, and the low descriptors stay as the harness expects them.
    master_ = MoveAside(master_);
    slave_ = MoveAside(slave_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~AnsweringModem() {
    stop_ = true;
    thread_.join();
    close(master_);
    close(slave_);
  }
  AnsweringModem(const AnsweringModem&) = delete;
  AnsweringModem& operator=(const AnsweringModem&) = delete;

  // Every byte the desk has sent.
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Waits until the desk has sent `text` (after `from`); false on timeout.
  bool WaitForReceived(const std::string& text, std::size_t from = 0) {
    for (int i = 0; i < 100 && Received().find(text, from) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Received().find(text, from) != std::string::npos;
  }
  // Sends `bytes` to the desk unasked, as a modem reports an incoming call.
  void Send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write");
  }
  // The line settings of the port's end, as the program left them.
  termios Settings() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) throw std::runtime_error("tcgetattr");
    return t;
  }
  std::string name;

 private:
  static int MoveAside(int fd) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 100);
    close(fd);
    if (moved < 0) throw std::runtime_error("fcntl");
    return moved;
  }
  void Serve() {
    std::string line;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
      char buffer[256];
      ssize_t n = read(master_, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_ += buffer[i];
        }
        if (buffer[i] == '\n') continue;
        if (buffer[i] != '\r') {
          line += buffer[i];
          continue;
        }
        const std::string reply = answer_(line);
        line.clear();
        if (!reply.empty() &&
            write(master_, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
          return;
      }
    }
  }
  Answer answer_;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

}  // namespace e2e
