// The main list in window 0.
#pragma once

#include "desk/flow.h"
#include "stored/directory.h"

class Desk;

// Where the list stands in window 0: a page of 14 entries from row 4, each
// field in its column. The number shows its first 17 characters.
inline constexpr int kListRows = 14;
inline constexpr int kFirstListRow = 4;
struct ListColumn {
  int column;
  int width;
};
inline constexpr ListColumn kNameColumn{2, kNameWidth};
inline constexpr ListColumn kNumberColumn{24, 17};
inline constexpr ListColumn kNotesColumn{42, kNotesWidth};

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
