// Where the program goes next. Screens return a Next instead of calling the
// screen that follows, so the stack never grows with the commands given;
// the driver loop (program/driver.h) is the one place that dispatches them.
#pragma once

#include <string>
#include <utility>

class Desk;
struct Next;

// A screen: it runs its own key loop and says where the program goes next.
using Screen = Next (*)(Desk&);

// What follows a modem set-up that went well.
enum class AfterSetup {
  kFirstPass,    // the start-up's set-up: its notice goes, then the command loop
  kCommandLoop,  // the command loop
  kSave,         // CONFDAT.DAT is saved, then the main screen
};

struct Next {
  enum class Kind {
    kCommandLoop,         // the next pass of the command loop
    kDrawList,            // the list page drawn, then the command loop
    kDrawListAndEdit,     // the list rows drawn, then the current entry edited from its name
    kDrawListAndSave,     // the list page drawn, then PHONELIS saved
    kNotice,              // a one-line notice for 3000 units, then the command loop
    kScreen,              // `screen`, opened from the command loop's table
    kReadyToDial,         // the DIALER window for the desk's call mode
    kModemSetup,          // the modem set up (or only hung up), then `afterSetup`
    kSetupScreen,         // the setup screen from its start
    kModemNotResponding,  // the modem notice, then the setup screen
    kShutdown,            // leave the program
  };
  Kind kind = Kind::kCommandLoop;
  std::string text;         // the notice
  std::string detail;       // kNotice: its second line (a disk error's reason)
  Screen screen = nullptr;  // kScreen
  bool hangUpOnly = false;  // kModemSetup
  AfterSetup afterSetup = AfterSetup::kCommandLoop;  // kModemSetup

  static Next CommandLoop() { return Of(Kind::kCommandLoop); }
  static Next DrawList() { return Of(Kind::kDrawList); }
  static Next DrawListAndEdit() { return Of(Kind::kDrawListAndEdit); }
  static Next DrawListAndSave() { return Of(Kind::kDrawListAndSave); }
  static Next Notice(std::string message) {
    Next next = Of(Kind::kNotice);
    next.text = std::move(message);
    return next;
  }
  // The disk-error notice with the file and the system's reason under it.
  static Next DiskError(std::string reason);
  static Next Open(Screen screen) {
    Next next = Of(Kind::kScreen);
    next.screen = screen;
    return next;
  }
  static Next ReadyToDial() { return Of(Kind::kReadyToDial); }
  static Next ModemSetup(bool hangUpOnly, AfterSetup after) {
    Next next = Of(Kind::kModemSetup);
    next.hangUpOnly = hangUpOnly;
    next.afterSetup = after;
    return next;
  }
  static Next SetupScreen() { return Of(Kind::kSetupScreen); }
  static Next ModemNotResponding() { return Of(Kind::kModemNotResponding); }
  static Next Shutdown() { return Of(Kind::kShutdown); }
  bool Is(Kind k) const { return kind == k; }

 private:
  static Next Of(Kind kind) {
    Next next;
    next.kind = kind;
    return next;
  }
};

// The disk-error notice, 33 characters.
inline constexpr const char* kDiskErrorNotice = "  There Has Been A Disk Error!   ";

inline Next Next::DiskError(std::string reason) {
  Next next = Notice(kDiskErrorNotice);
  next.detail = std::move(reason);
  return next;
}
