// The once-per-second clock on row 25. Its texts belong to no window: they
// live in the window manager's top layer, so a refresh repaints them as
// they are and a tick sends only the characters that changed.
#include "desk/clock_tick.h"

#include <optional>

#include "codes/pc_colours.h"
#include "desk/desk.h"
#include "stored/elapsed_time.h"

namespace {

void Write(Desk& desk, int& column, int at, std::string_view text, int foreground) {
  if (at != 0) column = at;
  // Monochrome sets no colours: the text keeps those last used.
  std::optional<std::uint8_t> attr;
  if (!desk.options.monochrome) attr = ColourAttr(foreground, kBlack);
  desk.wm.WLayerPrint(25, column, text, attr);
  column += static_cast<int>(text.size());
}
}  // namespace

void ClockTick(Desk& desk) {
  std::string now = desk.services.clock.TimeText();
  int column = 1;
  // Written anew each second, so the elapsed time goes once the call ends.
  desk.wm.WLayerClear();
  if (desk.call.callActive) {
    Write(desk, column, 2, " Elapsed Time:  ", kYellow);
    Write(desk, column, 0, ElapsedTime(desk.call.callStartTime, now) + " ", kWhite);
    Write(desk, column, 55, " F10", kLightCyan);
    Write(desk, column, 0, "-End Call & Write Log", kWhite);
  }
  Write(desk, column, 27, " Current Time:  ", kYellow);
  Write(desk, column, 0, now + " ", kWhite);
  if (desk.tickWork) desk.tickWork->Tick(desk);
  desk.wm.WLayerShow();
}
