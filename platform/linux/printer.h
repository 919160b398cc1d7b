// The printer on Linux: RINGDECK_PRINTER names a path (a device, or a file
// appended to) or a |command fed on its standard input. Unset, it is |lp
// when lp is on PATH, else /dev/lp0. RINGDECK_PRINTER_CHARSET says what the
// printout is written in: "cp437", the PC printer's own set, or "locale",
// the locale's charset, which today's printing systems and files expect;
// unset, a device gets CP437 and a file or a command the locale's.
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
  // Fixed settings, as RINGDECK_PRINTER and RINGDECK_PRINTER_CHARSET would
  // hold them (for the tests).
  explicit LinuxPrinter(std::string setting, std::string charset = "")
      : setting_(std::move(setting)), charsetSetting_(std::move(charset)) {}
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  // The start-up check of RINGDECK_PRINTER_CHARSET: empty when it is
  // unset or one of its values, else the error to print.
  static std::string CharsetSettingError();

  bool Open() override;
  bool Write(std::string_view bytes) override;
  bool Close() override;
  std::string Failure() const override { return failure_; }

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
  void NoteCommandEnd(int status);

  std::optional<std::string> setting_;
  std::optional<std::string> charsetSetting_;
  bool toLocale_ = false;  // the CP437 bytes are written in the locale's charset
  int fd_ = -1;
  pid_t child_ = -1;
  bool failed_ = false;  // a write failed: the command is not waited for
  std::string command_;  // the command being fed, for its failure
  std::string failure_;
};
