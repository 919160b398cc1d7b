/*
 * Turns key presses into calculator state: an entry line, a six-line tape, one memory value and a
 * record of what needs redrawing. Press sorts out the keys that move or leave, and Command hands
 * the others to the method for their operation. Those methods change the entry and raise flags,
 * and most paths end in DisplayUpdate, which copies the entry to the tape, then starts a new entry
 * or scrolls if asked. The flags must therefore be set before that call. The screen collects the
 * marks with TakeChanges and then reads the texts.
 */
#include "accessories/calculator_engine.h"

#include <charconv>
#include <cmath>

#include "codes/ascii_case.h"
#include "codes/scan_codes.h"
#include "toolkit/console_services.h"

namespace {

constexpr std::size_t kMaxDigits = 9;
constexpr std::size_t kMaxPointEntry = 10;
constexpr double kOperandLimit = 999'999'999;
constexpr double kProductLimit = 9'999'999;
constexpr double kSmallDivisor = 0.0000001;
constexpr double kFactorialLimit = 17;
constexpr double kSquareLimit = 9'999'999;
constexpr const char* kPi = "3.1415927";

// The nearest whole number; exactly halfway goes to the even neighbour.
double RoundHalfEven(double m) {
  double whole = std::floor(m);
  double rest = m - whole;
  if (rest > 0.5) return whole + 1;
  if (rest < 0.5) return whole;
  // Exactly one half is left: 2.5 stays at the even 2, while 3.5 goes up to 4.
  return std::fmod(whole, 2) == 0 ? whole : whole + 1;
}

}  // namespace

std::string FormatNumber(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";  // never "-0"
  // Fixed notation while its digits fit the display; the exponent form for
  // the very large and the very small. Both are the shortest text that
  // reads back to the same double.
  double magnitude = std::fabs(value);
  auto format = (magnitude >= 1e-7 && magnitude < 1e21) ? std::chars_format::fixed
                                                        : std::chars_format::scientific;
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  // to_chars writes no terminating null, so the returned end pointer sets the length.
  std::string text(buffer, result.ptr);
  std::size_t digits = text[0] == '-' ? 1 : 0;
  // Steps over the sign to drop a zero before the point: "-0.25" becomes "-.25", while "10.5" is
  // left alone.
  if (text.compare(digits, 2, "0.") == 0) text.erase(digits, 1);
  return text;
}

double NumberValue(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  // from_chars refuses a leading plus sign, so it has to go first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads words such as "inf", which the finite test turns into 0.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

CalculatorEngine::CalculatorEngine(Random& random) : random_(random) {
  DisplayUpdate();
}

CalcAction CalculatorEngine::Press(const KeyCode& key) {
  if (key.empty()) return CalcAction::kNone;
  bool extended = ScanCodeOf(key) >= 0;
  char c = extended ? '\0' : AsciiUpper(key[0]);
  // Any key but C breaks a run of clears, extended keys included, so this stands before the
  // returns below.
  if (c != 'C') clearCount_ = 0;
  if (extended) return CalcAction::kMove;
  if (c == key::kEsc) return CalcAction::kLeave;
  Command(c);
  return CalcAction::kNone;
}

CalcChanges CalculatorEngine::TakeChanges() {
  CalcChanges taken = changes_;
  changes_ = {};
  return taken;
}

void CalculatorEngine::Command(char c) {
  switch (c) {
    case 'P':
      entry_ = kPi;
      DisplayUpdate();
      break;
    case 'N':
      // A unit value of 0.375 gives floor(37.5) + 1 = 38.
      entry_ = FormatNumber(std::floor(random_.NextUnit() * 100) + 1);
      DisplayUpdate();
      break;
    case 'M':
      MemoryKey();
      break;
    case '.':
      DecimalPoint();
      break;
    case 'R':
      SquareRoot();
      break;
    case 'S':
      SignChange();
      break;
    case 'C':
      Clear();
      break;
    case '!':
      Factorial();
      break;
    case '^':
      Square();
      break;
    case '+':
      TwoOperandKey(kAdd);
      break;
    case '-':
      TwoOperandKey(kSubtract);
      break;
    case '*':
    case 'X':
      TwoOperandKey(kMultiply);
      break;
    case '/':
      TwoOperandKey(kDivide);
      break;
    case '=':
    case key::kEnter:
      Equals();
      break;
    case key::kBackspace:
      Backspace();
      break;
    default:
      if (c >= '0' && c <= '9') Digit(c);
      break;
  }
}

void CalculatorEngine::DisplayUpdate() {
  // Makes the latest operation key the one to carry out next. In 5 + - 3 + the minus computes
  // nothing, as the entry is "0"; typing 3 then makes it pending here, so the last plus subtracts
  // and gets 2.
  pendingOp_ = lastOpKey_;
  tape_[5] = entry_;
  // The finished entry is already in tape_[5], so it survives there while the next number starts
  // from "0".
  if (newEntry_) {
    entry_ = "0";
    newEntry_ = false;
  }
  if (scrollTape_) {
    scrollTape_ = false;
    // Copying from the lowest index up keeps each line intact until it has moved; the oldest line
    // is lost.
    for (std::size_t i = 0; i < 5; ++i) tape_[i] = tape_[i + 1];
    changes_.scrolled = true;
  }
  changes_.display = true;
}

void CalculatorEngine::Digit(char d) {
  if (!entry_.empty() && entry_[0] == '0') entry_.clear();
  entry_ += d;
  // The cut counts the point and the sign too: a digit typed after "3.1415927" is dropped.
  if (entry_.size() > kMaxDigits) entry_.resize(kMaxDigits);
  DisplayUpdate();
}

void CalculatorEngine::DecimalPoint() {
  if (entry_.find('.') != std::string::npos) return;
  if (entry_ == "0") entry_.clear();
  if (entry_.size() >= kMaxPointEntry) return;
  entry_ += '.';
  DisplayUpdate();
}

void CalculatorEngine::Backspace() {
  if (!entry_.empty()) entry_.pop_back();
  if (entry_.empty()) entry_ = "0";
  DisplayUpdate();
}

void CalculatorEngine::TwoOperandKey(int op) {
  lastOpKey_ = op;
  if (!haveOperand_) {
    haveOperand_ = true;
    operand_ = entry_;
    newEntry_ = scrollTape_ = true;
    DisplayUpdate();
    return;
  }
  // lastOpKey_ already holds the new key while pendingOp_ still holds the one before: in 5 + 3 -
  // the minus carries out the addition, leaves 8 as the operand and waits for its own second
  // number.
  CarryOut(pendingOp_ != kNoOp ? pendingOp_ : op);
}

void CalculatorEngine::Equals() {
  if (lastOpKey_ == kNoOp) return;
  equalsFlag_ = true;
  CarryOut(lastOpKey_);
}

void CalculatorEngine::CarryOut(int op) {
  // Equals ends the chain, so the next operation key takes the entry line as a new first operand.
  if (equalsFlag_) {
    equalsFlag_ = false;
    haveOperand_ = false;
  }
  // An entry of "0" is no operand at all: nothing is computed.
  if (entry_ == "0") return;
  double a = NumberValue(operand_);
  double b = NumberValue(entry_);
  // A result may pass this limit and still be shown: 999999999 X 2 gives 1999999998, but as the
  // operand of a further step it is refused.
  if (std::fabs(a) > kOperandLimit || std::fabs(b) > kOperandLimit) return InvalidAnswer();
  double result = 0;
  switch (op) {
    case kAdd:
      result = a + b;
      break;
    case kSubtract:
      result = a - b;
      break;
    case kMultiply:
      if (std::fabs(a) > kProductLimit && std::fabs(b) > kProductLimit) return InvalidAnswer();
      result = a * b;
      break;
    case kDivide:
      if (std::fabs(a) > kProductLimit && std::fabs(b) < kSmallDivisor) return InvalidAnswer();
      // The entry "0" has already returned above, so a zero divisor gets here only from a text
      // such as ".0".
      if (b == 0) return InvalidAnswer();
      result = a / b;
      break;
    default:
      return;
  }
  if (!std::isfinite(result)) return InvalidAnswer();
  entry_ = FormatNumber(result);
  operand_ = entry_;
  newEntry_ = scrollTape_ = true;
  DisplayUpdate();
}

void CalculatorEngine::OneOperandResult(double value) {
  // Squaring a negative value is not limited, so repeated squares can
  // overflow; that is no answer either.
  if (!std::isfinite(value)) return InvalidAnswer();
  entry_ = FormatNumber(value);
  // newEntry_ stays unset, unlike in CarryOut, so the result remains on the entry line and can
  // serve as the next operand.
  scrollTape_ = true;
  DisplayUpdate();
}

void CalculatorEngine::SquareRoot() {
  double value = NumberValue(entry_);
  if (value < 0) return InvalidAnswer();
  OneOperandResult(std::sqrt(value));
}

void CalculatorEngine::SignChange() {
  if (entry_ == "0") return;
  entry_ = FormatNumber(-NumberValue(entry_));
  DisplayUpdate();
}

void CalculatorEngine::Factorial() {
  double magnitude = std::fabs(NumberValue(entry_));
  if (magnitude > kFactorialLimit) return InvalidAnswer();
  double result = 1;
  // The limit was tested before rounding, so 17.2 is refused, while 2.5 counts as 2. The sign is
  // ignored, and 0 skips the loop and gives 1.
  for (double n = RoundHalfEven(magnitude); n > 1; --n) result *= n;
  OneOperandResult(result);
}

void CalculatorEngine::Square() {
  double value = NumberValue(entry_);
  if (value > kSquareLimit) return InvalidAnswer();
  OneOperandResult(value * value);
}

void CalculatorEngine::MemoryKey() {
  // Zero means empty, so one key both stores and recalls: with 12 entered the first M stores it,
  // and later ones bring 12 back until two C presses in a row empty the memory.
  if (memory_ == 0) {
    // Storing 0 still shows the sign but leaves the memory empty.
    memory_ = NumberValue(entry_);
    memorySign_ = true;
    changes_.sign = true;
    return;
  }
  entry_ = FormatNumber(memory_);
  DisplayUpdate();
}

void CalculatorEngine::Clear() {
  ++clearCount_;
  pendingOp_ = lastOpKey_ = kNoOp;
  haveOperand_ = newEntry_ = scrollTape_ = equalsFlag_ = false;
  operand_.clear();
  entry_ = "0";
  if (clearCount_ == 2) {
    memorySign_ = false;
    changes_.sign = true;
    memory_ = 0;
  }
  if (clearCount_ == 3) {
    clearCount_ = 0;
    tape_.fill("");
    // An empty text keeps a "0" off the wiped tape. DisplayUpdate then restores the entry to "0",
    // and its scroll mark gets the blank rows redrawn.
    entry_.clear();
    newEntry_ = scrollTape_ = true;
  }
  DisplayUpdate();
}

// The message ends up on the lowest history line, because DisplayUpdate scrolls it up and restarts
// the entry at "0". Operand and operation are forgotten, but the memory is kept.
void CalculatorEngine::InvalidAnswer() {
  entry_ = kInvalidAnswer;
  pendingOp_ = lastOpKey_ = kNoOp;
  haveOperand_ = false;
  operand_.clear();
  newEntry_ = scrollTape_ = true;
  DisplayUpdate();
}
