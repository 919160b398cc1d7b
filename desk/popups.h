// The routines every screen is built from.
#pragma once

#include <span>
#include <string_view>

#include "desk/flow.h"
#include "platform/console.h"
#include "toolkit/window_manager.h"

class Desk;

void OpenPopup(Desk& desk, WindowHandle handle, int row, int column, int rows, int columns,
               int frameColour, int textColour);
void ClosePopups(Desk& desk);
// The tall window on the right half of the screen (calculator, time zones,
// keypad). OpenPopup gives a frame only with a shadow, so it opens bare and
// gets its yellow frame after it is shown; it slides sideways only.
void OpenRightHalfPopup(Desk& desk, int textColour);

// Raises the window one row a step from row 27 to `row` (the title screen,
// the calendar).
void SlideIn(Desk& desk, WindowHandle window, int row, int column);

// Text colour on black, the position, and the see-through shadow.
void PlaceWindow(Desk& desk, WindowHandle window, int textColour, int row, int column);

// Leaves the window in that colour with its cursor after the text, so a
// screen may go on printing there.
void PrintAt(Desk& desk, WindowHandle handle, int row, int column, int foreground, int background,
             std::string_view text);

// PrintAt for text from a file or a device: each byte shows as its glyph,
// control codes included.
void PrintStoredAt(Desk& desk, WindowHandle handle, int row, int column, int foreground,
                   int background, std::string_view text);

// A screen's fixed texts as a table, each on the black background.
struct ColouredText {
  int foreground, row, column;
  std::string_view text;
};
void PrintTexts(Desk& desk, WindowHandle handle, std::span<const ColouredText> texts);

Next ReturnToMain(Desk& desk);
// Shows the notice for 3000 units and closes it; the caller then goes on
// to the command loop (the driver does that for Next::Notice).
// A `detail` (the reason of a disk error, "FILE: the system's words") goes
// under it on up to two lines of the window's width, broken between words.
void ShowNoticeOnly(Desk& desk, std::string_view message, std::string_view detail = {});
Next ShowNotice(Desk& desk, std::string_view message, std::string_view detail = {});
// One key without waiting; F1 sets desk.help.helpRequest, F10 ends the call.
// (Underneath, an idle desk sleeps until a key or the next clock second.)
KeyCode PollKey(Desk& desk);
// PollKey that never waits, for a screen that is waiting on something else.
KeyCode PollKeyNow(Desk& desk);
// PollKey that also comes back when the modem sends a byte, and no later
// than `withinMs` from now.
KeyCode PollKeyOrModem(Desk& desk, int withinMs);
void MovePopup(Desk& desk, int scanCode);
