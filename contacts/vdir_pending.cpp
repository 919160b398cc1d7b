/*
 * Packs two sync records and a set of UIDs into one byte string, unpacks it, and works out the
 * single record that fits two sides only partly written. Each record's own text is left to
 * FormatSyncRecord and ParseSyncRecord; the frame round them is two lines, the first giving the
 * earlier record's length. SettledRecord asks its callbacks how far each card got.
 */
#include "contacts/vdir_pending.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kPendingMark = "RINGDECK VDIR SYNC PENDING 1 ";

}  // namespace

std::string FormatPendingSyncRecord(const PendingSync& pending) {
  const std::string before = FormatSyncRecord(pending.last);
  // The length is needed because an entry may hold any byte, CR LF too, so no separator could show
  // where the second record starts.
  std::string out = std::string(kPendingMark) + std::to_string(before.size()) + "\r\ndesk";
  for (const std::string& uid : pending.toDesk) out += " " + RecordWord(uid);
  return out + "\r\n" + before + FormatSyncRecord(pending.next);
}

bool IsPendingSyncRecord(std::string_view bytes) {
  return bytes.substr(0, kPendingMark.size()) == kPendingMark;
}

bool ParsePendingSyncRecord(std::string_view bytes, PendingSync& pending, std::string& error) {
  pending = {};
  const std::size_t end = bytes.find("\r\n");
  std::size_t size = 0;
  const char* digits = bytes.data() + kPendingMark.size();
  const char* digitsEnd = bytes.data() + (end == std::string_view::npos ? 0 : end);
  // The number must fill the line: "12x" stops from_chars early and is refused.
  if (!IsPendingSyncRecord(bytes) || end == std::string_view::npos || digits == digitsEnd ||
      std::from_chars(digits, digitsEnd, size).ptr != digitsEnd) {
    error = "line 1: not a record of a vdir sync";
    return false;
  }
  const std::size_t deskEnd = bytes.find("\r\n", end + 2);
  const std::string_view desk =
      bytes.substr(end + 2, deskEnd == std::string_view::npos ? 0 : deskEnd - end - 2);
  // A size beyond the remaining bytes is refused here, since the substr that starts after the
  // first record would throw.
  if (deskEnd == std::string_view::npos || desk.substr(0, 4) != "desk" ||
      (desk.size() > 4 && desk[4] != ' ') || size > bytes.size() - deskEnd - 2) {
    error = "line 2: no desk line";
    return false;
  }
  // Starts past "desk ": "desk a b" gives "a" and "b", a bare "desk" an empty set.
  for (std::size_t at = 5; at < desk.size();) {
    const std::size_t blank = std::min(desk.find(' ', at), desk.size());
    // Blanks side by side part no word: a UID is never empty.
    if (blank > at) pending.toDesk.insert(RecordWordText(desk.substr(at, blank - at)));
    at = blank + 1;
  }
  if (!ParseSyncRecord(bytes.substr(deskEnd + 2, size), pending.last, error)) {
    error = "the last sync's record: " + error;
    return false;
  }
  if (!ParseSyncRecord(bytes.substr(deskEnd + 2 + size), pending.next, error)) {
    error = "the new record: " + error;
    return false;
  }
  return true;
}

SyncRecord SettledRecord(const SyncRecord& last, const SyncRecord& next,
                         const std::function<bool(const SyncedCard&)>& reached,
                         const std::function<bool(const SyncedCard&)>& cardThere) {
  SyncRecord settled;
  settled.vdir = next.vdir;
  std::set<std::string> uids;
  for (const SyncedCard& card : next.cards) {
    // Noted even when the change did not get through, so the loop over `last` below cannot add the
    // person twice.
    uids.insert(card.uid);
    if (reached(card)) {
      settled.cards.push_back(card);
      continue;
    }
    for (const SyncedCard& before : last.cards) {
      if (before.uid == card.uid) {
        settled.cards.push_back(before);
        break;
      }
    }
  }
  for (const SyncedCard& before : last.cards) {
    if (uids.count(before.uid) == 0 && cardThere(before)) settled.cards.push_back(before);
  }
  return settled;
}
