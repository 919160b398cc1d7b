#include "fakes/fakes.h"

#include <cstdio>

#include "codes/cp437.h"

std::string FakeClock::DateText() {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  return text;
}

std::string FakeClock::TimeText() {
  std::int64_t s = msOfDay / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return text;
}

void FakeClock::Advance(std::int64_t ms) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  sleptMs += ms;
  monotonic += ms;
  msOfDay += ms;
  // Loops so that one long advance can cross several midnights: 86,390,000 plus 20,000 ms leaves
  // 10,000 ms on the next day.
  while (msOfDay >= 86'400'000) {
    msOfDay -= 86'400'000;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int length = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
}

void FakeConsole::Type(const std::string& text) {
  for (char c : text) keys.push_back(std::string(1, c));
}

void FakeConsole::ShowScreen(const Cell* cells, int rows, int cols, bool) {
  ++shows;
  // Copies at most the top left 25 by 80 cells; the source steps by its own width, the display by
  // 80.
  for (int r = 0; r < 25 && r < rows; ++r)
    for (int c = 0; c < 80 && c < cols; ++c) display[r * 80 + c] = cells[r * cols + c];
}

KeyCode FakeConsole::ReadKey() {
  if (keys.empty()) {
    // A real read waits about 10 ms for a key.
    if (clock_) clock_->Advance(10);
    // With patience 5, the sixth empty read in a row throws.
    if (++emptyReads_ > patience) throw std::runtime_error("FakeConsole: no more scripted keys");
    return {};
  }
  // An empty string queued in keys also lands here: it reads as no key, yet neither moves the
  // clock nor counts towards patience.
  emptyReads_ = 0;
  KeyCode k = keys.front();
  keys.pop_front();
  return k;
}

std::string FakeConsole::TerminalText(std::string_view text, TextCharset from) {
  return from == TextCharset::kCp437 ? Cp437TextToUtf8(text) : std::string(text);
}

std::string FakeConsole::Row(int row) const {
  std::string s;
  for (int c = 1; c <= 80; ++c) s += static_cast<char>(At(row, c).ch);
  return s;
}

bool FakeSerialPort::SerialOpen(int port, int irq, int, int, long speed, int) {
  // Logged before the failure check, so refused attempts show in the log too.
  log.push_back("open " + std::to_string(port));
  if (failOpen) return false;
  open = true;
  openedPort = port;
  openedIrq = irq;
  openedSpeed = speed;
  return true;
}

bool FakeSerialPort::SerialSend(std::string_view text) {
  log.push_back("send " + std::string(text));
  if (failSend) return false;
  sent += text;
  // Only this exact text is answered, behind any bytes already waiting; a dial command gets no
  // reply.
  if (text == "AT\r\n") incoming.insert(incoming.end(), answerToAt.begin(), answerToAt.end());
  return true;
}

int FakeSerialPort::SerialReadByte() {
  // An empty queue looks like a received zero byte; SerialDataWaiting tells them apart.
  if (incoming.empty()) return 0;
  int b = incoming.front();
  incoming.pop_front();
  return b;
}

bool FakePrinter::Open() {
  ++opens;
  return ready;
}

bool FakePrinter::Write(std::string_view bytes) {
  if (!ready) return false;
  // With failAfterWrites at 2, two writes succeed and later ones fail, uncounted.
  if (failAfterWrites >= 0 && writes >= failAfterWrites) return false;
  ++writes;
  printed += bytes;
  return true;
}

bool FakePrinter::Close() {
  ++closes;
  return ready;
}

std::optional<std::string> FakeInterpreter::FindProgram(const std::string& name) {
  auto it = programs.find(name);
  if (it == programs.end()) return std::nullopt;
  return it->second;
}

double FakeRandom::NextUnit() {
  if (!script.empty()) {
    double v = script.front();
    script.pop_front();
    return v;
  }
  // Unsigned arithmetic wraps, and 24 bits over 2^24 keep the result from 0 to just below 1.
  // Scripted values leave the seed alone.
  seed = seed * 1103515245u + 12345u;
  return static_cast<double>((seed >> 8) & 0xFFFFFF) / 16777216.0;
}
