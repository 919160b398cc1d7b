// The main screen in window 0 and the command loop.
#pragma once

#include "frame/flow.h"

class Desk;

void DrawMainFrame(Desk& desk);
// Steps 1-5 of drawing the list: the page, the highlight bar and the entry
// number. Screens that continue their own loop afterwards call this.
void DrawListPage(Desk& desk);
// The whole DrawList: the page, then editPending and afterDrawAction.
Next DrawList(Desk& desk);
// Runs passes of the command loop until a key leads elsewhere.
Next CommandLoop(Desk& desk);
// The entry number after a navigation key, or 0 for a key that does not move.
int NavigateTo(int scanCode, int current, int count);
