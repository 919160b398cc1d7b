// The whole desk over the test fakes: a PHONELIS and a CONFDAT.DAT from
// the input (or none), a modem that answers with the input's replies, a
// printer and programs that may fail, and the input's key stream, from
// start-up (the title for one input in 16) through every screen to shutdown. The table stays
// within its bounds, and whatever the desk saved reads back to itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "desk/desk.h"
#include "desk_harness.h"
#include "fuzz_check.h"
#include "program/driver.h"
#include "stored/directory.h"
#include "stored/settings.h"

namespace {

void CheckSavedDirectory(const DeskInput& input) {
  std::string bytes;
  if (!ReadFolderFile("PHONELIS", bytes)) return;
  if (input.HasPhonelis() && bytes == input.phonelis) return;  // never saved
  auto table = std::make_unique<DirectoryTable>();
  FUZZ_CHECK(ParseDirectory(bytes, *table), "a PHONELIS the desk wrote reads as damaged");
  FUZZ_CHECK(FormatDirectory(*table) == bytes, "a PHONELIS the desk wrote is not in its form");
}

void CheckSavedSettings(const DeskInput& input) {
  std::string bytes;
  if (!ReadFolderFile("CONFDAT.DAT", bytes)) return;
  if (input.HasConfdat() && bytes == input.confdat) return;
  FUZZ_CHECK(FormatSettings(ParseSettings(bytes, true, false, 300)) == bytes,
             "a CONFDAT.DAT the desk wrote does not read back to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DeskInput input = SplitDeskInput(data, size);
  PrepareFolder(input);
  FuzzServices services(input);
  {
    std::unique_ptr<Desk> desk = MakeDesk(services, input);
    RunDriver(*desk, StartUp(*desk, input.PlaysTitle()));
    const DirectoryTable& table = desk->table;
    FUZZ_CHECK(table.count >= 1 && table.count <= kMaxEntries, "count out of 1-1000");
    FUZZ_CHECK(table.current >= 1 && table.current <= table.count,
               "current entry out of the table");
  }
  CheckSavedDirectory(input);
  CheckSavedSettings(input);
  return 0;
}
