#include "contacts/vdir_command.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "codes/ascii_case.h"
#include "contacts/command_support.h"
#include "contacts/content_hash.h"
#include "contacts/directory_import.h"
#include "contacts/vcard.h"
#include "contacts/vdir.h"
#include "contacts/vdir_pending.h"
#include "contacts/vdir_sync.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

bool VdirFolder(const std::string& vdir, bool create, std::ostream& err) {
  std::error_code ec;
  if (fs::is_directory(vdir, ec)) return true;
  // symlink_status does not follow a link, so a link to nowhere counts as something present and no
  // folder is made. A link to a real folder has already passed the test above.
  if (create && !fs::exists(fs::symlink_status(vdir, ec)) && fs::create_directories(vdir, ec)) {
    return true;
  }
  err << kProgram << "there is no folder " << vdir << kNothingWritten << '\n';
  return false;
}

// A file of the vdir as it stands now; a file that cannot be read counts as
// one to leave alone.
SeenFile SeenNow(const fs::path& vdir, const std::string& file) {
  SeenFile seen;
  std::string error;
  if (!ReadFolderFile(vdir, file, seen, error)) seen.kind = SeenFile::Kind::kOther;
  return seen;
}

// Files are written only when their bytes change: vdirsyncer takes a file
// written anew as a card changed, and sends it to the server again.
bool Differs(const SeenFile& seen, const std::string& bytes) {
  return seen.kind != SeenFile::Kind::kRead || seen.bytes != bytes;
}

// The export's record, never written through a link.
FolderChangeResult WriteExportRecord(const fs::path& vdir, const std::vector<WrittenCard>& cards) {
  const std::string name(kExportRecordName);
  return ReplaceFolderFile(vdir, name, FormatExportRecord(cards), SeenNow(vdir, name));
}

// Whether the desk holds `synced`'s entries, next to each other as a sync
// writes a person.
bool DeskHolds(const std::vector<DirectoryEntry>& desk, const SyncedCard& synced) {
  return synced.entries.empty() || std::search(desk.begin(), desk.end(), synced.entries.begin(),
                                               synced.entries.end()) != desk.end();
}

std::vector<DirectoryEntry> DeskEntries(const DirectoryTable& table) {
  std::vector<DirectoryEntry> entries;
  for (int i = 1; i <= table.count; ++i) entries.push_back(table.Entry(i));
  return entries;
}

// The record a sync broken off left, as the two sides now stand: a person
// of the new record counts as written when its card file holds the bytes
// recorded and the desk held it already or holds it now. (The desk may
// have been changed since the break: a person it was to get and does not
// hold counts as not written, the change then made here against the last
// sync's.)
SyncRecord SettledAfterBreak(const PendingSync& pending, const DirectoryTable& table,
                             const std::vector<VdirCard>& cards) {
  std::map<std::string, std::string> hashes;  // file, hash
  for (const VdirCard& card : cards) hashes[card.file] = ContentHash(card.bytes);
  const std::vector<DirectoryEntry> desk = DeskEntries(table);
  auto reached = [&](const SyncedCard& synced) {
    auto hash = hashes.find(synced.file);
    return hash != hashes.end() && hash->second == synced.hash &&
           (pending.toDesk.count(synced.uid) == 0 || DeskHolds(desk, synced));
  };
  auto cardThere = [&](const SyncedCard& synced) { return hashes.count(synced.file) > 0; };
  return SettledRecord(pending.last, pending.next, reached, cardThere);
}

std::string AbsoluteVdir(const std::string& vdir) {
  std::error_code ec;
  return fs::absolute(vdir, ec).lexically_normal().string();
}

// The record of the last sync with `vdir`; an empty one when there is none
// or it was of another vdir (every person then meets its card afresh, and
// nothing is removed on either side). A record that a sync broken off left
// is settled against the vdir's cards as they stand: `cards`, or read here
// when there are none to hand (an export).
bool ReadSyncRecord(const ContactsOptions& options, const std::string& vdir,
                    const DirectoryTable& table, const std::vector<VdirCard>* cards,
                    SyncRecord& record, std::ostream& err, bool* wasPending = nullptr) {
  const fs::path path = ResolveFileName(options.folder, kSyncRecordName);
  std::string bytes;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  std::string error;
  bool read = ReadWholeFile(path, bytes);
  if (read && IsPendingSyncRecord(bytes)) {
    if (wasPending) *wasPending = true;
    PendingSync pending;
    read = ParsePendingSyncRecord(bytes, pending, error);
    std::vector<VdirCard> own;
    if (read && pending.next.vdir != vdir) return true;  // another vdir's: none for this one
    if (read && cards == nullptr) {
      read = ReadVdir(vdir, std::nullopt, true, own, error, true);
      cards = &own;
    }
    if (read) record = SettledAfterBreak(pending, table, *cards);
  } else if (read) {
    read = ParseSyncRecord(bytes, record, error);
  }
  if (!read) {
    err << kProgram << "cannot read " << path.string() << (error.empty() ? "" : ": " + error)
        << " (remove it to sync as for the first time)" << kNothingWritten << '\n';
    return false;
  }
  if (record.vdir != vdir) record = {};
  return true;
}

// The hash of each card file the sync record names for `vdir` (both
// records of a sync broken off): the cards ReadVdir may leave to be read
// when needed. Only that: read before the lock, and nothing when it cannot
// be read; the record itself is read under the lock.
std::map<std::string, std::string> RecordedHashes(const ContactsOptions& options,
                                                  const std::string& vdir) {
  std::map<std::string, std::string> hashes;
  std::string bytes, error;
  if (!ReadWholeFile(ResolveFileName(options.folder, kSyncRecordName), bytes)) return hashes;
  PendingSync pending;
  SyncRecord record;
  std::vector<const SyncRecord*> records;
  if (IsPendingSyncRecord(bytes)) {
    if (ParsePendingSyncRecord(bytes, pending, error)) records = {&pending.last, &pending.next};
  } else if (ParseSyncRecord(bytes, record, error)) {
    records = {&record};
  }
  for (const SyncRecord* known : records) {
    if (known->vdir != vdir) continue;
    for (const SyncedCard& card : known->cards) hashes[card.file] = card.hash;
  }
  return hashes;
}

struct CardToWrite {
  std::string file;
  std::string bytes;
  SeenFile seen;  // what stands under its name now
};

struct CardToRemove {
  WrittenCard card;
  SeenFile seen;
};

struct ExportPlan {
  std::vector<CardToWrite> cards;
  std::vector<CardToWrite> synced;  // the sync's cards, changed: never the export's to remove
  int persons = 0;
  std::vector<CardToRemove> removals;
  std::vector<std::string> remarks;
  int entries = 0;
};

std::vector<ExportedEntry> Exported(const std::vector<DirectoryEntry>& entries) {
  std::vector<ExportedEntry> out;
  for (const DirectoryEntry& entry : entries) out.push_back(ExportedOf(entry));
  return out;
}

// A person the sync with this vdir knows goes to its own card, which keeps
// what the desk does not hold (and stays the sync's: no export removes it).
void PlanSyncedCard(const fs::path& vdir, const SyncedCard& synced, const DeskPerson& person,
                    ExportPlan& plan) {
  SeenFile seen = SeenNow(vdir, synced.file);
  if (seen.kind != SeenFile::Kind::kRead) {
    std::string bytes = FormatVcard(Exported(person.entries), synced.uid);
    plan.synced.push_back({synced.file, std::move(bytes), std::move(seen)});
    return;
  }
  ImportCounts counts;
  std::vector<DirectoryEntry> gives = EntriesOf(ReadVcards(seen.bytes), counts);
  if (gives == person.entries) return;
  std::string bytes = CardWithEntries(seen.bytes, Exported(gives), Exported(person.entries));
  plan.synced.push_back({synced.file, std::move(bytes), std::move(seen)});
}

// The cards of the directory, and which of an earlier export's files go.
// Where the folder syncs with this vdir, a person the sync knows is written
// to its own card, not to another one of its name.
ExportPlan PlanExport(const DirectoryTable& table, const fs::path& vdir,
                      const std::vector<WrittenCard>& earlier, const SyncRecord& synced) {
  ExportPlan plan;
  std::vector<ExportedEntry> entries = ExportEntries(table);
  plan.entries = static_cast<int>(entries.size());
  std::set<std::string> uids;
  std::set<std::string> files;
  for (const SyncedCard& card : synced.cards) {
    uids.insert(card.uid);
    files.insert(card.file);
  }
  std::vector<DeskPerson> persons = DeskPersons(table, synced);
  plan.persons = static_cast<int>(persons.size());
  for (const DeskPerson& person : persons) {
    if (person.synced >= 0) {
      PlanSyncedCard(vdir, synced.cards[person.synced], person, plan);
      continue;
    }
    std::vector<ExportedEntry> exported = Exported(person.entries);
    std::string uid = PersonUid(PersonNameOf(exported), uids);
    uids.insert(uid);
    files.insert(CardFileName(uid));
    plan.cards.push_back(
        {CardFileName(uid), FormatVcard(exported, uid), SeenNow(vdir, CardFileName(uid))});
  }
  // A record may name a file twice (its bytes before and after an export
  // that was broken off): either is the export's own.
  std::map<std::string, std::set<std::string>> hashes;
  for (const WrittenCard& card : earlier) {
    if (files.count(card.file) == 0) hashes[card.file].insert(card.hash);
  }
  for (const auto& [file, known] : hashes) {
    SeenFile seen = SeenNow(vdir, file);
    if (seen.kind != SeenFile::Kind::kRead) continue;
    std::string hash = ContentHash(seen.bytes);
    if (known.count(hash) > 0) {
      plan.removals.push_back({{file, hash}, std::move(seen)});
    } else {
      plan.remarks.push_back(file + ": changed since it was exported; left as it is");
    }
  }
  return plan;
}

// The record written before any card, so that a kill leaves no card of the
// export's that the next export would not know for its own: the earlier
// files and those about to be written, by their new bytes.
std::vector<WrittenCard> RecordBeforeWriting(const ExportPlan& plan,
                                             const std::vector<WrittenCard>& earlier) {
  std::vector<WrittenCard> record = earlier;
  for (const CardToWrite& card : plan.cards) {
    if (Differs(card.seen, card.bytes)) record.push_back({card.file, ContentHash(card.bytes)});
  }
  return record;
}

// What an export carries from one step to the next: its plan, the record
// it leaves (the cards it owns once done) and the figures of its report.
struct ExportRun {
  ExportPlan plan;
  std::vector<WrittenCard> record;
  int written = 0;
  int removed = 0;
};

// The export's record saved in the vdir, or the failure told, with
// `after` saying what it leaves behind.
bool SaveExportRecord(const std::string& vdir, const std::vector<WrittenCard>& record,
                      const char* after, std::ostream& err) {
  if (FolderChangeResult saved = WriteExportRecord(vdir, record);
      saved.outcome != FolderChange::kDone) {
    err << kProgram << "cannot write " << (fs::path(vdir) / kExportRecordName).string() << ": "
        << (saved.error.empty() ? "changed by another program" : saved.error) << after << '\n';
    return false;
  }
  return true;
}

// The directory read and the export planned against the vdir's earlier
// export (`earlier`, its record) and the folder's sync with the vdir.
// Nothing is written here but a missing vdir folder.
bool PlanVdirExport(const ContactsOptions& options, ExportPlan& plan,
                    std::vector<WrittenCard>& earlier, std::ostream& err) {
  const std::string& vdir = *options.vdir;
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, true, *table, err)) return false;
  if (!VdirFolder(vdir, !options.dryRun, err)) return false;
  RemoveVdirCommandLeftovers(options);
  SeenFile recordFile = SeenNow(vdir, std::string(kExportRecordName));
  if (recordFile.kind == SeenFile::Kind::kRead) earlier = ParseExportRecord(recordFile.bytes);
  SyncRecord synced;
  if (!ReadSyncRecord(options, AbsoluteVdir(vdir), *table, nullptr, synced, err)) return false;
  plan = PlanExport(*table, vdir, earlier, synced);
  return true;
}

// The record that names the cards about to be written, saved before any
// of them (see RecordBeforeWriting); left alone when they add nothing to it.
bool SaveRecordBeforeWriting(const std::string& vdir, const ExportPlan& plan,
                             const std::vector<WrittenCard>& earlier, std::ostream& err) {
  const std::vector<WrittenCard> before = RecordBeforeWriting(plan, earlier);
  return before.size() <= earlier.size() || SaveExportRecord(vdir, before, kNothingWritten, err);
}

// The cards whose bytes change, and the sync's changed cards, written
// beside their names and put in place together.
bool WriteExportCards(const ContactsOptions& options, ExportRun& run, std::ostream& err) {
  const std::string& vdir = *options.vdir;
  FolderWrites writes(vdir);
  auto write = [&](const CardToWrite& card) {
    ++run.written;
    if (options.dryRun) return true;
    if (std::string error = writes.Add(card.file, card.bytes, card.seen); !error.empty()) {
      err << kProgram << "cannot write " << (fs::path(vdir) / card.file).string() << ": " << error
          << kNothingWritten << '\n';
      return false;
    }
    return true;
  };
  for (const CardToWrite& card : run.plan.cards) {
    run.record.push_back({card.file, ContentHash(card.bytes)});
    if (Differs(card.seen, card.bytes) && !write(card)) return false;
  }
  for (const CardToWrite& card : run.plan.synced) {
    if (!write(card)) return false;
  }
  std::vector<std::string> changed;
  if (std::string error = writes.PutInPlace(changed); !error.empty()) {
    err << kProgram << "cannot write the cards in " << vdir << ": " << error
        << "; run the export again" << '\n';
    return false;
  }
  for (const std::string& file : changed) {
    // Someone else's file now: neither written nor the export's.
    --run.written;
    std::erase_if(run.record, [&](const WrittenCard& card) { return card.file == file; });
    run.plan.remarks.push_back(file + ": changed while the export ran; left for the next one");
  }
  return true;
}

// The earlier export's files that go, each while it still holds what the
// export wrote.
void RemoveEarlierCards(const ContactsOptions& options, ExportRun& run) {
  for (const CardToRemove& removal : run.plan.removals) {
    if (options.dryRun) {
      ++run.removed;
      continue;
    }
    FolderChangeResult gone = RemoveFolderFile(*options.vdir, removal.card.file, removal.seen);
    if (gone.outcome == FolderChange::kDone) {
      ++run.removed;
    } else {
      // Still this export's: the next one tries again.
      run.plan.remarks.push_back(removal.card.file + (gone.outcome == FolderChange::kChanged
                                                          ? ": changed while the export ran; left"
                                                          : ": cannot be removed"));
      if (gone.outcome == FolderChange::kFailed) run.record.push_back(removal.card);
    }
  }
}

bool SaveRecordAfterWriting(const std::string& vdir, const std::vector<WrittenCard>& record,
                            std::ostream& err) {
  // One fsync of the vdir for all the cards, before the record.
  if (FileResult synced = SyncFolderOnce(vdir); !synced) {
    err << kProgram << "cannot write " << vdir << ": " << synced.error
        << "; run the export again" << '\n';
    return false;
  }
  return SaveExportRecord(vdir, record, " (the cards are written; run the export again)", err);
}

void ReportExport(const ContactsOptions& options, const ExportRun& run, std::ostream& err) {
  const ExportPlan& plan = run.plan;
  if (options.quiet && run.written == 0 && plan.removals.empty() && plan.remarks.empty()) return;
  err << (options.dryRun ? "would export " : "exported ")
      << Counted(plan.entries, "entry", "entries") << " to " << *options.vdir << " as "
      << Counted(plan.persons, "card", "cards") << " (" << run.written
      << (options.dryRun ? " to write, " : " written, ") << run.removed
      << (options.dryRun ? " to remove)" : " removed)") << '\n';
  for (const std::string& remark : plan.remarks) err << "  " << remark << '\n';
}

}  // namespace

// The record that names every card first, then the cards, then the old
// cards removed, then the record as it settled: a kill anywhere leaves no
// card of the export's that the next export would not know for its own.
int ExportVdir(const ContactsOptions& options, std::ostream& err) {
  const std::string& vdir = *options.vdir;
  ExportRun run;
  std::vector<WrittenCard> earlier;
  if (!PlanVdirExport(options, run.plan, earlier, err)) return kFailed;
  if (!options.dryRun && !SaveRecordBeforeWriting(vdir, run.plan, earlier, err)) return kFailed;
  if (!WriteExportCards(options, run, err)) return kFailed;
  RemoveEarlierCards(options, run);
  if (!options.dryRun && !SaveRecordAfterWriting(vdir, run.record, err)) return kFailed;
  ReportExport(options, run, err);
  return kDone;
}

namespace {

// The six counts are given even when they are zero; the parts in brackets and the indented lines
// appear only when there is something to tell. `dryRun` changes the verb alone.
std::string SyncSummary(const std::string& vdir, const SyncPlan& plan, bool dryRun) {
  const SyncCounts& c = plan.counts;
  std::string text = std::string(dryRun ? "would sync " : "synced ") + vdir + ": the directory " +
                     std::to_string(c.deskAdded) + " added, " + std::to_string(c.deskChanged) +
                     " changed, " + std::to_string(c.deskRemoved) + " removed; the vdir " +
                     std::to_string(c.vdirAdded) + " added, " + std::to_string(c.vdirChanged) +
                     " changed, " + std::to_string(c.vdirRemoved) + " removed";
  if (c.bothChanged > 0) {
    text +=
        " (" + Counted(c.bothChanged, "person", "persons") + " changed on both sides: both kept)";
  }
  if (!plan.leftOut.empty()) {
    text += " (" + Counted(static_cast<int>(plan.leftOut.size()), "card", "cards") +
            " left out: the directory is full (1000 entries))";
  }
  text += '\n';
  for (const std::string& remark : plan.remarks) text += "  " + remark + '\n';
  for (const std::string& card : plan.leftOut) text += "  left out: " + card + '\n';
  return text;
}

bool WriteSyncRecord(const ContactsOptions& options, const std::string& bytes, const char* again,
                     std::ostream& err) {
  const fs::path record = ResolveFileName(options.folder, kSyncRecordName);
  if (FileResult saved = WriteFileAtomically(record, bytes); !saved) {
    err << kProgram << "cannot write " << record.string() << ": " << saved.error << again << '\n';
    return false;
  }
  return true;
}

constexpr const char* kSyncAgain = "; run the sync again to finish it";

// The record that holds the last sync's and this one's, written before
// anything else; it names the persons the desk is still to get.
bool WritePendingRecord(const ContactsOptions& options, const SyncRecord& last,
                        const SyncRecord& next, const DirectoryTable& table, std::ostream& err) {
  PendingSync pending{last, next, {}};
  const std::vector<DirectoryEntry> desk = DeskEntries(table);
  for (const SyncedCard& synced : next.cards) {
    if (!DeskHolds(desk, synced)) pending.toDesk.insert(synced.uid);
  }
  return WriteSyncRecord(options, FormatPendingSyncRecord(pending), kNothingWritten, err);
}

// The vdir's side of a sync as it is applied: each file as the sync read
// it, and the files another program changed meanwhile, left as they are.
class VdirChanges {
 public:
  VdirChanges(const fs::path& vdir, const std::vector<VdirCard>& cards, SyncPlan& plan,
              std::ostream& err)
      : vdir_(vdir), plan_(plan), err_(err) {
    for (const VdirCard& card : cards) read_[card.file] = &card;
  }

  // The plan's cards whose bytes change, put in place together; `touched`
  // set when any is.
  bool WriteCards(bool& touched) {
    FolderWrites writes(vdir_);
    for (const auto& [file, bytes] : plan_.writes) {
      const SeenFile seen = SeenAsRead(file);
      if (!Differs(seen, bytes)) continue;
      touched = true;
      if (std::string error = writes.Add(file, bytes, seen); !error.empty()) {
        return Outcome({FolderChange::kFailed, error}, file, "write");
      }
    }
    std::vector<std::string> changed;
    const std::string error = writes.PutInPlace(changed);
    for (const std::string& file : changed) Outcome({FolderChange::kChanged, {}}, file, "write");
    if (!error.empty()) {
      err_ << kProgram << "cannot write the cards in " << vdir_.string() << ": " << error
           << kSyncAgain << '\n';
      return false;
    }
    return true;
  }

  bool RemoveCards() {
    for (const std::string& file : plan_.removals) {
      if (!Outcome(RemoveFolderFile(vdir_, file, SeenAsRead(file)), file, "remove")) return false;
    }
    return true;
  }

  bool SyncVdirFolder() {
    if (FileResult synced = SyncFolderOnce(vdir_); !synced) {
      err_ << kProgram << "cannot write " << vdir_.string() << ": " << synced.error << kSyncAgain
           << '\n';
      return false;
    }
    return true;
  }

  // The new record as it settled: a person whose card was left counts as
  // the last sync had it.
  SyncRecord Settled(const SyncRecord& last) const {
    return SettledRecord(
        last, plan_.record, [&](const SyncedCard& card) { return left_.count(card.file) == 0; },
        [&](const SyncedCard& card) { return left_.count(card.file) > 0; });
  }

 private:
  SeenFile SeenAsRead(const std::string& file) const {
    auto card = read_.find(file);
    return card == read_.end() ? SeenFile{} : SeenOf(*card->second);
  }

  // False when the change failed (told); a file changed meanwhile is left.
  bool Outcome(const FolderChangeResult& result, const std::string& file, const char* what) {
    if (result.outcome == FolderChange::kFailed) {
      err_ << kProgram << "cannot " << what << " " << (vdir_ / file).string() << ": "
           << result.error << kSyncAgain << '\n';
      return false;
    }
    if (result.outcome == FolderChange::kChanged) {
      left_.insert(file);
      plan_.remarks.push_back(file + ": changed while the sync ran; left for the next sync");
    }
    return true;
  }

  const fs::path vdir_;
  SyncPlan& plan_;
  std::ostream& err_;
  std::map<std::string, const VdirCard*> read_;
  std::set<std::string> left_;  // files changed meanwhile
};

bool SaveSyncedDirectory(const ContactsOptions& options, DirectoryTable& table,
                         std::ostream& err) {
  if (FileResult saved = SaveDirectoryFile(options.folder, table); !saved) {
    err << kProgram << "cannot write the directory " << saved.file.string() << ": " << saved.error
        << " (the old file is left whole)" << kSyncAgain << '\n';
    return false;
  }
  return true;
}

// The record first, holding the last sync's and this one's; then the
// cards, PHONELIS, and the record as it settled. Wherever a kill (or a full
// disk) breaks the sync off, the next sync finds a record that knows every
// card and entry this one wrote. A card another program changed since it
// was read is left as it is, and its person as the last sync had it: the
// next sync meets both changes.
bool ApplySync(const ContactsOptions& options, SyncPlan& plan, const SyncRecord& last,
               const DirectoryTable& table, const std::vector<VdirCard>& cards,
               std::ostream& err) {
  if (!WritePendingRecord(options, last, plan.record, table, err)) return false;
  VdirChanges vdir(*options.vdir, cards, plan, err);
  bool touched = !plan.removals.empty();
  if (!vdir.WriteCards(touched) || !vdir.RemoveCards()) return false;
  // One fsync of the vdir for all its renames and removals, before the
  // record that counts on them.
  if (touched && !vdir.SyncVdirFolder()) return false;
  if (plan.deskChanged && !SaveSyncedDirectory(options, *plan.table, err)) return false;
  return WriteSyncRecord(options, FormatSyncRecord(vdir.Settled(last)), kSyncAgain, err);
}

bool IsSyncRecordName(std::string_view name) {
  return AsciiUpper(std::string(name)) == kSyncRecordName;
}

}  // namespace

void RemoveVdirCommandLeftovers(const ContactsOptions& options) {
  if (options.dryRun) return;
  RemoveLeftoverTemporariesIn(options.folder, IsSyncRecordName);
  std::error_code ec;
  if (options.vdir && fs::is_directory(*options.vdir, ec)) RemoveVdirLeftovers(*options.vdir);
}

int SyncVdir(const ContactsOptions& options, std::ostream& err) {
  if (!VdirFolder(*options.vdir, false, err)) return kFailed;
  const std::string vdir = AbsoluteVdir(*options.vdir);
  std::vector<VdirCard> cards;
  std::string error;
  const std::map<std::string, std::string> recorded = RecordedHashes(options, vdir);
  if (!ReadVdir(*options.vdir, std::nullopt, true, cards, error, true, &recorded)) {
    err << kProgram << error << kNothingWritten << '\n';
    return kFailed;
  }
  // Held from the reading of PHONELIS to the writing of the record.
  DirectoryLock lock;
  if (int refused = LockDirectory(options, lock, err); refused != kDone) return refused;
  if (!options.dryRun) RemoveLeftoverTemporaries(DirectoryFilePath(options.folder));
  RemoveVdirCommandLeftovers(options);
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, false, *table, err)) return kFailed;
  SyncRecord last;
  bool brokenOff = false;
  if (!ReadSyncRecord(options, vdir, *table, &cards, last, err, &brokenOff)) return kFailed;
  SyncPlan plan = PlanSync(*table, cards, last, error);
  if (!error.empty()) {
    err << kProgram << *options.vdir << ": " << error << kNothingWritten << '\n';
    return kFailed;
  }
  plan.record.vdir = vdir;
  last.vdir = vdir;
  // Nothing to do on either side, and a record that says so already: the
  // disk is left alone (a timer syncs every few minutes all day).
  const bool settled = plan.writes.empty() && plan.removals.empty() && !plan.deskChanged &&
                       !brokenOff && FormatSyncRecord(plan.record) == FormatSyncRecord(last);
  if (!options.dryRun && !settled && !ApplySync(options, plan, last, *table, cards, err))
    return kFailed;
  bool unread = false;
  std::string unreadLines;
  for (const VdirCard& card : cards) {
    if (card.unreadable.empty()) continue;
    unreadLines += "  " + card.file + ": " + card.unreadable +
                   ": left as it is (neither imported nor removed)\n";
    unread = true;
  }
  const SyncCounts& c = plan.counts;
  const bool news = c.deskAdded + c.deskChanged + c.deskRemoved + c.vdirAdded + c.vdirChanged +
                            c.vdirRemoved + c.bothChanged >
                        0 ||
                    !plan.remarks.empty() || !plan.leftOut.empty() || unread;
  if (news || !options.quiet) err << SyncSummary(*options.vdir, plan, options.dryRun) << unreadLines;
  if (!plan.leftOut.empty()) return kDirectoryFull;
  return unread ? kCardsUnread : kDone;
}
