// The three finders as a user types into them: the directory's find over
// a PHONELIS from the input, the area-code finder and the time-zone finder,
// each with the input's keys until it is left. The highlighted entry stays
// in the table whatever was searched for.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "accessories/screens.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk_harness.h"
#include "directory/screens.h"
#include "fuzz_check.h"

namespace {

using Screen = Next (*)(Desk&);
constexpr Screen kFinders[] = {FindScreen, AreaCodes, TimeZones};

}  // namespace

// The first byte picks the finder; the rest is a desk's input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const DeskInput input = SplitDeskInput(data + 1, size - 1);
  PrepareFolder(input);
  FuzzServices services(input);
  std::unique_ptr<Desk> desk = MakeDesk(services, input);
  LoadDirectory(*desk);
  DrawMainScreen(*desk);
  try {
    kFinders[data[0] % 3](*desk);
  } catch (const ShutdownRequested&) {
    // The keys ran out inside the finder.
  }
  const DirectoryTable& table = desk->table;
  FUZZ_CHECK(table.current >= 1 && table.current <= table.count, "current entry out of the table");
  return 0;
}
