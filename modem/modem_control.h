// Modem control and dialing shared between the modem screens.
#pragma once

#include <string>

#include "desk/desk.h"
#include "stored/settings.h"

// The modem's command lines, each sent with CR LF.
inline constexpr const char* kLineEnd = "\r\n";

// "ATM0" for volume 0, else "ATM1L" and the volume.
std::string SpeakerCommand(int speakerVolume);

// Hangs up the modem of a call (the port still open from dialling, window 1
// the DIALER window) and closes the port. False when the port failed on the
// way; the port is closed in every case.
bool HangUpModem(Desk& desk);

// The port is open only while the modem is being set up or dialling, so
// the modem may be off-hook: drops DTR for the hang-up's time (at most a
// second), then closes the port, putting its settings back.
void HangUpBeforeExit(Desk& desk);

// What is dialled for a call mode: the command sent to the modem (without
// CR LF) and its number part, as the call log records it. The number part
// holds only what a dial string may (digits, * # + , W T P, blanks and
// ( ) - .): the entry keeps whatever else it holds, but the modem and the
// log are not given it. No control byte reaches the command.
struct DialPlan {
  std::string command;
  std::string number;
};

// `numberField` is the entry's 30-character number field (CallMode::kEntry);
// `manualNumber` the keypad's number (the two manual modes). A `suffix`
// (RINGDECK_DIAL_SUFFIX) follows the number, whose trailing blanks are
// then left out; the number part is unchanged by it.
DialPlan DialCommand(const Settings& settings, CallMode mode, bool ignorePrefix,
                     const std::string& numberField, const std::string& manualNumber,
                     const std::string& suffix = "");

// The entry's number as shown under a dial prefix: from its first non-blank
// character among the first 17 (the 18th when those are all blank) to the end.
std::string NumberUnderPrefix(const std::string& numberField);
