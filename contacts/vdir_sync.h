// The sync of a desk's directory with a vdir, both ways in one step. A
// person is the entries of one card (next to each other with the same
// name, as the export makes them), known by the card's UID. What both sides
// held after the last sync is kept beside PHONELIS in VDIRSYNC.DAT, so that
// a sync can tell which side changed a person since: a change on one side
// goes to the other, a person changed on both keeps both versions.
#pragma once

#include <memory>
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
};

struct SyncRecord {
  std::string vdir;  // the vdir's absolute path
  std::vector<SyncedCard> cards;
};

// The file: "RINGDECK VDIR SYNC 1", "vdir PATH", then for each person
// "card UID FILE HASH COUNT" and COUNT records of 89 characters as PHONELIS
// holds them; lines end in CR LF, and UID, FILE and PATH are RecordWords.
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

// Merges `cards` (the vdir as read, one card to a file) and `table` (the
// directory) against `last`, the record of the last sync with this vdir.
// Nothing is lost either way: a person deleted on one side and changed on
// the other is kept; changed on both, the vdir's version is added to the
// desk's as more entries (and the card then holds both). A card with no
// number is none of the desk's business and stays as it is. `error` is set
// (and the plan empty) when two cards hold one UID.
SyncPlan PlanSync(const DirectoryTable& table, const std::vector<VdirCard>& cards,
                  const SyncRecord& last, std::string& error);
