// rdk14: the program's entry. Scans the switches, checks the terminal,
// creates the Linux services and runs the desk until Esc or a signal.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "desk/desk.h"
#include "desk/driver.h"
#include "desk/help_folders.h"
#include "desk/switches.h"
#include "platform/folder_lock.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_command_interpreter.h"
#include "platform/linux/linux_random.h"
#include "platform/linux/printer.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/terminal_console.h"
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

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

void PrintUsage() {
  TerminalConsole::ClearPlainTerminal();
  for (const char* line : kUsageLines) std::printf("%s\n", line);
}
}  // namespace

int main(int argc, char** argv) {
  const std::string tail = CommandTail(argc, argv);
  if (WantsUsage(tail, ScanSwitches(tail, false))) {
    PrintUsage();
    return 0;
  }

  // A printing setting the desk cannot follow is said now, not at the
  // first printout.
  if (const std::string error = LinuxPrinter::CharsetSettingError(); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  // Two desks in one folder would each save their own table over the
  // other's changes. Where no lock can be had at all, the desk still runs.
  FolderLock folderLock;
  if (folderLock.Take(".") == FolderLock::Outcome::kInUse) {
    std::fprintf(stderr, "rdk14: the directory in this folder is in use by another rdk14\n");
    return 1;
  }

  TerminalConsole console;
  std::string error;
  TerminalConsole::RememberTerminalState();
  if (!console.Start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  InstallSignalHandlers();
  KeepRunningAtTheFileSizeLimit();
  std::set_terminate([] {
    RestoreDevicesAfterCrash();
    std::abort();
  });

  LinuxClock clock;
  LinuxSerialPort serial;
  LinuxPrinter printer;
  LinuxCommandInterpreter interpreter;
  LinuxRandom random;
  const StartupOptions options = ScanSwitches(tail, DetectDisplay(console).monochrome == 1);
  {
    Desk desk(Services{console, clock, serial, printer, interpreter, random}, options);
    std::error_code noPath;  // without /proc, only the configured folder
    desk.helpFolders = HelpFolders(std::filesystem::read_symlink("/proc/self/exe", noPath));
    StartUp(desk);
    RunDriver(desk, Next::DrawList());
  }
  console.Stop();
  return 0;
}
