#include "desk/printer_wait.h"

#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"

PrinterWait::PrinterWait(Desk& desk) : desk_(desk) {
  desk_.services.printer.SetKeepWaiting([this] { return KeepWaiting(); });
}

PrinterWait::~PrinterWait() {
  desk_.services.printer.SetKeepWaiting({});
}

bool PrinterWait::KeepWaiting() {
  if (givenUp_) return false;
  try {
    const KeyCode key = PollKeyNow(desk_);
    // Other keys mean nothing while the listing goes out.
    givenUp_ = key.size() == 1 && key[0] == key::kEsc;
  } catch (const ShutdownRequested&) {
    // Never thrown through the printer: the screen leaves, and the driver
    // then sees the request.
    givenUp_ = true;
  }
  return !givenUp_;
}
