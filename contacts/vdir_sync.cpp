#include "contacts/vdir_sync.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "contacts/command_support.h"
#include "contacts/content_hash.h"
#include "contacts/directory_import.h"
#include "contacts/vcard.h"
#include "text/text_conversion.h"

namespace {

constexpr std::string_view kSyncRecordMark = "RINGDECK VDIR SYNC 2";
constexpr std::string_view kFirstRecordMark = "RINGDECK VDIR SYNC 1";
constexpr std::string_view kLineEnd = "\r\n";

using Entries = std::vector<DirectoryEntry>;

std::vector<ExportedEntry> Exported(const Entries& entries) {
  std::vector<ExportedEntry> out;
  for (const DirectoryEntry& entry : entries) out.push_back(ExportedOf(entry));
  return out;
}

bool IsBlankText(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

bool IsBlankEntry(const DirectoryEntry& entry) {
  return IsBlankText(entry.record);
}

// The name a person goes by: its first entry's with a name.
std::string PersonName(const Entries& entries) {
  for (const DirectoryEntry& entry : entries) {
    std::string name = TrimRight(entry.Name());
    if (!IsBlankText(name)) return name;
  }
  return {};
}

bool ShareNumber(const Entries& a, const Entries& b) {
  for (const DirectoryEntry& x : a) {
    // Compared as dialled, so "X5551234" and "5551234" are the same number. An entry without a
    // number is skipped, or two such entries would count as a match.
    std::string number = DialledText(x.Number());
    if (number.empty()) continue;
    for (const DirectoryEntry& y : b) {
      if (DialledText(y.Number()) == number) return true;
    }
  }
  return false;
}

// The same entries, in any order: a sort changes no person.
bool SameEntries(Entries a, Entries b) {
  auto byRecord = [](const DirectoryEntry& x, const DirectoryEntry& y) {
    return x.record < y.record;
  };
  std::sort(a.begin(), a.end(), byRecord);
  std::sort(b.begin(), b.end(), byRecord);
  return a == b;
}

Entries TableEntries(const DirectoryTable& table) {
  Entries entries;
  if (table.count == 1 && IsBlankEntry(table.Entry(1))) return entries;
  for (int i = 1; i <= table.count; ++i) entries.push_back(table.Entry(i));
  return entries;
}

// Who owns each entry of the desk: DeskPersons' rules, step by step.
class Segmenter {
 public:
  Segmenter(const Entries& desk, const SyncRecord& last) : desk_(desk), owner_(desk.size(), -1) {
    for (std::size_t k = 0; k < last.cards.size(); ++k) {
      for (const DirectoryEntry& entry : last.cards[k].entries)
        flat_.push_back({static_cast<int>(k), entry});
    }
    used_.assign(flat_.size(), false);
    anchor_.assign(desk.size(), -1);
  }

  std::vector<DeskPerson> Persons() {
    MatchInOrder();
    MatchMoved();
    KeepChanged(Kept::kNumber);
    KeepRenamed();
    KeepChanged(Kept::kNotes);
    KeepChanged(Kept::kPlaceAndMore);
    KeepChanged(Kept::kPlace);
    KeepChanged(Kept::kName);
    JoinNeighbours();
    return Collect();
  }

 private:
  struct Synced {
    int card;
    DirectoryEntry entry;
  };

  // The longest run of entries both keep in one order: what stayed where it was.
  void MatchInOrder() {
    // The walk below takes every pair of equal entries it meets at once, so
    // the entries both begin with are its first steps: taken here, they
    // leave a table of only what follows (none at all when nothing moved).
    std::size_t start = 0;
    for (; start < desk_.size() && start < flat_.size() && desk_[start] == flat_[start].entry;
         ++start) {
      Claim(start, start);
      anchor_[start] = static_cast<int>(start);
    }
    const std::size_t n = desk_.size() - start, m = flat_.size() - start;
    if (n == 0 || m == 0) return;
    std::vector<std::uint16_t> lcs((n + 1) * (m + 1));
    auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return lcs[i * (m + 1) + j]; };
    auto same = [&](std::size_t i, std::size_t j) {
      return desk_[start + i] == flat_[start + j].entry;
    };
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        at(i, j) = same(i, j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
      if (same(i, j) && at(i, j) == at(i + 1, j + 1) + 1) {
        Claim(start + i, start + j);
        anchor_[start + i] = static_cast<int>(start + j);
        ++i;
        ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  }

  // An entry as it was, somewhere else now (a sort moved it).
  void MatchMoved() {
    for (std::size_t i = 0; i < desk_.size(); ++i) {
      if (owner_[i] >= 0) continue;
      for (std::size_t j = 0; j < flat_.size(); ++j) {
        if (!used_[j] && flat_[j].entry == desk_[i]) {
          Claim(i, j);
          break;
        }
      }
    }
  }

  void Claim(std::size_t i, std::size_t j) {
    owner_[i] = flat_[j].card;
    used_[j] = true;
  }

  bool SameName(std::size_t a, std::size_t b) const {
    return !IsBlankText(desk_[a].Name()) && desk_[a].Name() == desk_[b].Name();
  }

  // A changed or added entry next to an entry of its name (a blank one:
  // next to any) is that entry's person.
  void JoinNeighbours() {
    for (bool more = true; more;) {
      more = false;
      for (std::size_t i = 0; i < desk_.size(); ++i) {
        if (owner_[i] >= 0) continue;
        bool blank = IsBlankEntry(desk_[i]);
        if (i > 0 && owner_[i - 1] >= 0 && (blank || SameName(i, i - 1))) {
          owner_[i] = owner_[i - 1];
        } else if (i + 1 < desk_.size() && owner_[i + 1] >= 0 && (blank || SameName(i, i + 1))) {
          owner_[i] = owner_[i + 1];
        }
        more = more || owner_[i] >= 0;
      }
    }
  }

  // An entry changed in place, known by the same name and the number kept,
  // else (once renamed persons are known) the notes kept, else its place,
  // else as the one entry of its name gone: the entry it was, whoever its
  // neighbours are. Of the entries in one place, those the place tells more
  // of go first: one beside another entry of that card, or one that kept
  // the old entry's notes (blank ones too). So where an entry was added
  // beside one person and the next person of that name got a new number,
  // the entry with that person's notes is the one renumbered, and the one
  // added is left to join its neighbour.
  enum class Kept { kNumber, kNotes, kPlaceAndMore, kPlace, kName };
  void KeepChanged(Kept kept) {
    const bool inPlace = kept == Kept::kPlaceAndMore || kept == Kept::kPlace;
    for (std::size_t i = 0; i < desk_.size(); ++i) {
      if (owner_[i] >= 0 || IsBlankText(desk_[i].Name())) continue;
      // A number kept tells wherever the entry went (a sort), and so do
      // notes that only one entry of that name had; the place tells only
      // where it stayed.
      auto [low, high] =
          inPlace ? Gap(i, i + 1) : std::pair<int, int>(-1, static_cast<int>(flat_.size()));
      if (kept == Kept::kNotes && !OneLike(desk_[i], true)) continue;
      if (kept == Kept::kName && !OneLike(desk_[i], false)) continue;
      int found = -1;
      for (int j = low + 1; j < high; ++j) {
        const DirectoryEntry& was = flat_[j].entry;
        // A renamed person's old entries are no one's to take.
        if (used_[j] || was.Name() != desk_[i].Name() ||
            (kept != Kept::kNumber && renamed_.count(flat_[j].card) > 0)) {
          continue;
        }
        if (!Keeps(kept, i, j)) continue;
        // In its place between two persons of its name: the one beside it.
        if (found < 0 || (inPlace && OwnsNeighbour(i, flat_[j].card))) found = j;
        if (!inPlace || OwnsNeighbour(i, flat_[found].card)) break;
      }
      if (found >= 0) Claim(i, static_cast<std::size_t>(found));
    }
  }

  // Whether desk entry `i` keeps what `kept` asks of entry `j` of flat_
  // (whose name it has).
  bool Keeps(Kept kept, std::size_t i, int j) const {
    const DirectoryEntry &was = flat_[j].entry, &is = desk_[i];
    switch (kept) {
      case Kept::kNumber:
        return !DialledText(was.Number()).empty() &&
               DialledText(was.Number()) == DialledText(is.Number());
      case Kept::kNotes:
        return !IsBlankText(was.Notes()) && was.Notes() == is.Notes();
      case Kept::kPlaceAndMore:
        return OwnsNeighbour(i, flat_[j].card) || was.Notes() == is.Notes();
      case Kept::kPlace:
      case Kept::kName:
        return true;
    }
    return false;
  }

  bool OwnsNeighbour(std::size_t i, int card) const {
    return (i > 0 && owner_[i - 1] == card) || (i + 1 < desk_.size() && owner_[i + 1] == card);
  }

  // Whether `entry` and one entry of the last sync are the only ones left,
  // on either side, with that name (and `notes`: those notes).
  bool OneLike(const DirectoryEntry& entry, bool notes) const {
    auto like = [&](const DirectoryEntry& other) {
      return other.Name() == entry.Name() && (!notes || other.Notes() == entry.Notes());
    };
    int was = 0, is = 0;
    for (std::size_t j = 0; j < flat_.size(); ++j) was += !used_[j] && like(flat_[j].entry);
    for (std::size_t i = 0; i < desk_.size(); ++i) is += owner_[i] < 0 && like(desk_[i]);
    return was == 1 && is == 1;
  }

  // The entries of flat_ between the kept entries before desk entry `from`
  // and after `to` (exclusive bounds).
  std::pair<int, int> Gap(std::size_t from, std::size_t to) const {
    int low = -1, high = static_cast<int>(flat_.size());
    for (std::size_t i = from; i-- > 0;) {
      if (anchor_[i] >= 0) {
        low = anchor_[i];
        break;
      }
    }
    for (std::size_t i = to; i < desk_.size(); ++i) {
      if (anchor_[i] >= 0) {
        high = anchor_[i];
        break;
      }
    }
    return {low, high};
  }

  // An entry of another name that keeps a number of a person none of whose
  // entries are left but under that name: that person renamed (all of its
  // entries renamed alike, which a sort may have parted, or a card of two
  // names, as a rename on both sides leaves it, now going by the other).
  void KeepRenamed() {
    for (std::size_t i = 0; i < desk_.size(); ++i) {
      if (owner_[i] >= 0 || IsBlankText(desk_[i].Name())) continue;
      int j = RenamedEntry(i);
      if (j < 0) continue;
      Claim(i, static_cast<std::size_t>(j));
      renamed_.insert(owner_[i]);
    }
  }

  // The entry of the last sync whose number desk entry `at` keeps, of a
  // card that no entry of the desk of another name is left of.
  int RenamedEntry(std::size_t at) const {
    std::set<int> owned;
    for (std::size_t i = 0; i < desk_.size(); ++i) {
      if (owner_[i] >= 0 && desk_[i].Name() != desk_[at].Name()) owned.insert(owner_[i]);
    }
    std::string number = DialledText(desk_[at].Number());
    for (std::size_t j = 0; j < flat_.size() && !number.empty(); ++j) {
      if (!used_[j] && owned.count(flat_[j].card) == 0 &&
          DialledText(flat_[j].entry.Number()) == number) {
        return static_cast<int>(j);
      }
    }
    return -1;
  }

  // The persons in the order of their first entries; a run of entries
  // nobody owns is parted into persons as the export parts it.
  std::vector<DeskPerson> Collect() const {
    std::vector<DeskPerson> persons;
    std::map<int, std::size_t> ofCard;
    for (std::size_t i = 0; i < desk_.size();) {
      if (owner_[i] >= 0) {
        auto [it, fresh] = ofCard.emplace(owner_[i], persons.size());
        if (fresh) persons.emplace_back().synced = owner_[i];
        persons[it->second].at.push_back(static_cast<int>(i));
        persons[it->second].entries.push_back(desk_[i]);
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < desk_.size() && owner_[end] < 0) ++end;
      Entries run(desk_.begin() + static_cast<std::ptrdiff_t>(i),
                  desk_.begin() + static_cast<std::ptrdiff_t>(end));
      for (const auto& card : PersonCards(Exported(run))) {
        DeskPerson& person = persons.emplace_back();
        for (std::size_t k = 0; k < card.size(); ++k, ++i) {
          person.at.push_back(static_cast<int>(i));
          person.entries.push_back(desk_[i]);
        }
      }
    }
    return persons;
  }

  const Entries& desk_;
  std::vector<Synced> flat_;
  std::vector<bool> used_;
  std::vector<int> owner_;   // a card of the last sync, or -1
  std::vector<int> anchor_;  // the entry of flat_ it kept its place with, or -1
  std::set<int> renamed_;    // the cards renamed
};

// Which entry of `side` each entry of `base` became: the same entry, else
// the one with its number, else the one with its name and notes.
std::vector<int> Align(const Entries& base, const Entries& side) {
  std::vector<int> of(base.size(), -1);
  std::vector<bool> taken(side.size());
  auto pass = [&](const std::function<bool(const DirectoryEntry&, const DirectoryEntry&)>& same) {
    for (std::size_t b = 0; b < base.size(); ++b) {
      if (of[b] >= 0) continue;
      for (std::size_t s = 0; s < side.size(); ++s) {
        if (taken[s] || !same(base[b], side[s])) continue;
        of[b] = static_cast<int>(s);
        taken[s] = true;
        break;
      }
    }
  };
  pass([](const DirectoryEntry& a, const DirectoryEntry& b) { return a == b; });
  pass([](const DirectoryEntry& a, const DirectoryEntry& b) {
    return !DialledText(a.Number()).empty() && DialledText(a.Number()) == DialledText(b.Number());
  });
  pass([](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.Name() == b.Name() && a.Notes() == b.Notes();
  });
  return of;
}

struct Merged {
  Entries entries;
  // Entries changed on both sides, kept in both versions, or changed on one
  // and removed on the other, kept.
  int conflicts = 0;
};

// One field of an entry changed on neither, one or both sides.
bool MergeField(const std::string& base, const std::string& desk, const std::string& vdir,
                std::string& out) {
  if (desk == vdir || vdir == base) {
    out = desk;
  } else if (desk == base) {
    out = vdir;
  } else {
    return false;
  }
  return true;
}

// One entry both sides hold, merged field by field into `entry`; false
// when a field changed on both sides.
bool MergeEntry(const DirectoryEntry& base, const DirectoryEntry& desk, const DirectoryEntry& vdir,
                DirectoryEntry& entry) {
  std::string name, number, notes;
  if (!MergeField(base.Name(), desk.Name(), vdir.Name(), name) ||
      !MergeField(base.Number(), desk.Number(), vdir.Number(), number) ||
      !MergeField(base.Notes(), desk.Notes(), vdir.Notes(), notes)) {
    return false;
  }
  entry.record = name + number + notes;
  return true;
}

// A person's entries merged in steps, each entry of `base` aligned with
// what it became on either side: first the desk's entries in their order,
// then the vdir's that follow them (`extra_`), then the person's new name
// carried over.
class PersonMerge {
 public:
  PersonMerge(const Entries& base, const Entries& desk, const Entries& vdir, bool first)
      : base_(base),
        desk_(desk),
        vdir_(vdir),
        first_(first),
        deskOf_(Align(base, desk)),
        vdirOf_(Align(base, vdir)) {}

  void TakeDeskEntries() {
    std::vector<int> baseOfDesk(desk_.size(), -1);
    for (std::size_t b = 0; b < base_.size(); ++b) {
      if (deskOf_[b] >= 0) baseOfDesk[deskOf_[b]] = static_cast<int>(b);
    }
    for (std::size_t d = 0; d < desk_.size(); ++d) {
      int b = baseOfDesk[d];
      int v = b < 0 ? -1 : vdirOf_[b];
      if (b < 0) {
        merged_.entries.push_back(desk_[d]);  // added here
      } else if (v < 0) {
        // Removed there: it goes, unless it changed here.
        if (desk_[d] != base_[b]) {
          merged_.entries.push_back(desk_[d]);
          ++merged_.conflicts;
        }
      } else if (DirectoryEntry entry; MergeEntry(base_[b], desk_[d], vdir_[v], entry)) {
        merged_.entries.push_back(entry);
      } else {
        merged_.entries.push_back(desk_[d]);
        extra_.push_back(vdir_[v]);
        ++merged_.conflicts;
      }
    }
  }

  void KeepChangedThere() {
    for (std::size_t b = 0; b < base_.size(); ++b) {
      // Removed here and changed there: kept.
      if (deskOf_[b] < 0 && vdirOf_[b] >= 0 && vdir_[vdirOf_[b]] != base_[b]) {
        extra_.push_back(vdir_[vdirOf_[b]]);
        ++merged_.conflicts;
      }
    }
  }

  // The entries added there, but none the merge holds already; `first`,
  // none of a number the desk holds (`deskNumbers`: also its other
  // persons').
  void TakeAddedThere(const std::set<std::string>& deskNumbers) {
    std::vector<bool> vdirUsed(vdir_.size());
    for (std::size_t b = 0; b < base_.size(); ++b) {
      if (vdirOf_[b] >= 0) vdirUsed[vdirOf_[b]] = true;
    }
    for (std::size_t v = 0; v < vdir_.size(); ++v) {
      if (vdirUsed[v]) continue;  // added there
      std::string number = DialledText(vdir_[v].Number());
      bool held = std::any_of(merged_.entries.begin(), merged_.entries.end(), [&](const auto& e) {
        return e == vdir_[v] || (first_ && !number.empty() && DialledText(e.Number()) == number);
      });
      held = held || (first_ && deskNumbers.count(number) > 0);
      if (!held && std::find(extra_.begin(), extra_.end(), vdir_[v]) == extra_.end())
        extra_.push_back(vdir_[v]);
    }
  }

  // What one side added under the person's old name takes the name the
  // other side gave it.
  void CarryNewName() {
    std::string was = PadCut(PersonName(base_), kNameWidth);
    std::string here = PadCut(PersonName(desk_), kNameWidth),
                there = PadCut(PersonName(vdir_), kNameWidth);
    if (first_ || PersonName(base_).empty() || here == there || (here != was && there != was)) {
      return;
    }
    const std::string& name = here == was ? there : here;
    for (Entries* list : {&merged_.entries, &extra_}) {
      for (DirectoryEntry& entry : *list) {
        if (entry.Name() == was) entry.SetName(name);
      }
    }
  }

  Merged Result() {
    merged_.entries.insert(merged_.entries.end(), extra_.begin(), extra_.end());
    return std::move(merged_);
  }

 private:
  const Entries& base_;
  const Entries& desk_;
  const Entries& vdir_;
  const bool first_;
  const std::vector<int> deskOf_;  // each base entry's on the desk, or -1
  const std::vector<int> vdirOf_;  // each base entry's in the vdir, or -1
  Merged merged_;
  Entries extra_;
};

// The person as both sides changed it since `base`: each entry field by
// field. `first` (the two meet for the first time): a number both sides
// hold is the desk's entry, also where another of the desk's persons holds
// it (`deskNumbers`).
Merged Merge(const Entries& base, const Entries& desk, const Entries& vdir, bool first,
             const std::set<std::string>& deskNumbers = {}) {
  if (desk == vdir || (!first && vdir == base)) return {desk};
  if (!first && desk == base) return {vdir};
  PersonMerge merge(base, desk, vdir, first);
  merge.TakeDeskEntries();
  merge.KeepChangedThere();
  merge.TakeAddedThere(deskNumbers);
  merge.CarryNewName();
  return merge.Result();
}

struct CardView {
  const VdirCard* card;
  Entries entries;  // what it gives the desk
  std::vector<std::string> remarks;
  std::string hash;
  // False for a card ReadVdir left to be read later: `entries` and
  // `remarks` wait for Planner::Read.
  bool given = true;
  std::string unreadable;  // as VdirCard's
};

// One person as the two sides and the last sync know it.
struct Unit {
  // Points into the last record, null for what that record did not hold. `person` and `card` are
  // indexes into persons_ and views_, -1 where that side has nothing; a unit has at least one of
  // the three.
  const SyncedCard* last = nullptr;
  int person = -1;
  int card = -1;
  std::string uid;
};

// What a sync does for one unit.
struct Resolution {
  std::optional<Entries> entries;  // the desk's for it, in its person's place
  std::vector<std::pair<std::string, std::string>> writes;
  std::vector<std::string> removals;
  std::optional<SyncedCard> record;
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
      : desk_(TableEntries(table)), persons_(DeskPersons(table, last)), last_(last) {
    for (const VdirCard& card : cards) {
      CardView view{&card, {}, {}, ContentHash(card.bytes), !card.readLater, card.unreadable};
      if (view.given) {
        ImportCounts counts;
        view.entries = EntriesOf(card.read, counts);
        view.remarks = std::move(counts.remarks);
      }
      cardsOfUid_[card.uid].push_back(static_cast<int>(views_.size()));
      views_.push_back(std::move(view));
      files_.insert(card.file);
      taken_.insert(card.uid);
    }
    for (const SyncedCard& synced : last.cards) taken_.insert(synced.uid);
    for (const DirectoryEntry& entry : desk_) {
      if (!DialledText(entry.Number()).empty()) deskNumbers_.insert(DialledText(entry.Number()));
    }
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

  // A card that could not be read when it came to be needed: why.
  bool LateFault(std::string& error) const {
    error = lateFault_;
    return !error.empty();
  }

  SyncPlan Plan() {
    std::vector<Unit> units = Units();
    std::vector<Resolution> resolutions;
    for (const Unit& unit : units) resolutions.push_back(Resolve(unit));
    MakeRoom(units, resolutions);
    SyncPlan plan;
    // Each person's entries where its first entry was; the vdir's new
    // persons after them.
    std::vector<int> unitAt(desk_.size(), -1);
    for (std::size_t u = 0; u < units.size(); ++u) {
      if (units[u].person >= 0) unitAt[persons_[units[u].person].at.front()] = static_cast<int>(u);
    }
    std::vector<int> order;
    for (int u : unitAt) {
      if (u >= 0) order.push_back(u);
    }
    for (std::size_t u = 0; u < units.size(); ++u) {
      if (units[u].person < 0) order.push_back(static_cast<int>(u));
    }
    Entries entries;
    for (int u : order) {
      Resolution& r = resolutions[u];
      if (r.entries) entries.insert(entries.end(), r.entries->begin(), r.entries->end());
      if (r.record) plan.record.cards.push_back(std::move(*r.record));
    }
    for (Resolution& r : resolutions) {
      for (auto& write : r.writes) plan.writes.push_back(std::move(write));
      for (auto& removal : r.removals) plan.removals.push_back(std::move(removal));
      for (auto& remark : r.remarks) plan.remarks.push_back(std::move(remark));
      Add(plan.counts, r.counts);
    }
    plan.leftOut = std::move(leftOut_);
    Fill(*plan.table, entries);
    plan.deskChanged = entries != desk_;
    return plan;
  }

 private:
  // What card `c` gives the desk, read now if ReadVdir left it.
  const Entries& Gives(std::size_t c) {
    Read(views_[c]);
    return views_[c].entries;
  }

  void Read(CardView& view) {
    if (view.given) return;
    view.given = true;
    VdirCard card = *view.card;
    if (std::string fault = ReadVdirCardLater(card); !fault.empty()) {
      if (lateFault_.empty()) lateFault_ = fault;
      return;
    }
    view.unreadable = card.unreadable;
    ImportCounts counts;
    view.entries = EntriesOf(card.read, counts);
    view.remarks = std::move(counts.remarks);
  }

  // Pairs the desk's persons, the cards and the last sync's record.
  std::vector<Unit> Units() {
    std::vector<Unit> units;
    std::vector<bool> cardTaken(views_.size());
    std::vector<int> personOf(last_.cards.size(), -1);
    std::vector<bool> personTaken(persons_.size());
    for (std::size_t p = 0; p < persons_.size(); ++p) {
      if (persons_[p].synced >= 0) {
        personOf[persons_[p].synced] = static_cast<int>(p);
        personTaken[p] = true;
      }
    }
    for (std::size_t r = 0; r < last_.cards.size(); ++r) {
      units.push_back(
          {&last_.cards[r], personOf[r], CardOf(last_.cards[r], cardTaken), last_.cards[r].uid});
    }
    // A person the last sync did not know may be a card it did not know
    // either: one made from the same entries, or the card an export gave
    // it; at the first sync with the vdir, also one of the same name (that
    // holds one of its numbers, first). Later, a new person and a new card
    // of one name are two persons.
    auto pair = [&](const std::function<bool(const Entries&, const CardView&)>& same) {
      for (std::size_t p = 0; p < persons_.size(); ++p) {
        if (personTaken[p]) continue;
        for (std::size_t c = 0; c < views_.size(); ++c) {
          if (cardTaken[c] || Gives(c).empty() || !same(persons_[p].entries, views_[c])) {
            continue;
          }
          units.push_back({nullptr, static_cast<int>(p), static_cast<int>(c), views_[c].card->uid});
          personTaken[p] = cardTaken[c] = true;
          break;
        }
      }
    };
    pair([](const Entries& d, const CardView& v) { return d == v.entries; });
    pair([](const Entries& d, const CardView& v) {
      return v.card->uid == PersonUid(PersonNameOf(Exported(d)), {});
    });
    if (last_.vdir.empty()) {
      pair([](const Entries& d, const CardView& v) {
        return !PersonName(d).empty() && PersonName(d) == PersonName(v.entries) &&
               ShareNumber(d, v.entries);
      });
      pair([](const Entries& d, const CardView& v) {
        return !PersonName(d).empty() && PersonName(d) == PersonName(v.entries);
      });
    }
    for (std::size_t p = 0; p < persons_.size(); ++p) {
      if (!personTaken[p])
        units.push_back({nullptr, static_cast<int>(p), -1, NewUid(persons_[p].entries)});
    }
    for (std::size_t c = 0; c < views_.size(); ++c) {
      if (!cardTaken[c] && !Gives(c).empty()) {
        units.push_back({nullptr, -1, static_cast<int>(c), views_[c].card->uid});
      }
    }
    return units;
  }

  // The card of a synced person: by its UID, else in the file it was in.
  int CardOf(const SyncedCard& synced, std::vector<bool>& cardTaken) const {
    int found = -1;
    if (auto ofUid = cardsOfUid_.find(synced.uid); ofUid != cardsOfUid_.end()) {
      for (int c : ofUid->second) {
        if (!cardTaken[c]) {
          found = c;
          break;
        }
      }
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
    // If the plain name is in use, the UID with "-2", then "-3" and so on is tried. Names given
    // out earlier in this plan count too, so two new cards do not share a file.
    for (int n = 2; files_.count(file) > 0; ++n) file = CardFileName(uid + "-" + std::to_string(n));
    files_.insert(file);
    return file;
  }

  std::string Who(const Entries& entries, const std::string& file) const {
    std::string name = PersonName(entries);
    return (name.empty() ? std::string("(no name)") : Cp437ToUtf8(name)) + " (" + file + ")";
  }

  // A new card for `entries` under `uid`: the server holds nothing of it
  // until vdirsyncer sends it.
  void NewCard(Resolution& r, const std::string& uid, const Entries& entries) {
    std::string file = NewFile(uid);
    std::string bytes = FormatVcard(Exported(entries), uid);
    r.writes.emplace_back(file, bytes);
    r.record = SyncedCard{uid, file, ContentHash(bytes), entries, Entries{}};
    ++r.counts.vdirAdded;
  }

  // The card with `entries` in place of what it gave the desk; `before`,
  // what the server holds of it, kept while the new card may not have
  // reached it.
  void ChangeCard(Resolution& r, const std::string& uid, const CardView& view,
                  const Entries& entries, const Entries& before) {
    // A card that gives the desk these entries already stays as it is.
    std::string bytes =
        entries == view.entries
            ? view.card->bytes
            : CardWithEntries(view.card->bytes, Exported(view.entries), Exported(entries));
    std::optional<Entries> sent;
    if (bytes != view.card->bytes) {
      r.writes.emplace_back(view.card->file, bytes);
      ++r.counts.vdirChanged;
      sent = before;
    }
    // A card left without a number is none of the desk's business any more.
    if (!entries.empty())
      r.record = SyncedCard{uid, view.card->file, ContentHash(bytes), entries, sent};
  }

  void RemoveCard(Resolution& r, const CardView& view, const Entries& entries) {
    r.removals.push_back(view.card->file);
    r.remarks.push_back(Who(entries, view.card->file) + ": removed here: its card removed");
    ++r.counts.vdirRemoved;
  }

  // The desk's entries for a unit, and what that counts as.
  void SetEntries(Resolution& r, const Entries* desk, const Entries& entries) {
    if (entries.empty()) {
      if (desk) ++r.counts.deskRemoved;
      return;
    }
    r.entries = entries;
    if (!desk) {
      ++r.counts.deskAdded;
    } else if (*desk != entries) {
      ++r.counts.deskChanged;
    }
    r.growth = static_cast<int>(entries.size()) - (desk ? static_cast<int>(desk->size()) : 0);
  }

  Resolution Resolve(const Unit& unit) {
    Resolution r;
    const SyncedCard* last = unit.last;
    const Entries* desk = unit.person >= 0 ? &persons_[unit.person].entries : nullptr;
    CardView* view = unit.card >= 0 ? &views_[unit.card] : nullptr;
    // A card as the last sync left it, its person too, gives what it gave
    // then: one ReadVdir left unread is read only where more is needed.
    const bool asLeft =
        last && view && view->hash == last->hash && (!desk || *desk == last->entries);
    if (view && !asLeft) Read(*view);
    if (view && !view->unreadable.empty()) {
      // A card that cannot be read is left as it is, and so are its person
      // at the desk and the last sync's record of it, until it can be.
      if (desk) SetEntries(r, desk, *desk);
      if (last) r.record = *last;
      return r;
    }
    if (!last) {
      ResolveFirst(unit, desk, view, r);
    } else if (view && view->hash == last->hash) {
      ResolveAsLeft(unit, *last, desk, *view, r);
    } else if (view) {
      ResolveChangedCard(unit, *last, desk, *view, r);
    } else {
      ResolveGoneCard(unit, *last, desk, r);
    }
    return r;
  }

  // Met for the first time: merged, a number both hold kept once.
  void ResolveFirst(const Unit& unit, const Entries* desk, const CardView* view, Resolution& r) {
    if (!view) {
      SetEntries(r, desk, *desk);
      NewCard(r, unit.uid, *desk);
      return;
    }
    if (!desk) {
      TakeCard(r, unit.uid, *view);
      return;
    }
    Merged merged = Merge({}, *desk, view->entries, true, deskNumbers_);
    SetEntries(r, desk, merged.entries);
    r.remarks.insert(r.remarks.end(), view->remarks.begin(), view->remarks.end());
    ChangeCard(r, unit.uid, *view, merged.entries, view->entries);
  }

  void TakeCard(Resolution& r, const std::string& uid, const CardView& view) {
    SetEntries(r, nullptr, view.entries);
    r.record = SyncedCard{uid, view.card->file, view.hash, view.entries, std::nullopt};
    r.remarks.insert(r.remarks.end(), view.remarks.begin(), view.remarks.end());
  }

  // The card as the last sync left it: only the desk may have changed.
  void ResolveAsLeft(const Unit& unit, const SyncedCard& last, const Entries* desk,
                     const CardView& view, Resolution& r) {
    if (!desk) {
      RemoveCard(r, view, last.entries);
      return;
    }
    SetEntries(r, desk, *desk);
    if (*desk == last.entries) {
      r.record = SyncedCard{unit.uid, view.card->file, view.hash, *desk, std::nullopt};
    } else {
      ChangeCard(r, unit.uid, view, *desk, last.entries);
    }
  }

  // The card changed since the last sync: by a program, or by vdirsyncer
  // bringing the server's version (over the desk's, if that had not been
  // sent yet: then the server's is a change of what it held before).
  void ResolveChangedCard(const Unit& unit, const SyncedCard& last, const Entries* desk,
                          const CardView& view, Resolution& r) {
    // A card the sync made had no server's version to come back over it
    // (its `before` is empty): a change to it is a change of what it held.
    const bool unsent = last.before && !last.before->empty();
    const Entries& base = unsent ? *last.before : last.entries;
    if (!desk) {
      if (view.entries == base || view.entries.empty()) {
        RemoveCard(r, view, last.entries);
        return;
      }
      TakeCard(r, unit.uid, view);
      r.remarks.push_back(Who(view.entries, view.card->file) +
                          ": removed here but changed in the vdir: kept");
      return;
    }
    if (view.entries.empty()) {
      // Every number gone from the card: a removal there.
      if (*desk == last.entries && *desk == base) {
        ++r.counts.deskRemoved;
        r.record = std::nullopt;
        return;
      }
    }
    Merged merged = Merge(base, *desk, view.entries, false);
    SetEntries(r, desk, merged.entries);
    r.remarks.insert(r.remarks.end(), view.remarks.begin(), view.remarks.end());
    if (merged.conflicts > 0) {
      ++r.counts.bothChanged;
      r.remarks.push_back(Who(*desk, view.card->file) +
                          ": changed here and in the vdir: both kept (" +
                          Counted(merged.conflicts, "entry", "entries") +
                          " changed on one side and changed or removed on the other)");
    }
    ChangeCard(r, unit.uid, view, merged.entries, view.entries);
  }

  // The card gone from the vdir: the person goes, unless the desk changed
  // it since the server last held it.
  void ResolveGoneCard(const Unit& unit, const SyncedCard& last, const Entries* desk,
                       Resolution& r) {
    if (!desk) return;
    bool changed =
        !SameEntries(*desk, last.entries) || (last.before && !SameEntries(*desk, *last.before));
    if (!changed) {
      ++r.counts.deskRemoved;
      return;
    }
    SetEntries(r, desk, *desk);
    NewCard(r, unit.uid, *desk);
    r.remarks.push_back(Who(*desk, r.record->file) +
                        ": changed here but removed from the vdir: kept, its card written again");
  }

  // What the vdir adds beyond the 1000 entries waits for room: the desk
  // keeps what it had and the record stays as it was, so that the next sync
  // tries again; the cards are listed.
  void MakeRoom(const std::vector<Unit>& units, std::vector<Resolution>& resolutions) {
    int total = 0;
    for (const Resolution& r : resolutions) {
      if (r.entries) total += static_cast<int>(r.entries->size());
    }
    for (std::size_t i = resolutions.size(); i-- > 0 && total > kMaxEntries;) {
      if (resolutions[i].growth <= 0) continue;
      total -= resolutions[i].growth;
      const Unit& unit = units[i];
      const CardView& view = views_[unit.card];
      leftOut_.insert(leftOut_.begin(), Who(view.entries, view.card->file));
      Resolution kept;
      if (unit.person >= 0) kept.entries = persons_[unit.person].entries;
      if (unit.last) kept.record = *unit.last;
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

  Entries desk_;
  std::vector<DeskPerson> persons_;
  const SyncRecord& last_;
  std::vector<CardView> views_;
  std::map<std::string, std::vector<int>> cardsOfUid_;  // the views of each UID, in order
  std::set<std::string> taken_;                         // UIDs
  std::set<std::string> files_;
  std::set<std::string> deskNumbers_;
  std::vector<std::string> leftOut_;
  std::string lateFault_;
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
  // With `<=`, a blank at the end yields an empty last word, and two blanks in a row an empty word
  // between them, so the word counts checked by ParseSyncRecord catch stray blanks.
  while (start <= line.size()) {
    std::size_t blank = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return words;
}

bool ParseCount(const std::string& text, int& count) {
  // At most 4 digits, so std::stoi can neither overflow nor throw.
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
  auto entries = [&](const Entries& list) {
    for (const DirectoryEntry& entry : list) out += entry.record + std::string(kLineEnd);
  };
  for (const SyncedCard& card : record.cards) {
    out += "card " + RecordWord(card.uid) + " " + RecordWord(card.file) + " " + card.hash + " " +
           std::to_string(card.entries.size()) + std::string(kLineEnd);
    entries(card.entries);
    if (card.before) {
      out += "before " + std::to_string(card.before->size()) + std::string(kLineEnd);
      entries(*card.before);
    }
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
  std::string mark = Line(bytes, pos);
  if (mark != kSyncRecordMark && mark != kFirstRecordMark)
    return fault("not a record of a vdir sync");
  ++line;
  std::vector<std::string> vdir = Words(Line(bytes, pos));
  if (vdir.size() != 2 || vdir[0] != "vdir") return fault("no vdir line");
  record.vdir = RecordWordText(vdir[1]);
  // Records by their length, as PHONELIS's are read: they may hold any byte.
  auto entries = [&](int count, Entries& list) {
    for (int i = 0; i < count; ++i) {
      ++line;
      if (bytes.size() - pos < static_cast<std::size_t>(kEntryWidth) + kLineEnd.size() ||
          bytes.substr(pos + kEntryWidth, kLineEnd.size()) != kLineEnd) {
        return false;
      }
      DirectoryEntry entry;
      entry.record = std::string(bytes.substr(pos, kEntryWidth));
      list.push_back(entry);
      pos += kEntryWidth + kLineEnd.size();
    }
    return true;
  };
  while (pos < bytes.size()) {
    ++line;
    std::vector<std::string> words = Words(Line(bytes, pos));
    int count = 0;
    if (words.size() == 2 && words[0] == "before" && mark == kSyncRecordMark &&
        !record.cards.empty() && !record.cards.back().before && ParseCount(words[1], count)) {
      if (!entries(count, record.cards.back().before.emplace())) return fault("a record cut short");
      continue;
    }
    SyncedCard card;
    if (words.size() != 5 || words[0] != "card" || words[3].size() != 16 ||
        !ParseCount(words[4], count)) {
      return fault("no card line");
    }
    card.uid = RecordWordText(words[1]);
    card.file = RecordWordText(words[2]);
    card.hash = words[3];
    if (!entries(count, card.entries)) return fault("a record cut short");
    record.cards.push_back(std::move(card));
  }
  return true;
}

std::vector<DeskPerson> DeskPersons(const DirectoryTable& table, const SyncRecord& last) {
  Entries desk = TableEntries(table);
  return Segmenter(desk, last).Persons();
}

SyncPlan PlanSync(const DirectoryTable& table, const std::vector<VdirCard>& cards,
                  const SyncRecord& last, std::string& error) {
  Planner planner(table, cards, last);
  if (planner.DuplicateUid(error)) return {};
  SyncPlan plan = planner.Plan();
  if (planner.LateFault(error)) return {};
  return plan;
}
