// Fakes of the platform services: a console with scripted keys and a
// captured screen, a clock that moves only when slept on or read for keys,
// a serial port that records bytes and can fail, a printer that records
// what it got and can fail, and a command interpreter that records runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/command_interpreter.h"
#include "platform/console.h"
#include "platform/printer.h"
#include "platform/random.h"
#include "platform/serial_port.h"

class FakeClock : public Clock {
 public:
  // Local time as milliseconds since midnight of the date.
  std::int64_t msOfDay = 12 * 3600 * 1000;
  int month = 12, day = 22, year = 2026;
  std::int64_t monotonic = 0;

  std::string DateText() override;
  std::string TimeText() override;
  double SecondsSinceMidnight() override { return static_cast<double>(msOfDay / 10) / 100.0; }
  std::int64_t MonotonicMs() override { return monotonic; }
  void SleepMs(int ms) override {
    if (realSleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    Advance(ms);
  }
  // Sleeps also take real time, for a device on the far side of a real port.
  bool realSleep = false;

  // Moves time on, across midnight into the next day.
  void Advance(std::int64_t ms);
  void SetTime(int h, int m, int s) { msOfDay = (h * 3600 + m * 60 + s) * 1000LL; }
  std::int64_t sleptMs = 0;
};

class FakeConsole : public Console {
 public:
  explicit FakeConsole(FakeClock* clock = nullptr) : clock_(clock) {}

  // Scripted input: ordinary text (each character a key) and extended keys.
  void Type(const std::string& text);
  void Press(int code) { keys.push_back(std::string(1, static_cast<char>(code))); }
  void PressExtended(int scan) { keys.push_back(std::string{'\0', static_cast<char>(scan)}); }
  std::deque<KeyCode> keys;
  // Reads that found no key in a row before the fake gives up (a screen
  // waiting for keys the test never scripted).
  int patience = 2'000'000;

  void ShowScreen(const Cell* cells, int rows, int cols, bool snow) override;
  void SetCursorPosition(int row, int col) override {
    cursorRow = row;
    cursorCol = col;
    cursorVisible = true;
  }
  void SetCursorShape(int first, int last) override {
    cursorFirst = first;
    cursorLast = last;
    cursorVisible = true;
  }
  void HideCursor() override { cursorVisible = false; }
  int CellHeight() override { return cellHeight; }
  void Bell() override { ++bells; }
  KeyCode ReadKey() override;
  // Never sleeps, so the tests stay instant; notes what it was asked.
  void WaitForKey(int ms, int alsoDescriptor) override {
    if (recordWaits) waits.emplace_back(ms, alsoDescriptor);
  }
  bool InputEnded() const override { return inputEnded; }
  bool TakeResize() override {
    bool r = resized;
    resized = false;
    return r;
  }
  bool HasColours() override { return colours; }
  void Suspend(std::string_view banner) override {
    suspended = true;
    banners.emplace_back(banner);
  }
  void Resume() override { suspended = false; }
  // As a UTF-8 terminal spells it.
  std::string TerminalText(std::string_view text, TextCharset from) override;

  // The display as last shown: 25 rows of 80 cells.
  Cell At(int row, int col) const { return display[(row - 1) * 80 + (col - 1)]; }
  // Row `row` as 80 CP437 characters.
  std::string Row(int row) const;
  // `width` characters of row `row` from column `col`.
  std::string Text(int row, int col, int width) const { return Row(row).substr(col - 1, width); }
  std::uint8_t AttrAt(int row, int col) const { return At(row, col).attr; }

  std::vector<Cell> display = std::vector<Cell>(25 * 80, Cell{' ', 7});
  int shows = 0;
  int cursorRow = 1, cursorCol = 1, cursorFirst = 6, cursorLast = 7;
  bool cursorVisible = true;
  int cellHeight = 8;
  int bells = 0;
  bool colours = true;
  bool resized = false;
  bool suspended = false;
  bool inputEnded = false;
  bool recordWaits = false;
  std::vector<std::pair<int, int>> waits;  // (ms, descriptor) of each WaitForKey
  std::vector<std::string> banners;

 private:
  FakeClock* clock_;
  int emptyReads_ = 0;
};

class FakeSerialPort : public SerialPort {
 public:
  bool SerialOpen(int port, int irq, int dataBits, int parity, long speed, int flow) override;
  void SerialCarrierWatch(int mode) override { log.push_back("watch " + std::to_string(mode)); }
  void SerialFlushInput() override {
    incoming.clear();
    log.push_back("flush");
  }
  bool SerialSend(std::string_view text) override;
  bool SerialDataWaiting() override { return !incoming.empty(); }
  int SerialReadByte() override;
  bool SerialSetDtr(int on) override {
    log.push_back("dtr " + std::to_string(on));
    return true;
  }
  bool SerialDropsDtr() const override { return dropsDtr; }
  void SerialClose() override {
    open = false;
    log.push_back("close");
  }
  bool SerialIsOpen() const override { return open; }
  bool SerialLost() override { return open && lost && incoming.empty(); }
  int WaitDescriptor() const override { return open ? waitDescriptor : -1; }
  ModemLines SerialModemLines() override { return lines; }
  Device SerialDevice(int port) const override {
    return port >= 1 && port <= static_cast<int>(devices.size()) ? devices[port - 1] : Device{};
  }

  bool failOpen = false, failSend = false;
  bool lost = false;     // the device has gone: SerialLost once the bytes are read
  bool dropsDtr = true;  // false: a port where DTR means nothing to the modem
  // What the modem sends back for an "AT" line: OK, as a modem with its
  // factory settings does; empty for a port with nothing on it.
  std::string answerToAt = "\r\nOK\r\n";
  ModemLines lines = ModemLines::kUnknown;
  std::vector<Device> devices;  // COM1, COM2, ...
  int waitDescriptor = -1;  // what the port would hand the console to wait on
  bool open = false;
  int openedPort = 0, openedIrq = -1;
  long openedSpeed = 0;
  std::string sent;              // every byte sent, in order
  std::vector<std::string> log;  // opens, sends, DTR changes, closes
  std::deque<std::uint8_t> incoming;
};

class FakePrinter : public Printer {
 public:
  bool Open() override;
  bool Write(std::string_view bytes) override;
  bool Close() override;
  std::string printed;
  bool ready = true;
  // Writes that succeed before the printer stops being ready (-1: never).
  int failAfterWrites = -1;
  int writes = 0, opens = 0, closes = 0;
};

class FakeInterpreter : public CommandInterpreter {
 public:
  int RunShell() override {
    ++shells;
    return 0;
  }
  int RunProgram(const std::vector<std::string>& argv) override {
    runs.push_back(argv);
    if (whileRunning) whileRunning(argv);
    return programResult;
  }
  std::optional<std::string> FindProgram(const std::string& name) override;
  std::optional<std::string> Setting(const std::string& name) override {
    auto it = settings.find(name);
    if (it == settings.end()) return std::nullopt;
    return it->second;
  }
  int shells = 0;
  int programResult = 0;
  // Looks at the world while the program runs (the files it was given).
  std::function<void(const std::vector<std::string>&)> whileRunning;
  std::vector<std::vector<std::string>> runs;
  std::map<std::string, std::string> programs;  // name -> path found on PATH
  std::map<std::string, std::string> settings;
};

class FakeRandom : public Random {
 public:
  void Seed(std::uint32_t s) override { seed = s; }
  double NextUnit() override;
  std::uint32_t seed = 1;
  std::deque<double> script;  // values handed out first
};
