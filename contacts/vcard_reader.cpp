#include "contacts/vcard_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "contacts/text_conversion.h"
#include "codes/ascii_case.h"

namespace {

struct Parameter {
  std::string key;  // upper case; a 2.1 bare value gets its key (TYPE or ENCODING)
  std::string value;
};

// One content line, unfolded: [group.]NAME;params:value.
struct Property {
  std::string name;  // upper case, without its group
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

// Where the value begins: the first colon outside double quotes (4.0 quotes
// parameter values that hold a colon or a comma).
std::size_t ValueColon(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

std::optional<Property> ParseProperty(std::string_view text) {
  std::size_t colon = ValueColon(text);
  if (colon == std::string_view::npos) return std::nullopt;
  Property property;
  property.value = std::string(text.substr(colon + 1));
  std::string_view head = text.substr(0, colon);
  std::vector<std::string_view> pieces;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      pieces.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view name = pieces.front();
  std::size_t dot = name.rfind('.');
  property.name = AsciiUpper(dot == std::string_view::npos ? name : name.substr(dot + 1));
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (!pieces[i].empty()) property.parameters.push_back(MakeParameter(pieces[i]));
  }
  return property;
}

bool HasEncoding(std::string_view head, std::initializer_list<std::string_view> names) {
  std::string upper = AsciiUpper(head);
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view name) { return upper.find(name) != std::string::npos; });
}

// The part of a line before its value, where the parameters are.
std::string_view Head(std::string_view text) {
  std::size_t colon = ValueColon(text);
  return colon == std::string_view::npos ? text : text.substr(0, colon);
}

struct ContentLine {
  int line;
  std::string text;
};

// Joins the physical lines into content lines. A quoted-printable value
// that ends in "=" goes on in the whole next line (a soft line break). A
// line that begins with a blank or a tab continues the one before (folding:
// 3.0 and 4.0 drop that blank; 2.1 folds only where there was one, and
// keeps it). The lines of a 2.1 base64 value may come unindented, up to the
// next line with a colon. Blank lines between cards are dropped.
std::vector<ContentLine> ContentLines(std::string_view bytes) {
  std::vector<ContentLine> lines;
  int number = 0;
  bool keepFoldBlank = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    std::string_view physical =
        bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? bytes.size() : end + 1;
    ++number;
    if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
    if (!lines.empty()) {
      std::string& open = lines.back().text;
      std::string_view head = Head(open);
      if (!open.empty() && open.back() == '=' && HasEncoding(head, {"QUOTED-PRINTABLE"})) {
        open.pop_back();
        open.append(physical);
        continue;
      }
      if (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
        open.append(physical.substr(keepFoldBlank ? 0 : 1));
        continue;
      }
      if (!physical.empty() && ValueColon(physical) == std::string_view::npos &&
          HasEncoding(head, {"BASE64", "ENCODING=B"})) {
        open.append(physical);
        continue;
      }
    }
    if (physical.find_first_not_of(" \t") == std::string_view::npos) continue;
    lines.push_back({number, std::string(physical)});
    if (AsciiUpper(physical.substr(0, 8)) == "VERSION:") {
      keepFoldBlank = SingleLine(physical.substr(8)) == "2.1";
    }
  }
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=XX" is the byte XX; an "=" that starts no such pair stays as it is.
std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits a structured value (N, ORG) at its unescaped semicolons.
std::vector<std::string> SplitComponents(std::string_view value) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back() += value.substr(i, 2);
      ++i;
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back() += value[i];
    }
  }
  return parts;
}

// Undoes the backslash escapes of a text value: \, \; \\ and \n (a line
// break). Any other backslash is kept as written.
std::string Unescape(std::string_view text) {
  std::string out;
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

// Builds the contact of one card as its properties come.
class CardReader {
 public:
  // False with `fault` set when a value cannot be read.
  bool Take(const Property& property, std::string& fault) {
    static constexpr std::array<std::string_view, 6> kUsed = {"FN",   "N",   "TEL",
                                                              "NOTE", "ORG", "EMAIL"};
    if (std::find(kUsed.begin(), kUsed.end(), property.name) == kUsed.end()) return true;
    std::optional<std::string> value = DecodedValue(property, fault);
    if (!value) return fault.empty();
    if (property.name == "TEL") {
      AddPhone(property, *value);
    } else if (property.name == "N") {
      std::vector<std::string> parts = SplitComponents(*value);
      parts.resize(2);
      JoinInto(givenFamily_, {parts[1], parts[0]}, " ");
    } else if (property.name == "ORG") {
      JoinInto(contact_.organization, SplitComponents(*value), ", ");
    } else {
      std::string& field = property.name == "FN"     ? contact_.name
                           : property.name == "NOTE" ? contact_.note
                                                     : contact_.email;
      if (field.empty()) field = SingleLine(Unescape(*value));
    }
    return true;
  }

  Contact Finish() {
    if (contact_.name.empty()) contact_.name = givenFamily_;
    return std::move(contact_);
  }

 private:
  // The value in UTF-8 with its transfer encoding undone; nothing for a
  // base64 value (a photo or a key: nothing the directory keeps), or with
  // `fault` set when its charset cannot be read.
  static std::optional<std::string> DecodedValue(const Property& property, std::string& fault) {
    std::string encoding = AsciiUpper(property.Get("ENCODING").value_or(""));
    if (encoding == "BASE64" || encoding == "B") return std::nullopt;
    std::string value =
        encoding == "QUOTED-PRINTABLE" ? DecodeQuotedPrintable(property.value) : property.value;
    std::optional<std::string> charset = property.Get("CHARSET");
    if (charset) {
      std::optional<std::string> converted = CharsetToUtf8(value, *charset);
      if (!converted) fault = "the text is not in its CHARSET " + *charset;
      return converted;
    }
    if (!IsValidUtf8(value)) {
      fault = "the text is not UTF-8 (give its CHARSET, or save the file as UTF-8)";
      return std::nullopt;
    }
    return value;
  }

  // A number's types, as the notes show them: HOME, CELL, WORK/FAX ...
  // VOICE and PREF say nothing that the desk keeps.
  static std::string PhoneType(const Property& property) {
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

  void AddPhone(const Property& property, const std::string& value) {
    std::string number =
        AsciiUpper(property.Get("VALUE").value_or("")) == "URI" ? value : Unescape(value);
    if (AsciiUpper(number.substr(0, 4)) == "TEL:") number.erase(0, 4);
    number = SingleLine(number);
    if (!number.empty()) contact_.phones.push_back({number, PhoneType(property)});
  }

  static void JoinInto(std::string& out, const std::vector<std::string>& parts,
                       std::string_view separator) {
    std::string joined;
    for (const std::string& part : parts) {
      std::string text = SingleLine(Unescape(part));
      if (text.empty()) continue;
      if (!joined.empty()) joined += separator;
      joined += text;
    }
    if (out.empty()) out = joined;
  }

  Contact contact_;
  std::string givenFamily_;
};

bool IsCardMark(const Property& property, std::string_view name) {
  return property.name == name && AsciiUpper(SingleLine(property.value)) == "VCARD";
}

}  // namespace

ContactsRead ReadVcards(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  ContactsRead read;
  std::optional<CardReader> card;
  int depth = 0;
  int cardLine = 0;
  for (const ContentLine& line : ContentLines(bytes)) {
    std::optional<Property> property = ParseProperty(line.text);
    if (!property) return FormatFault(line.line, "a line without a colon");
    if (IsCardMark(*property, "BEGIN")) {
      if (depth++ == 0) {
        card.emplace();
        cardLine = line.line;
      }
      continue;
    }
    if (depth == 0) {
      return FormatFault(line.line, IsCardMark(*property, "END")
                                        ? "END:VCARD without BEGIN:VCARD"
                                        : "a line outside BEGIN:VCARD ... END:VCARD");
    }
    if (IsCardMark(*property, "END")) {
      if (--depth > 0) continue;
      Contact contact = card->Finish();
      if (contact.phones.empty()) {
        ++read.withoutNumber;
      } else {
        read.contacts.push_back(std::move(contact));
      }
      continue;
    }
    std::string fault;
    if (depth == 1 && !card->Take(*property, fault)) return FormatFault(line.line, fault);
  }
  if (depth > 0) return FormatFault(cardLine, "this card has no END:VCARD");
  return read;
}
