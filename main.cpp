// rdk14: the program's entry. Scans the switches, checks the terminal,
// creates the Linux services and runs the desk until Esc or a signal.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "codes/cp437.h"
#include "desk/desk.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_command_interpreter.h"
#include "platform/linux/linux_random.h"
#include "platform/linux/printer.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/terminal_console.h"
#include "program/driver.h"
#include "program/help_folders.h"
#include "program/switches.h"
#include "stored/directory.h"
#include "stored/settings.h"
#include "text/dial_number.h"
#include "text/text_conversion.h"
#include "toolkit/console_services.h"

namespace {
// Signals whose default action would end the program: they leave through
// shutdown instead, so the call's log line is completed and the terminal
// and the serial port are put back.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Faults, after which nothing but the devices can be trusted: the terminal
// and the serial port are put back, then the default action runs.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

void RestoreDevicesAfterCrash() {
  TerminalConsole::RestoreAfterCrash();
  LinuxSerialPort::RestoreAfterCrash();
}

void OnCrash(int signalNumber) {
  RestoreDevicesAfterCrash();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void OnQuit(int) {
  Desk::quitRequested = 1;
}

void InstallSignalHandlers() {
  struct sigaction quit {};
  quit.sa_handler = OnQuit;
  sigemptyset(&quit.sa_mask);
  for (int s : kEndingSignals) sigaction(s, &quit, nullptr);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &quit, nullptr);
  for (int s : kCrashSignals) std::signal(s, OnCrash);
  // A modem or printer command that goes away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
}

// A write past the file-size limit (ulimit -f) then fails with EFBIG, and
// the save reports a disk error as on a full disk, instead of the signal
// ending the program. A handler rather than SIG_IGN: the programs the desk
// starts get the default action back.
void OnFileSizeLimit(int) {}

void KeepRunningAtTheFileSizeLimit() {
  struct sigaction fileSize {};
  fileSize.sa_handler = OnFileSizeLimit;
  sigemptyset(&fileSize.sa_mask);
  sigaction(SIGXFSZ, &fileSize, nullptr);
}

constexpr int kExitCannotStart = 1;
// The way out could not save the changes or finish the call log.
constexpr int kExitUnfinished = 1;
constexpr int kExitBadCommandLine = 2;

// The usage text goes where the terminal is left as it was: it is printed
// before anything takes the screen, so nothing is cleared.
void PrintLines(std::FILE* to, std::span<const char* const> lines) {
  for (const char* line : lines) std::fprintf(to, "%s\n", line);
}

// --help, --version and a command line without any switch end here; the
// exit code, or nothing when the desk is to run.
std::optional<int> Answered(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::kHelp:
      PrintLines(stdout, kUsageLines);
      PrintLines(stdout, kHelpLines);
      return 0;
    case CommandLine::Action::kVersion:
      std::printf("rdk14 %s\n", RINGDECK_VERSION);
      return 0;
    case CommandLine::Action::kMistake:
      std::fprintf(stderr, "rdk14: %s\n", line.mistake.c_str());
      PrintLines(stderr, kUsageLines);
      return kExitBadCommandLine;
    case CommandLine::Action::kRun:
      break;
  }
  return std::nullopt;
}

// The longest number the DIALER dials, as the keypad takes it.
constexpr std::size_t kLongestDialNumber = 29;

// The number of a tel: URI or of --dial cleaned as rdk14-contacts cleans an
// imported one: separators kept, an extension after pauses, nothing else
// that would reach the modem (a URI's other parameters are left out). Empty, with the reason in
// `why`, when it cannot be dialled.
std::string DialableArgument(const std::string& given, std::string& why) {
  const DialNumber number = DialableNumber(given, false);
  if (number.number.empty()) {
    why = "no phone number in \"" + given + "\"";
  } else if (number.number.size() > kLongestDialNumber) {
    why = "\"" + given + "\" is longer than the " + std::to_string(kLongestDialNumber) +
          " characters the desk dials";
  } else {
    return number.number;
  }
  return {};
}

std::string FolderName(const std::filesystem::path& folder) {
  return folder == "." ? "this folder" : folder.string();
}

// False, with the reason on standard error, when the directory in `folder`
// is not this desk's to change.
bool TakeDirectoryLock(FolderLock& lock, const std::filesystem::path& folder) {
  switch (lock.Take(DirectoryFilePath(folder))) {
    case FolderLock::Outcome::kHeld:
      return true;
    case FolderLock::Outcome::kInUse: {
      const LockHolder& holder = lock.Holder();
      std::fprintf(stderr, "rdk14: the directory in %s is in use by %s%s\n",
                   FolderName(folder).c_str(), holder.program == "rdk14" ? "another " : "",
                   holder.Text().c_str());
      return false;
    }
    case FolderLock::Outcome::kUnavailable:
      std::fprintf(stderr, "rdk14: cannot lock the directory in %s: %s\n",
                   FolderName(folder).c_str(), lock.Reason().c_str());
      return false;
  }
  return false;
}

// The number --dial gives, cleaned, in `dialNumber` (empty without
// --dial). False, with the reason on standard error, when it cannot be
// dialled.
bool ReadDialArgument(const CommandLine& line, std::string& dialNumber) {
  if (line.dial.empty()) return true;
  std::string why;
  dialNumber = DialableArgument(line.dial, why);
  if (dialNumber.empty() || ScanSwitches(line.tail, false).noModem) {
    if (dialNumber.empty())
      std::fprintf(stderr, "rdk14: %s\n", why.c_str());
    else
      std::fprintf(stderr, "rdk14: %s cannot be dialled without the modem (/N)\n",
                   line.dial.c_str());
    return false;
  }
  return true;
}

// A printing setting the desk cannot follow is said now, not at the
// first printout.
bool PrintingSettingsFollowed() {
  if (const std::string error = LinuxPrinter::CharsetSettingError(); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// The directory's lock taken, and what an earlier desk's save left behind
// cleared away under it.
bool TakeDirectory(FolderLock& lock, const std::filesystem::path& folder) {
  if (!TakeDirectoryLock(lock, folder)) return false;
  RemoveLeftoverTemporaries(DirectoryFilePath(folder));
  RemoveLeftoverTemporaries(SettingsFilePath(folder));
  return true;
}

// The terminal taken for the desk; from here on, a signal or a crash puts
// it back before the program ends.
bool StartConsole(TerminalConsole& console) {
  // A typed letter CP437 lacks goes into the directory as rdk14-contacts
  // writes it there: ı as i, ş as s.
  console.TypeUnknownCharactersAs([](char32_t cp) {
    std::string utf8;
    AppendUtf8(utf8, cp);
    return Utf8ToCp437(utf8);
  });
  std::string error;
  TerminalConsole::RememberTerminalState();
  if (!console.Start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  InstallSignalHandlers();
  KeepRunningAtTheFileSizeLimit();
  std::set_terminate([] {
    RestoreDevicesAfterCrash();
    std::abort();
  });
  return true;
}

// The Linux services the desk runs on besides the console, made once the
// terminal is the desk's and put away, in the reverse order, after it is
// given back.
struct LinuxDevices {
  LinuxClock clock;
  LinuxSerialPort serial;
  LinuxPrinter printer;
  LinuxCommandInterpreter interpreter;
  LinuxRandom random;
};

// The desk run until Esc or a signal; what its way out could not do.
std::vector<std::string> RunDesk(const CommandLine& line, const std::string& dialNumber,
                                 FolderLock& folderLock, TerminalConsole& console,
                                 LinuxDevices& devices) {
  const StartupOptions options = ScanSwitches(line.tail, DetectDisplay(console).monochrome == 1);
  Desk desk(Services{.console = console,
                     .clock = devices.clock,
                     .serial = devices.serial,
                     .printer = devices.printer,
                     .interpreter = devices.interpreter,
                     .random = devices.random},
            options);
  desk.files.folder = line.folder;
  desk.files.folderLock = &folderLock;
  desk.call.dialOnStart = dialNumber;
  std::error_code noPath;  // without /proc, only the configured folder
  desk.help.helpFolders = HelpFolders(std::filesystem::read_symlink("/proc/self/exe", noPath));
  RunDriver(desk, StartUp(desk));
  return desk.shutdownProblems;
}

// The terminal given back, then what the way out could not do, where the
// user sees it once the terminal is back; the exit code.
int Leave(TerminalConsole& console, const std::vector<std::string>& problems) {
  console.Stop();
  if (const std::string notice = console.TerminalTypeNotice(); !notice.empty())
    std::fprintf(stderr, "%s\n", notice.c_str());
  for (const std::string& problem : problems) std::fprintf(stderr, "rdk14: %s\n", problem.c_str());
  return problems.empty() ? 0 : kExitUnfinished;
}
}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ReadCommandLine({argv + 1, argv + argc});
  if (std::optional<int> exitCode = Answered(line)) return *exitCode;
  std::string dialNumber;
  if (!ReadDialArgument(line, dialNumber)) return kExitBadCommandLine;
  if (!PrintingSettingsFollowed()) return kExitCannotStart;
  // Two desks on one directory would each save their own table over the
  // other's changes.
  FolderLock folderLock;
  if (!TakeDirectory(folderLock, line.folder)) return kExitCannotStart;
  TerminalConsole console;
  if (!StartConsole(console)) return kExitCannotStart;
  LinuxDevices devices;
  const std::vector<std::string> problems =
      RunDesk(line, dialNumber, folderLock, console, devices);
  return Leave(console, problems);
}
