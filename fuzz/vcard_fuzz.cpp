// The vCard reader over any file, then the import of what it read and the
// way back out and in again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contacts/vcard_reader.h"
#include "contacts_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckContactsRead(ReadVcards(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
