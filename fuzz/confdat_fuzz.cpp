// CONFDAT.DAT as any file may hold it, and every setting the setup screen
// can make. What is read is written as a file that reads to the same
// settings and writes the same bytes again; what the setup screen makes
// reads back exactly as it was saved.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "codes/field_character_set.h"
#include "fuzz_check.h"
#include "stored/settings.h"

namespace {

constexpr std::array<std::int32_t, 4> kSpeeds = {300, 1200, 2400, 9600};

void CheckWrittenFileReadsBack(const Settings& s, const char* what) {
  const std::string bytes = FormatSettings(s);
  const Settings back = ParseSettings(bytes, true, false, 300);
  FUZZ_CHECK(back == s, what);
  FUZZ_CHECK(FormatSettings(back) == bytes, "written, read and written again: not the same bytes");
}

// A text as typed into the setup screen's field: characters of the field
// set, at most 30.
std::string TypedText(FuzzedDataProvider& in) {
  std::string text;
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 30);
  const std::string_view allowed = FieldCharacterSet();
  for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i)
    text += allowed[in.ConsumeIntegralInRange<std::size_t>(0, allowed.size() - 1)];
  return SettingText(text);
}

Settings SetupScreenSettings(FuzzedDataProvider& in) {
  Settings s;
  ColourScheme& c = s.colours;
  for (std::int16_t* fg : {&c.linesFg, &c.titleFg, &c.normalFg, &c.highlightFg})
    *fg = in.ConsumeIntegralInRange<std::int16_t>(0, 15);
  for (std::int16_t* bg : {&c.screenBg, &c.titleBg, &c.normalBg, &c.highlightBg})
    *bg = in.ConsumeIntegralInRange<std::int16_t>(0, 7);
  s.comPort = in.ConsumeIntegralInRange<std::int16_t>(1, 4);
  s.logCalls = in.ConsumeIntegralInRange<std::int16_t>(1, 2);
  s.toneDial = in.ConsumeIntegralInRange<std::int16_t>(1, 2);
  s.hangupWait = in.ConsumeIntegralInRange<std::int16_t>(0, 60);
  s.commandDelay = in.ConsumeIntegralInRange<std::int16_t>(0, 99);
  s.speakerVolume = in.ConsumeIntegralInRange<std::int16_t>(0, 3);
  s.modemSpeed = in.PickValueInArray(kSpeeds);
  s.dialPrefix = TypedText(in);
  s.modemSetupString = TypedText(in);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    FuzzedDataProvider in(data + 1, size - 1);
    CheckWrittenFileReadsBack(SetupScreenSettings(in), "a saved setting did not read back");
    return 0;
  }
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool speedGiven = data[0] & 2;
  const Settings read = ParseSettings(bytes, true, speedGiven, kSpeeds[(data[0] >> 2) & 3]);
  bool knownSpeed = false;
  for (std::int32_t speed : kSpeeds) knownSpeed = knownSpeed || read.modemSpeed == speed;
  FUZZ_CHECK(knownSpeed, "a speed other than 300, 1200, 2400 or 9600");
  FUZZ_CHECK(read.dialPrefix.size() <= 30 && read.modemSetupString.size() <= 30,
             "a text over 30 characters");
  CheckWrittenFileReadsBack(read, "settings read from a file did not read back once written");
  return 0;
}
