// Keys as the program reads them: a character, or character 0 and the PC
// scan code of an extended key; and the scan codes the US keyboard gives.
#pragma once

#include <cstdint>
#include <string>

// A key as read: empty (no key), one character, or character 0 followed by
// the extended key's scan code.
using KeyCode = std::string;

// Makes a one- or two-character KeyCode.
KeyCode OrdinaryKey(int code);
KeyCode ExtendedKey(int scanCode);
// The scan code of an extended key, else -1.
int ScanCodeOf(const KeyCode& key);

// An ordinary key's small letter as its capital (ASCII letters only); every
// other key as it is, an extended key's scan code untouched.
KeyCode CapitalKey(KeyCode key);

// The scan code of the US keyboard key that types `code`.
int UsScanCode(std::uint8_t code);
