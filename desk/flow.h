// Where the program goes next. Screens return a Next instead of calling the
// screen that follows, so the stack never grows with the commands given;
// the driver loop (desk/driver.h) is the one place that dispatches them.
#pragma once

#include <string>
#include <utility>

// What DrawList does once the page is drawn.
enum class AfterDrawAction { kNone = 0, kEdit = 1, kSave = 2, kSetup = 3, kFind = 4 };

struct Next {
  enum class Kind {
    kCommandLoop,         // the next pass of the command loop
    kDrawList,            // redraw the list, then act on editPending and afterDrawAction
    kNotice,              // a one-line notice for 3000 units, then the command loop
    kSetupScreen,         // the setup screen from its start
    kModemNotResponding,  // the modem notice, then the setup screen
    kShutdown,            // leave the program
  };
  Kind kind = Kind::kCommandLoop;
  std::string text;  // the notice

  static Next CommandLoop() { return {Kind::kCommandLoop, {}}; }
  static Next DrawList() { return {Kind::kDrawList, {}}; }
  static Next Notice(std::string message) { return {Kind::kNotice, std::move(message)}; }
  static Next SetupScreen() { return {Kind::kSetupScreen, {}}; }
  static Next ModemNotResponding() { return {Kind::kModemNotResponding, {}}; }
  static Next Shutdown() { return {Kind::kShutdown, {}}; }
  bool Is(Kind k) const { return kind == k; }
};

// The disk-error notice, 33 characters.
inline constexpr const char* kDiskErrorNotice = "  There Has Been A Disk Error!   ";
