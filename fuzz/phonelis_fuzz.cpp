// PHONELIS as any file may hold it. Whatever is read is written back as a
// file that reads to the same table and writes the same bytes again; a
// file in the form the desk writes comes back byte for byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "stored/directory.h"

namespace {
// The form the desk writes: the count (1-1000, no leading zero) and CR LF,
// then that many records of 89 bytes without a line feed, each ended by
// CR LF, and nothing after them.
bool InDeskForm(const std::string& bytes) {
  std::size_t digits = bytes.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos || digits > 4 || bytes[0] == '0') return false;
  const int count = std::stoi(bytes.substr(0, digits));
  if (count > kMaxEntries || bytes.compare(digits, 2, "\r\n") != 0) return false;
  const std::size_t records = digits + 2;
  const std::size_t line = kEntryWidth + 2;
  if (bytes.size() != records + count * line) return false;
  for (int i = 0; i < count; ++i) {
    const std::size_t at = records + i * line;
    if (bytes.compare(at + kEntryWidth, 2, "\r\n") != 0) return false;
    if (bytes.find('\n', at) < at + kEntryWidth) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static auto table = std::make_unique<DirectoryTable>();
  static auto again = std::make_unique<DirectoryTable>();

  const bool whole = ParseDirectory(bytes, *table);
  FUZZ_CHECK(table->count >= 1 && table->count <= kMaxEntries, "count out of 1-1000");
  for (const DirectoryEntry& entry : table->slots)
    FUZZ_CHECK(entry.record.size() == static_cast<std::size_t>(kEntryWidth), "record width");

  const std::string written = FormatDirectory(*table);
  FUZZ_CHECK(ParseDirectory(written, *again), "a written PHONELIS reads as damaged");
  FUZZ_CHECK(again->count == table->count, "count changed on the way back");
  for (int i = 1; i <= table->count; ++i)
    FUZZ_CHECK(again->Entry(i) == table->Entry(i), "an entry changed on the way back");
  FUZZ_CHECK(FormatDirectory(*again) == written, "written twice, not the same bytes");
  if (InDeskForm(bytes)) {
    FUZZ_CHECK(whole, "a file in the desk's own form reads as damaged");
    FUZZ_CHECK(written == bytes, "a file in the desk's own form is not written back as it was");
  }
  return 0;
}
