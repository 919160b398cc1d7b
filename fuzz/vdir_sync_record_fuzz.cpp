// VDIRSYNC.DAT as any file may hold it, settled or pending. One that reads
// is written as a file that reads to the same record and writes the same
// bytes again; one that does not read says why.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/vdir_pending.h"
#include "contacts/vdir_sync.h"
#include "fuzz_check.h"

namespace {

// Cards are compared by position, so the same cards in another order count as a different record.
bool SameRecord(const SyncRecord& a, const SyncRecord& b) {
  if (a.vdir != b.vdir || a.cards.size() != b.cards.size()) return false;
  // The sizes were found equal above, so an index into a's cards is also in range for b's.
  for (std::size_t i = 0; i < a.cards.size(); ++i) {
    const SyncedCard& x = a.cards[i];
    const SyncedCard& y = b.cards[i];
    if (x.uid != y.uid || x.file != y.file || x.hash != y.hash || x.entries != y.entries ||
        x.before != y.before)
      return false;
  }
  return true;
}

// Passing IsPendingSyncRecord does not oblige the bytes to parse: a refusal here is accepted as
// long as it fills the error.
void CheckPending(std::string_view bytes) {
  PendingSync pending;
  std::string error;
  if (!ParsePendingSyncRecord(bytes, pending, error)) {
    FUZZ_CHECK(!error.empty(), "a pending file refused without a reason");
    return;
  }
  const std::string written = FormatPendingSyncRecord(pending);
  // Parsing into a fresh object keeps values of the first parse from standing in for something the
  // writer dropped.
  PendingSync again;
  FUZZ_CHECK(ParsePendingSyncRecord(written, again, error), "a written pending file does not read");
  FUZZ_CHECK(SameRecord(pending.last, again.last) && SameRecord(pending.next, again.next) &&
                 pending.toDesk == again.toDesk,
             "written and read: another pending record");
  FUZZ_CHECK(FormatPendingSyncRecord(again) == written, "written twice, not the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The kind is settled before any parsing, so pending bytes never reach ParseSyncRecord below.
  if (IsPendingSyncRecord(bytes)) {
    CheckPending(bytes);
    return 0;
  }
  SyncRecord record;
  std::string error;
  if (!ParseSyncRecord(bytes, record, error)) {
    FUZZ_CHECK(!error.empty(), "a file refused without a reason");
    return 0;
  }
  const std::string written = FormatSyncRecord(record);
  SyncRecord again;
  FUZZ_CHECK(ParseSyncRecord(written, again, error), "a written VDIRSYNC.DAT does not read");
  FUZZ_CHECK(SameRecord(record, again), "written and read: another record");
  // The second writing is held against the first, not against the input, so an input that reads
  // but is laid out otherwise than the writer would passes.
  FUZZ_CHECK(FormatSyncRecord(again) == written, "written twice, not the same bytes");
  return 0;
}
