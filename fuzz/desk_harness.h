// A whole desk over the test fakes for the fuzz targets: its folder, its
// files, the modem's replies and the key stream all come from one input.
//
// The input: two bytes of flags, then three sections, each a 16-bit length
// (low byte first) and that many bytes: PHONELIS, CONFDAT.DAT and the
// modem's replies (one reply to a command line, separated by zero bytes).
// Everything after them is the key stream (see DecodeKeys). What the
// input runs short of is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desk/desk.h"
#include "fakes/fakes.h"

struct DeskInput {
  std::uint8_t flags = 0;
  std::uint8_t more = 0;
  std::string phonelis, confdat, replies, keys;

  // flags
  bool HasPhonelis() const { return flags & 1; }
  bool HasConfdat() const { return flags & 2; }
  bool NoModem() const { return flags & 4; }
  bool Monochrome() const { return flags & 8; }
  bool SerialOpenFails() const { return flags & 16; }
  bool SerialSendFails() const { return flags & 32; }
  bool PrinterNotReady() const { return flags & 64; }
  bool ViewerFound() const { return flags & 128; }
  // more
  bool HasHelpDocument() const { return more & 1; }
  bool ProgramsFail() const { return more & 2; }
  int SpeedSwitch() const { return (more >> 2) & 3; }  // 0 none, else /1200, /2400, /9600
  int Hour() const { return (more >> 4) * 3 / 2; }     // 0 ... 22; 15 is a minute to midnight
  // The title plays for one input in 16 (those at 19:30, not a zero byte,
  // which short and mutated inputs are full of): it is the same for every
  // input but the keys pressed during it, and would otherwise take most of
  // each run.
  bool PlaysTitle() const { return (more >> 4) == 13; }
};

DeskInput SplitDeskInput(const std::uint8_t* data, std::size_t size);

// The keys of the key stream, one or two bytes each:
//   32-126, 128-255  that character
//   1 Enter, 2 Esc, 3 Backspace, 4 Tab
//   5-16   F1 F10 Up Down Left Right PgUp PgDn Home End Ins Del
//   17     the terminal is resized
//   18     a second passes with no key
//   0 s    the extended key with scan code s
//   19-31, 127  that control character
std::vector<KeyCode> DecodeKeys(const std::string& stream);

// A marker the console turns into a resize or a quiet second.
inline const KeyCode kResizeMarker = std::string("\xFF\x01", 2);
inline const KeyCode kQuietSecond = std::string("\xFF\x02", 2);

// The console reads the scripted keys; once they have run out and a few
// quiet seconds have passed, its input ends, which ends the desk the way a
// closed terminal does.
class FuzzConsole : public FakeConsole {
 public:
  explicit FuzzConsole(FakeClock& clock) : FakeConsole(&clock), clock_(clock) {}
  KeyCode ReadKey() override;
  // The fake's copy, a row at a time: every refresh passes here, and a
  // cell-by-cell copy is dear under the fuzzer's instrumentation.
  void ShowScreen(const Cell* cells, int rows, int cols, bool snow) override;

 private:
  FakeClock& clock_;
  int idleReads_ = 0;
};

// Answers each command line with the next reply of the input.
class FuzzModem : public FakeSerialPort {
 public:
  explicit FuzzModem(const std::string& replies);
  bool SerialSend(std::string_view text) override;

 private:
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
};

struct FuzzServices {
  explicit FuzzServices(const DeskInput& input);
  FakeClock clock;
  FuzzConsole console;
  FuzzModem serial;
  FakePrinter printer;
  FakeInterpreter interpreter;
  FakeRandom random;
};

// The desk's folder, made once per process and emptied for every input.
const std::filesystem::path& ScratchFolder();

// Empties the folder and writes the input's files into it.
void PrepareFolder(const DeskInput& input);

std::unique_ptr<Desk> MakeDesk(FuzzServices& services, const DeskInput& input);

// Opens the windows as start-up does and draws the main screen, for a
// target that starts a screen of its own.
void DrawMainScreen(Desk& desk);

// Reads a file of the folder, or nothing when it is not there.
bool ReadFolderFile(const std::string& name, std::string& bytes);
