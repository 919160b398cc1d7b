// The texts of the once-per-second clock on row 25.
#pragma once

#include <optional>
#include <string>

#include "toolkit/window_manager.h"

// Writes row 25 anew into the window manager's top layer, without showing
// it: the time `now`, and while a call is timed (`callStart`, the time it
// began) its elapsed time. Monochrome sets no colours.
void WriteClockRow(WindowManager& wm, bool monochrome, const std::string& now,
                   const std::optional<std::string>& callStart);
