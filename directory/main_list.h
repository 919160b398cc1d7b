// The main list in window 0.
#pragma once

#include "desk/flow.h"

class Desk;
struct ColourScheme;

// The selection bar's colours: the normal pair swapped, the background
// without its bright bit (a background above 7 would blink).
struct BarColours {
  int foreground;
  int background;
};
BarColours SelectionBar(const ColourScheme& colours);
// False when the swapped pair would give the bar's text its own background
// (normal text colour the normal background plus 8).
bool SwappedPairIsReadable(const ColourScheme& colours);

void DrawMainFrame(Desk& desk);
// Steps 1 and 2 of drawing the list: the page the current entry is on,
// without the highlight bar (the entry editor's fields go over it).
void DrawListRows(Desk& desk);
// Steps 1-5 of drawing the list: the page, the highlight bar and the entry
// number. Screens that continue their own loop afterwards call this.
void DrawListPage(Desk& desk);
// The list page shown, then the command loop.
Next DrawList(Desk& desk);
// The entry number after a navigation key, or 0 for a key that does not move.
int NavigateTo(int scanCode, int current, int count);
