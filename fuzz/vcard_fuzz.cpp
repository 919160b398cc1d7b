// The vCard reader over any file, as rdk14-contacts reads one (made UTF-8
// by its byte order mark first), then the import of what it read and the
// way back out and in again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "contacts/vcard.h"
#include "contacts_checks.h"
#include "text/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FileText text =
      FileTextToUtf8(std::string_view(reinterpret_cast<const char*>(data), size), std::nullopt);
  if (!text.error.empty()) return 0;
  CheckContactsRead(ReadVcards(text.utf8, text.converted));
  return 0;
}
