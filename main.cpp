// rdk14: the program's entry. Scans the switches, checks the terminal,
// creates the Linux services and runs the desk until Esc or a signal.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "frame/desk.h"
#include "frame/driver.h"
#include "frame/switches.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_command_interpreter.h"
#include "platform/linux/linux_random.h"
#include "platform/linux/printer.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/terminal_console.h"
#include "toolkit/console_services.h"

namespace {
// The terminal as it was before the program started, put back by the crash
// handlers with calls that are safe inside a signal handler.
termios savedTerminal;
bool haveSavedTerminal = false;

void RestoreTerminalInHandler() {
  static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
  if (haveSavedTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
}

void OnCrash(int signalNumber) {
  RestoreTerminalInHandler();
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
  // Cleared first, as on the console the program was made for; only on a
  // terminal, so that a redirected usage text stays plain lines.
  if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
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
  if (tcgetattr(STDIN_FILENO, &savedTerminal) == 0) haveSavedTerminal = true;
  if (!console.Start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  InstallSignalHandlers();
  std::set_terminate([] {
    RestoreTerminalInHandler();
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
    desk.dataFolder = RINGDECK_DATA_DIR;
    StartUp(desk);
    RunDriver(desk, Next::DrawList());
  }
  console.Stop();
  return 0;
}
