#include "contacts/vdir.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "codes/ascii_case.h"
#include "contacts/content_hash.h"
#include "contacts/vcard.h"
#include "platform/files.h"
#include "text/text_conversion.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExportRecordMark = "RINGDECK VDIR EXPORT 1";


std::string UidOf(std::string_view bytes) {
  const std::optional<std::string> uid = FirstCardValue(bytes, "UID");
  return uid ? SingleLine(*uid) : std::string();
}

bool IsUriTel(const CardLine& line) {
  return AsciiUpper(line.head).find("VALUE=URI") != std::string::npos;
}

// A TEL's head without its VALUE=uri, for a number written back as text.
std::string WithoutUriValue(std::string_view head) {
  std::string out;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i < head.size() && (head[i] != ';' || quoted)) continue;
    std::string_view piece = head.substr(start, i - start);
    if (start == 0 || AsciiUpper(piece) != "VALUE=URI")
      out += (start == 0 ? "" : ";") + std::string(piece);
    start = i + 1;
  }
  return out;
}

// A card in a charset other than UTF-8 (or its CHARSET's): one another
// program wrote so, which this program can leave as it is.
bool IsCharsetFault(const FileText& text, const ContactsRead& read) {
  return !text.error.empty() || read.error == kNotUtf8 ||
         read.error.rfind("the text is not in its CHARSET", 0) == 0;
}

bool IsCardEnd(const CardLine& line) {
  return line.name == "END" && AsciiUpper(SingleLine(line.value)) == "VCARD";
}

std::string WithLineEnd(std::string_view raw) {
  std::string line(raw);
  // A file's last line may lack its line end, and whatever is written after it would then run on
  // in the same line. A bare LF is kept as it is.
  if (line.empty() || line.back() != '\n') line += "\r\n";
  return line;
}

// Rewrites one card's lines. TELs are matched to the entries by the number
// as dialled, one to an entry, so a TEL another program gave types or a
// label keeps them while its number stays.
class CardRewrite {
 public:
  // The raw views of the lines point into `bytes` and after_ is a reference, so both arguments
  // must outlive the object. groupOf_ is sized from lines_, which therefore has to stay declared
  // ahead of it. The card's groups all go into used_ before ClaimTels runs, as NewGroup must not
  // hand out one of them.
  CardRewrite(std::string_view bytes, const std::vector<ExportedEntry>& before,
              const std::vector<ExportedEntry>& after)
      : lines_(CardLines(bytes)),
        after_(after),
        renamed_(CardName(before) != CardName(after)),
        oldNote_(CardNote(before)),
        telOf_(after.size(), kNone),
        groupOf_(lines_.size()) {
    for (std::size_t j = 0; j < lines_.size(); ++j) {
      if (!lines_[j].group.empty()) used_.insert(lines_[j].group);
      groupOf_[j] = lines_[j].group;
    }
    ClaimTels();
  }

  std::string Text() {
    std::string out;
    std::size_t end = LastEnd();
    bool named = false;
    for (std::size_t j = 0; j < lines_.size(); ++j) {
      const CardLine& line = lines_[j];
      if (j == end) {
        if (renamed_ && !named) out += NameLines(after_);
        out += Additions() + WithLineEnd(line.raw);
        continue;
      }
      if (Dropped(j)) continue;
      if (renamed_ && (line.name == "FN" || line.name == "N")) {
        if (line.name == "FN" && !named) out += NameLines(after_);
        named = named || line.name == "FN";
        continue;
      }
      if (line.name == "NOTE" && line.value == oldNote_) {
        std::string note = CardNote(after_);
        if (!note.empty()) out += Folded("NOTE:" + note);
        continue;
      }
      // A TEL without a group gets one, to carry its entry.
      std::string regroup = line.group.empty() && !groupOf_[j].empty() ? groupOf_[j] + "." : "";
      auto number = revalued_.find(j);
      if (number != revalued_.end()) {
        out += Folded(regroup + WithoutUriValue(line.head) + ":" + number->second);
      } else {
        out += regroup + WithLineEnd(line.raw);
      }
    }
    return out;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void ClaimTels() {
    std::vector<bool> claimed(lines_.size());
    for (std::size_t i = 0; i < after_.size(); ++i) {
      std::string dialled = DialledText(after_[i].number);
      if (dialled.empty()) continue;
      for (std::size_t j = 0; j < lines_.size(); ++j) {
        // The value as the reader pairs a TEL with its exact entry.
        if (claimed[j] || lines_[j].name != "TEL" ||
            TelAsDialled(lines_[j].value, IsUriTel(lines_[j])) != dialled) {
          continue;
        }
        claimed[j] = true;
        telOf_[i] = j;
        if (groupOf_[j].empty()) groupOf_[j] = NewGroup();
        keptGroups_.insert(groupOf_[j]);
        break;
      }
    }
    // A changed number takes the place of one no entry holds any more,
    // keeping its types and PREF. A tel: URI becomes a text value, as the
    // reader pairs an entry only with a number written as dialled.
    for (std::size_t i = 0; i < after_.size(); ++i) {
      std::string dialled = DialledText(after_[i].number);
      if (telOf_[i] != kNone || dialled.empty()) continue;
      for (std::size_t j = 0; j < lines_.size(); ++j) {
        if (claimed[j] || lines_[j].name != "TEL") continue;
        claimed[j] = true;
        telOf_[i] = j;
        revalued_[j] = TelText(dialled);
        if (groupOf_[j].empty()) groupOf_[j] = NewGroup();
        keptGroups_.insert(groupOf_[j]);
        break;
      }
    }
    for (std::size_t j = 0; j < lines_.size(); ++j) {
      if (lines_[j].name == "TEL" && !claimed[j]) droppedTels_.insert(j);
    }
  }

  // The desk's exact entries go, and so do the TELs no entry holds any
  // more, with the labels of their groups.
  bool Dropped(std::size_t j) const {
    const CardLine& line = lines_[j];
    if (line.name == kEntryProperty) return true;
    if (droppedTels_.count(j) > 0) return true;
    // A label stays when no dropped TEL is in its group, as with the label of an EMAIL, or when a
    // kept TEL shares the group.
    if (line.name == "X-ABLABEL" && !line.group.empty() && keptGroups_.count(line.group) == 0) {
      return std::any_of(droppedTels_.begin(), droppedTels_.end(),
                         [&](std::size_t t) { return lines_[t].group == line.group; });
    }
    return false;
  }

  std::string Additions() {
    std::string out;
    for (std::size_t i = 0; i < after_.size(); ++i) {
      std::string dialled = DialledText(after_[i].number);
      if (telOf_[i] != kNone) {
        out += Folded(groupOf_[telOf_[i]] + "." + EntryLine(after_[i]));
      } else if (dialled.empty()) {
        out += Folded(EntryLine(after_[i]));
      } else {
        std::string group = NewGroup();
        out +=
            Folded(group + ".TEL:" + TelText(dialled)) + Folded(group + "." + EntryLine(after_[i]));
      }
    }
    return out;
  }

  // Searches from the end, so that the END of a card nested inside this one is not taken for its
  // own. Without a match the result is one past the last index.
  std::size_t LastEnd() const {
    for (std::size_t j = lines_.size(); j-- > 0;) {
      if (IsCardEnd(lines_[j])) return j;
    }
    return lines_.size();
  }

  std::string NewGroup() {
    for (int n = 1;; ++n) {
      std::string group = "ITEM" + std::to_string(n);
      // The insertion both tests and reserves the name. CardLine gives groups in upper case, so a
      // card's own item1 blocks ITEM1.
      if (used_.insert(group).second) return group;
    }
  }

  std::vector<CardLine> lines_;
  const std::vector<ExportedEntry>& after_;
  bool renamed_;
  std::string oldNote_;
  std::vector<std::size_t> telOf_;    // the line of each entry's TEL
  std::vector<std::string> groupOf_;  // each line's group, new ones given
  std::set<std::string> used_;
  std::set<std::string> keptGroups_;
  std::set<std::size_t> droppedTels_;
  std::map<std::size_t, std::string> revalued_;  // TELs given a new number
};

}  // namespace

bool IsCardFileName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  std::string extension = AsciiLower(fs::path(name).extension().string());
  return extension == ".vcf" || extension == ".vcard";
}

SeenFile SeenOf(const VdirCard& card) {
  return {SeenFile::Kind::kRead, card.link, card.device, card.inode, card.bytes};
}

namespace {

bool IsVdirFileName(std::string_view name) {
  return IsCardFileName(name) || name == kExportRecordName;
}

}  // namespace

void RemoveVdirLeftovers(const fs::path& dir) {
  RemoveLeftoverTemporariesIn(dir, IsVdirFileName);
}

namespace {

// The contacts of a card file, read from `text` (its bytes in UTF-8) into
// `card`: empty, or what stops the reading ("line 3: a line without a
// colon"), for the file's name to go before it.
std::string ReadCard(VdirCard& card, const FileText& text, bool oneCardEach, bool passUnreadable) {
  card.read = text.error.empty() ? ReadVcards(text.utf8, text.converted)
                                 : FormatFault(text.errorLine, text.error);
  if (!card.read.Ok() && passUnreadable && IsCharsetFault(text, card.read)) {
    // No --charset to suggest: a vdir's cards are UTF-8.
    std::string why = card.read.error == kNotUtf8 ? "the text is not UTF-8" : card.read.error;
    card.unreadable = "line " + std::to_string(card.read.errorLine) + ": " + why;
    card.read = {};
  } else if (!card.read.Ok()) {
    return "line " + std::to_string(card.read.errorLine) + ": " + card.read.error;
  }
  if (oneCardEach && card.read.contacts.size() + card.read.withoutNumber > 1) {
    return "holds more than one card (a vdir has one to a file)";
  }
  for (Contact& contact : card.read.contacts) contact.file = card.file;
  return {};
}

bool IsRecorded(const std::map<std::string, std::string>* recorded, const std::string& file,
                std::string_view bytes) {
  if (recorded == nullptr) return false;
  const auto known = recorded->find(file);
  return known != recorded->end() && known->second == ContentHash(bytes);
}

}  // namespace

std::string ReadVdirCardLater(VdirCard& card) {
  if (!card.readLater) return {};
  card.readLater = false;
  std::string fault = ReadCard(card, FileTextToUtf8(card.bytes, std::nullopt), true, true);
  return fault.empty() ? fault : card.file + ": " + fault;
}

bool ReadVdir(const fs::path& dir, const std::optional<std::string>& charset, bool oneCardEach,
              std::vector<VdirCard>& cards, std::string& error, bool passUnreadable,
              const std::map<std::string, std::string>* recorded) {
  std::error_code ec;
  std::vector<std::string> names;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsCardFileName(name)) names.push_back(name);
  }
  if (ec) {
    error = "cannot read the folder " + dir.string() + ": " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  FolderReader folder(dir);
  for (const std::string& name : names) {
    VdirCard card;
    card.file = name;
    SeenFile seen;
    if (!folder.Read(name, seen, error)) {
      error = "cannot read " + (dir / name).string() + ": " + error;
      return false;
    }
    // A link out of the vdir, a folder or a pipe is no card of it.
    if (seen.kind != SeenFile::Kind::kRead) continue;
    card.bytes = std::move(seen.bytes);
    card.link = seen.link;
    card.device = seen.device;
    card.inode = seen.inode;
    FileText text = FileTextToUtf8(card.bytes, charset);
    if (IsRecorded(recorded, name, card.bytes)) {
      card.readLater = true;
    } else if (std::string fault = ReadCard(card, text, oneCardEach, passUnreadable);
               !fault.empty()) {
      error = (dir / name).string() + ": " + fault;
      return false;
    }
    card.uid = UidOf(text.utf8);
    if (card.uid.empty()) card.uid = fs::path(name).stem().string();
    cards.push_back(std::move(card));
  }
  return true;
}

namespace {

// A UID names its card's file as it is only when it is made of these
// characters, as vdirsyncer names the files it adds: no path separator, no
// blank, nothing a shell or another system reads otherwise.
constexpr std::string_view kSafeUidCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-+@";
// Room left in a file name (255 bytes) for "-NN" and ".vcf".
constexpr std::size_t kMaxUidInName = 200;

bool UidIsSafeFileName(std::string_view uid) {
  // A leading dot would hide the card (and ".." is the folder above).
  return !uid.empty() && uid.size() <= kMaxUidInName && uid[0] != '.' &&
         uid.find_first_not_of(kSafeUidCharacters) == std::string_view::npos;
}

}  // namespace

std::string CardFileName(const std::string& uid) {
  // Any other UID (a server's, so anyone's) goes by its hash: the same UID
  // gets the same file again, and no UID chooses a path.
  return (UidIsSafeFileName(uid) ? uid : "uid-" + ContentHash(uid)) + ".vcf";
}

std::string CardWithEntries(std::string_view bytes, const std::vector<ExportedEntry>& before,
                            const std::vector<ExportedEntry>& after) {
  return WithCardCheck(CardRewrite(bytes, before, after).Text());
}

std::string RecordWord(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Escaping % itself keeps the word reversible: "50% off.vcf" becomes 50%25%20off.vcf. The test
    // needs the unsigned byte, since UTF-8 bytes are negative in a signed char and would all be
    // escaped.
    if (byte <= ' ' || byte == '%' || byte == 0x7F) {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string RecordWordText(std::string_view word) {
  return HexEscapesDecoded(word, '%');
}

std::string FormatExportRecord(const std::vector<WrittenCard>& written) {
  std::string out = std::string(kExportRecordMark) + "\r\n";
  for (const WrittenCard& card : written) out += card.hash + " " + RecordWord(card.file) + "\r\n";
  return out;
}

std::vector<WrittenCard> ParseExportRecord(std::string_view bytes) {
  std::vector<WrittenCard> written;
  std::size_t pos = 0;
  bool first = true;
  while (pos < bytes.size()) {
    // A last line without a line feed ends where the bytes do.
    std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
    std::string line = SingleLine(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (first) {
      first = false;
      // Without the mark the whole record counts as empty, and an export then removes nothing on
      // its account.
      if (line != kExportRecordMark) return {};
      continue;
    }
    std::size_t blank = line.find(' ');
    // The hash fills indexes 0 to 15, so the first blank must be at 16. RecordWord escapes blanks,
    // so a line with a second one was not written by FormatExportRecord.
    if (blank != 16 || line.find(' ', blank + 1) != std::string::npos) continue;
    // Decoded ahead of the check below, so that a slash written as %2F is seen there.
    std::string file = RecordWordText(line.substr(blank + 1));
    // Only a card file of the vdir itself: a record that names another path
    // must not make an export remove it.
    if (!IsCardFileName(file) || file.find('/') != std::string::npos) continue;
    written.push_back({file, line.substr(0, blank)});
  }
  return written;
}
