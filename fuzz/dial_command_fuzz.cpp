// The dial command for any prefix, number field, keypad number, call mode
// and no-prefix flag. The command is the dial head or the prefix followed
// by exactly the number part the call log records; that part holds only
// what a dial string may, in the order the number gives it (an entry's,
// from the end of its 30-character field); no control byte and no ";" of
// the number's reach the modem; the flag always keeps the prefix out.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "modem/modem_control.h"
#include "stored/directory.h"
#include "stored/settings.h"

namespace {

constexpr std::string_view kDialable = "0123456789*#+,WTPwtp ()-.";

// `number` with what a dial string may not hold left out.
std::string Dialable(const std::string& number) {
  std::string kept;
  for (char c : number)
    if (kDialable.find(c) != std::string_view::npos) kept += c;
  return kept;
}

std::string NoControlBytes(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) kept += c;
  return kept;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Settings settings;
  settings.toneDial = in.ConsumeIntegralInRange<std::int16_t>(0, 2);
  const CallMode mode =
      in.PickValueInArray({CallMode::kEntry, CallMode::kManual, CallMode::kManualWithPrefix});
  const bool ignorePrefix = in.ConsumeBool();
  settings.dialPrefix = in.ConsumeRandomLengthString(40);
  const std::string numberField = in.ConsumeRandomLengthString(40);
  const std::string manualNumber = in.ConsumeRemainingBytesAsString();

  const DialPlan plan = DialCommand(settings, mode, ignorePrefix, numberField, manualNumber);
  const std::string head = settings.toneDial == 1 ? "ATDT" : "ATDP";
  FUZZ_CHECK(EndsWith(plan.command, plan.number), "the command does not end with its number");
  const std::string start = plan.command.substr(0, plan.command.size() - plan.number.size());
  FUZZ_CHECK(start == head || start == NoControlBytes(settings.dialPrefix),
             "the command starts with neither");
  FUZZ_CHECK(plan.command == NoControlBytes(plan.command), "a control byte reaches the modem");
  FUZZ_CHECK(plan.number == Dialable(plan.number), "the number part holds what is not dialled");
  if (mode == CallMode::kEntry) {
    const std::string field = PadCut(numberField, kNumberWidth);
    FUZZ_CHECK(EndsWith(Dialable(field), plan.number),
               "an entry's number part is not the end of its field");
    if (ignorePrefix) FUZZ_CHECK(start == head, "the no-prefix flag sent the prefix");
  } else {
    FUZZ_CHECK(plan.number == Dialable(manualNumber), "the keypad's number changed");
    if (mode == CallMode::kManual) FUZZ_CHECK(start == head, "the keypad's Enter sent the prefix");
  }
  NumberUnderPrefix(numberField);
  return 0;
}
