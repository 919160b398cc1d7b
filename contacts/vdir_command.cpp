#include "contacts/vdir_command.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>

#include "contacts/command_support.h"
#include "contacts/directory_import.h"
#include "contacts/vcard_reader.h"
#include "contacts/vdir.h"
#include "contacts/vdir_sync.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Files are written only when their bytes change: vdirsyncer takes a file
// written anew as a card changed, and sends it to the server again.
bool Differs(const fs::path& path, const std::string& bytes) {
  std::string old;
  return !ReadWholeFile(path, old) || old != bytes;
}

bool RemoveCard(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec;
}

bool VdirFolder(const std::string& vdir, bool create, std::ostream& err) {
  std::error_code ec;
  if (fs::is_directory(vdir, ec)) return true;
  if (create && !fs::exists(fs::symlink_status(vdir, ec)) && fs::create_directories(vdir, ec)) {
    return true;
  }
  err << kProgram << "there is no folder " << vdir << kNothingWritten << '\n';
  return false;
}

// The record of the last sync with `vdir`; an empty one when there is none
// or it was of another vdir (every person then meets its card afresh, and
// nothing is removed on either side).
bool ReadSyncRecord(const ContactsOptions& options, const std::string& vdir, SyncRecord& record,
                    std::ostream& err) {
  const fs::path path = ResolveFileName(options.folder, kSyncRecordName);
  std::string bytes;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  std::string error;
  if (!ReadWholeFile(path, bytes) || !ParseSyncRecord(bytes, record, error)) {
    err << kProgram << "cannot read " << path.string() << (error.empty() ? "" : ": " + error)
        << " (remove it to sync as for the first time)" << kNothingWritten << '\n';
    return false;
  }
  if (record.vdir != vdir) record = {};
  return true;
}

std::string AbsoluteVdir(const std::string& vdir) {
  std::error_code ec;
  return fs::absolute(vdir, ec).lexically_normal().string();
}

struct ExportPlan {
  std::vector<std::pair<std::string, std::string>> cards;   // file, bytes
  std::vector<std::pair<std::string, std::string>> synced;  // the sync's cards, changed
  int persons = 0;
  std::vector<WrittenCard> removals;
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
  std::string bytes;
  if (!ReadWholeFile(vdir / synced.file, bytes)) {
    plan.synced.emplace_back(synced.file, FormatVcard(Exported(person.entries), synced.uid));
    return;
  }
  ImportCounts counts;
  std::vector<DirectoryEntry> gives = EntriesOf(ReadVcards(bytes), counts);
  if (gives == person.entries) return;
  plan.synced.emplace_back(synced.file,
                           CardWithEntries(bytes, Exported(gives), Exported(person.entries)));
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
    plan.cards.emplace_back(CardFileName(uid), FormatVcard(exported, uid));
  }
  for (const WrittenCard& card : earlier) {
    std::string bytes;
    if (files.count(card.file) > 0 || !ReadWholeFile(vdir / card.file, bytes)) continue;
    if (ContentHash(bytes) == card.hash) {
      plan.removals.push_back(card);
    } else {
      plan.remarks.push_back(card.file + ": changed since it was exported; left as it is");
    }
  }
  return plan;
}

}  // namespace

int ExportVdir(const ContactsOptions& options, std::ostream& err) {
  const std::string& vdir = *options.vdir;
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, true, *table, err)) return kFailed;
  if (!VdirFolder(vdir, !options.dryRun, err)) return kFailed;
  const fs::path recordPath = fs::path(vdir) / kExportRecordName;
  std::string recordBytes;
  std::vector<WrittenCard> earlier;
  if (ReadWholeFile(recordPath, recordBytes)) earlier = ParseExportRecord(recordBytes);
  SyncRecord synced;
  if (!ReadSyncRecord(options, AbsoluteVdir(vdir), synced, err)) return kFailed;
  ExportPlan plan = PlanExport(*table, vdir, earlier, synced);

  int written = 0;
  std::vector<WrittenCard> record;
  for (const auto& [file, bytes] : plan.cards) {
    const fs::path path = fs::path(vdir) / file;
    if (!Differs(path, bytes)) {
      record.push_back({file, ContentHash(bytes)});
      continue;
    }
    if (!options.dryRun) {
      if (FileResult saved = WriteFileAtomically(path, bytes); !saved) {
        err << kProgram << "cannot write " << path.string() << ": " << saved.error
            << "; the cards before it are written, run the export again" << '\n';
        return kFailed;
      }
    }
    ++written;
    record.push_back({file, ContentHash(bytes)});
  }
  for (const auto& [file, bytes] : plan.synced) {
    const fs::path path = fs::path(vdir) / file;
    if (!options.dryRun) {
      if (FileResult saved = WriteFileAtomically(path, bytes); !saved) {
        err << kProgram << "cannot write " << path.string() << ": " << saved.error
            << "; the cards before it are written, run the export again" << '\n';
        return kFailed;
      }
    }
    ++written;
  }
  for (const WrittenCard& card : plan.removals) {
    if (!options.dryRun && !RemoveCard(fs::path(vdir) / card.file)) {
      // Still this export's: the next one tries again.
      plan.remarks.push_back(card.file + ": cannot be removed");
      record.push_back(card);
    }
  }
  if (!options.dryRun) {
    if (FileResult saved = WriteFileAtomically(recordPath, FormatExportRecord(record)); !saved) {
      err << kProgram << "cannot write " << recordPath.string() << ": " << saved.error
          << " (the cards are written; the next export cannot tell its own)" << '\n';
      return kFailed;
    }
  }
  if (options.quiet && written == 0 && plan.removals.empty() && plan.remarks.empty()) return kDone;
  err << (options.dryRun ? "would export " : "exported ")
      << Counted(plan.entries, "entry", "entries") << " to " << vdir << " as "
      << Counted(plan.persons, "card", "cards") << " (" << written
      << (options.dryRun ? " to write, " : " written, ") << plan.removals.size()
      << (options.dryRun ? " to remove)" : " removed)") << '\n';
  for (const std::string& remark : plan.remarks) err << "  " << remark << '\n';
  return kDone;
}

namespace {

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

// Cards first, then PHONELIS, then the record: a sync broken off on the way
// leaves both sides as the next sync can finish them, since a change that
// reached both sides counts as no difference between them.
bool ApplySync(const ContactsOptions& options, const SyncPlan& plan, std::ostream& err) {
  const fs::path vdir = *options.vdir;
  const char* again = "; run the sync again to finish it";
  for (const auto& [file, bytes] : plan.writes) {
    if (!Differs(vdir / file, bytes)) continue;
    if (FileResult saved = WriteFileAtomically(vdir / file, bytes); !saved) {
      err << kProgram << "cannot write " << (vdir / file).string() << ": " << saved.error << again
          << '\n';
      return false;
    }
  }
  for (const std::string& file : plan.removals) {
    if (!RemoveCard(vdir / file)) {
      err << kProgram << "cannot remove " << (vdir / file).string() << again << '\n';
      return false;
    }
  }
  if (plan.deskChanged) {
    if (FileResult saved = SaveDirectoryFile(options.folder, *plan.table); !saved) {
      err << kProgram << "cannot write the directory " << saved.file.string() << ": " << saved.error
          << " (the old file is left whole)" << again << '\n';
      return false;
    }
  }
  const fs::path record = ResolveFileName(options.folder, kSyncRecordName);
  if (FileResult saved = WriteFileAtomically(record, FormatSyncRecord(plan.record)); !saved) {
    err << kProgram << "cannot write " << record.string() << ": " << saved.error << again << '\n';
    return false;
  }
  return true;
}

}  // namespace

int SyncVdir(const ContactsOptions& options, std::ostream& err) {
  if (!VdirFolder(*options.vdir, false, err)) return kFailed;
  const std::string vdir = AbsoluteVdir(*options.vdir);
  std::vector<VdirCard> cards;
  std::string error;
  if (!ReadVdir(*options.vdir, std::nullopt, true, cards, error)) {
    err << kProgram << error << kNothingWritten << '\n';
    return kFailed;
  }
  // Held from the reading of PHONELIS to the writing of the record.
  FolderLock lock;
  if (!LockFolder(options, lock, err)) return kFailed;
  if (!options.dryRun) RemoveLeftoverTemporaries(DirectoryFilePath(options.folder));
  auto table = std::make_unique<DirectoryTable>();
  if (!ReadDirectory(options, false, *table, err)) return kFailed;
  SyncRecord last;
  if (!ReadSyncRecord(options, vdir, last, err)) return kFailed;
  SyncPlan plan = PlanSync(*table, cards, last, error);
  if (!error.empty()) {
    err << kProgram << *options.vdir << ": " << error << kNothingWritten << '\n';
    return kFailed;
  }
  plan.record.vdir = vdir;
  if (!options.dryRun && !ApplySync(options, plan, err)) return kFailed;
  const SyncCounts& c = plan.counts;
  bool news = c.deskAdded + c.deskChanged + c.deskRemoved + c.vdirAdded + c.vdirChanged +
                      c.vdirRemoved + c.bothChanged >
                  0 ||
              !plan.remarks.empty() || !plan.leftOut.empty();
  if (news || !options.quiet) err << SyncSummary(*options.vdir, plan, options.dryRun);
  return plan.leftOut.empty() ? kDone : kDirectoryFull;
}
