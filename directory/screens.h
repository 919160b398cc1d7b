// The directory's screens, opened from the command loop. Each runs its own
// key loop and returns where the program goes next.
#pragma once

#include "desk/flow.h"

class Desk;

// Entry editing (directory/entry_editor.cpp).
Next EditEntry(Desk& desk);    // E: the field-by-field edit, after the list rows are drawn
Next EditNotes(Desk& desk);    // N
Next InsertEntry(Desk& desk);  // Ins
Next DeleteEntry(Desk& desk);  // Del

// Find and sort (directory/find_sort.cpp).
Next FindScreen(Desk& desk);     // F
Next SortDirectory(Desk& desk);  // S

// Printing (directory/printing.cpp).
Next PrintDirectory(Desk& desk);  // P
