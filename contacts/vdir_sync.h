// The sync of a desk's directory with a vdir, both ways in one step. A
// person is a card's UID: the entries the last sync made of that card stay
// that person wherever a sort moves them, and two cards of one name stay
// two persons. Entries the last sync did not know are one person when they
// are next to each other with the same name, as the export makes them.
// What both sides held after the last sync is kept beside PHONELIS in
// VDIRSYNC.DAT, so that a sync can tell which side changed a person since:
// a change on one side goes to the other, and a person changed on both is
// merged field by field, a field changed on both keeping both versions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/vdir.h"
#include "stored/directory.h"

constexpr std::string_view kSyncRecordName = "VDIRSYNC.DAT";

// One person as both sides held it after the last sync.
struct SyncedCard {
  std::string uid;
  std::string file;  // the card's file in the vdir
  std::string hash;  // ContentHash of that file's bytes
  std::vector<DirectoryEntry> entries;
  // When the sync wrote the card: what the card gave the desk before, which
  // is what the server still holds until vdirsyncer sends the new card. A
  // card replaced before that (vdirsyncer's "b wins") is merged against it,
  // so that the desk's change is not undone.
  std::optional<std::vector<DirectoryEntry>> before;
};

struct SyncRecord {
  std::string vdir;  // the vdir's absolute path; empty before the first sync with it
  std::vector<SyncedCard> cards;
};

// The file: "RINGDECK VDIR SYNC 2", "vdir PATH", then for each person
// "card UID FILE HASH COUNT" and COUNT records of 89 characters as PHONELIS
// holds them, and for a card just written "before COUNT" and its records;
// lines end in CR LF, and UID, FILE and PATH are RecordWords. A file of
// version 1 (no "before") reads as well.
std::string FormatSyncRecord(const SyncRecord& record);
// False with `error` set when the bytes are no such file.
bool ParseSyncRecord(std::string_view bytes, SyncRecord& record, std::string& error);

struct SyncCounts {
  int deskAdded = 0, deskChanged = 0, deskRemoved = 0;  // persons
  int vdirAdded = 0, vdirChanged = 0, vdirRemoved = 0;  // cards
  int bothChanged = 0;
};

// What a sync does: the directory it leaves, the card files to write and
// to remove, the new record, and a line for each thing the user should know
// ("Ann Lee (ann.vcf): changed here and in the vdir: ...").
struct SyncPlan {
  std::unique_ptr<DirectoryTable> table = std::make_unique<DirectoryTable>();
  bool deskChanged = false;
  std::vector<std::pair<std::string, std::string>> writes;  // file, bytes
  std::vector<std::string> removals;
  SyncRecord record;
  SyncCounts counts;
  std::vector<std::string> remarks;
  std::vector<std::string> leftOut;  // cards the full directory had no room for
};

// A person of the desk: its entries (in the directory's order) and where
// they are, with the card of the last sync they are (an index into
// `last.cards`; -1 for entries the last sync did not know).
struct DeskPerson {
  int synced = -1;
  std::vector<int> at;  // from 0
  std::vector<DirectoryEntry> entries;
};

// The directory's persons against the last sync: an entry as the last sync
// left it is that card's, wherever it is now; one changed or added next to
// an entry of the same name is that entry's person; a person renamed in
// place (its entries replaced by ones of another name that keep a number or
// the notes) keeps its card.
std::vector<DeskPerson> DeskPersons(const DirectoryTable& table, const SyncRecord& last);

// Merges `cards` (the vdir as read, one card to a file) and `table` (the
// directory) against `last`, the record of the last sync with this vdir.
// Nothing is lost either way: a person deleted on one side and changed on
// the other is kept; changed on both, the two are merged field by field,
// and an entry changed on both sides is kept in both versions (and the card
// then holds both). A card removed is named in the remarks. A card with no
// number is none of the desk's business and stays as it is. A card ReadVdir
// left `readLater` is read only where the sync needs what it gives. `error`
// is set (and the plan empty) when two cards hold one UID, or a card read so
// late cannot be read.
SyncPlan PlanSync(const DirectoryTable& table, const std::vector<VdirCard>& cards,
                  const SyncRecord& last, std::string& error);
