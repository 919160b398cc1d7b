/*
 * Turns one fuzz input into a running desk's surroundings and feeds it while it runs. The input is
 * split first, and its parts then fill the scratch folder, the fakes and the start-up options.
 * PrepareFolder has to come before anything loads from the folder, because it also clears what the
 * previous input left there. From then on the desk pulls: each key read takes from the decoded
 * queue, and each command line sent puts a reply into the serial port's incoming bytes.
 */
#include "desk_harness.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "codes/scan_codes.h"
#include "directory/main_list.h"
#include "toolkit/console_services.h"

namespace {

// Quiet reads of 10 ms each after the last key before the input ends: long
// enough for what follows a last key (a notice, a hang-up wait cut short).
constexpr int kIdleReadsBeforeEnd = 300;

// Indexed by key byte minus 5, so the order is part of the input format: moving an entry changes
// what saved inputs press.
constexpr int kNamedScans[] = {scan::kF1,   scan::kF10,   scan::kUp,   scan::kDown,
                               scan::kLeft, scan::kRight, scan::kPgUp, scan::kPgDn,
                               scan::kHome, scan::kEnd,   scan::kIns,  scan::kDel};

// Takes one section and moves `at` past it. A length larger than what remains is cut to it: 05 00
// with three bytes left yields those three. A single leftover byte cannot hold a length, so it is
// dropped and does not become a key.
std::string Section(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (at + 2 > size) {
    at = size;
    return {};
  }
  std::size_t length = data[at] | (std::size_t{data[at + 1]} << 8);
  at += 2;
  length = std::min(length, size - at);
  std::string bytes(reinterpret_cast<const char*>(data + at), length);
  at += length;
  return bytes;
}

void WriteFolderFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(ScratchFolder() / name, std::ios::binary);
  out << bytes;
}

}  // namespace

DeskInput SplitDeskInput(const std::uint8_t* data, std::size_t size) {
  DeskInput input;
  std::size_t at = 0;
  if (at < size) input.flags = data[at++];
  if (at < size) input.more = data[at++];
  input.phonelis = Section(data, size, at);
  input.confdat = Section(data, size, at);
  input.replies = Section(data, size, at);
  input.keys.assign(reinterpret_cast<const char*>(data + at), size - at);
  return input;
}

// A zero byte consumes the byte after it as a scan code; a zero at the very end gives no key.
std::vector<KeyCode> DecodeKeys(const std::string& stream) {
  std::vector<KeyCode> keys;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(stream[i]);
    if (byte == 0) {
      if (i + 1 < stream.size())
        keys.push_back(ExtendedKey(static_cast<std::uint8_t>(stream[++i])));
    } else if (byte == 1) {
      keys.push_back(OrdinaryKey(key::kEnter));
    } else if (byte == 2) {
      keys.push_back(OrdinaryKey(key::kEsc));
    } else if (byte == 3) {
      keys.push_back(OrdinaryKey(key::kBackspace));
    } else if (byte == 4) {
      keys.push_back(OrdinaryKey(key::kTab));
    } else if (byte <= 16) {
      // Byte 5 gives index 0, F1, and byte 16 gives index 11, Del.
      keys.push_back(ExtendedKey(kNamedScans[byte - 5]));
    } else if (byte == 17) {
      keys.push_back(kResizeMarker);
    } else if (byte == 18) {
      keys.push_back(kQuietSecond);
    } else {
      keys.push_back(OrdinaryKey(byte));
    }
  }
  return keys;
}

// Source rows are `cols` apart but the copy's are always 80 apart: at 132 columns, row 2 is read
// from cell 264 and stored at 160, cut to 80 cells. A smaller screen leaves the rest of the copy
// as it was.
void FuzzConsole::ShowScreen(const Cell* cells, int rows, int cols, bool) {
  ++shows;
  for (int r = 0; r < 25 && r < rows; ++r)
    std::copy_n(cells + static_cast<std::ptrdiff_t>(r) * cols, std::min(80, cols),
                display.begin() + r * 80);
}

// Markers are taken off the queue here and acted on. A resize sets its flag and goes on to a
// normal read in the same call, while a quiet second moves the clock 1000 ms and returns an empty
// key.
KeyCode FuzzConsole::ReadKey() {
  if (keys.empty()) {
    if (++idleReads_ >= kIdleReadsBeforeEnd) inputEnded = true;
    return FakeConsole::ReadKey();
  }
  idleReads_ = 0;
  if (keys.front() == kResizeMarker) {
    keys.pop_front();
    resized = true;
  } else if (keys.front() == kQuietSecond) {
    keys.pop_front();
    clock_.Advance(1000);
    return {};
  }
  return FakeConsole::ReadKey();
}

// Empty replies between separators are kept, so "OK", a zero byte and nothing more gives two
// replies, the second empty. Wholly empty input gives no replies at all.
FuzzModem::FuzzModem(const std::string& replies) {
  std::size_t start = 0;
  while (start <= replies.size() && !replies.empty()) {
    std::size_t end = replies.find('\0', start);
    if (end == std::string::npos) end = replies.size();
    replies_.push_back(replies.substr(start, end - start));
    start = end + 1;
  }
}

bool FuzzModem::SerialSend(std::string_view text) {
  if (!FakeSerialPort::SerialSend(text)) return false;
  // Also keeps the modulo below from dividing by zero.
  if (replies_.empty()) return true;
  // Only a finished command line gets its reply.
  if (text.find('\n') == std::string_view::npos) return true;
  // Replies are reused in turn once all have been given; a failed or unfinished send does not use
  // one up.
  const std::string& reply = replies_[next_++ % replies_.size()];
  incoming.insert(incoming.end(), reply.begin(), reply.end());
  return true;
}

FuzzServices::FuzzServices(const DeskInput& input) : console(clock), serial(input.replies) {
  console.patience = 1 << 30;  // the input's end, not the fake's patience, ends the desk
  console.colours = !input.Monochrome();
  for (const KeyCode& key : DecodeKeys(input.keys)) console.keys.push_back(key);
  // Hour 22 becomes 23:59:50, so a run can cross midnight; other hours start at half past, such as
  // 19:30:50.
  clock.SetTime(input.Hour() == 22 ? 23 : input.Hour(), input.Hour() == 22 ? 59 : 30, 50);
  serial.failOpen = input.SerialOpenFails();
  serial.failSend = input.SerialSendFails();
  printer.ready = !input.PrinterNotReady();
  if (input.ViewerFound()) interpreter.programs["less"] = "/usr/bin/less";
  interpreter.programResult = input.ProgramsFail() ? 1 : 0;
}

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    // Memory-backed where there is one: every save is synced to disk.
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    // Kept where the removal at exit finds it after every destructor.
    static char made[4096];
    std::snprintf(made, sizeof made, "%s", (base / "rdk14-fuzz-XXXXXX").c_str());
    // mkdtemp replaces the X's in `made` itself, which is why a writable buffer is needed.
    if (!mkdtemp(made)) throw std::runtime_error("no scratch folder");
    // atexit takes a plain function, so the lambda captures nothing and reaches `made` as a
    // static. The error code keeps a failed removal from throwing during exit.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::path(made);
  }();
  return folder;
}

void PrepareFolder(const DeskInput& input) {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder()))
    std::filesystem::remove_all(entry.path());
  if (input.HasPhonelis()) WriteFolderFile("PHONELIS", input.phonelis);
  if (input.HasConfdat()) WriteFolderFile("CONFDAT.DAT", input.confdat);
  if (input.HasHelpDocument()) WriteFolderFile("README.DOC", "\xB3Using the Desk\r\nText.\r\n");
}

std::unique_ptr<Desk> MakeDesk(FuzzServices& s, const DeskInput& input) {
  StartupOptions options;
  options.noModem = input.NoModem();
  options.monochrome = input.Monochrome();
  options.switchGiven = options.noModem || options.monochrome;
  if (input.SpeedSwitch() != 0) {
    constexpr int kSpeeds[] = {1200, 2400, 9600};
    // The switch is 1 to 3 here, so 1 picks 1200 and 3 picks 9600.
    options.modemSpeed = kSpeeds[input.SpeedSwitch() - 1];
    options.speedGiven = true;
  }
  auto desk = std::make_unique<Desk>(Services{.console = s.console,
                                              .clock = s.clock,
                                              .serial = s.serial,
                                              .printer = s.printer,
                                              .interpreter = s.interpreter,
                                              .random = s.random},
                                     options);
  // Set before the caller gets the desk, so that its loads and saves use the scratch folder.
  desk->files.folder = ScratchFolder();
  return desk;
}

void DrawMainScreen(Desk& desk) {
  WindowManager& wm = desk.wm;
  wm.WInitReserved(50, 80);
  WindowHandle h = 0;
  for (int i = 0; i < 3; ++i) wm.WOpenReserved(25, 80, 1, 1, 24, 79, h);
  // Windows are hidden by number, not through `h`, which each opening overwrites; this expects a
  // desk that has opened none yet.
  for (int i = 1; i <= 3; ++i) wm.WHide(i, 1);
  DrawMainFrame(desk);
  DrawListPage(desk);
  wm.WRefresh();
}

// A file that cannot be opened returns false and leaves `bytes` untouched; an empty file returns
// true with `bytes` empty. Binary mode keeps CR LF exact for byte comparisons.
bool ReadFolderFile(const std::string& name, std::string& bytes) {
  std::ifstream in(ScratchFolder() / name, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}
