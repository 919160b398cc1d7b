// Every screen the command loop can open. Each runs its own key loop and
// returns where the program goes next.
#pragma once

#include <optional>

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

// The command shell (desk/command_shell.cpp).
Next CommandShell(Desk& desk);  // D

// Modem control (modem/modem_control.cpp).
Next ModemSetup(Desk& desk, bool hangUpOnly, AfterSetup after);
Next ModemNotResponding(Desk& desk);
// The port is open only while the modem is being set up or dialling, so
// the modem may be off-hook: drops DTR for the hang-up's time (at most a
// second), then closes the port, putting its settings back.
void HangUpBeforeExit(Desk& desk);

// Dialing (modem/dialer.cpp): Enter, and the keypad's Enter and Tab.
Next ReadyToDial(Desk& desk);
// Completes and closes a call-log line still waiting for its elapsed time.
void FinishCallLog(Desk& desk);

// The keypad (modem/keypad.cpp).
Next ManualDial(Desk& desk);  // M

// The setup screen (settings/setup_screen.cpp).
Next SetupScreen(Desk& desk);  // X

// The viewer (desk/viewer.cpp). ShowHelp answers a notice to end in
// instead of coming back, when the viewer or the document is missing.
std::optional<Next> ShowHelp(Desk& desk);
Next ViewCallLog(Desk& desk);  // V

// Accessories.
Next QuickMemo(Desk& desk);   // Q (accessories/memo.cpp)
Next Calculator(Desk& desk);  // C (accessories/calculator.cpp)
Next AreaCodes(Desk& desk);   // A (accessories/area_codes.cpp)
Next TimeZones(Desk& desk);   // T (accessories/time_zones.cpp)
Next Hangman(Desk& desk);     // G (accessories/hangman.cpp)

// The calendar (calendar/calendar_screen.cpp).
Next CalendarScreen(Desk& desk);  // Z

// The once-per-second clock event (modem/clock_tick.cpp).
void ClockTick(Desk& desk);
