// The paper-tape calculator without its screen: keys go in, the tape, the
// entry line and the memory sign come out. Operands are kept as the texts
// shown and read as numbers only when an operation needs them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/random.h"

// A number as the display shows it: no zero before the point, "-" for a
// negative value, the exponent form where fixed notation would not fit,
// at most 26 characters, and reading back to the same value.
std::string FormatNumber(double value);
// The value of a text as typed or shown: leading blanks skipped, a lone "."
// is 0, the exponent form accepted; anything that is not a number is 0.
double NumberValue(std::string_view text);

inline constexpr const char* kInvalidAnswer = "SORRY, INVALID ANSWER!";

// What the screen has to do about a key beyond redrawing.
enum class CalcAction { kNone, kMove, kLeave };

// What changed on the display since the last TakeChanges.
struct CalcChanges {
  bool display = false;   // the entry line was rewritten
  bool scrolled = false;  // and the tape rows with it
  bool sign = false;      // the memory sign was drawn or erased
};

class CalculatorEngine {
 public:
  explicit CalculatorEngine(Random& random);

  // One key as read (never empty). Letters count in either case.
  CalcAction Press(const KeyCode& key);
  CalcChanges TakeChanges();

  // Tape lines 1-6; 1-5 are the history on display rows 2-6.
  const std::array<std::string, 6>& Tape() const { return tape_; }
  const std::string& Entry() const { return entry_; }
  bool MemorySignShown() const { return memorySign_; }
  double Memory() const { return memory_; }

 private:
  static constexpr int kNoOp = 0, kAdd = 10, kSubtract = 11, kMultiply = 12, kDivide = 13;

  void Command(char c);
  void DisplayUpdate();
  void Digit(char d);
  void DecimalPoint();
  void Backspace();
  void TwoOperandKey(int op);
  void Equals();
  void CarryOut(int op);
  void SquareRoot();
  void SignChange();
  void Factorial();
  void Square();
  void MemoryKey();
  void Clear();
  void InvalidAnswer();
  // Puts a one-operand result on the entry line and the tape, or the
  // invalid answer when it has no finite value.
  void OneOperandResult(double value);

  Random& random_;
  std::array<std::string, 6> tape_{};
  std::string entry_ = "0";
  std::string operand_;
  bool haveOperand_ = false;
  int lastOpKey_ = kNoOp;
  int pendingOp_ = kNoOp;
  bool equalsFlag_ = false;
  bool newEntry_ = false;
  bool scrollTape_ = false;
  double memory_ = 0;
  bool memorySign_ = false;
  int clearCount_ = 0;
  CalcChanges changes_;
};
