// The dial command for any prefix, number field, keypad number, call mode
// and no-prefix flag. The command is the dial head or the prefix followed
// by exactly the number part the call log records; an entry's number part
// is the end of its 30-character field; the flag always keeps the prefix out.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "modem/modem_control.h"
#include "stored/directory.h"
#include "stored/settings.h"

namespace {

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
  FUZZ_CHECK(start == head || start == settings.dialPrefix, "the command starts with neither");
  if (mode == CallMode::kEntry) {
    FUZZ_CHECK(EndsWith(PadCut(numberField, kNumberWidth), plan.number),
               "an entry's number part is not the end of its field");
    if (ignorePrefix) FUZZ_CHECK(start == head, "the no-prefix flag sent the prefix");
  } else {
    FUZZ_CHECK(plan.number == manualNumber, "the keypad's number changed");
    if (mode == CallMode::kManual) FUZZ_CHECK(start == head, "the keypad's Enter sent the prefix");
  }
  NumberUnderPrefix(numberField);
  return 0;
}
