// The printer on Linux: RINGDECK_PRINTER names a path (a device, or a file
// appended to) or a |command fed on its standard input. Unset, it is |lp
// when lp is on PATH, else /dev/lp0.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/printer.h"

class LinuxPrinter : public Printer {
 public:
  // Reads RINGDECK_PRINTER at every Open, so a changed setting counts.
  LinuxPrinter() = default;
  // A fixed setting, as RINGDECK_PRINTER would hold it (for the tests).
  explicit LinuxPrinter(std::string setting) : setting_(std::move(setting)) {}
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  bool Open() override;
  bool Write(std::string_view bytes) override;
  bool Close() override;

  // How long a printer may take no data before the write counts as timed
  // out, and how long a command may run on after its input has ended: no
  // longer than a user would sit before a frozen screen (Esc ends either
  // wait sooner, through SetKeepWaiting).
  int stallMs = 10000;
  int exitWaitMs = 10000;

 private:
  std::string Target() const;
  bool WriteAll(std::string_view bytes);
  bool OpenPath(const std::string& path, bool create);
  bool OpenCommand(const std::string& command);
  bool WaitForCommand();

  std::optional<std::string> setting_;
  int fd_ = -1;
  pid_t child_ = -1;
  bool failed_ = false;  // a write failed: the command is not waited for
};
