// The printer: opened for one listing, written, closed. Every failure
// (not ready, no paper, a command that exits non-zero) answers false.
#pragma once

#include <string_view>

class Printer {
 public:
  virtual ~Printer() = default;
  virtual bool Open() = 0;
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Close() = 0;
};
