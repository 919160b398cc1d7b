// The printer on Linux: RINGDECK_PRINTER names a path or a |command.
#pragma once

#include "platform/printer.h"

class LinuxPrinter : public Printer {
 public:
  bool Open() override { return false; }
  bool Write(std::string_view) override { return false; }
  bool Close() override { return false; }
};
