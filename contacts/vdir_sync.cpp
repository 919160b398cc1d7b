#include "contacts/vdir_sync.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "contacts/directory_import.h"
#include "contacts/text_conversion.h"

namespace {

constexpr std::string_view kSyncRecordMark = "RINGDECK VDIR SYNC 1";
constexpr std::string_view kLineEnd = "\r\n";

using Entries = std::vector<DirectoryEntry>;

std::vector<ExportedEntry> Exported(const Entries& entries) {
  std::vector<ExportedEntry> out;
  for (const DirectoryEntry& entry : entries) out.push_back(ExportedOf(entry));
  return out;
}

// The name a person goes by: its first entry's with a name.
std::string PersonName(const Entries& entries) {
  for (const DirectoryEntry& entry : entries) {
    std::string name = TrimRight(entry.Name());
    if (name.find_first_not_of(' ') != std::string::npos) return name;
  }
  return {};
}

bool ShareNumber(const Entries& a, const Entries& b) {
  for (const DirectoryEntry& x : a) {
    std::string number = DialledText(x.Number());
    if (number.empty()) continue;
    for (const DirectoryEntry& y : b) {
      if (DialledText(y.Number()) == number) return true;
    }
  }
  return false;
}

// The directory's persons, as the export makes them into cards.
std::vector<Entries> DeskPersons(const DirectoryTable& table) {
  std::vector<Entries> persons;
  int next = 1;
  for (const auto& card : PersonCards(ExportEntries(table))) {
    Entries& person = persons.emplace_back();
    for (std::size_t i = 0; i < card.size(); ++i) person.push_back(table.Entry(next++));
  }
  return persons;
}

struct CardView {
  const VdirCard* card;
  Entries entries;  // what it gives the desk
  std::vector<std::string> remarks;
  std::string hash;
};

// One person as the two sides and the last sync know it.
struct Unit {
  const SyncedCard* last = nullptr;
  int person = -1;
  int card = -1;
  std::string uid;
};

// What a sync does for one unit.
struct Resolution {
  std::vector<Entries> blocks;  // the desk's entries for it, in its person's place
  std::vector<std::pair<std::string, std::string>> writes;
  std::vector<std::string> removals;
  std::vector<SyncedCard> records;
  std::vector<std::string> remarks;
  SyncCounts counts;
  int growth = 0;  // entries the desk gains from the vdir
};

void Add(SyncCounts& total, const SyncCounts& more) {
  total.deskAdded += more.deskAdded;
  total.deskChanged += more.deskChanged;
  total.deskRemoved += more.deskRemoved;
  total.vdirAdded += more.vdirAdded;
  total.vdirChanged += more.vdirChanged;
  total.vdirRemoved += more.vdirRemoved;
  total.bothChanged += more.bothChanged;
}

class Planner {
 public:
  Planner(const DirectoryTable& table, const std::vector<VdirCard>& cards, const SyncRecord& last)
      : persons_(DeskPersons(table)), last_(last) {
    for (const VdirCard& card : cards) {
      CardView view{&card, {}, {}, ContentHash(card.bytes)};
      ImportCounts counts;
      view.entries = EntriesOf(card.read, counts);
      view.remarks = std::move(counts.remarks);
      views_.push_back(std::move(view));
      files_.insert(card.file);
      taken_.insert(card.uid);
    }
    for (const SyncedCard& synced : last.cards) taken_.insert(synced.uid);
  }

  bool DuplicateUid(std::string& error) const {
    std::map<std::string, std::string> seen;
    for (const CardView& view : views_) {
      auto [it, fresh] = seen.emplace(view.card->uid, view.card->file);
      if (!fresh) {
        error = "two cards hold the UID " + view.card->uid + ": " + it->second + " and " +
                view.card->file + " (remove one of them)";
        return true;
      }
    }
    return false;
  }

  SyncPlan Plan() {
    std::vector<Unit> units = Units();
    std::vector<Resolution> resolutions;
    for (const Unit& unit : units) resolutions.push_back(Resolve(unit));
    MakeRoom(units, resolutions);
    SyncPlan plan;
    plan.record.cards.clear();
    std::vector<DirectoryEntry> entries;
    for (Resolution& r : resolutions) {
      for (const Entries& block : r.blocks)
        entries.insert(entries.end(), block.begin(), block.end());
      for (auto& write : r.writes) plan.writes.push_back(std::move(write));
      for (auto& removal : r.removals) plan.removals.push_back(std::move(removal));
      for (auto& record : r.records) plan.record.cards.push_back(std::move(record));
      for (auto& remark : r.remarks) plan.remarks.push_back(std::move(remark));
      Add(plan.counts, r.counts);
    }
    plan.leftOut = std::move(leftOut_);
    Fill(*plan.table, entries);
    std::vector<DirectoryEntry> before;
    for (const Entries& person : persons_)
      before.insert(before.end(), person.begin(), person.end());
    plan.deskChanged = entries != before;
    return plan;
  }

 private:
  // Pairs the desk's persons, the cards and the last sync's record.
  std::vector<Unit> Units() {
    std::vector<int> personOf(last_.cards.size(), -1);
    std::vector<bool> personTaken(persons_.size());
    auto match = [&](const std::function<bool(const SyncedCard&, const Entries&)>& same) {
      for (std::size_t r = 0; r < last_.cards.size(); ++r) {
        if (personOf[r] >= 0) continue;
        for (std::size_t p = 0; p < persons_.size(); ++p) {
          if (personTaken[p] || !same(last_.cards[r], persons_[p])) continue;
          personOf[r] = static_cast<int>(p);
          personTaken[p] = true;
          break;
        }
      }
    };
    // As it was; then changed, known by the name; then renamed, known by a number.
    match([](const SyncedCard& s, const Entries& d) { return s.entries == d; });
    match([](const SyncedCard& s, const Entries& d) {
      std::string name = PersonName(d);
      return !name.empty() && PersonName(s.entries) == name;
    });
    match([](const SyncedCard& s, const Entries& d) { return ShareNumber(s.entries, d); });

    std::vector<bool> cardTaken(views_.size());
    std::vector<Unit> byPerson(persons_.size());
    std::vector<Unit> rest;
    for (std::size_t r = 0; r < last_.cards.size(); ++r) {
      Unit unit{&last_.cards[r], personOf[r], CardOf(last_.cards[r], cardTaken),
                last_.cards[r].uid};
      if (unit.person >= 0) {
        byPerson[unit.person] = unit;
      } else {
        rest.push_back(unit);
      }
    }
    // A person the last sync did not know may be a card it did not know
    // either: one made from the same entries, or one of the same name.
    auto pair = [&](const std::function<bool(const Entries&, const Entries&)>& same) {
      for (std::size_t p = 0; p < persons_.size(); ++p) {
        if (personTaken[p]) continue;
        for (std::size_t c = 0; c < views_.size(); ++c) {
          if (cardTaken[c] || views_[c].entries.empty() || !same(persons_[p], views_[c].entries)) {
            continue;
          }
          byPerson[p] = {nullptr, static_cast<int>(p), static_cast<int>(c), views_[c].card->uid};
          personTaken[p] = cardTaken[c] = true;
          break;
        }
      }
    };
    pair([](const Entries& d, const Entries& v) { return d == v; });
    pair([](const Entries& d, const Entries& v) {
      return !PersonName(d).empty() && PersonName(d) == PersonName(v);
    });
    for (std::size_t p = 0; p < persons_.size(); ++p) {
      if (personTaken[p]) continue;
      byPerson[p] = {nullptr, static_cast<int>(p), -1, NewUid(persons_[p])};
    }
    for (std::size_t c = 0; c < views_.size(); ++c) {
      if (!cardTaken[c] && !views_[c].entries.empty()) {
        rest.push_back({nullptr, -1, static_cast<int>(c), views_[c].card->uid});
      }
    }
    byPerson.insert(byPerson.end(), rest.begin(), rest.end());
    return byPerson;
  }

  // The card of a synced person: by its UID, else in the file it was in.
  int CardOf(const SyncedCard& synced, std::vector<bool>& cardTaken) const {
    int found = -1;
    for (std::size_t c = 0; c < views_.size() && found < 0; ++c) {
      if (!cardTaken[c] && views_[c].card->uid == synced.uid) found = static_cast<int>(c);
    }
    for (std::size_t c = 0; c < views_.size() && found < 0; ++c) {
      bool othersUid =
          std::any_of(last_.cards.begin(), last_.cards.end(),
                      [&](const SyncedCard& s) { return s.uid == views_[c].card->uid; });
      if (!cardTaken[c] && !othersUid && views_[c].card->file == synced.file) {
        found = static_cast<int>(c);
      }
    }
    if (found >= 0) cardTaken[found] = true;
    return found;
  }

  std::string NewUid(const Entries& person) {
    std::string uid = PersonUid(PersonNameOf(Exported(person)), taken_);
    taken_.insert(uid);
    return uid;
  }

  std::string NewFile(const std::string& uid) {
    std::string file = CardFileName(uid);
    for (int n = 2; files_.count(file) > 0; ++n) file = CardFileName(uid + "-" + std::to_string(n));
    files_.insert(file);
    return file;
  }

  std::string Who(const Entries& entries, const std::string& file) const {
    std::string name = PersonName(entries);
    return (name.empty() ? std::string("(no name)") : Cp437ToUtf8(name)) + " (" + file + ")";
  }

  // A new card for `entries` under `uid`.
  void NewCard(Resolution& r, const std::string& uid, const Entries& entries) {
    std::string file = NewFile(uid);
    std::string bytes = FormatVcard(Exported(entries), uid);
    r.writes.emplace_back(file, bytes);
    r.records.push_back({uid, file, ContentHash(bytes), entries});
    ++r.counts.vdirAdded;
  }

  // The card with the desk's `entries` in place of what it gave the desk.
  void ChangeCard(Resolution& r, const std::string& uid, const CardView& view,
                  const Entries& entries) {
    std::string bytes =
        CardWithEntries(view.card->bytes, Exported(view.entries), Exported(entries));
    if (bytes != view.card->bytes) {
      r.writes.emplace_back(view.card->file, bytes);
      ++r.counts.vdirChanged;
    }
    r.records.push_back({uid, view.card->file, ContentHash(bytes), entries});
  }

  // The desk takes the card's entries.
  void TakeCard(Resolution& r, const std::string& uid, const CardView& view, int had) {
    if (view.entries.empty()) return;
    r.blocks.push_back(view.entries);
    r.records.push_back({uid, view.card->file, view.hash, view.entries});
    r.remarks.insert(r.remarks.end(), view.remarks.begin(), view.remarks.end());
    r.growth = static_cast<int>(view.entries.size()) - had;
  }

  Resolution Resolve(const Unit& unit) {
    Resolution r;
    const SyncedCard* last = unit.last;
    const Entries* desk = unit.person >= 0 ? &persons_[unit.person] : nullptr;
    const CardView* view = unit.card >= 0 ? &views_[unit.card] : nullptr;
    bool deskChanged = last ? (!desk || *desk != last->entries) : desk != nullptr;
    // A card changed only where the desk does not look (a photo, an
    // address) changed nothing for the desk.
    bool cardChanged = last
                           ? (!view || (view->hash != last->hash && view->entries != last->entries))
                           : view != nullptr;
    int had = desk ? static_cast<int>(desk->size()) : 0;
    if (view && !view->card->unreadable.empty()) {
      // A card that cannot be read is left as it is, and so are its person
      // at the desk and the last sync's record of it, until it can be.
      if (desk) r.blocks.push_back(*desk);
      if (last) r.records.push_back(*last);
      return r;
    }
    if (!deskChanged && !cardChanged) {
      r.blocks.push_back(*desk);
      r.records.push_back({unit.uid, view->card->file, view->hash, *desk});
    } else if (!cardChanged) {
      if (!desk) {
        r.removals.push_back(view->card->file);
        ++r.counts.vdirRemoved;
      } else if (view) {
        r.blocks.push_back(*desk);
        ChangeCard(r, unit.uid, *view, *desk);
      } else {
        r.blocks.push_back(*desk);
        NewCard(r, unit.uid, *desk);
      }
    } else if (!deskChanged) {
      if (view && !view->entries.empty()) {
        TakeCard(r, unit.uid, *view, had);
        ++(desk ? r.counts.deskChanged : r.counts.deskAdded);
      } else {
        ++r.counts.deskRemoved;
      }
    } else {
      ResolveBoth(unit, desk, view, r);
    }
    return r;
  }

  // Changed on both sides since the last sync (or met for the first time).
  void ResolveBoth(const Unit& unit, const Entries* desk, const CardView* view, Resolution& r) {
    if (!desk && !view) return;
    if (!desk) {
      TakeCard(r, unit.uid, *view, 0);
      if (!view->entries.empty()) {
        ++r.counts.deskAdded;
        r.remarks.push_back(Who(view->entries, view->card->file) +
                            ": removed here but changed in the vdir: kept");
      }
      return;
    }
    r.blocks.push_back(*desk);
    if (!view) {
      NewCard(r, unit.uid, *desk);
      r.remarks.push_back(Who(*desk, r.records.back().file) +
                          ": changed here but removed from the vdir: kept, its card written again");
      return;
    }
    if (view->entries == *desk || view->entries.empty()) {
      ChangeCard(r, unit.uid, *view, *desk);
      return;
    }
    Entries extra;
    for (const DirectoryEntry& entry : view->entries) {
      if (std::find(desk->begin(), desk->end(), entry) == desk->end()) extra.push_back(entry);
    }
    ++r.counts.bothChanged;
    r.growth = static_cast<int>(extra.size());
    std::string who = Who(*desk, view->card->file);
    std::string more = std::to_string(extra.size()) + (extra.size() == 1 ? " entry" : " entries");
    if (PersonName(extra).empty() || PersonName(extra) == PersonName(*desk)) {
      // One person still: its card holds both versions.
      r.blocks.back().insert(r.blocks.back().end(), extra.begin(), extra.end());
      ChangeCard(r, unit.uid, *view, r.blocks.back());
      r.remarks.push_back(who +
                          ": changed here and in the vdir: both kept, the vdir's version as " +
                          more + " after the desk's");
    } else {
      // Renamed there: the vdir's version is a person of its own.
      ChangeCard(r, unit.uid, *view, *desk);
      r.blocks.push_back(extra);
      NewCard(r, NewUid(extra), extra);
      r.remarks.push_back(who + ": changed here and in the vdir: both kept, the vdir's version (" +
                          Cp437ToUtf8(PersonName(extra)) + ") as " + more +
                          " of a card of its own");
    }
    ++r.counts.deskChanged;
  }

  // What the vdir adds beyond the 1000 entries waits for room: the desk
  // keeps what it had and the record stays as it was, so that the next sync
  // tries again; the cards are listed.
  void MakeRoom(const std::vector<Unit>& units, std::vector<Resolution>& resolutions) {
    int total = 0;
    for (const Resolution& r : resolutions) {
      for (const Entries& block : r.blocks) total += static_cast<int>(block.size());
    }
    for (std::size_t i = resolutions.size(); i-- > 0 && total > kMaxEntries;) {
      if (resolutions[i].growth <= 0) continue;
      total -= resolutions[i].growth;
      const Unit& unit = units[i];
      const CardView& view = views_[unit.card];
      leftOut_.insert(leftOut_.begin(), Who(view.entries, view.card->file));
      Resolution kept;
      if (unit.person >= 0) kept.blocks.push_back(persons_[unit.person]);
      if (unit.last) kept.records.push_back(*unit.last);
      resolutions[i] = std::move(kept);
    }
  }

  static void Fill(DirectoryTable& table, const std::vector<DirectoryEntry>& entries) {
    ClearTable(table);
    if (entries.empty()) return;
    table.count = static_cast<int>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
      table.Entry(static_cast<int>(i) + 1) = entries[i];
  }

  std::vector<Entries> persons_;
  const SyncRecord& last_;
  std::vector<CardView> views_;
  std::set<std::string> taken_;  // UIDs
  std::set<std::string> files_;
  std::vector<std::string> leftOut_;
};

std::string Line(std::string_view bytes, std::size_t& pos) {
  std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
  std::string line(bytes.substr(pos, end - pos));
  pos = std::min(end + 1, bytes.size());
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t blank = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

bool ParseCount(const std::string& text, int& count) {
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  count = std::stoi(text);
  return count <= kMaxEntries;
}

}  // namespace

std::string FormatSyncRecord(const SyncRecord& record) {
  std::string out = std::string(kSyncRecordMark) + std::string(kLineEnd);
  out += "vdir " + RecordWord(record.vdir) + std::string(kLineEnd);
  for (const SyncedCard& card : record.cards) {
    out += "card " + RecordWord(card.uid) + " " + RecordWord(card.file) + " " + card.hash + " " +
           std::to_string(card.entries.size()) + std::string(kLineEnd);
    for (const DirectoryEntry& entry : card.entries) out += entry.record + std::string(kLineEnd);
  }
  return out;
}

bool ParseSyncRecord(std::string_view bytes, SyncRecord& record, std::string& error) {
  record = {};
  std::size_t pos = 0;
  int line = 1;
  auto fault = [&](const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  if (Line(bytes, pos) != kSyncRecordMark) return fault("not a record of a vdir sync");
  ++line;
  std::vector<std::string> vdir = Words(Line(bytes, pos));
  if (vdir.size() != 2 || vdir[0] != "vdir") return fault("no vdir line");
  record.vdir = RecordWordText(vdir[1]);
  while (pos < bytes.size()) {
    ++line;
    std::vector<std::string> words = Words(Line(bytes, pos));
    SyncedCard card;
    int count = 0;
    if (words.size() != 5 || words[0] != "card" || words[3].size() != 16 ||
        !ParseCount(words[4], count)) {
      return fault("no card line");
    }
    card.uid = RecordWordText(words[1]);
    card.file = RecordWordText(words[2]);
    card.hash = words[3];
    // Records by their length, as PHONELIS's are read: they may hold any byte.
    for (int i = 0; i < count; ++i) {
      ++line;
      if (bytes.size() - pos < static_cast<std::size_t>(kEntryWidth) + kLineEnd.size() ||
          bytes.substr(pos + kEntryWidth, kLineEnd.size()) != kLineEnd) {
        return fault("a record cut short");
      }
      DirectoryEntry entry;
      entry.record = std::string(bytes.substr(pos, kEntryWidth));
      card.entries.push_back(entry);
      pos += kEntryWidth + kLineEnd.size();
    }
    record.cards.push_back(std::move(card));
  }
  return true;
}

SyncPlan PlanSync(const DirectoryTable& table, const std::vector<VdirCard>& cards,
                  const SyncRecord& last, std::string& error) {
  Planner planner(table, cards, last);
  if (planner.DuplicateUid(error)) return {};
  return planner.Plan();
}
