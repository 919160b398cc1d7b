// A pseudo-terminal pair standing in for a modem: the slave is named as
// COMn through RINGDECK_COMn, the test reads and writes the master.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "platform/serial_port.h"

struct PtyPair {
  explicit PtyPair(int port) : setting("RINGDECK_COM" + std::to_string(port)) {
    char path[256];
    if (openpty(&master, &slave, path, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    name = path;
    setenv(setting.c_str(), name.c_str(), 1);
  }
  ~PtyPair() {
    unsetenv(setting.c_str());
    CloseFar();
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // What reached the modem's end: up to `count` bytes, or what arrived
  // before a quiet spell of `quietMs`.
  std::string ReadFar(std::size_t count, int quietMs = 500) {
    std::string got;
    while (got.size() < count) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) break;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // Everything sent until the line has been quiet for `quietMs`.
  std::string ReadAllFar(int quietMs = 200) { return ReadFar(1 << 20, quietMs); }

  void WriteFar(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write to the pseudo-terminal failed");
  }
  void CloseFar() {
    if (master >= 0) close(master);
    master = -1;
  }

  std::string setting;
  std::string name;
  int master = -1, slave = -1;
};

// Received bytes cross the pseudo-terminal a moment after they are written.
inline bool WaitForData(SerialPort& port, int ms = 1000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (port.SerialDataWaiting()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A pseudo-terminal whose far end answers like a modem: `reply` after every
// CR it receives. It keeps what it received. The port's end is raw from the
// start, so that what the port puts back at its close echoes no answer.
class AnsweringPty {
 public:
  explicit AnsweringPty(int port, std::string reply = "\r\nOK\r\n")
      : pty(port), reply_(std::move(reply)), thread_([this] { Answer(); }) {
    termios raw{};
    tcgetattr(pty.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(pty.slave, TCSANOW, &raw);
  }
  ~AnsweringPty() {
    stop_ = true;
    thread_.join();
  }
  AnsweringPty(const AnsweringPty&) = delete;
  AnsweringPty& operator=(const AnsweringPty&) = delete;

  // Everything received, once the line has been quiet for `quietMs`.
  std::string Received(int quietMs = 100) {
    std::string now = Snapshot();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
      std::string later = Snapshot();
      if (later == now) return now;
      now = later;
    }
  }

  PtyPair pty;

 private:
  std::string Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  void Answer() {
    while (!stop_) {
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      char buffer[256];
      ssize_t n = read(pty.master, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_ += buffer[i];
        }
        if (buffer[i] == '\r') pty.WriteFar(reply_);
      }
    }
  }

  std::string reply_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};
