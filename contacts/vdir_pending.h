// VDIRSYNC.DAT while a sync writes. Before a sync touches either side it
// records both the last sync's record and the one it is making; once both
// sides are written it records the new one alone. A sync killed (or out of
// disk room) in between leaves the pending record, and the next sync tells
// from the two sides as it finds them which person's change got through:
// so no card or entry a sync wrote is ever one the record does not know,
// and a deletion made after a broken sync is never undone.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "contacts/vdir_sync.h"

struct PendingSync {
  SyncRecord last;
  SyncRecord next;
  // The UIDs of the persons of `next` whose entries the desk is to get
  // (the others it held already).
  std::set<std::string> toDesk;
};

// "RINGDECK VDIR SYNC PENDING 1 N", "desk" and the UIDs of `toDesk` (as
// RecordWords), then the last sync's record in its N bytes, then the new
// one (both as FormatSyncRecord writes them); lines end in CR LF.
std::string FormatPendingSyncRecord(const PendingSync& pending);
bool IsPendingSyncRecord(std::string_view bytes);
// False with `error` set when the bytes are no such file.
bool ParsePendingSyncRecord(std::string_view bytes, PendingSync& pending, std::string& error);

// The record as the two sides now stand, `next`'s vdir. Each person of
// `next` whose change reached both sides (`reached`) is taken as `next`
// has it; one whose change did not is taken as `last` had it (by its UID),
// so that the next sync sees the change still to make, or not at all when
// `last` did not know it (the next sync then meets both sides afresh).
// A person of `last` that `next` no longer holds stays while its card is
// still in the vdir (`cardThere`): its removal did not get through.
SyncRecord SettledRecord(const SyncRecord& last, const SyncRecord& next,
                         const std::function<bool(const SyncedCard&)>& reached,
                         const std::function<bool(const SyncedCard&)>& cardThere);
