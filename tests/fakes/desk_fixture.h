// A Desk over the fakes, in a temporary folder of its own, with the window
// manager and the three shared windows set up as start-up leaves them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "desk/desk.h"
#include "fakes/fakes.h"

// A test's own fakes, in place of a DeskFixture's.
struct OwnFakes {
  Console* console = nullptr;
  SerialPort* serial = nullptr;
  Printer* printer = nullptr;
};

class DeskFixture : public ::testing::Test {
 protected:
  DeskFixture();
  ~DeskFixture() override;

  // The windows as start-up makes them (50 x 80 screen, windows 1-3 hidden),
  // the main frame drawn, and the list page shown.
  void SetUpScreen();
  // Writes a file into the desk's folder.
  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;
  // A fresh desk in the same folder over other services than the fixture's
  // own (a console that records every frame, a printer that fails on cue).
  void RebuildDesk(Services services, StartupOptions options = {});
  // The fixture's fakes as a desk's services, with the test's own console,
  // port or printer in their place where one is given.
  Services FakeServices(OwnFakes own = {});
  // Follows the moves the driver makes after a screen (the list drawings,
  // the DIALER window, the modem set-up) up to the command loop, a notice,
  // the setup screen, the not-responding path or shutdown.
  Next Follow(Next next);
  // Adds entries to the table (name, number, notes).
  void AddEntry(const std::string& name, const std::string& number, const std::string& notes);

  std::filesystem::path dir;
  FakeClock clock;
  FakeConsole console{&clock};
  FakeSerialPort serial;
  FakePrinter printer;
  FakeInterpreter interpreter;
  FakeRandom random;
  std::unique_ptr<Desk> desk;
};
