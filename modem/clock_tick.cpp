// The once-per-second clock on row 25, written straight to the display and
// covered again by the next WRefresh.
#include <optional>

#include "desk/desk.h"
#include "desk/screens.h"
#include "modem/elapsed_time.h"

namespace {

void Write(Desk& desk, int& column, int at, std::string_view text, int foreground) {
  if (at != 0) column = at;
  std::optional<std::uint8_t> attr;
  if (!desk.options.monochrome) attr = ColourAttr(foreground, 0);
  desk.console.WriteDirect(25, column, text, attr);
  column += static_cast<int>(text.size());
}
}  // namespace

void ClockTick(Desk& desk) {
  std::string now = desk.clock.TimeText();
  int column = 1;
  if (desk.callActive) {
    Write(desk, column, 2, " Elapsed Time:  ", 14);
    Write(desk, column, 0, ElapsedTime(desk.callStartTime, now) + " ", 15);
    Write(desk, column, 55, " F10", 11);
    Write(desk, column, 0, "-End Call & Write Log", 15);
  }
  Write(desk, column, 27, " Current Time:  ", 14);
  Write(desk, column, 0, now + " ", 15);
  // The console puts its cursor back where the last refresh left it, which
  // is what the output position at row 1, column 1 stood for.
}
