// Any directory a PHONELIS can hold, exported as vCard and as CSV and
// imported again into a new desk's folder: the same directory, and
// exported again, the same files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "contacts_checks.h"
#include "stored/directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto table = std::make_unique<DirectoryTable>();
  ParseDirectory(std::string(reinterpret_cast<const char*>(data), size), *table);
  CheckExportedAndImportedAgain(*table);
  return 0;
}
