#include "contacts/vcard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "codes/ascii_case.h"
#include "contacts/contact_phones.h"
#include "contacts/content_hash.h"
#include "stored/directory.h"
#include "text/text_conversion.h"

namespace {

// Names are compared as views: a size that differs answers at once, and
// this runs for every property of a file.
using namespace std::string_view_literals;

struct Parameter {
  std::string key;  // upper case; a 2.1 bare value gets its key (TYPE or ENCODING)
  std::string value;
};

// One content line, unfolded: [group.]NAME;params:value.
struct Property {
  std::string group;  // upper case; empty when there is none
  std::string name;   // upper case
  std::vector<Parameter> parameters;
  std::string value;

  std::optional<std::string> Get(std::string_view key) const {
    for (const Parameter& p : parameters) {
      if (p.key == key) return p.value;
    }
    return std::nullopt;
  }
};

// 2.1 writes encodings as bare parameters ("TEL;CELL;QUOTED-PRINTABLE:").
constexpr std::array<std::string_view, 5> kBareEncodings = {"QUOTED-PRINTABLE", "BASE64", "8BIT",
                                                            "7BIT", "B"};

Parameter MakeParameter(std::string_view text) {
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    std::string value = AsciiUpper(text);
    bool encoding =
        std::find(kBareEncodings.begin(), kBareEncodings.end(), value) != kBareEncodings.end();
    return {encoding ? "ENCODING" : "TYPE", value};
  }
  return {AsciiUpper(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

// Whether `text` begins with `upper` (upper case), in either case; no copy
// is made, as this runs for every line of a file.
bool StartsWithUpper(std::string_view text, std::string_view upper) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i)
    if (AsciiUpper(text[i]) != upper[i]) return false;
  return true;
}

bool HasEncoding(std::string_view head, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    for (std::size_t at = 0; at + name.size() <= head.size(); ++at)
      if (AsciiUpper(head[at]) == name.front() && StartsWithUpper(head.substr(at), name))
        return true;
  }
  return false;
}

// A content line as its physical lines are joined. Where its value begins
// (the first colon outside double quotes: 4.0 quotes parameter values that
// hold a colon) is looked for only in the text added since the last look,
// so a line that never gets its colon costs its length, not its length
// times its continuations.
struct ContentLine {
  int line = 0;
  std::string text;
  std::size_t begin = 0;  // the bytes of its physical lines in the file
  std::size_t end = 0;
  int swallowedEnd = 0;  // the line of an END:VCARD a soft line break joined to it
  std::size_t colon = std::string::npos;
  bool quotedPrintable = false;
  bool base64 = false;

  explicit ContentLine(int number, std::string_view physical) : line(number), text(physical) {
    FindColon();
  }

  void Append(std::string_view more) {
    text.append(more);
    FindColon();
  }

  std::string_view Head() const { return std::string_view(text).substr(0, colon); }

 private:
  void FindColon() {
    for (; colon == std::string::npos && scanned_ < text.size(); ++scanned_) {
      if (text[scanned_] == '"') quoted_ = !quoted_;
      if (text[scanned_] != ':' || quoted_) continue;
      colon = scanned_;
      quotedPrintable = HasEncoding(Head(), {"QUOTED-PRINTABLE"});
      base64 = HasEncoding(Head(), {"BASE64", "ENCODING=B"});
    }
  }

  std::size_t scanned_ = 0;
  bool quoted_ = false;
};

std::optional<Property> ParseProperty(const ContentLine& line) {
  if (line.colon == std::string::npos) return std::nullopt;
  Property property;
  property.value.assign(line.text, line.colon + 1);
  const std::string_view head = line.Head();
  bool quoted = false;
  bool named = false;
  std::size_t start = 0;
  // The name, then the parameters, parted by the semicolons outside quotes.
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i < head.size() && (head[i] != ';' || quoted)) continue;
    std::string_view piece = head.substr(start, i - start);
    start = i + 1;
    if (!named) {
      named = true;
      std::size_t dot = piece.rfind('.');
      if (dot != std::string_view::npos) {
        property.group = AsciiUpper(piece.substr(0, dot));
        piece.remove_prefix(dot + 1);
      }
      property.name = AsciiUpper(piece);
    } else if (!piece.empty()) {
      property.parameters.push_back(MakeParameter(piece));
    }
  }
  return property;
}

bool IsEndLine(std::string_view physical) {
  return AsciiUpper(SingleLine(physical)) == "END:VCARD";
}

// Joins the physical lines into content lines, one at a time, so that a
// big file is read through without all its lines held at once. A
// quoted-printable value that ends in "=" goes on in the whole next line (a
// soft line break). A line that begins with a blank or a tab continues the
// one before (folding: 3.0 and 4.0 drop that blank; 2.1 folds only where
// there was one, and keeps it). The lines of a 2.1 base64 value may come
// unindented, up to the next line with a colon. Blank lines between cards
// are dropped.
class ContentLineReader {
 public:
  explicit ContentLineReader(std::string_view bytes) : bytes_(bytes) {}

  // The next content line, once the physical line after it shows it ended.
  std::optional<ContentLine> Next() {
    while (pos_ < bytes_.size()) {
      const std::size_t start = pos_;
      const std::size_t end = bytes_.find('\n', pos_);
      std::string_view physical =
          bytes_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
      pos_ = end == std::string_view::npos ? bytes_.size() : end + 1;
      ++number_;
      if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
      if (open_ && Continues(*open_, physical)) continue;
      if (physical.find_first_not_of(" \t") == std::string_view::npos) continue;
      std::optional<ContentLine> done = std::move(open_);
      open_.emplace(number_, physical);
      open_->begin = start;
      open_->end = pos_;
      if (StartsWithUpper(physical, "VERSION:")) {
        keepFoldBlank_ = SingleLine(physical.substr(8)) == "2.1";
      }
      if (done) return done;
    }
    std::optional<ContentLine> last = std::move(open_);
    open_.reset();
    return last;
  }

 private:
  // Whether `physical` goes on the open line; if so, it is added to it.
  bool Continues(ContentLine& open, std::string_view physical) {
    const bool valueBegun = open.colon != std::string::npos;
    if (valueBegun && open.quotedPrintable && open.text.back() == '=') {
      open.text.pop_back();
      if (open.swallowedEnd == 0 && IsEndLine(physical)) open.swallowedEnd = number_;
      open.Append(physical);
    } else if (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
      open.Append(physical.substr(keepFoldBlank_ ? 0 : 1));
    } else if (valueBegun && open.base64 && !physical.empty() &&
               physical.find(':') == std::string_view::npos) {
      open.Append(physical);
    } else {
      return false;
    }
    open.end = pos_;
    return true;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int number_ = 0;
  bool keepFoldBlank_ = false;
  std::optional<ContentLine> open_;
};

// Splits a structured value (N, ORG) at its unescaped semicolons.
// The escapes stay as written.
std::vector<std::string> SplitComponents(std::string_view value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == ';') {
      parts.emplace_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.emplace_back(value.substr(start));
  return parts;
}

// Undoes the backslash escapes of a text value: \, \; \\ and \n (a line
// break). Any other backslash is kept as written.
std::string Unescape(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == ',' || next == ';' || next == '\\')) {
      out += next;
      ++i;
    } else if (text[i] == '\\' && (next == 'n' || next == 'N')) {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// SingleLine(Unescape(text)), with no copy made for Unescape of a text
// without escapes, as most are.
std::string UnescapedLine(std::string_view text) {
  return text.find('\\') == std::string_view::npos ? SingleLine(text) : SingleLine(Unescape(text));
}

bool IsUri(const Property& property) {
  return AsciiUpper(property.Get("VALUE").value_or("")) == "URI";
}

bool IsCheckedProperty(std::string_view name) {
  return name == "FN" || name == "N" || name == "NOTE";
}

// The check is the hash of "NAME:value\n" for each FN, N and NOTE as
// written, in their order.
void AddChecked(ContentHasher& check, std::string_view name, std::string_view value) {
  check.Add(name);
  check.Add(":");
  check.Add(value);
  check.Add("\n");
}

// FN, N and NOTE as a card wrote them, in their order: the name is one of
// those three words, the value moved out of its line.
using CheckedValues = std::vector<std::pair<std::string_view, std::string>>;

std::string CheckOf(const CheckedValues& checked) {
  ContentHasher check;
  for (const auto& [name, value] : checked) AddChecked(check, name, value);
  return check.Hex();
}

// A TEL as read, waiting for the end of its card: its group's label and
// the desk's exact entry of that group may come after it.
struct Tel {
  Property property;
  std::string value;  // decoded
  bool claimed = false;
};

// Builds the contact of one card as its properties come.
class CardReader {
 public:
  CardReader(int line, bool converted) : converted_(converted) { contact_.line = line; }

  // False with `fault` set when a value cannot be read. The value of an
  // FN, N or NOTE may be taken from `property`.
  bool Take(Property& property, std::string& fault) {
    static constexpr std::array<std::string_view, 14> kUsed = {
        "FN", "N", "TEL", "NOTE", "ORG", "EMAIL", "X-ABLABEL", "UID", kEntryProperty,
        kCheckProperty,
        // How the name is read:
        "SOUND", "X-PHONETIC-FIRST-NAME", "X-PHONETIC-MIDDLE-NAME", "X-PHONETIC-LAST-NAME"};
    if (std::find(kUsed.begin(), kUsed.end(), property.name) == kUsed.end()) return true;
    const bool checked = IsCheckedProperty(property.name);
    const bool taken = TakeUsed(property, fault);
    if (checked) Check(property);
    return taken;
  }

  Contact Finish(int& notNumbers) {
    // The first N that names someone, given name first.
    for (const std::string& n : namesN_) {
      if (!contact_.name.empty()) break;
      std::vector<std::string> parts = SplitComponents(n);
      parts.resize(2);
      JoinInto(contact_.name, {parts[1], parts[0]}, " ");
    }
    for (const std::string* reading : {&phonetic_, &sortAs_, &sound_, &kanaN_}) {
      if (contact_.reading.empty()) contact_.reading = *reading;
    }
    // Only a card that carries exact entries has anything to trust.
    const bool trusted =
        entries_.empty() || (check_ ? *check_ == CheckOf(checked_) : WrittenAsExported());
    for (const auto& [group, value] : entries_) TakeExactEntry(group, value, trusted);
    for (const Tel& tel : tels_) {
      if (tel.claimed) continue;
      bool uri = IsUri(tel.property);
      AddNumber(uri ? tel.value : Unescape(tel.value), uri, PhoneType(tel.property), contact_,
                notNumbers);
    }
    return std::move(contact_);
  }

 private:
  // A TEL is moved into tels_.
  bool TakeUsed(Property& property, std::string& fault) {
    if (property.name == kCheckProperty) {
      check_ = SingleLine(property.value);
      return true;
    }
    std::optional<std::string> value = DecodedValue(property, fault);
    if (!value) return fault.empty();
    if (TakeReading(property, *value)) return true;
    if (property.name == "TEL"sv) {
      tels_.push_back({std::move(property), std::move(*value)});
    } else if (property.name == "X-ABLABEL"sv) {
      if (!property.group.empty()) labels_.emplace_back(property.group, Unescape(*value));
    } else if (property.name == kEntryProperty) {
      entries_.emplace_back(property.group, std::move(*value));
    } else if (property.name == "N"sv) {
      // Wanted only for a card without FN, as few are: taken apart at its end.
      namesN_.push_back(std::move(*value));
    } else if (property.name == "ORG"sv) {
      if (contact_.organization.empty())
        JoinInto(contact_.organization, SplitComponents(*value), ", ");
    } else {
      std::string& field = property.name == "FN"sv     ? contact_.name
                           : property.name == "NOTE"sv ? contact_.note
                           : property.name == "UID"sv  ? contact_.uid
                                                       : contact_.email;
      if (field.empty()) field = UnescapedLine(*value);
    }
    return true;
  }

  // An FN, N or NOTE as written, for the check: its value is moved, not
  // copied (its line is done), and hashed only for a card with exact
  // entries, which few cards are.
  void Check(Property& property) {
    static constexpr std::string_view kChecked[] = {"FN", "N", "NOTE"};
    const std::string_view* name =
        std::find(std::begin(kChecked), std::end(kChecked), property.name);
    if (checked_.empty()) checked_.reserve(std::size(kChecked));
    checked_.emplace_back(*name, std::move(property.value));
  }

  // The value in UTF-8 with its transfer encoding undone; nothing for a
  // base64 value (a photo or a key: nothing the directory keeps), or with
  // `fault` set when its charset cannot be read.
  std::optional<std::string> DecodedValue(const Property& property, std::string& fault) const {
    std::string encoding = AsciiUpper(property.Get("ENCODING").value_or(""));
    if (encoding == "BASE64" || encoding == "B") return std::nullopt;
    bool quotedPrintable = encoding == "QUOTED-PRINTABLE";
    std::string value = quotedPrintable ? HexEscapesDecoded(property.value, '=') : property.value;
    // In a file converted from its own charset, only the bytes quoted-
    // printable spells out are still in the value's CHARSET.
    std::optional<std::string> charset = property.Get("CHARSET");
    if (charset && (quotedPrintable || !converted_)) {
      std::optional<std::string> converted = CharsetToUtf8(value, *charset);
      if (!converted) fault = "the text is not in its CHARSET " + *charset;
      return converted;
    }
    if (!IsValidUtf8(value)) {
      fault = kNotUtf8;
      return std::nullopt;
    }
    return value;
  }

  // A card without the check (an export of an earlier version) holds the
  // desk's own FN, N and NOTE only as the export writes them.
  bool WrittenAsExported() const {
    std::vector<ExportedEntry> person;
    for (const auto& [group, value] : entries_) {
      std::optional<ExactEntry> entry = ExactEntryOf(value, nullptr, false);
      if (entry) person.push_back({entry->name, entry->number, entry->notes});
    }
    std::string fn, n, note;
    for (const auto& [name, value] : checked_) {
      std::string& field = name == "FN" ? fn : name == "N" ? n : note;
      if (field.empty()) field = value;
    }
    return Folded("FN:" + fn) + Folded("N:" + n) == NameLines(person) && note == CardNote(person);
  }

  // An entry the desk's export wrote. It stands only while the card's FN,
  // N and NOTE are still what the desk wrote (`trusted`) and the TEL of its
  // group still holds its number, a number a modem may be sent: a program
  // that changed any of them has the card read as any other. An entry
  // without a number carries nothing a TEL would, and stays.
  void TakeExactEntry(const std::string& group, const std::string& value, bool trusted) {
    if (!trusted && !group.empty()) return;
    auto tel = tels_.end();
    if (!group.empty()) {
      tel = std::find_if(tels_.begin(), tels_.end(),
                         [&](const Tel& t) { return !t.claimed && t.property.group == group; });
      if (tel == tels_.end()) return;
    }
    std::optional<ExactEntry> entry =
        ExactEntryOf(value, tel == tels_.end() ? nullptr : &tel->value,
                     tel != tels_.end() && IsUri(tel->property));
    if (!entry || !IsDialable(DialledText(entry->number))) return;
    if (!trusted && !DialledText(entry->number).empty()) return;
    if (tel != tels_.end()) {
      if (TelAsDialled(tel->value, IsUri(tel->property)) != DialledText(entry->number)) return;
      tel->claimed = true;
    }
    contact_.exact.push_back(std::move(*entry));
  }

  // name;number;notes. A server that takes the property for text escapes
  // every semicolon ("Ann\;555 0100\;CELL"); the two that part the fields
  // are then the first pair that gives fields of the directory's widths and
  // the number of the entry's TEL (`tel`; none for an entry without one).
  static std::optional<ExactEntry> ExactEntryOf(std::string_view value, const std::string* tel,
                                                bool uri) {
    std::vector<std::string> parts = SplitComponents(value);
    if (parts.size() > 1 || value.find("\\;") == std::string_view::npos) {
      parts.resize(3);
      return ExactEntry{Unescape(parts[0]), Unescape(parts[1]), Unescape(parts[2])};
    }
    std::string text = Unescape(value);
    std::vector<std::size_t> semicolons;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ';') semicolons.push_back(i);
    }
    auto fits = [](std::string_view field, std::size_t width) {
      return static_cast<std::size_t>(std::count_if(field.begin(), field.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
             })) <= width;
    };
    for (std::size_t a = 0; a < semicolons.size(); ++a) {
      for (std::size_t b = a + 1; b < semicolons.size(); ++b) {
        std::string name = text.substr(0, semicolons[a]);
        std::string number = text.substr(semicolons[a] + 1, semicolons[b] - semicolons[a] - 1);
        std::string notes = text.substr(semicolons[b] + 1);
        std::string dialled = DialledText(number);
        bool sameNumber = tel ? TelAsDialled(*tel, uri) == dialled : dialled.empty();
        if (sameNumber && fits(name, kNameWidth) && fits(number, kNumberWidth) &&
            fits(notes, kNotesWidth)) {
          return ExactEntry{name, number, notes};
        }
      }
    }
    return std::nullopt;
  }

  // The readings of the name a card may carry: Apple's and Android's
  // phonetic names, 4.0's SORT-AS of N, 2.1's SOUND;X-IRMC-N and an N in
  // kana. Each is taken family name first. True for a property that holds
  // nothing else the desk keeps.
  bool TakeReading(const Property& property, const std::string& value) {
    static constexpr std::string_view kPhonetic[] = {
        "X-PHONETIC-LAST-NAME", "X-PHONETIC-MIDDLE-NAME", "X-PHONETIC-FIRST-NAME"};
    for (std::size_t i = 0; i < std::size(kPhonetic); ++i) {
      if (property.name != kPhonetic[i]) continue;
      phoneticParts_[i] = value;
      phonetic_.clear();
      JoinInto(phonetic_, {phoneticParts_[0], phoneticParts_[1], phoneticParts_[2]}, " ");
      return true;
    }
    if (property.name == "SOUND"sv) {
      std::string type = AsciiUpper(property.Get("TYPE").value_or(""));
      if (type.find("X-IRMC-N") != std::string::npos) {
        std::vector<std::string> parts = SplitComponents(value);
        parts.resize(3);
        JoinInto(sound_, {parts[0], parts[2], parts[1]}, " ");
      }
      return true;
    }
    if (property.name != "N"sv) return false;
    if (std::optional<std::string> sortAs = property.Get("SORT-AS"); sortAs && sortAs_.empty()) {
      std::string text = *sortAs;
      text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
      std::replace(text.begin(), text.end(), ',', ' ');
      sortAs_ = SingleLine(text);
    }
    // Kana are never ASCII: most names need no joining for it.
    if (kanaN_.empty() &&
        std::any_of(value.begin(), value.end(), [](char c) { return (c & 0x80) != 0; })) {
      std::vector<std::string> parts = SplitComponents(value);
      parts.resize(3);
      std::string kana;
      JoinInto(kana, {parts[0], parts[2], parts[1]}, " ");
      if (IsKanaText(kana)) kanaN_ = kana;
    }
    return false;
  }

  // A number's types, as the notes show them: HOME, CELL, WORK/FAX ...
  // VOICE and PREF say nothing that the desk keeps. An Apple label of the
  // TEL's group says it better.
  std::string PhoneType(const Property& property) const {
    for (const auto& [group, label] : labels_) {
      if (group == property.group) return LabelType(label);
    }
    std::string type;
    for (const Parameter& p : property.parameters) {
      if (p.key != "TYPE") continue;
      std::string list = AsciiUpper(p.value);
      list.erase(std::remove(list.begin(), list.end(), '"'), list.end());
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = std::min(list.find(',', start), list.size());
        std::string one = list.substr(start, comma - start);
        if (!one.empty() && one != "VOICE" && one != "PREF") {
          type += (type.empty() ? "" : "/") + one;
        }
        start = comma + 1;
      }
    }
    return type;
  }

  static void JoinInto(std::string& out, const std::vector<std::string>& parts,
                       std::string_view separator) {
    if (!out.empty()) return;  // the first one stands
    std::string joined;
    for (const std::string& part : parts) {
      std::string text = UnescapedLine(part);
      if (text.empty()) continue;
      if (!joined.empty()) joined += separator;
      joined += text;
    }
    out = std::move(joined);
  }

  bool converted_;
  Contact contact_;
  std::vector<std::string> namesN_;  // the values of its N
  std::string phoneticParts_[3];  // family, middle, given
  std::string phonetic_;
  std::string sortAs_;
  std::string sound_;
  std::string kanaN_;
  std::vector<Tel> tels_;
  std::vector<std::pair<std::string, std::string>> labels_;   // group, label
  std::vector<std::pair<std::string, std::string>> entries_;  // group, value
  CheckedValues checked_;
  std::optional<std::string> check_;
};

// BEGIN:VCARD or END:VCARD, its value as SingleLine makes it (its blanks
// and controls at either end gone) in either case; no copy is made, as
// this runs for every line of a file.
bool IsCardMark(const Property& property, std::string_view name) {
  if (property.name != name) return false;
  auto isBlank = [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
  };
  std::string_view value = property.value;
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  return value.size() == 5 && StartsWithUpper(value, "VCARD");
}

// A card that never ends: either its END:VCARD is missing, or a soft line
// break at the end of a quoted-printable value ran on into it.
ContactsRead UnendedCard(int cardLine, const ContentLine* swallower) {
  if (!swallower) return FormatFault(cardLine, "this card has no END:VCARD");
  return FormatFault(swallower->line,
                     "this quoted-printable value ends in a soft line break (\"=\"), which "
                     "joins the END:VCARD of line " +
                         std::to_string(swallower->swallowedEnd) + " to it");
}

// About how many cards `bytes` holds, for one allocation of the contacts:
// a vector that grows holds its old and its new contacts at once, and moves
// each at every step. Pages reserved and never written cost no memory.
std::size_t CardsIn(std::string_view bytes) {
  static constexpr std::string_view kBegin = "BEGIN:VCARD";
  std::size_t cards = 0;
  for (std::size_t at = bytes.find(kBegin); at != std::string_view::npos;
       at = bytes.find(kBegin, at + kBegin.size()))
    ++cards;
  return cards;
}

}  // namespace

// What a number the desk carries exactly may hold: what a dial string
// holds, and nothing a modem would take as a command of its own (";").
bool IsDialable(std::string_view number) {
  return std::all_of(number.begin(), number.end(), [](char c) {
    return (c >= '0' && c <= '9') ||
           std::string_view("+*#()-., /TtPpWw").find(c) != std::string_view::npos;
  });
}

ContactsRead ReadVcards(std::string_view bytes, bool converted, const ContactSink& sink) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  ContactsRead read;
  if (!sink) read.contacts.reserve(CardsIn(bytes));
  std::optional<CardReader> card;
  int depth = 0;
  int cardLine = 0;
  std::optional<ContentLine> swallower;
  ContentLineReader lines(bytes);
  while (const std::optional<ContentLine> next = lines.Next()) {
    const ContentLine& line = *next;
    std::optional<Property> property = ParseProperty(line);
    if (!property) return FormatFault(line.line, "a line without a colon");
    if (IsCardMark(*property, "BEGIN")) {
      if (depth++ == 0) {
        card.emplace(line.line, converted);
        cardLine = line.line;
        swallower.reset();
      }
      continue;
    }
    if (depth == 0) {
      return FormatFault(line.line, IsCardMark(*property, "END")
                                        ? "END:VCARD without BEGIN:VCARD"
                                        : "a line outside BEGIN:VCARD ... END:VCARD");
    }
    if (line.swallowedEnd != 0 && !swallower) swallower = line;
    if (IsCardMark(*property, "END")) {
      if (--depth == 0) AddRead(read, card->Finish(read.notNumbers), sink);
      continue;
    }
    std::string fault;
    if (depth == 1 && !card->Take(*property, fault)) return FormatFault(line.line, fault);
  }
  if (depth > 0) return UnendedCard(cardLine, swallower ? &*swallower : nullptr);
  return read;
}

std::vector<CardLine> CardLines(std::string_view bytes) {
  std::vector<CardLine> lines;
  ContentLineReader reader(bytes);
  while (const std::optional<ContentLine> next = reader.Next()) {
    const ContentLine& line = *next;
    std::optional<Property> property = ParseProperty(line);
    CardLine card;
    card.raw = bytes.substr(line.begin, line.end - line.begin);
    card.head = line.Head();
    if (property) {
      card.group = property->group;
      card.name = property->name;
      card.value = property->value;
    }
    lines.push_back(std::move(card));
  }
  return lines;
}

std::optional<std::string> FirstCardValue(std::string_view bytes, std::string_view name) {
  ContentLineReader reader(bytes);
  while (const std::optional<ContentLine> line = reader.Next()) {
    if (line->colon == std::string::npos) continue;
    // The name is what ParseProperty makes it: the head up to its first
    // semicolon outside quotes, after the group's dot.
    const std::string_view head = line->Head();
    std::size_t end = 0;
    for (bool quoted = false; end < head.size() && (head[end] != ';' || quoted); ++end) {
      if (head[end] == '"') quoted = !quoted;
    }
    std::string_view piece = head.substr(0, end);
    if (const std::size_t dot = piece.rfind('.'); dot != std::string_view::npos)
      piece.remove_prefix(dot + 1);
    if (piece.size() == name.size() && StartsWithUpper(piece, name))
      return line->text.substr(line->colon + 1);
  }
  return std::nullopt;
}

std::string WithCardCheck(std::string_view card) {
  ContentHasher checked;
  std::vector<std::pair<std::size_t, std::size_t>> earlierChecks;  // where, in `card`
  std::optional<std::size_t> endAt;
  for (const CardLine& line : CardLines(card)) {
    const std::size_t begin = static_cast<std::size_t>(line.raw.data() - card.data());
    if (IsCheckedProperty(line.name)) AddChecked(checked, line.name, line.value);
    if (line.name == "END") endAt = begin;
    if (line.name == kCheckProperty) earlierChecks.emplace_back(begin, begin + line.raw.size());
  }
  // Every other byte as it stands: what the lines hold is not all of a
  // card's bytes (a blank line, a lone line feed in a value).
  std::string out;
  std::size_t at = 0;
  auto copyUntil = [&](std::size_t to) {
    for (const auto& [from, till] : earlierChecks) {
      if (from < at || from >= to) continue;
      out.append(card.substr(at, from - at));
      at = till;
    }
    if (to > at) out.append(card.substr(at, to - at));
    at = std::max(at, to);
  };
  if (endAt) {
    copyUntil(*endAt);
    out += Folded(std::string(kCheckProperty) + ":" + checked.Hex());
  }
  copyUntil(card.size());
  return out;
}

// Writing.

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFoldWidth = 75;

std::string EscapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    out += c;
  }
  return out;
}

bool IsBlank(const ExportedEntry& entry) {
  return Trimmed(entry.name).empty() && Trimmed(entry.number).empty() &&
         Trimmed(entry.notes).empty();
}

}  // namespace

// Folds a content line at 75 bytes, never inside a UTF-8 sequence; each
// continuation begins with a blank. Text that is no UTF-8 (a run of
// continuation bytes as long as the line) is cut where the width ends.
std::string Folded(std::string_view line) {
  std::string out;
  std::size_t width = kFoldWidth;
  while (line.size() > width) {
    std::size_t cut = width;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = width;
    out.append(line.substr(0, cut));
    out.append(kLineEnd);
    out += ' ';
    line.remove_prefix(cut);
    width = kFoldWidth - 1;
  }
  out.append(line);
  out.append(kLineEnd);
  return out;
}

std::string CardName(const std::vector<ExportedEntry>& person) {
  for (const ExportedEntry& entry : person) {
    for (const std::string& text :
         {Trimmed(entry.name), DialledText(entry.number), Trimmed(entry.notes)}) {
      if (!text.empty()) return text;
    }
  }
  return "-";
}

std::string CardNote(const std::vector<ExportedEntry>& person) {
  std::vector<std::string> notes;
  for (const ExportedEntry& entry : person) {
    std::string text = Trimmed(entry.notes);
    if (!text.empty() && std::find(notes.begin(), notes.end(), text) == notes.end()) {
      notes.push_back(text);
    }
  }
  std::string note;
  for (const std::string& text : notes) note += (note.empty() ? "" : "\\n") + EscapeText(text);
  return note;
}

std::string TelAsDialled(std::string_view value, bool uri) {
  std::string text = SingleLine(value);
  if (uri) {
    if (text.size() >= 4 && AsciiLower(text.substr(0, 4)) == "tel:") text.erase(0, 4);
    return text;
  }
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        std::string_view(",;\\").find(text[i + 1]) != std::string_view::npos) {
      ++i;
    }
    unescaped += text[i];
  }
  return unescaped;
}

std::string TelText(std::string_view dialled) {
  return EscapeText(dialled);
}

std::vector<std::vector<ExportedEntry>> PersonCards(const std::vector<ExportedEntry>& entries) {
  std::vector<std::vector<ExportedEntry>> cards;
  std::vector<ExportedEntry> leadingBlanks;
  for (const ExportedEntry& entry : entries) {
    if (IsBlank(entry)) {
      (cards.empty() ? leadingBlanks : cards.back()).push_back(entry);
      continue;
    }
    const ExportedEntry* last = cards.empty() ? nullptr : &cards.back().back();
    bool samePerson = last && !Trimmed(entry.name).empty() && last->name == entry.name;
    if (!samePerson) cards.emplace_back();
    if (cards.size() == 1 && !leadingBlanks.empty()) {
      cards.front() = std::move(leadingBlanks);
      leadingBlanks.clear();
    }
    cards.back().push_back(entry);
  }
  if (!leadingBlanks.empty()) cards.push_back(std::move(leadingBlanks));
  return cards;
}

std::string EntryLine(const ExportedEntry& entry) {
  return std::string(kEntryProperty) + ":" + EscapeText(entry.name) + ";" +
         EscapeText(entry.number) + ";" + EscapeText(entry.notes);
}

std::string NameLines(const std::vector<ExportedEntry>& person) {
  std::string name = EscapeText(CardName(person));
  // 3.0 wants N; a directory name is not split into its parts, so all of
  // it stands as the given name.
  return Folded("FN:" + name) + Folded("N:;" + name + ";;;");
}

std::string FormatVcard(const std::vector<ExportedEntry>& person, std::string_view uid) {
  std::string out = Folded("BEGIN:VCARD") + Folded("VERSION:3.0");
  if (!uid.empty()) out += Folded("UID:" + EscapeText(uid));
  out += NameLines(person);
  int item = 0;
  for (const ExportedEntry& entry : person) {
    std::string dialled = DialledText(entry.number);
    if (dialled.empty()) {
      out += Folded(EntryLine(entry));
      continue;
    }
    // As dialled: other programs dial or show the value as it stands.
    std::string group = "item" + std::to_string(++item) + ".";
    out += Folded(group + "TEL:" + TelText(dialled)) + Folded(group + EntryLine(entry));
  }
  std::string note = CardNote(person);
  if (!note.empty()) out += Folded("NOTE:" + note);
  return WithCardCheck(out + Folded("END:VCARD"));
}

std::string FormatVcards(const std::vector<ExportedEntry>& entries) {
  std::string out;
  std::set<std::string> uids;
  for (const std::vector<ExportedEntry>& person : PersonCards(entries)) {
    std::string uid = PersonUid(PersonNameOf(person), uids);
    uids.insert(uid);
    out += FormatVcard(person, uid);
  }
  return out;
}

std::string PersonNameOf(const std::vector<ExportedEntry>& person) {
  for (const ExportedEntry& entry : person) {
    if (entry.name.find_first_not_of(' ') != std::string::npos) return entry.name;
  }
  return {};
}

std::string PersonUid(std::string_view name, const std::set<std::string>& taken) {
  std::string uid = "rdk14-" + ContentHash(name);
  std::string candidate = uid;
  for (int n = 2; taken.count(candidate) > 0; ++n) candidate = uid + "-" + std::to_string(n);
  return candidate;
}
