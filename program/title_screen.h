// The title screen that plays at start-up.
#pragma once

#include "toolkit/window_manager.h"

class Desk;

// The shaded background, the banner, the keypad and the switch reminder,
// each sliding up into view.
void PlayTitleScreen(Desk& desk);

// The banner rows (11 rows, at most 57 columns) spelling the product name.
extern const char* const kBanner[11];
