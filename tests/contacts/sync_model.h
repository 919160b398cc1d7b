// A model of an office living with a synced directory: the desk and the
// phones edit their sides at random (add, change, remove, rename, notes,
// a sort at the desk, an entry inserted among a person's), and every round
// ends with two syncs. After each round it checks what a user relies on:
// nothing is lost that was not removed, a removal sticks unless the other
// side changed that person, both sides hold the same entries, the second
// sync changes nothing, no number is held twice, and a person's numbers are
// on one card, of that person alone.
//
// The model is planner-deep: the vdir is a map of file names to bytes, the
// sync is PlanSync with its plan applied as the command applies it. Every
// number is made once, so a number tells whose it is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "contacts/content_hash.h"
#include "contacts/directory_import.h"
#include "contacts/vcard.h"
#include "contacts/vdir.h"
#include "contacts/vdir_sync.h"
#include "stored/directory.h"

// Where the model's choices come from: a seeded generator, or a fuzzer's bytes.
class ModelChoices {
 public:
  virtual ~ModelChoices() = default;
  // A number in [0, n).
  virtual int Below(int n) = 0;
  // False when a fuzzer's bytes are used up.
  virtual bool More() const { return true; }
};

class SeededChoices : public ModelChoices {
 public:
  explicit SeededChoices(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
  int Below(int n) override {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<int>(state_ % static_cast<std::uint64_t>(n));
  }

 private:
  std::uint64_t state_;
};

class SyncModel {
 public:
  SyncModel(ModelChoices& choose, bool sharedNames) : choose_(choose), shared_(sharedNames) {}

  // Runs up to `rounds` rounds; the first fault found, or empty.
  std::string Run(int rounds) {
    Start();
    if (!SyncRound()) return fault_;
    for (int round = 0; round < rounds && choose_.More(); ++round) {
      round_ = round + 1;
      EditBothSides();
      if (!SyncRound()) return fault_;
    }
    return {};
  }

  int Round() const { return round_; }
  const std::string& Log() const { return log_; }

 private:
  struct Numbers {
    std::map<std::string, int> desk, vdir;  // number: how often
  };

  // --- the two sides -----------------------------------------------------

  // A name from a pool small enough to meet again when names are shared;
  // with names that differ only after the 21-character cut, too (one word
  // each, so that they are cut rather than shortened).
  std::string NewName() {
    if (shared_) {
      static const char* kNames[] = {"Reception", "Ann Lee", "Switchboard-Reception-1",
                                     "Switchboard-Reception-2", "Bob Ray"};
      return kNames[choose_.Below(5)];
    }
    return "Person " + std::to_string(++names_);
  }
  std::string NewNumber(int person) {
    std::string number = "555 " + std::to_string(1000 + ++numbers_);
    owner_[number] = person;
    return number;
  }
  std::string NewNotes() {
    static const char* kNotes[] = {"", "CELL", "WORK", "ask for the desk", "after 5"};
    return kNotes[choose_.Below(5)];
  }

  static DirectoryEntry Entry(const std::string& name, const std::string& number,
                              const std::string& notes) {
    DirectoryEntry entry;
    entry.SetName(name);
    entry.SetNumber(number);
    entry.SetNotes(notes);
    return entry;
  }

  static std::string Card(const std::string& uid, const std::string& name,
                          const std::vector<std::string>& numbers, const std::string& note) {
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name +
                       "\r\nEMAIL:" + uid + "@example.com\r\n";
    for (const std::string& number : numbers) card += "TEL;TYPE=CELL:" + number + "\r\n";
    if (!note.empty()) card += "NOTE:" + note + "\r\n";
    return card + "END:VCARD\r\n";
  }

  // The server's people, and a desk that knows some of them already (the
  // same numbers, its own notes) and some of its own.
  void Start() {
    int people = 1 + choose_.Below(5);
    for (int i = 0; i < people; ++i) {
      int person = ++persons_;
      std::string name = NewName();
      std::vector<std::string> numbers = {NewNumber(person)};
      if (choose_.Below(2) == 0) numbers.push_back(NewNumber(person));
      std::string uid = "srv" + std::to_string(person);
      vdir_[uid + ".vcf"] = Card(uid, name, numbers, NewNotes());
      // A desk knows a server's person when it does not hold that name yet.
      if (choose_.Below(2) == 0 && !DeskHoldsName(name)) {
        for (const std::string& number : numbers) desk_.push_back(Entry(name, number, "mine"));
      }
    }
    // The desk's own persons go by names the server does not use: the
    // first sync takes a person and a card of one name for one.
    for (int i = choose_.Below(3); i > 0; --i) AddDeskPerson("Desk " + std::to_string(i));
  }

  bool DeskHoldsName(const std::string& name) const {
    return std::any_of(desk_.begin(), desk_.end(), [&](const DirectoryEntry& e) {
      return e.Name() == Entry(name, "", "").Name();
    });
  }

  void EditBothSides() {
    deskTouched_.clear();
    vdirTouched_.clear();
    addPerson_ = false;
    renamed_.clear();
    renumbered_.clear();
    removedNames_.clear();
    addedNames_.clear();
    renumberedNames_.clear();
    addedLooks_.clear();
    renumberedLooks_.clear();
    roundStart_ = desk_;
    for (int i = choose_.Below(3); i > 0 && choose_.More(); --i) EditDesk();
    // Last, so that no later removal brings it next to a person of its name.
    if (addPerson_) AddDeskPerson();
    for (int i = choose_.Below(3); i > 0 && choose_.More(); --i) EditVdir();
  }

  // --- the desk's edits --------------------------------------------------

  // Whether `names` holds the entry's name and persons other than its own
  // have entries of that name, or had them when the round began (a person
  // removed in the round was there to be taken for this one).
  bool Shared(const std::set<std::string>& names, const DirectoryEntry& entry) const {
    if (names.count(entry.Name()) == 0) return false;
    auto other = [&](const DirectoryEntry& e) {
      return e.Name() == entry.Name() && PersonOf(e) != PersonOf(entry);
    };
    return std::any_of(desk_.begin(), desk_.end(), other) ||
           std::any_of(roundStart_.begin(), roundStart_.end(), other);
  }

  // What an entry shows but its number.
  static std::string Looks(const DirectoryEntry& entry) { return entry.Name() + entry.Notes(); }
  // Whether `made` holds an entry that looks like this one, of another person.
  bool Alike(const std::map<std::string, std::set<int>>& made, const DirectoryEntry& entry,
             int person) const {
    auto it = made.find(Looks(entry));
    return it != made.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](int p) { return p != person; });
  }

  int PersonOf(const DirectoryEntry& entry) const {
    auto it = owner_.find(DialledText(entry.Number()));
    return it == owner_.end() ? 0 : it->second;
  }

  // A new person where it does not meet an entry of its name (there the
  // desk would take it for that person).
  void AddDeskPerson(std::string name = {}) {
    int person = ++persons_;
    if (name.empty()) name = NewName();
    if (removedNames_.count(Entry(name, "", "").Name()) > 0) return;
    addedNames_.insert(Entry(name, "", "").Name());
    std::vector<DirectoryEntry> entries = {Entry(name, NewNumber(person), NewNotes())};
    if (choose_.Below(3) == 0) entries.push_back(Entry(name, NewNumber(person), NewNotes()));
    for (int tries = 0; tries < 4; ++tries) {
      std::size_t at = static_cast<std::size_t>(choose_.Below(static_cast<int>(desk_.size()) + 1));
      // Nor between two entries of one person: that would part them.
      bool meets = (at > 0 && desk_[at - 1].Name() == entries[0].Name()) ||
                   (at < desk_.size() && desk_[at].Name() == entries[0].Name()) ||
                   (at > 0 && at < desk_.size() && desk_[at - 1].Name() == desk_[at].Name());
      if (meets) continue;
      desk_.insert(desk_.begin() + static_cast<std::ptrdiff_t>(at), entries.begin(), entries.end());
      deskTouched_.insert(person);
      Note("desk adds " + entries[0].Name());
      return;
    }
  }

  void EditDesk() {
    if (desk_.empty()) {
      addPerson_ = true;
      return;
    }
    std::size_t at = static_cast<std::size_t>(choose_.Below(static_cast<int>(desk_.size())));
    DirectoryEntry& entry = desk_[at];
    int person = PersonOf(entry);
    switch (choose_.Below(8)) {
      case 0:
        addPerson_ = true;
        return;
      case 1: {  // Ins after one of a person's entries: another number of theirs
        if (removedNames_.count(entry.Name()) > 0) return;
        DirectoryEntry more = Entry(TrimRight(entry.Name()), NewNumber(person), NewNotes());
        if (Alike(renumberedLooks_, more, person)) return;
        addedNames_.insert(entry.Name());
        addedLooks_[Looks(more)].insert(person);
        Note("desk adds a number to " + entry.Name());
        desk_.insert(desk_.begin() + static_cast<std::ptrdiff_t>(at) + 1, more);
        break;
      }
      case 2:
        // A person renamed and given another number at once is another
        // person to anyone who did not watch: not both in one round.
        if (renamed_.count(person) > 0 || Shared(removedNames_, entry)) return;
        if (Alike(addedLooks_, entry, person)) return;
        renumbered_.insert(person);
        renumberedNames_.insert(entry.Name());
        renumberedLooks_[Looks(entry)].insert(person);
        entry.SetNumber(NewNumber(person));
        Note("desk changes a number of " + entry.Name());
        break;
      case 3:
        entry.SetNotes(entry.Notes().substr(0, 3) == "new" ? "other" : "new notes");
        Note("desk changes notes of " + entry.Name());
        break;
      case 4:
        if (addedNames_.count(entry.Name()) > 0 || Shared(renumberedNames_, entry)) return;
        Note("desk removes an entry of " + entry.Name());
        removedNames_.insert(entry.Name());
        desk_.erase(desk_.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 5: {
        // Under every name it has: a rename on both sides leaves a person two.
        for (const DirectoryEntry& e : desk_) {
          if (PersonOf(e) != person) continue;
          if (addedNames_.count(e.Name()) > 0 || Shared(renumberedNames_, e)) return;
        }
        Note("desk removes " + entry.Name());
        for (const DirectoryEntry& e : desk_) {
          if (PersonOf(e) == person) removedNames_.insert(e.Name());
        }
        desk_.erase(std::remove_if(desk_.begin(), desk_.end(),
                                   [&](const DirectoryEntry& e) { return PersonOf(e) == person; }),
                    desk_.end());
        break;
      }
      case 6: {
        if (renumbered_.count(person) > 0) return;
        std::string name = NewName();
        if (removedNames_.count(Entry(name, "", "").Name()) > 0) return;
        addedNames_.insert(Entry(name, "", "").Name());
        renamed_.insert(person);
        Note("desk renames " + entry.Name() + " to " + name);
        for (DirectoryEntry& e : desk_) {
          if (PersonOf(e) == person) e.SetName(name);
        }
        break;
      }
      default:
        // Only before other edits: a sort that brings a new person next to
        // one of its name makes them one person, as the desk has always
        // taken them.
        if (!deskTouched_.empty()) return;
        Note("desk sorts");
        std::stable_sort(
            desk_.begin(), desk_.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.Name() < b.Name(); });
        return;
    }
    deskTouched_.insert(person);
  }

  // --- the phones' edits -------------------------------------------------

  static std::vector<std::string> Lines(const std::string& card) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < card.size();) {
      std::size_t end = card.find("\r\n", at);
      if (end == std::string::npos) end = card.size();
      std::string line = card.substr(at, end - at);
      if (!line.empty() && line[0] == ' ' && !lines.empty()) {
        lines.back() += line.substr(1);  // unfolded
      } else {
        lines.push_back(line);
      }
      at = end + 2;
    }
    return lines;
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string card;
    for (const std::string& line : lines) card += Folded(line);
    return card;
  }
  static std::string NameOf(const std::string& line) {
    std::string head = line.substr(0, line.find(':'));
    head = head.substr(0, head.find(';'));
    std::size_t dot = head.rfind('.');
    return dot == std::string::npos ? head : head.substr(dot + 1);
  }

  // The model's person of a card: the owner of one of its numbers.
  int CardPerson(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) {
      if (NameOf(line) != "TEL") continue;
      auto it = owner_.find(line.substr(line.find(':') + 1));
      if (it != owner_.end()) return it->second;
    }
    return 0;
  }

  void EditVdir() {
    if (vdir_.empty() || choose_.Below(6) == 0) {
      int person = ++persons_;
      std::string uid = "phone" + std::to_string(person);
      std::string name = NewName();
      vdir_[uid + ".vcf"] = Card(uid, name, {NewNumber(person)}, NewNotes());
      vdirTouched_.insert(person);
      Note("phone adds " + name);
      return;
    }
    auto it = vdir_.begin();
    std::advance(it, choose_.Below(static_cast<int>(vdir_.size())));
    std::vector<std::string> lines = Lines(it->second);
    int person = CardPerson(lines);
    std::vector<std::size_t> tels;
    std::size_t end = 0, fn = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (NameOf(lines[j]) == "TEL") tels.push_back(j);
      if (NameOf(lines[j]) == "END") end = j;
      if (NameOf(lines[j]) == "FN") fn = j;
    }
    if (tels.empty()) return;
    std::size_t tel = tels[static_cast<std::size_t>(choose_.Below(static_cast<int>(tels.size())))];
    std::string who = it->first;
    switch (choose_.Below(6)) {
      case 0:
        lines[tel] = lines[tel].substr(0, lines[tel].find(':') + 1) + NewNumber(person);
        Note("phone changes a number of " + who);
        break;
      case 1:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end),
                     "TEL;TYPE=WORK:" + NewNumber(person));
        Note("phone adds a number to " + who);
        break;
      case 2:
        if (tels.size() < 2) return;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(tel));
        Note("phone removes a number of " + who);
        break;
      case 3:
        lines[fn] = "FN:" + NewName();
        Note("phone renames " + who + " to " + lines[fn]);
        break;
      case 4: {
        auto note = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return NameOf(l) == "NOTE"; });
        std::string text = "NOTE:from the phone " + std::to_string(numbers_);
        if (note != lines.end()) {
          *note = text;
        } else {
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), text);
        }
        Note("phone edits the note of " + who);
        break;
      }
      default:
        Note("phone removes " + who);
        vdir_.erase(it);
        vdirTouched_.insert(person);
        return;
    }
    it->second = Joined(lines);
    vdirTouched_.insert(person);
  }

  // --- the sync and its checks -------------------------------------------

  std::unique_ptr<DirectoryTable> Table() const {
    auto table = std::make_unique<DirectoryTable>();
    ClearTable(*table);
    if (!desk_.empty()) table->count = static_cast<int>(desk_.size());
    for (std::size_t i = 0; i < desk_.size(); ++i) table->Entry(static_cast<int>(i) + 1) = desk_[i];
    return table;
  }

  std::vector<VdirCard> Cards() const {
    std::vector<VdirCard> cards;
    for (const auto& [file, bytes] : vdir_) {
      VdirCard card;
      card.file = file;
      card.bytes = bytes;
      card.read = ReadVcards(bytes);
      for (Contact& contact : card.read.contacts) contact.file = file;
      for (const CardLine& line : CardLines(bytes)) {
        if (line.name == "UID") card.uid = line.value;
      }
      cards.push_back(std::move(card));
    }
    return cards;
  }

  // `cards` as the command hands them to the sync: one whose bytes the
  // record knows is left unread, as ReadVdir leaves it.
  std::vector<VdirCard> CardsAsRecorded(std::vector<VdirCard> cards) const {
    std::map<std::string, std::string> recorded;
    for (const SyncedCard& card : record_.cards) recorded[card.file] = card.hash;
    for (VdirCard& card : cards) {
      auto known = recorded.find(card.file);
      if (known == recorded.end() || known->second != ContentHash(card.bytes)) continue;
      card.readLater = true;
      card.read = {};
    }
    return cards;
  }

  // One sync: planned and applied. False with the fault set. Planned from
  // cards all read and from cards the record knows left unread, it is the
  // same sync.
  bool Sync(SyncPlan& plan) {
    std::string error;
    if (std::getenv("RINGDECK_SYNC_TRACE")) {
      for (const DirectoryEntry& entry : desk_) Note("  desk: " + entry.record);
    }
    const std::vector<VdirCard> cards = Cards();
    plan = PlanSync(*Table(), cards, record_, error);
    if (!error.empty()) return Fail("the sync refused: " + error);
    if (std::string unlike = UnlikeWithCardsUnread(plan, cards); !unlike.empty()) {
      return Fail("planned with the recorded cards unread, the sync differs: " + unlike);
    }
    for (const auto& [file, bytes] : plan.writes) vdir_[file] = bytes;
    for (const std::string& file : plan.removals) vdir_.erase(file);
    desk_.clear();
    std::vector<ExportedEntry> kept = ExportEntries(*plan.table);
    for (int i = 1; i <= plan.table->count && !kept.empty(); ++i)
      desk_.push_back(plan.table->Entry(i));
    for (const std::string& remark : plan.remarks) Note("sync: " + remark);
    const SyncCounts& c = plan.counts;
    Note("sync: the desk +" + std::to_string(c.deskAdded) + " ~" + std::to_string(c.deskChanged) +
         " -" + std::to_string(c.deskRemoved) + ", the vdir +" + std::to_string(c.vdirAdded) +
         " ~" + std::to_string(c.vdirChanged) + " -" + std::to_string(c.vdirRemoved));
    record_ = plan.record;
    record_.vdir = "/vdir";  // as the command sets it
    return true;
  }

  // What differs in the plan made from CardsAsRecorded(cards) from `plan`,
  // made from `cards`; empty when nothing.
  std::string UnlikeWithCardsUnread(const SyncPlan& plan,
                                    const std::vector<VdirCard>& cards) const {
    std::string error;
    SyncPlan lazy = PlanSync(*Table(), CardsAsRecorded(cards), record_, error);
    if (!error.empty()) return "it refused: " + error;
    auto entries = [](const DirectoryTable& table) {
      std::vector<DirectoryEntry> all;
      for (int i = 1; i <= table.count; ++i) all.push_back(table.Entry(i));
      return all;
    };
    auto counts = [](const SyncCounts& c) {
      return std::vector<int>{c.deskAdded,   c.deskChanged, c.deskRemoved, c.vdirAdded,
                              c.vdirChanged, c.vdirRemoved, c.bothChanged};
    };
    if (entries(*lazy.table) != entries(*plan.table) || lazy.deskChanged != plan.deskChanged)
      return "the directory";
    if (lazy.writes != plan.writes || lazy.removals != plan.removals) return "the vdir";
    if (FormatSyncRecord(lazy.record) != FormatSyncRecord(plan.record)) return "the record";
    if (counts(lazy.counts) != counts(plan.counts)) return "the counts";
    if (lazy.remarks != plan.remarks || lazy.leftOut != plan.leftOut) return "the remarks";
    return {};
  }

  Numbers Held() const {
    Numbers held;
    for (const DirectoryEntry& entry : desk_) ++held.desk[DialledText(entry.Number())];
    for (const VdirCard& card : Cards()) {
      ImportCounts counts;
      for (const DirectoryEntry& entry : EntriesOf(card.read, counts))
        ++held.vdir[DialledText(entry.Number())];
    }
    return held;
  }

  bool SyncRound() {
    Numbers before = Held();
    SyncPlan first;
    if (!Sync(first) || !SyncedAgain()) return false;
    Numbers after = Held();
    bool conflict = first.counts.bothChanged > 0;
    for (const auto& [number, count] : after.desk) {
      if (count > 1 && !conflict) return Fail(number + " is held twice");
    }
    if (!CheckKept(before, after)) return false;
    if (!CheckOneCardEach()) return false;
    if (conflict) {
      // The user tidies a conflict's doubled numbers away at the desk, and
      // syncs: no number twice anywhere, then.
      CleanDoubles();
      if (!Sync(first) || !SyncedAgain()) return false;
      after = Held();
      for (const auto& [number, count] : after.vdir) {
        if (count > 1) return Fail(number + " is held twice after the tidying");
      }
    }
    last_ = after;
    return true;
  }

  // A second sync changes nothing, and both sides hold the same numbers.
  bool SyncedAgain() {
    SyncPlan second;
    if (!Sync(second)) return false;
    const SyncCounts& c = second.counts;
    if (!second.writes.empty() || !second.removals.empty() || second.deskChanged ||
        c.deskAdded + c.deskChanged + c.deskRemoved + c.vdirAdded + c.vdirChanged + c.vdirRemoved >
            0) {
      std::string what;
      for (const auto& [file, bytes] : second.writes) what += " writes " + file;
      for (const std::string& file : second.removals) what += " removes " + file;
      for (const std::string& remark : second.remarks) what += "\n  " + remark;
      return Fail("the second sync changed something:" + what);
    }
    Numbers held = Held();
    if (held.desk != held.vdir) return Fail("the desk and the vdir hold other numbers");
    return true;
  }

  // A number on one side is on both after the sync, unless the other side
  // removed it; a removal sticks unless the other side changed that person.
  bool CheckKept(const Numbers& before, const Numbers& after) {
    std::set<std::string> numbers;
    for (const auto& side : {before.desk, before.vdir}) {
      for (const auto& [number, count] : side) numbers.insert(number);
    }
    for (const auto& [number, count] : last_.desk) numbers.insert(number);
    for (const std::string& number : numbers) {
      bool wasSynced = last_.desk.count(number) > 0;
      bool atDesk = before.desk.count(number) > 0, inVdir = before.vdir.count(number) > 0;
      bool now = after.desk.count(number) > 0;
      int person = owner_.count(number) ? owner_.at(number) : 0;
      if (!wasSynced) {
        if (!now && (atDesk || inVdir)) return Fail(number + ", new, was lost");
        continue;
      }
      if (atDesk && inVdir && !now) return Fail(number + ", on both sides, was lost");
      bool removedHere = !atDesk && inVdir, removedThere = atDesk && !inVdir;
      bool otherChanged = (removedHere && vdirTouched_.count(person) > 0) ||
                          (removedThere && deskTouched_.count(person) > 0);
      if ((removedHere || removedThere) && now && !otherChanged)
        return Fail(number + ", removed on one side, came back");
    }
    return true;
  }

  // Each card holds the numbers of one person, and each person's are on one card.
  bool CheckOneCardEach() {
    std::map<int, std::string> cardOf;
    for (const VdirCard& card : Cards()) {
      ImportCounts counts;
      std::set<int> persons;
      for (const DirectoryEntry& entry : EntriesOf(card.read, counts)) {
        auto it = owner_.find(DialledText(entry.Number()));
        if (it != owner_.end()) persons.insert(it->second);
      }
      if (persons.size() > 1) return Fail(card.file + " holds the numbers of two persons");
      for (int person : persons) {
        auto [it, fresh] = cardOf.emplace(person, card.file);
        if (!fresh) return Fail("one person on two cards: " + it->second + " and " + card.file);
      }
    }
    return true;
  }

  void CleanDoubles() {
    std::set<std::string> seen;
    desk_.erase(std::remove_if(desk_.begin(), desk_.end(),
                               [&](const DirectoryEntry& e) {
                                 return !seen.insert(DialledText(e.Number())).second;
                               }),
                desk_.end());
    Note("the user removes doubled entries after a conflict");
  }

  bool Fail(const std::string& what) {
    fault_ = "round " + std::to_string(round_) + ": " + what + "\n" + log_ + "the desk:\n";
    for (const DirectoryEntry& entry : desk_) fault_ += "  " + entry.record + "\n";
    for (const auto& [file, bytes] : vdir_) {
      fault_ += file + ":";
      for (const CardLine& line : CardLines(bytes)) {
        if (line.name == "FN" || line.name == "TEL") fault_ += " " + line.name + ":" + line.value;
      }
      fault_ += "\n";
    }
    return false;
  }

  void Note(const std::string& what) {
    log_ += "  round " + std::to_string(round_) + ": " + what + "\n";
  }

  ModelChoices& choose_;
  bool shared_;
  bool addPerson_ = false;
  std::vector<DirectoryEntry> desk_;
  std::vector<DirectoryEntry> roundStart_;   // the desk before this round's edits
  std::map<std::string, std::string> vdir_;  // file: bytes
  SyncRecord record_;
  std::map<std::string, int> owner_;  // number: the model's person
  std::set<int> deskTouched_, vdirTouched_;
  std::set<int> renamed_, renumbered_;  // at the desk, this round
  // An entry removed and one added in its place under its name is that
  // entry changed, to anyone who did not watch: not both in one round.
  // So is, between two persons of one name, one's number changed and the
  // other's entry removed.
  std::set<std::string> removedNames_, addedNames_, renumberedNames_;
  // An entry added to one person and another's entry of that name given a
  // new number, with the same notes, look alike but for new numbers that
  // tell nobody whose they are: not both in one round.
  std::map<std::string, std::set<int>> addedLooks_, renumberedLooks_;  // looks: persons
  Numbers last_;
  int persons_ = 0, names_ = 0, numbers_ = 0, round_ = 0;
  std::string fault_, log_;
};
