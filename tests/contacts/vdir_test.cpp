// rdk14-contacts with a vdir: import, export and the sync both ways, over
// real temporary folders, as vdirsyncer leaves them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/contacts_command.h"
#include "contacts/content_hash.h"
#include "contacts/vdir.h"
#include "contact_text.h"
#include "phonelis_bytes.h"
#include "platform/folder_lock.h"
#include "platform/lock_holder_process.h"
#include "stored/directory.h"

namespace fs = std::filesystem;

namespace {

const std::string kAnn =
    ServerCard("ann", {"FN:Ann Lee", "TEL;TYPE=CELL:555 0100", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ",
                 "ADR:;;1 Main St;;;;"});
const std::string kBob =
    ServerCard("bob", {"FN:Bob Ray", "TEL;TYPE=WORK:555 0200", "TEL;TYPE=CELL:555 0201"});

struct Outcome {
  // The tests meet three values: 0 when all went through, 1 when an error stopped the command
  // before it wrote, and 3 when the directory was too full for a card.
  int code;
  // Holds the summary of a successful run as well as errors, since the command reports both on
  // this stream. What goes to the other output stream is not kept.
  std::string err;
};

// Each test gets a new folder with an empty desk and an empty vdir. Runs of the command share no
// object here; what one sync knows of the last lies in the files, with VDIRSYNC.DAT in the desk's
// folder as its record.
class Vdir : public ::testing::Test {
 public:
  Vdir() {
    std::string templ = (fs::temp_directory_path() / "rdk14-vdir-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X's, so it needs a writable string, and root
    // can be set only after the call.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root = templ;
    desk = root / "desk";
    vdir = root / "vdir";
    fs::create_directory(desk);
    fs::create_directory(vdir);
  }
  ~Vdir() override {
    std::error_code ec;
    // The overload with an error code does not throw for a failed removal, and an exception
    // leaving a destructor would end the whole test program.
    fs::remove_all(root, ec);
  }

  Outcome Run(const std::string& command, const fs::path& folder,
              std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--dir", folder.string(), command, "--vdir", vdir.string()};
    args.insert(args.end(), more.begin(), more.end());
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // The command runs inside the test process with the arguments a shell would pass. Its input is
    // an empty stream, so a read from it meets the end at once and cannot hang the test.
    int code = RunContacts(args, in, out, err);
    return {code, err.str()};
  }
  Outcome Sync(const fs::path& folder) { return Run("sync", folder); }
  Outcome Sync() { return Sync(desk); }

  void PutCard(const std::string& file, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the card is complete on disk
    // before a sync reads it. Binary mode keeps the line ends as given.
    std::ofstream(vdir / file, std::ios::binary) << bytes;
  }
  std::string GetCard(const std::string& file) { return ReadBytes(vdir / file); }
  void PutDesk(const std::vector<std::string>& records) {
    // Replaces the whole directory but leaves VDIRSYNC.DAT alone, so the next sync takes the
    // difference for a change made at the desk.
    std::ofstream(desk / "PHONELIS", std::ios::binary) << Phonelis(records);
  }
  std::string GetDesk() { return ReadBytes(desk / "PHONELIS"); }
  // The vdir's card files and their bytes.
  std::map<std::string, std::string> Cards() {
    std::map<std::string, std::string> cards;
    for (const auto& entry : fs::directory_iterator(vdir)) {
      std::string name = entry.path().filename();
      // Names with a leading dot are left out, as they are no cards. The map sorts by name, so two
      // snapshots can be compared although a directory is listed in no fixed order.
      if (name[0] != '.') cards[name] = ReadBytes(entry.path());
    }
    return cards;
  }

  // The first sync of the two server cards.
  void SyncAnnAndBob() {
    // Gives both sides and the record of the last sync a common starting point, against which a
    // later change can be told from something new. The function returns void because the ASSERT
    // macros leave it with a plain return.
    PutCard("ann.vcf", kAnn);
    PutCard("bob.vcf", kBob);
    ASSERT_EQ(Sync().code, 0);
    ASSERT_EQ(GetDesk(), Phonelis(kSynced));
  }

  // The order is that of the file names, ann before bob, and within a card that of its TEL lines.
  // The type of a number ends up in the notes.
  const std::vector<std::string> kSynced = {Record("Ann Lee", "555 0100", "CELL"),
                                            Record("Bob Ray", "555 0200", "WORK"),
                                            Record("Bob Ray", "555 0201", "CELL")};
  fs::path root;
  fs::path desk;
  fs::path vdir;
};

TEST_F(Vdir, ImportReadsEveryCardFileAndOnlyThose) {
  PutCard("ann.vcf", kAnn);
  PutCard("bob.VCARD", kBob);
  // Two files to pass over: a hidden temporary one, although its content is a good card, and one
  // with another extension.
  PutCard(".ann.vcf.tmp-1", kBob);
  PutCard("notes.txt", "not a card");
  Outcome result = Run("import", desk);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(GetDesk(), Phonelis(kSynced));
  EXPECT_EQ(result.err, "imported 3 entries from " + vdir.string() + "\n");

  // A card that cannot be read names its file and line, and nothing is written.
  PutCard("bad.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN Bad\nEND:VCARD\n");
  // One unreadable card stops the whole import, including the cards that are fine. "FN Bad" lacks
  // its colon and is the third line of its file.
  result = Run("import", desk);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "rdk14-contacts: " + (vdir / "bad.vcf").string() +
                            ": line 3: a line without a colon; nothing written\n");
  EXPECT_EQ(GetDesk(), Phonelis(kSynced));
}

TEST_F(Vdir, ExportWritesACardToAPersonWithTheSameUidEachTime) {
  // Five entries become four cards: Bob's two neighbouring records share one, the heading has its
  // own, and the second Ann Lee, who stands apart from the first, is taken for another person.
  PutDesk({Record("Ann Lee", "555 0100", "CELL"), Record("  Heading", "", ""),
           Record("Bob Ray", "555 0200", "WORK"), Record("Bob Ray", "555 0201", "CELL"),
           Record("Ann Lee", "555 0999", "another Ann")});
  // A card that did not come from the export, so no later export may change or remove it.
  PutCard("foreign.vcf", kBob);
  ASSERT_EQ(Run("export", desk).code, 0);
  std::map<std::string, std::string> first = Cards();
  ASSERT_EQ(first.size(), 5u);  // two Anns, the heading, Bob, the foreign card
  for (const auto& [file, bytes] : first) {
    if (file == "foreign.vcf") continue;
    // An exported file is named after its UID. That ties a card to its file, and the same UID next
    // time means the same file and not a second one.
    EXPECT_NE(bytes.find("\r\nUID:" + fs::path(file).stem().string() + "\r\n"), std::string::npos)
        << file;
  }
  // The vdir gives the same entries back, in the order of the files' names
  // (a vdir keeps no order).
  std::string exported = GetDesk();
  // The import takes all cards in the vdir, so the foreign one would bring in entries that the
  // desk did not export.
  fs::remove(vdir / "foreign.vcf");
  fs::remove(desk / "PHONELIS");
  ASSERT_EQ(Run("import", desk).code, 0);
  auto lines = [](const std::string& bytes) {
    std::multiset<std::string> set;
    // Walks from line to line, each step going to just after the next LF, so the bytes must end in
    // one, as PHONELIS does. The multiset ignores order but still counts a line that occurs twice.
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
      set.insert(bytes.substr(at, bytes.find('\n', at) - at));
    }
    return set;
  };
  EXPECT_EQ(lines(GetDesk()), lines(exported));
  // The import has ordered the entries by file name. The next check needs the directory exactly as
  // it was first exported, with the foreign card beside it again.
  std::ofstream(desk / "PHONELIS", std::ios::binary) << exported;
  PutCard("foreign.vcf", kBob);

  // Nothing changed: every file as it was, none written again.
  Outcome again = Run("export", desk);
  EXPECT_EQ(again.err,
            "exported 5 entries to " + vdir.string() + " as 4 cards (0 written, 0 removed)\n");
  EXPECT_EQ(Cards(), first);

  // A person gone: its card goes, the foreign card stays, and a card of
  // the export's that someone changed since is left as it is.
  std::string bobFile;
  std::string annFile;
  for (const auto& [file, bytes] : first) {
    // The test cannot know the UIDs that the export gave out, so it finds the files by their
    // content. The foreign card also holds Bob's name and has to be excluded.
    if (bytes.find("FN:Bob Ray") != std::string::npos && file != "foreign.vcf") bobFile = file;
    if (bytes.find("555 0999") != std::string::npos) annFile = file;
  }
  // One more line end is enough to make the card differ from what was exported, so it must stay
  // although its entry is about to go.
  PutCard(annFile, first[annFile] + "\r\n");
  PutDesk({Record("Ann Lee", "555 0100", "CELL")});
  Outcome removed = Run("export", desk);
  EXPECT_EQ(removed.code, 0);
  // The two removed cards are Bob's and the heading's. The changed card of the second Ann is named
  // in a line of its own and is not in the counts.
  EXPECT_EQ(removed.err, "exported 1 entry to " + vdir.string() +
                             " as 1 card (0 written, 2 removed)\n  " + annFile +
                             ": changed since it was exported; left as it is\n");
  EXPECT_FALSE(fs::exists(vdir / bobFile));
  EXPECT_TRUE(fs::exists(vdir / annFile));
  EXPECT_EQ(GetCard("foreign.vcf"), kBob);
}

TEST_F(Vdir, SyncTakesEachSidesChangeToTheOther) {
  struct Case {
    const char* what;
    std::function<void(Vdir&)> change;
    std::vector<std::string> desk;  // PHONELIS after the sync
    // Texts the card files must hold after it (file: text), and texts none may hold.
    std::vector<std::pair<std::string, std::string>> cardsHold;
    std::vector<std::string> noCardHolds;
    std::string summary;  // its first line's counts
  };
  const std::string ann = Record("Ann Lee", "555 0100", "CELL");
  const std::string bob1 = Record("Bob Ray", "555 0200", "WORK");
  const std::string bob2 = Record("Bob Ray", "555 0201", "CELL");
  const Case cases[] = {
      {"a number changed at the desk: the card keeps its types, photo and address",
       [&](Vdir& t) {
         t.PutDesk({ann, bob1, Record("Bob Ray", "555 0277", "CELL")});
       },
       {ann, bob1, Record("Bob Ray", "555 0277", "CELL")},
       {{"bob.vcf", "TEL;TYPE=CELL:555 0277"},
        {"bob.vcf", "TEL;TYPE=WORK:555 0200"},
        {"bob.vcf", "X-RINGDECK-ENTRY:Bob Ray;555 0277;CELL"}},
       {"555 0201"},
       "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 1 changed, 0 removed"},
      {"a note and a name changed at the desk",
       [&](Vdir& t) {
         t.PutDesk({Record("Ann Lee-Ray", "555 0100", "CELL after 5"), bob1, bob2});
       },
       {Record("Ann Lee-Ray", "555 0100", "CELL after 5"), bob1, bob2},
       {{"ann.vcf", "\nFN:Ann Lee-Ray\r\n"},
        {"ann.vcf", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ"},
        {"ann.vcf", "X-RINGDECK-ENTRY:Ann Lee-Ray;555 0100;CELL after 5"}},
       {"FN:Ann Lee\n"},
       "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 1 changed, 0 removed"},
      {"a number changed in the vdir",
       [&](Vdir& t) {
         t.PutCard("bob.vcf",
                   ServerCard("bob", {"FN:Bob Ray", "TEL;TYPE=WORK:555 0222", "TEL;TYPE=CELL:555 0201"}));
       },
       {ann, Record("Bob Ray", "555 0222", "WORK"), bob2},
       {},
       {},
       "the directory 0 added, 1 changed, 0 removed; the vdir 0 added, 0 changed, 0 removed"},
      {"a card changed only where the desk does not look",
       [&](Vdir& t) {
         t.PutCard("ann.vcf",
                   ServerCard("ann", {"FN:Ann Lee", "TEL;TYPE=CELL:555 0100",
                                "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ", "ADR:;;2 Side St;;;;"}));
       },
       {ann, bob1, bob2},
       {{"ann.vcf", "2 Side St"}},
       {},
       "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 0 changed, 0 removed"},
      {"changed on both sides: both versions on both sides",
       [&](Vdir& t) {
         t.PutDesk({ann, bob1, Record("Bob Ray", "555 0277", "CELL")});
         t.PutCard("bob.vcf",
                   ServerCard("bob", {"FN:Bob Ray", "TEL;TYPE=WORK:555 0200", "TEL;TYPE=CELL:555 0288"}));
       },
       {ann, bob1, Record("Bob Ray", "555 0277", "CELL"), Record("Bob Ray", "555 0288", "CELL")},
       {{"bob.vcf", "555 0277"}, {"bob.vcf", "555 0288"}},
       {"555 0201"},
       "the directory 0 added, 1 changed, 0 removed; the vdir 0 added, 1 changed, 0 removed "
       "(1 person changed on both sides: both kept)"},
      {"renamed on both sides: both versions kept, on the person's one card",
       [&](Vdir& t) {
         t.PutDesk({Record("Ann Lee-Ray", "555 0100", "CELL"), bob1, bob2});
         t.PutCard("ann.vcf", ServerCard("ann", {"FN:Ann Smith", "TEL;TYPE=CELL:555 0100"}));
       },
       {Record("Ann Lee-Ray", "555 0100", "CELL"), Record("Ann Smith", "555 0100", "CELL"), bob1,
        bob2},
       {{"ann.vcf", "FN:Ann Lee-Ray"}, {"ann.vcf", "X-RINGDECK-ENTRY:Ann Smith;555 0100;CELL"}},
       {},
       "the directory 0 added, 1 changed, 0 removed; the vdir 0 added, 1 changed, 0 removed "
       "(1 person changed on both sides: both kept)"},
      {"removed at the desk: its card goes",
       [&](Vdir& t) {
         t.PutDesk({bob1, bob2});
       },
       {bob1, bob2},
       {},
       {"Ann Lee"},
       "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 0 changed, 1 removed"},
      {"removed from the vdir: the entry goes",
       [&](Vdir& t) { fs::remove(t.vdir / "bob.vcf"); },
       {ann},
       {},
       {},
       "the directory 0 added, 0 changed, 1 removed; the vdir 0 added, 0 changed, 0 removed"},
      {"removed at the desk, changed in the vdir: kept",
       [&](Vdir& t) {
         t.PutDesk({bob1, bob2});
         t.PutCard("ann.vcf", ServerCard("ann", {"FN:Ann Lee", "TEL;TYPE=CELL:555 0111"}));
       },
       {bob1, bob2, Record("Ann Lee", "555 0111", "CELL")},
       {{"ann.vcf", "555 0111"}},
       {},
       "the directory 1 added, 0 changed, 0 removed; the vdir 0 added, 0 changed, 0 removed"},
      {"removed from the vdir, changed at the desk: its card written again",
       [&](Vdir& t) {
         fs::remove(t.vdir / "ann.vcf");
         t.PutDesk({Record("Ann Lee", "555 0111", "CELL"), bob1, bob2});
       },
       {Record("Ann Lee", "555 0111", "CELL"), bob1, bob2},
       {{"ann.vcf", "UID:ann\r\n"}, {"ann.vcf", "X-RINGDECK-ENTRY:Ann Lee;555 0111;CELL"}},
       {},
       "the directory 0 added, 0 changed, 0 removed; the vdir 1 added, 0 changed, 0 removed"},
      {"new on both sides",
       [&](Vdir& t) {
         t.PutDesk({ann, bob1, bob2, Record("Cy Dee", "555 0300", "")});
         t.PutCard("eve.vcf", ServerCard("eve", {"FN:Eve Fox", "TEL:555 0400"}));
       },
       {ann, bob1, bob2, Record("Cy Dee", "555 0300", ""), Record("Eve Fox", "555 0400", "")},
       {{"eve.vcf", "555 0400"}},
       {},
       "the directory 1 added, 0 changed, 0 removed; the vdir 1 added, 0 changed, 0 removed"},
      {"the desk's entries as a server escaped them are no change",
       [&](Vdir& t) {
         t.PutDesk({ann, bob1, Record("Bob Ray", "555 0277", "CELL after 5")});
         ASSERT_EQ(t.Sync().code, 0);
         std::string card = t.GetCard("bob.vcf");
         for (std::size_t at = card.find("ENTRY:"); at != std::string::npos;
              at = card.find("ENTRY:", at + 1)) {
           for (std::size_t end = card.find('\r', at), i = card.find(';', at);
                i != std::string::npos && i < end; i = card.find(';', i + 2)) {
             card.insert(i, "\\");
             ++end;
           }
         }
         t.PutCard("bob.vcf", card);
       },
       {ann, bob1, Record("Bob Ray", "555 0277", "CELL after 5")},
       {{"bob.vcf", "ENTRY:Bob Ray\\;555 0277\\;CELL after 5"}},
       {},
       "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 0 changed, 0 removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(desk);
    fs::remove_all(vdir);
    fs::create_directory(desk);
    fs::create_directory(vdir);
    SyncAnnAndBob();
    c.change(*this);
    Outcome result = Sync();
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "synced " + vdir.string() + ": " + c.summary);
    EXPECT_EQ(GetDesk(), Phonelis(c.desk));
    std::map<std::string, std::string> cards = Cards();
    for (const auto& [file, text] : c.cardsHold) {
      EXPECT_NE(cards[file].find(text), std::string::npos) << file << " lacks " << text << ":\n"
                                                           << cards[file];
    }
    for (const std::string& text : c.noCardHolds) {
      for (const auto& [file, bytes] : cards) {
        EXPECT_EQ(bytes.find(text), std::string::npos) << file << " holds " << text;
      }
    }
    // Settled: the next sync has nothing to do, and no person has two cards.
    Outcome again = Sync();
    EXPECT_EQ(again.err, "synced " + vdir.string() +
                             ": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, "
                             "0 changed, 0 removed\n");
    EXPECT_EQ(Cards(), cards);
  }
}

TEST_F(Vdir, SyncWritesNothingWhenItCannotGoOn) {
  SyncAnnAndBob();
  std::string record = ReadBytes(desk / "VDIRSYNC.DAT");
  PutDesk({Record("Ann Lee", "555 0111", "CELL")});
  std::map<std::string, std::string> cards = Cards();
  const std::string before = GetDesk();
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string error;
    std::function<void()> undo;
  };
  std::unique_ptr<LockHolderProcess> running;
  const Case cases[] = {
      {"a desk changes an entry for longer than a sync waits",
       [&] {
         running = std::make_unique<LockHolderProcess>(desk / "PHONELIS", "rdk14");
         ASSERT_TRUE(running->Held());
       },
       "the directory in " + desk.string() +
           " is in use by a running desk, rdk14 (process PID); "
           "try again later",
       [&] { running.reset(); }},
      {"a card that cannot be read", [&] { PutCard("bad.vcf", "BEGIN:VCARD\nFN:x\n"); },
       (vdir / "bad.vcf").string() + ": line 1: this card has no END:VCARD",
       [&] { fs::remove(vdir / "bad.vcf"); }},
      // A card left unread as the record knows its bytes, read once the
      // desk's change of its person needs it (bytes no sync could have
      // recorded but for a hash made alike, or another reading of cards).
      {"a card the record knows that cannot be read",
       [&] {
         std::string known = record;
         known.replace(known.find(ContentHash(cards["ann.vcf"])), 16,
                       ContentHash("BEGIN:VCARD\nFN:x\n"));
         std::ofstream(desk / "VDIRSYNC.DAT", std::ios::binary) << known;
         PutCard("ann.vcf", "BEGIN:VCARD\nFN:x\n");
       },
       vdir.string() + ": ann.vcf: line 1: this card has no END:VCARD",
       [&] {
         std::ofstream(desk / "VDIRSYNC.DAT", std::ios::binary) << record;
         PutCard("ann.vcf", cards["ann.vcf"]);
       }},
      {"two cards with one UID", [&] { PutCard("copy.vcf", kBob); },
       vdir.string() + ": two cards hold the UID bob: bob.vcf and copy.vcf (remove one of them)",
       [&] { fs::remove(vdir / "copy.vcf"); }},
      {"a damaged record of the last sync",
       [&] {
         std::ofstream(desk / "VDIRSYNC.DAT", std::ios::binary) << "RINGDECK VDIR SYNC 1\r\n";
       },
       "cannot read " + (desk / "VDIRSYNC.DAT").string() +
           ": line 2: no vdir line (remove it to sync as for the first time)",
       [&] { std::ofstream(desk / "VDIRSYNC.DAT", std::ios::binary) << record; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    Outcome result = Sync();
    std::string error = c.error;
    if (running) error.replace(error.find("PID"), 3, std::to_string(running->Pid()));
    EXPECT_EQ(result.code, running ? 75 : 1);
    EXPECT_EQ(result.err, "rdk14-contacts: " + error + "; nothing written\n");
    c.undo();
    EXPECT_EQ(GetDesk(), before);
    EXPECT_EQ(Cards(), cards);
  }
}

// A card the full directory has no room for waits: it is neither taken
// nor, at the next sync, taken for one removed at the desk.
TEST_F(Vdir, SyncLeavesOutWhatTheFullDirectoryCannotHold) {
  std::vector<std::string> full;
  // Leaves room for one entry while Bob's card needs two. A card is taken whole or not at all, so
  // the directory must stay as it is.
  for (int i = 0; i < kMaxEntries - 1; ++i)
    full.push_back(Record("P" + std::to_string(i), "1", ""));
  PutDesk(full);
  PutCard("bob.vcf", kBob);
  // The second run matters most: Bob's card is in the vdir and missing at the desk, which looks
  // just like a removal there, yet the card must stay.
  for (int run = 0; run < 2; ++run) {
    Outcome result = Sync();
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.err.find("\n  left out: Bob Ray (bob.vcf)\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(GetDesk(), Phonelis(full));
    EXPECT_EQ(GetCard("bob.vcf"), kBob);
  }
  // With kMaxEntries - 2 entries left, Bob's two fill the directory exactly, and the card that
  // waited is taken without having been changed.
  full.pop_back();
  PutDesk(full);
  EXPECT_EQ(Sync().code, 0);
  EXPECT_EQ(ReadBytes(desk / "PHONELIS").find("Bob Ray") != std::string::npos, true);
}

// Two desks syncing one vdir in turn see each other's changes.
TEST_F(Vdir, TwoDesksMeetThroughOneVdir) {
  SyncAnnAndBob();
  fs::path other = root / "other";
  fs::create_directory(other);
  // The new folder has neither a directory nor a record of an earlier sync, so all the cards count
  // as new to it, and it must end up with the same bytes as the first desk.
  ASSERT_EQ(Sync(other).code, 0);
  EXPECT_EQ(ReadBytes(other / "PHONELIS"), GetDesk());
  // One edit changes Ann's notes and the other removes Bob's CELL entry, so both kinds have to get
  // across. The comma in the notes also has to survive the way into the card and back.
  PutDesk(
      {Record("Ann Lee", "555 0100", "CELL, ask for Ann"), Record("Bob Ray", "555 0200", "WORK")});
  // The order counts: the desk with the edits syncs first and puts them into the vdir, from where
  // the other desk, which has no changes of its own, can take them.
  ASSERT_EQ(Sync().code, 0);
  ASSERT_EQ(Sync(other).code, 0);
  EXPECT_EQ(ReadBytes(other / "PHONELIS"), GetDesk());
}

// A card in Windows-1252 among good ones: the good ones are synced, the bad
// one and its person at the desk are left as they are and named, and the
// exit status says so; once the card is UTF-8 again the sync goes on.
TEST_F(Vdir, SyncLeavesACardInAnotherCharsetAlone) {
  SyncAnnAndBob();
  const std::string bob1252 = ServerCard(
      "bob", {"FN:Bob Ray", "TEL;TYPE=WORK:555 0200", "TEL;TYPE=CELL:555 0201", "NOTE:Caf\xE9"});
  const std::string eve1252 = ServerCard("eve", {"FN:Eve Fran\xE7ois", "TEL:555 0400"});
  PutCard("bob.vcf", bob1252);
  PutCard("eve.vcf", eve1252);
  PutCard("cy.vcf", ServerCard("cy", {"FN:Cy Dee", "TEL:555 0300"}));
  const std::string bobChanged = Record("Bob Ray", "555 0277", "CELL");
  PutDesk(
      {Record("Ann Lee", "555 0111", "CELL"), Record("Bob Ray", "555 0200", "WORK"), bobChanged});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Outcome result = Sync();
    EXPECT_EQ(result.code, 4);
    EXPECT_NE(result.err.find("\n  bob.vcf: line 7: the text is not UTF-8: left as it is "
                              "(neither imported nor removed)\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("\n  eve.vcf: line 4: the text is not UTF-8: left as it is "
                              "(neither imported nor removed)\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(GetDesk(), Phonelis({Record("Ann Lee", "555 0111", "CELL"),
                                   Record("Bob Ray", "555 0200", "WORK"), bobChanged,
                                   Record("Cy Dee", "555 0300", "")}));
    EXPECT_EQ(GetCard("bob.vcf"), bob1252);
    EXPECT_EQ(GetCard("eve.vcf"), eve1252);
    EXPECT_NE(GetCard("ann.vcf").find("555 0111"), std::string::npos);
  }
  // Mended: Bob's change at the desk reaches his card.
  PutCard("bob.vcf", kBob);
  fs::remove(vdir / "eve.vcf");
  Outcome mended = Sync();
  EXPECT_EQ(mended.code, 0) << mended.err;
  EXPECT_NE(GetCard("bob.vcf").find("TEL;TYPE=CELL:555 0277"), std::string::npos);
  EXPECT_EQ(GetDesk(),
            Phonelis({Record("Ann Lee", "555 0111", "CELL"), Record("Bob Ray", "555 0200", "WORK"),
                      bobChanged, Record("Cy Dee", "555 0300", "")}));
}

}  // namespace

namespace {

// On a timer: nothing said when nothing changed, the usual summary when
// something did, and an error always.
TEST_F(Vdir, QuietSaysOnlyWhatIsNews) {
  SyncAnnAndBob();
  Outcome settled = Run("sync", desk, {});
  ASSERT_NE(settled.err, "");
  std::vector<std::string> quiet = {"--dir", desk.string(), "--quiet",
                                    "sync",  "--vdir",      vdir.string()};
  auto run = [&] {
    std::istringstream in;
    std::ostringstream out, err;
    int code = RunContacts(quiet, in, out, err);
    return Outcome{code, err.str()};
  };
  EXPECT_EQ(run().err, "");
  PutCard("eve.vcf", ServerCard("eve", {"FN:Eve Fox", "TEL:555 0400"}));
  Outcome news = run();
  EXPECT_EQ(news.err, "synced " + vdir.string() +
                          ": the directory 1 added, 0 changed, 0 removed; the vdir 0 added, 0 "
                          "changed, 0 removed\n");
  EXPECT_EQ(run().err, "");
  PutCard("bad.vcf", "BEGIN:VCARD\nFN:x\n");
  Outcome failed = run();
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("bad.vcf"), std::string::npos);
}

}  // namespace

namespace {

// Two cards of one name are two persons however often they are synced, and
// also when a sort at the desk puts their entries side by side; so are
// names that are one only when cut to the name's 21 characters.
TEST_F(Vdir, CardsOfOneNameStayTwoPersons) {
  PutCard("r1.vcf",
          ServerCard("r1", {"FN:Reception", "ORG:North", "TEL:555 0101", "EMAIL:north@example.com"}));
  PutCard("r2.vcf",
          ServerCard("r2", {"FN:Reception", "ORG:South", "TEL:555 0202", "EMAIL:south@example.com"}));
  // One word each, so cut rather than shortened: both "Switchboard-Reception".
  PutCard("f6.vcf", ServerCard("f6", {"FN:Switchboard-Reception-1", "TEL:555 0436"}));
  PutCard("f7.vcf", ServerCard("f7", {"FN:Switchboard-Reception-2", "TEL:555 0437"}));
  const std::vector<std::string> both = {
      Record("Reception", "555 0101", "North, north@example.com"),
      Record("Reception", "555 0202", "South, south@example.com"),
      Record("Switchboard-Reception", "555 0436", ""),
      Record("Switchboard-Reception", "555 0437", "")};
  for (int run = 0; run < 3; ++run) {
    Outcome result = Sync();
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(Cards().size(), 4u) << run;
    EXPECT_NE(GetCard("r2.vcf").find("south@example.com"), std::string::npos);
  }
  // Sorted, and one of them changed at the desk: still two cards, the change on its own.
  PutDesk({both[3], both[1], Record("Reception", "555 0111", "North, north@example.com"), both[2]});
  Outcome result = Sync();
  EXPECT_EQ(result.err.substr(result.err.find(": the") + 2),
            "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 1 changed, "
            "0 removed\n");
  EXPECT_NE(GetCard("r1.vcf").find("555 0111"), std::string::npos);
  EXPECT_EQ(GetCard("r2.vcf").find("555 0111"), std::string::npos);
  EXPECT_EQ(Cards().size(), 4u);
  EXPECT_EQ(Sync().err, "synced " + vdir.string() +
                            ": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, "
                            "0 changed, 0 removed\n");
}

// Two persons of one name side by side, and in one go an entry added to
// one of them and an entry of the second given a new number. Of the two
// new entries in one place, the one that kept the second's notes (blank
// ones too) is its entry renumbered, even where the other one is beside the
// second's other entry; the other one is the one added, its neighbour's.
// No card gets the other's number.
TEST_F(Vdir, AnEntryAddedBesideOneOfTwoNamesakesIsThatOnesOwn) {
  struct Case {
    const char* what;
    std::string south;                          // the second card
    std::vector<std::string> synced;            // the desk after the first sync
    std::vector<std::string> edited;            // the desk after the edits
    std::vector<const char*> inNorth, inSouth;  // each card's numbers then
    const char* renumbered;                     // the number no card holds then
    const char* changed;                        // the cards changed
  };
  const std::string north = Record("Reception", "555 0101", "North");
  const std::vector<Case> cases = {
      {"added to the first",
       ServerCard("r2", {"FN:Reception", "TEL:555 0202"}),
       {north, Record("Reception", "555 0202", "")},
       {north, Record("Reception", "555 0111", "ask for the desk"),
        Record("Reception", "555 0222", "")},
       {"555 0101", "555 0111"},
       {"555 0222"},
       "555 0202",
       "2"},
      {"added to the second, between its entries",
       ServerCard("r2", {"FN:Reception", "TEL:555 0201", "TEL:555 0202"}),
       {north, Record("Reception", "555 0201", ""), Record("Reception", "555 0202", "")},
       {north, Record("Reception", "555 0221", ""),
        Record("Reception", "555 0211", "ask for the desk"), Record("Reception", "555 0202", "")},
       {"555 0101"},
       {"555 0221", "555 0211", "555 0202"},
       "555 0201",
       "1"},
  };
  for (const Case& c : cases) {
    fs::remove_all(desk);
    fs::remove_all(vdir);
    fs::create_directory(desk);
    fs::create_directory(vdir);
    PutCard("r1.vcf", ServerCard("r1", {"FN:Reception", "ORG:North", "TEL:555 0101"}));
    PutCard("r2.vcf", c.south);
    ASSERT_EQ(Sync().code, 0) << c.what;
    ASSERT_EQ(GetDesk(), Phonelis(c.synced)) << c.what;
    PutDesk(c.edited);
    Outcome result = Sync();
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err.substr(result.err.find(": the") + 2),
              "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, " +
                  std::string(c.changed) + " changed, 0 removed\n")
        << c.what;
    const std::string first = GetCard("r1.vcf"), second = GetCard("r2.vcf");
    auto holds = [&](const std::string& card, const std::vector<const char*>& numbers,
                     const std::string& other) {
      for (const char* number : numbers) {
        EXPECT_NE(card.find(number), std::string::npos) << c.what << ": " << number << " not in\n"
                                                        << card;
        EXPECT_EQ(other.find(number), std::string::npos) << c.what << ": " << number << " in\n"
                                                         << other;
      }
    };
    holds(first, c.inNorth, second);
    holds(second, c.inSouth, first);
    EXPECT_EQ((first + second).find(c.renumbered), std::string::npos) << c.what;
    EXPECT_EQ(Cards().size(), 2u) << c.what;
    EXPECT_EQ(Sync().err, "synced " + vdir.string() +
                              ": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, "
                              "0 changed, 0 removed\n")
        << c.what;
  }
}

// A rename on both sides leaves a person's card with entries of two names.
// Sorted at the desk so that a namesake comes between them, and renamed to
// the one name: the number it kept tells whose the renamed entry is.
TEST_F(Vdir, ACardOfTwoNamesRenamedToOneStaysOnePerson) {
  PutCard("p.vcf", ServerCard("p", {"FN:Reception", "TEL:555 0101"}));
  PutCard("q.vcf", ServerCard("q", {"FN:Ann Lee", "TEL:555 0201"}));
  ASSERT_EQ(Sync().code, 0);
  PutDesk({Record("Bob Ray", "555 0101", ""), Record("Ann Lee", "555 0201", "")});
  PutCard("p.vcf", ServerCard("p", {"FN:Ann Lee", "TEL:555 0101", "TEL:555 0102"}));
  ASSERT_EQ(Sync().code, 0);
  ASSERT_EQ(GetDesk(),
            Phonelis({Record("Bob Ray", "555 0101", ""), Record("Ann Lee", "555 0101", ""),
                      Record("Ann Lee", "555 0102", ""), Record("Ann Lee", "555 0201", "")}));
  // The doubled number tidied away: p is Bob Ray 0101 and Ann Lee 0102.
  PutDesk({Record("Bob Ray", "555 0101", ""), Record("Ann Lee", "555 0102", ""),
           Record("Ann Lee", "555 0201", "")});
  ASSERT_EQ(Sync().code, 0);
  PutDesk({Record("Ann Lee", "555 0102", ""), Record("Ann Lee", "555 0201", ""),
           Record("Ann Lee", "555 0101", "")});
  Outcome result = Sync();
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err.substr(result.err.find(": the") + 2),
            "the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 1 changed, "
            "0 removed\n");
  const std::string p = GetCard("p.vcf"), q = GetCard("q.vcf");
  for (const char* number : {"555 0101", "555 0102"}) {
    EXPECT_NE(p.find(number), std::string::npos) << number << " not in\n" << p;
    EXPECT_EQ(q.find(number), std::string::npos) << number << " in\n" << q;
  }
  EXPECT_EQ(p.find("Bob Ray"), std::string::npos) << p;
  EXPECT_EQ(Cards().size(), 2u);
  EXPECT_EQ(Sync().err, "synced " + vdir.string() +
                            ": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, "
                            "0 changed, 0 removed\n");
}

// A rename at the desk and a new number on the server: one person with the
// new name, the new number and all the server's card holds.
TEST_F(Vdir, RenameHereAndANewNumberThereAreOnePerson) {
  PutCard("ann.vcf",
          ServerCard("ann", {"FN:Ann Lee", "TEL;TYPE=CELL:555 0100", "EMAIL:ann@example.com"}));
  ASSERT_EQ(Sync().code, 0);
  PutDesk({Record("Ann Lee-Ray", "555 0100", "CELL ann@example.com")});
  PutCard("ann.vcf",
          ServerCard("ann", {"FN:Ann Lee", "TEL;TYPE=CELL:555 0111", "EMAIL:ann@example.com"}));
  Outcome result = Sync();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(GetDesk(), Phonelis({Record("Ann Lee-Ray", "555 0111", "CELL ann@example.com")}));
  EXPECT_EQ(Cards().size(), 1u);
  std::string card = GetCard("ann.vcf");
  for (const char* text : {"FN:Ann Lee-Ray", "TEL;TYPE=CELL:555 0111", "EMAIL:ann@example.com"})
    EXPECT_NE(card.find(text), std::string::npos) << text << " not in\n" << card;
  EXPECT_EQ(card.find("555 0100"), std::string::npos) << card;
  EXPECT_NE(Sync().err.find("the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 0 "
                            "changed, 0 removed\n"),
            std::string::npos);
}

// The first sync of a desk and a vdir that both hold a number keeps it once.
TEST_F(Vdir, FirstSyncKeepsANumberBothHoldOnce) {
  PutDesk({Record("Ann Lee", "555 0100", "ask for Ann"), Record("Bob Ray", "555 0200", "")});
  PutCard("ann.vcf", ServerCard("ann", {"FN:Ann Lee", "TEL;TYPE=CELL:555 0100", "TEL:555 0101"}));
  ASSERT_EQ(Sync().code, 0);
  EXPECT_EQ(GetDesk(),
            Phonelis({Record("Ann Lee", "555 0100", "ask for Ann"),
                      Record("Ann Lee", "555 0101", ""), Record("Bob Ray", "555 0200", "")}));
  std::string card = GetCard("ann.vcf");
  EXPECT_EQ(card.find("555 0100"),
            card.rfind("555 0100") - card.rfind("555 0100") + card.find("555 0100"));
  EXPECT_NE(card.find("TEL;TYPE=CELL:555 0100"), std::string::npos) << card;
  EXPECT_EQ(Cards().size(), 2u);
}

// vdirsyncer's "b wins" brings the server's card back over one the desk
// wrote and had not sent yet: the desk's change is merged into it, not
// undone; a change of the same number on both sides keeps both, named.
TEST_F(Vdir, TheServersVersionOverACardNotSentYetUndoesNothing) {
  SyncAnnAndBob();
  const std::string serversBob = GetCard("bob.vcf");
  PutDesk({Record("Ann Lee", "555 0100", "CELL"), Record("Bob Ray", "555 0299", "WORK"),
           Record("Bob Ray", "555 0201", "CELL")});
  ASSERT_EQ(Sync().code, 0);
  ASSERT_NE(GetCard("bob.vcf").find("555 0299"), std::string::npos);
  // The server's card, with an e-mail a colleague added meanwhile, replaces it.
  PutCard("bob.vcf", serversBob.substr(0, serversBob.find("END:VCARD")) +
                         "EMAIL:bob@example.com\nEND:VCARD\n");
  Outcome result = Sync();
  EXPECT_EQ(result.code, 0) << result.err;
  // The e-mail is news to the desk's notes; the desk's number stays.
  const std::vector<std::string> merged = {Record("Ann Lee", "555 0100", "CELL"),
                                           Record("Bob Ray", "555 0299", "WORK bob@example.com"),
                                           Record("Bob Ray", "555 0201", "CELL bob@example.com")};
  EXPECT_EQ(GetDesk(), Phonelis(merged));
  std::string card = GetCard("bob.vcf");
  EXPECT_NE(card.find("555 0299"), std::string::npos) << card;
  EXPECT_NE(card.find("bob@example.com"), std::string::npos) << card;
  EXPECT_EQ(card.find("555 0200"), std::string::npos) << card;

  // Both changed the work number: both kept, and the summary says so.
  PutDesk({merged[0], Record("Bob Ray", "555 0298", "WORK bob@example.com"), merged[2]});
  ASSERT_EQ(Sync().code, 0);
  PutCard("bob.vcf", ServerCard("bob", {"FN:Bob Ray", "TEL;TYPE=WORK:555 0277", "TEL;TYPE=CELL:555 0201",
                                  "EMAIL:bob@example.com"}));
  result = Sync();
  EXPECT_NE(result.err.find("Bob Ray (bob.vcf): changed here and in the vdir: both kept"),
            std::string::npos)
      << result.err;
  for (const char* number : {"555 0298", "555 0277"}) {
    EXPECT_NE(GetDesk().find(number), std::string::npos) << number;
    EXPECT_NE(GetCard("bob.vcf").find(number), std::string::npos) << number;
  }
}

// A phone's change of a card the desk wrote reaches the desk, its notes and
// name too; and a person removed at the desk but edited on the phone is kept.
TEST_F(Vdir, APhonesEditOfTheDesksCardIsAChange) {
  PutDesk({Record("Ann Lee", "555 0100", "ask for Ann"), Record("Bob Ray", "555 0200", "")});
  ASSERT_EQ(Sync().code, 0);
  auto edited = [&](const std::string& file, const std::string& from, const std::string& to) {
    std::string card = GetCard(file);
    card.replace(card.find(from), from.size(), to);
    PutCard(file, card);
  };
  std::string ann, bob;
  for (const auto& [file, bytes] : Cards())
    (bytes.find("Ann Lee") != std::string::npos ? ann : bob) = file;
  edited(ann, "NOTE:ask for Ann", "NOTE:ask for Ann at the front desk");
  Outcome result = Sync();
  EXPECT_NE(result.err.find("the directory 0 added, 1 changed"), std::string::npos) << result.err;
  EXPECT_NE(GetDesk().find("ask for Ann at the front desk"), std::string::npos);

  PutDesk({Record("Ann Lee", "555 0100", "ask for Ann at the front desk")});
  edited(bob, "FN:Bob Ray", "FN:Robert Ray");
  result = Sync();
  EXPECT_NE(result.err.find("Robert Ray (" + bob + "): removed here but changed in the vdir: kept"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(fs::exists(vdir / bob));
  EXPECT_NE(GetDesk().find("Robert Ray"), std::string::npos);
}

}  // namespace

namespace {

// An export into the vdir the folder syncs with writes a person the sync
// knows to its own card: the next sync doubles nobody.
TEST_F(Vdir, ExportBetweenSyncsDoublesNobody) {
  SyncAnnAndBob();
  PutDesk({Record("Ann Lee", "555 0100", "CELL"), Record("Bob Ray", "555 0200", "WORK"),
           Record("Bob Ray", "555 0201", "CELL"), Record("Cy Dee", "555 0300", "")});
  Outcome exported = Run("export", desk);
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.err,
            "exported 4 entries to " + vdir.string() + " as 3 cards (1 written, 0 removed)\n");
  EXPECT_EQ(GetCard("ann.vcf"), kAnn);
  EXPECT_EQ(Cards().size(), 3u);
  Outcome synced = Sync();
  EXPECT_EQ(synced.code, 0) << synced.err;
  EXPECT_EQ(GetDesk(),
            Phonelis({Record("Ann Lee", "555 0100", "CELL"), Record("Bob Ray", "555 0200", "WORK"),
                      Record("Bob Ray", "555 0201", "CELL"), Record("Cy Dee", "555 0300", "")}));
  EXPECT_EQ(Cards().size(), 3u);
  // A person the sync knows, changed at the desk: its own card takes it.
  PutDesk({Record("Ann Lee", "555 0111", "CELL"), Record("Bob Ray", "555 0200", "WORK"),
           Record("Bob Ray", "555 0201", "CELL"), Record("Cy Dee", "555 0300", "")});
  ASSERT_EQ(Run("export", desk).code, 0);
  EXPECT_NE(GetCard("ann.vcf").find("555 0111"), std::string::npos);
  EXPECT_NE(GetCard("ann.vcf").find("1 Main St"), std::string::npos);
  EXPECT_EQ(Cards().size(), 3u);
  ASSERT_EQ(Sync().code, 0);
  EXPECT_EQ(Sync().err, "synced " + vdir.string() +
                            ": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 0 "
                            "changed, 0 removed\n");
  EXPECT_EQ(Cards().size(), 3u);
}

}  // namespace

namespace {

// Every card the sync removes is named, with the file it was.
TEST_F(Vdir, TheSummaryNamesEveryCardItRemoves) {
  SyncAnnAndBob();
  PutDesk({Record("Bob Ray", "555 0201", "CELL")});
  Outcome result = Sync();
  EXPECT_EQ(result.err, "synced " + vdir.string() +
                            ": the directory 0 added, 0 changed, 0 removed; the vdir 0 added, 1 "
                            "changed, 1 removed\n  Ann Lee (ann.vcf): removed here: its card "
                            "removed\n");
  EXPECT_FALSE(fs::exists(vdir / "ann.vcf"));
}

}  // namespace
