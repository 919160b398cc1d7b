// The title screen that plays at start-up, and the two window routines it
// shares with the calendar.
#pragma once

#include "toolkit/window_manager.h"

class Desk;

// The shaded background, the banner, the keypad and the switch reminder,
// each sliding up into view.
void PlayTitleScreen(Desk& desk);

// Raises the window one row a step from row 27 to `row`.
void SlideIn(Desk& desk, WindowHandle window, int row, int column);

// Text colour on black, the position, and the see-through shadow.
void PlaceWindow(Desk& desk, WindowHandle window, int textColour, int row, int column);

// The banner rows (11 rows, at most 57 columns) spelling the product name.
extern const char* const kBanner[11];
