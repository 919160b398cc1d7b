// The once-per-second clock on row 25. Its texts belong to no window: they
// live in the window manager's top layer, so a refresh repaints them as
// they are and a tick sends only the characters that changed.
#include "desk/clock_tick.h"

#include "codes/pc_colours.h"
#include "stored/elapsed_time.h"
#include "toolkit/console_services.h"

void WriteClockRow(WindowManager& wm, bool monochrome, const std::string& now,
                   const std::optional<std::string>& callStart) {
  int column = 1;
  // `text` at column `at`, or after the last text when `at` is 0.
  const auto write = [&](int at, std::string_view text, int foreground) {
    if (at != 0) column = at;
    // Monochrome sets no colours: the text keeps those last used.
    std::optional<std::uint8_t> attr;
    if (!monochrome) attr = ColourAttr(foreground, kBlack);
    wm.WLayerPrint(25, column, text, attr);
    column += static_cast<int>(text.size());
  };
  // Written anew each second, so the elapsed time goes once the call ends.
  wm.WLayerClear();
  if (callStart) {
    write(2, " Elapsed Time:  ", kYellow);
    write(0, ElapsedTime(*callStart, now) + " ", kWhite);
    write(55, " F10", kLightCyan);
    write(0, "-End Call & Write Log", kWhite);
  }
  write(27, " Current Time:  ", kYellow);
  write(0, now + " ", kWhite);
}
