#include "platform/linux/terminal_keys.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <cstdlib>
#include <string>

#include "codes/key_codes.h"
#include "codes/scan_codes.h"

namespace {

constexpr char kEsc = 27;
constexpr int kNoKey = 0;
constexpr int kFunctionKeys = 10;  // F1-F10 have PC codes the desk tests
// terminfo names function keys up to kf63; F11 on, and the Shift and Ctrl
// forms terminals number after the twelve, are no keys here.
constexpr int kLastFunctionCapability = 63;

struct CapabilityScan {
  const char* name;
  int scan;
};
// The cursor and editing keys; the capitalised names are their Shift forms,
// which the PC gives the same codes.
constexpr CapabilityScan kEditingKeys[] = {
    {"khome", scan::kHome}, {"kend", scan::kEnd},    {"kpp", scan::kPgUp},  {"knp", scan::kPgDn},
    {"kich1", scan::kIns},  {"kdch1", scan::kDel},   {"kcuu1", scan::kUp},  {"kcud1", scan::kDown},
    {"kcub1", scan::kLeft}, {"kcuf1", scan::kRight}, {"kHOM", scan::kHome}, {"kEND", scan::kEnd},
    {"kPRV", scan::kPgUp},  {"kNXT", scan::kPgDn},   {"kIC", scan::kIns},   {"kDC", scan::kDel},
    {"kUP", scan::kUp},     {"kDN", scan::kDown},    {"kLFT", scan::kLeft}, {"kRIT", scan::kRight},
    {"kcbt", kNoKey},
};

// The SCO console's function keys, ESC [ and one of these: F1-F12, then
// Shift, Ctrl and Ctrl+Shift with each.
constexpr std::string_view kScoFunctionFinals = "MNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz@[\\]^_`{";
struct FinalScan {
  char final;
  int scan;
};
constexpr FinalScan kScoEditingKeys[] = {
    {'H', scan::kHome}, {'F', scan::kEnd}, {'I', scan::kPgUp},
    {'G', scan::kPgDn}, {'L', scan::kIns}, {'E', kNoKey},  // E: the keypad's 5 without Num Lock
};

KeyCode KeyOf(int scanCode) {
  return scanCode == kNoKey ? KeyCode{} : ExtendedKey(scanCode);
}

// Only sequences that start with an Esc: single bytes (Backspace, and the
// Delete some descriptions give as DEL) keep their fixed meanings.
void Add(std::vector<TerminalKey>& keys, const char* sequence, KeyCode key) {
  if (sequence == nullptr || sequence[0] != kEsc || sequence[1] == '\0') return;
  keys.push_back({sequence, std::move(key)});
}

void AddScoKeys(std::vector<TerminalKey>& keys) {
  for (std::size_t i = 0; i < kScoFunctionFinals.size(); ++i) {
    const std::string sequence = {kEsc, '[', kScoFunctionFinals[i]};
    const int number = static_cast<int>(i) + 1;
    Add(keys, sequence.c_str(), KeyOf(number <= kFunctionKeys ? scan::kF1 + number - 1 : kNoKey));
  }
  for (const FinalScan& k : kScoEditingKeys) {
    const std::string sequence = {kEsc, '[', k.final};
    Add(keys, sequence.c_str(), KeyOf(k.scan));
  }
}

bool IsAnsi(std::string_view term) {
  return term.substr(0, 4) == "ansi";
}
}  // namespace

std::vector<TerminalKey> TerminalKeysOf(const CapabilityLookup& capability, std::string_view term) {
  std::vector<TerminalKey> keys;
  for (int n = 1; n <= kLastFunctionCapability; ++n) {
    const std::string name = "kf" + std::to_string(n);
    Add(keys, capability(name.c_str()), KeyOf(n <= kFunctionKeys ? scan::kF1 + n - 1 : kNoKey));
  }
  for (const CapabilityScan& k : kEditingKeys) Add(keys, capability(k.name), KeyOf(k.scan));
  Add(keys, capability("kent"), OrdinaryKey(key::kEnter));
  if (capability("kf1") == nullptr && IsAnsi(term)) AddScoKeys(keys);
  return keys;
}

std::vector<TerminalKey> CurrentTerminalKeys() {
  const char* term = std::getenv("TERM");
  return TerminalKeysOf(
      [](const char* name) -> const char* {
        const char* value = tigetstr(name);
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
        return value;
      },
      term != nullptr ? term : "");
}
