// A pseudo-terminal pair standing in for a modem: the slave is named as
// COMn through RINGDECK_COMn, the test reads and writes the master.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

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
