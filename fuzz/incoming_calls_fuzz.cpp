// What a softphone agent prints, as any agent may print it: whatever a
// line says, the caller's number is digits (with a leading +), the name
// printable ASCII, and the report to the desk is the same lines of the
// same form, none added by what the caller chose to be called.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "softmodem/incoming_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const AgentNews news = ReadAgentLine(line);
  const AgentCaller& caller = news.caller;
  FUZZ_CHECK(caller.number.find_first_not_of("+0123456789") == std::string::npos &&
                 caller.number.find('+', 1) == std::string::npos,
             "a number of more than digits");
  for (char c : caller.name)
    FUZZ_CHECK(c >= 0x20 && c < 0x7F, "a name of more than printable ASCII");
  FUZZ_CHECK(
      news.kind == AgentNews::Kind::kIncoming || (caller.number.empty() && caller.name.empty()),
      "a caller without a call");

  std::tm when{};
  const std::string report = CallerIdReport(caller, when);
  std::size_t lines = 0;
  for (std::size_t at = report.find("\r\n"); at != std::string::npos;
       at = report.find("\r\n", at + 2))
    ++lines;
  FUZZ_CHECK(lines == (caller.name.empty() ? 6u : 7u), "the report's lines changed by the caller");
  FUZZ_CHECK(report.find_first_of("\r\n", 0) == 0 && report.find('\n', 0) == 1,
             "the report does not begin a line of its own");
  return 0;
}
