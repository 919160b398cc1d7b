/*
 * Builds and takes apart key codes, which have two forms: one character for an ordinary key, or a
 * zero character followed by a scan code for an extended one. The length tells them apart, so code
 * that reads a key checks it first. A separate table, computed at compile time, maps character
 * codes to US keyboard scan codes.
 */
#include "codes/key_codes.h"

#include <array>

#include "codes/ascii_case.h"

namespace {

// The scan code of the US keyboard key that types each code 0-127; control
// codes are Ctrl with a letter or symbol key. Codes 128-255 have none (0).
constexpr std::array<std::uint8_t, 256> MakeUsScanCodes() {
  std::array<std::uint8_t, 256> table{};
  constexpr std::array<std::uint8_t, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                     36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                     31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    // Code 13 is Ctrl-M here, so it gets the 50 of M.
    table[1 + i] = kLetters[i];  // Ctrl-A .. Ctrl-Z
    table['A' + i] = kLetters[i];
    table['a' + i] = kLetters[i];
  }
  // Ctrl with [ \ ] 6 and minus.
  table[27] = 26;
  table[28] = 43;
  table[29] = 27;
  table[30] = 7;
  table[31] = 12;
  table[' '] = 57;
  constexpr char kDigits[] = "1234567890";
  constexpr char kShiftedDigits[] = "!@#$%^&*()";
  // Both strings run in keyboard order, so '1' and '!' get 2, and '0' and ')' get 11.
  for (int i = 0; i < 10; ++i) {
    table[static_cast<unsigned char>(kDigits[i])] = static_cast<std::uint8_t>(2 + i);
    table[static_cast<unsigned char>(kShiftedDigits[i])] = static_cast<std::uint8_t>(2 + i);
  }
  struct Punctuation {
    char plain, shifted;
    std::uint8_t scan;
  };
  constexpr Punctuation kPunctuation[] = {{'-', '_', 12}, {'=', '+', 13},  {'[', '{', 26},
                                          {']', '}', 27}, {';', ':', 39},  {'\'', '"', 40},
                                          {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51},
                                          {'.', '>', 52}, {'/', '?', 53}};
  for (const Punctuation& p : kPunctuation) {
    table[static_cast<unsigned char>(p.plain)] = p.scan;
    table[static_cast<unsigned char>(p.shifted)] = p.scan;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kUsScanCodes = MakeUsScanCodes();

}  // namespace

KeyCode OrdinaryKey(int code) {
  return KeyCode(1, static_cast<char>(code));
}

KeyCode ExtendedKey(int scanCode) {
  return KeyCode{'\0', static_cast<char>(scanCode)};
}

int ScanCodeOf(const KeyCode& key) {
  if (key.size() != 2 || key[0] != '\0') return -1;
  // Without the unsigned cast a scan code above 127 could come out negative and look like the -1
  // of an ordinary key.
  return static_cast<unsigned char>(key[1]);
}

KeyCode CapitalKey(KeyCode key) {
  // An extended key is left alone, since its second character is a scan code that may equal a
  // small letter's code.
  if (key.size() == 1) key[0] = AsciiUpper(key[0]);
  return key;
}

int UsScanCode(std::uint8_t code) {
  return kUsScanCodes[code];
}
