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
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_command_interpreter.h"
#include "platform/linux/linux_random.h"
#include "platform/linux/printer.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/terminal_console.h"
#include "toolkit/console_services.h"

namespace {
void OnCrash(int signalNumber) {
  TerminalConsole::RestoreAfterCrash();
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
  sigaction(SIGTERM, &quit, nullptr);
  sigaction(SIGHUP, &quit, nullptr);
  for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, OnCrash);
  // A modem or printer command that goes away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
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

  TerminalConsole console;
  std::string error;
  TerminalConsole::RememberTerminalState();
  if (!console.Start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  InstallSignalHandlers();
  std::set_terminate([] {
    TerminalConsole::RestoreAfterCrash();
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
