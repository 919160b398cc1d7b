// Both programs' command lines. rdk14's switches are the same in either
// case and give only the speeds it knows, and its arguments either run the
// desk on a folder they name or say what is wrong; rdk14-contacts either
// gives options it can carry out or says why not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codes/ascii_case.h"
#include "contacts/command_line.h"
#include "fuzz_check.h"
#include "program/switches.h"

namespace {

bool SameOptions(const StartupOptions& a, const StartupOptions& b) {
  return a.monochrome == b.monochrome && a.noModem == b.noModem && a.snowCheck == b.snowCheck &&
         a.irq == b.irq && a.modemSpeed == b.modemSpeed && a.switchGiven == b.switchGiven &&
         a.speedGiven == b.speedGiven;
}

void CheckDeskTail(const std::string& tail, bool monochrome) {
  const StartupOptions options = ScanSwitches(tail, monochrome);
  FUZZ_CHECK(SameOptions(options, ScanSwitches(AsciiLower(tail), monochrome)),
             "a switch reads otherwise in small letters");
  const std::int32_t speed = options.modemSpeed;
  FUZZ_CHECK(speed == 300 || speed == 1200 || speed == 2400 || speed == 9600, "an unknown speed");
  if (tail.find_first_not_of(' ') == std::string::npos)
    FUZZ_CHECK(!WantsUsage(tail, options), "a blank command line asks for the usage text");
}

void CheckDeskArgs(const std::vector<std::string>& args) {
  const CommandLine line = ReadCommandLine(args);
  FUZZ_CHECK((line.action == CommandLine::Action::kMistake) == !line.mistake.empty(),
             "a mistake without its sentence, or a sentence without a mistake");
  if (line.action != CommandLine::Action::kRun) return;
  FUZZ_CHECK(!WantsUsage(line.tail, ScanSwitches(line.tail, false)), "runs on a tail of no switch");
  bool named = line.folder == ".";
  for (const std::string& arg : args) named = named || line.folder == arg;
  FUZZ_CHECK(named, "a folder that is none of the arguments");
}

void CheckContactsArgs(const std::vector<std::string>& args) {
  using Command = ContactsOptions::Command;
  std::string error;
  const std::optional<ContactsOptions> options = ParseContactsCommandLine(args, error);
  FUZZ_CHECK(options.has_value() != !error.empty(), "neither options nor a reason, or both");
  if (!options) return;
  const std::size_t files = options->files.size();
  const bool vdir = options->vdir.has_value();
  switch (options->command) {
    case Command::kImport:
      FUZZ_CHECK(files > 0 || vdir, "an import of nothing");
      break;
    case Command::kExport:
      FUZZ_CHECK(files == (vdir ? 0u : 1u), "an export to no place or to two");
      break;
    case Command::kSync:
      FUZZ_CHECK(vdir && files == 0, "a sync without its vdir, or with files");
      break;
    case Command::kHelp:
    case Command::kVersion:
      return;
  }
  for (const std::string& file : options->files)
    FUZZ_CHECK(FormatOf(file, *options) != nullptr, "a file whose format is not known");
  FUZZ_CHECK(!options->folder.empty(), "an empty folder");
}

}  // namespace

// The input's zero bytes separate the arguments; rdk14 sees them joined by
// blanks, as its command tail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(arg);
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) tail += (i > 0 ? " " : "") + args[i];
  CheckDeskTail(tail, size % 2 == 1);
  CheckDeskArgs(args);
  CheckContactsArgs(args);
  return 0;
}
