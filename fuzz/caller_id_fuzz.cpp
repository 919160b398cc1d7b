// What a modem says about an incoming call, as any modem or line may say
// it, and the caller's number against any stored one. A line's meaning
// does not depend on its letters' case; the digits compared are digits;
// two numbers are the same phone both ways round, and a number with any
// digits is its own phone.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "codes/ascii_case.h"
#include "fuzz_check.h"
#include "modem/caller_id.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string line = in.ConsumeRandomLengthString(300);
  const std::string stored = in.ConsumeRemainingBytesAsString();

  const CallerIdReport report = ReadCallerIdLine(line);
  FUZZ_CHECK(ReadCallerIdLine(AsciiLower(line)).kind == ReadCallerIdLine(AsciiUpper(line)).kind,
             "a line told by its letters' case");
  FUZZ_CHECK(report.kind == CallerIdReport::Kind::kNumber ||
                 report.kind == CallerIdReport::Kind::kName || report.text.empty(),
             "a report without a number or name carries text");

  for (const std::string& number : {line, stored, report.text}) {
    const std::string digits = ComparableDigits(number);
    FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string::npos,
               "a number compared by more than its digits");
    FUZZ_CHECK(SamePhone(number, number) == !digits.empty(), "a number not its own phone");
  }
  FUZZ_CHECK(SamePhone(line, stored) == SamePhone(stored, line), "a match that holds one way");
  if (report.kind == CallerIdReport::Kind::kNumber)
    FUZZ_CHECK(SamePhone(report.text, stored) == SamePhone(report.text, stored + " "),
               "a match told by a blank after the number");
  return 0;
}
