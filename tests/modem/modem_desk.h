// A desk for the modem screens: a console that keeps every frame it was
// shown (notices and the call's reply line are gone by the time a screen
// returns), and a desk that can be rebuilt over another serial port.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fakes/desk_fixture.h"

class RecordingConsole : public FakeConsole {
 public:
  using FakeConsole::FakeConsole;
  void ShowScreen(const Cell* cells, int rows, int cols, bool snow) override {
    FakeConsole::ShowScreen(cells, rows, cols, snow);
    std::vector<std::string> frame;
    for (int r = 1; r <= 25; ++r) frame.push_back(Row(r));
    frames.push_back(std::move(frame));
  }
  // True when some frame showed `text` at (row, col).
  bool Showed(int row, int col, const std::string& text) const {
    for (const auto& frame : frames)
      if (frame[row - 1].compare(col - 1, text.size(), text) == 0) return true;
    return false;
  }
  // True when some frame showed `text` anywhere in `row`.
  bool ShowedInRow(int row, const std::string& text) const {
    for (const auto& frame : frames)
      if (frame[row - 1].find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::vector<std::string>> frames;
};

class ModemDesk : public DeskFixture {
 protected:
  ModemDesk() { UsePort(serial); }
  ~ModemDesk() override { desk.reset(); }

  // A fresh desk over `port`, the screen set up as start-up leaves it.
  void UsePort(SerialPort& port, StartupOptions options = {}) {
    RebuildDesk(FakeServices({.console = &screen, .serial = &port}), options);
    SetUpScreen();
    screen.frames.clear();
  }

  RecordingConsole screen{&clock};
};
