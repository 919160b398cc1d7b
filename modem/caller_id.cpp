#include "modem/caller_id.h"

#include <algorithm>
#include <vector>

#include "codes/ascii_case.h"
#include "stored/directory.h"

namespace {
using Kind = CallerIdReport::Kind;

// A number shorter than this matches only a number of the same digits: a
// shorter end of a number is not enough to tell two callers apart.
constexpr std::size_t kLeastMatchingDigits = 7;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The Hayes voice modems' lines: a tag, "=", and a value.
struct TaggedLine {
  const char* tag;
  Kind kind;
};
constexpr TaggedLine kTaggedLines[] = {
    {"NMBR", Kind::kNumber}, {"NAME", Kind::kName},
    {"DATE", Kind::kNone},                           // the desk's own clock dates the call
    {"TIME", Kind::kNone},   {"MESG", Kind::kNone},  // the network's data as hexadecimal, not read
};

// What NMBR says in place of a number.
struct NumberWord {
  const char* word;
  Kind kind;
};
constexpr NumberWord kNumberWords[] = {
    {"P", Kind::kPrivate},
    {"PRIVATE", Kind::kPrivate},
    {"O", Kind::kOutOfArea},
    {"OUT OF AREA", Kind::kOutOfArea},
};

CallerIdReport NumberReport(std::string_view value) {
  const std::string upper = AsciiUpper(value);
  for (const NumberWord& word : kNumberWords) {
    if (upper == word.word) return {word.kind, {}};
  }
  if (value.empty()) return {Kind::kPrivate, {}};
  return {Kind::kNumber, std::string(value)};
}

std::optional<CallerIdReport> TaggedReport(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string tag = AsciiUpper(Trimmed(line.substr(0, equals)));
  const std::string_view value = Trimmed(line.substr(equals + 1));
  for (const TaggedLine& tagged : kTaggedLines) {
    if (tag != tagged.tag) continue;
    if (tagged.kind == Kind::kNumber) return NumberReport(value);
    if (tagged.kind == Kind::kName && !value.empty())
      return CallerIdReport{Kind::kName, std::string(value)};
    return CallerIdReport{};
  }
  return std::nullopt;
}

// +CLIP: "number",type[,subaddress,satype[,"alpha"[,validity]]]. The
// validity says 1 for a withheld number, 2 for none the network has.
CallerIdReport ClipReport(std::string_view rest) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] == '"') quoted = !quoted;
    if (i == rest.size() || (rest[i] == ',' && !quoted)) {
      std::string_view field = Trimmed(rest.substr(start, i - start));
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
      fields.push_back(field);
      start = i + 1;
    }
  }
  const std::string_view validity = fields.size() > 5 ? fields[5] : std::string_view();
  if (validity == "1") return {Kind::kPrivate, {}};
  if (validity == "2") return {Kind::kOutOfArea, {}};
  return NumberReport(fields.empty() ? std::string_view() : fields[0]);
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}
}  // namespace

CallerIdReport ReadCallerIdLine(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  const std::string upper = AsciiUpper(trimmed);
  if (upper == "RING" || upper == "2" || StartsWith(upper, "+CRING:")) return {Kind::kRing, {}};
  if (StartsWith(upper, "+CLIP:")) return ClipReport(trimmed.substr(6));
  return TaggedReport(trimmed).value_or(CallerIdReport{});
}

namespace {
// The part of a stored number that is the number proper: the parts
// between pauses, the first long enough to be one, up to an extension.
std::string DigitsOfNumber(std::string_view number) {
  number = Trimmed(number);
  if (!number.empty() && (number.front() == 'X' || number.front() == 'x')) number.remove_prefix(1);
  std::string part, first;
  bool international = false, sawDigit = false;
  auto endPart = [&] {
    if (first.empty()) first = part;
    const bool longEnough = part.size() >= kLeastMatchingDigits;
    if (!longEnough) part.clear();
    return longEnough;
  };
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      part += c;
      sawDigit = true;
    } else if (c == '+' && !sawDigit) {
      international = true;
    } else if (c == ',' || c == 'W' || c == 'w' || c == '@' || c == '*' || c == '#') {
      if (endPart()) break;  // a pause, or a code for the exchange (*67)
    } else if (c == ';' || c == 'x' || c == 'X') {
      break;  // an extension
    }
  }
  if (part.empty()) part = first;
  return international ? "+" + part : part;
}
}  // namespace

std::string ComparableDigits(std::string_view number) {
  std::string digits = DigitsOfNumber(number);
  if (!digits.empty() && digits.front() == '+') return digits.substr(1);
  for (const char* access : {"011", "00"}) {
    if (StartsWith(digits, access) && digits.size() > std::string_view(access).size() + 1)
      return digits.substr(std::string_view(access).size());
  }
  if (StartsWith(digits, "0")) return digits.substr(1);
  return digits;
}

bool SamePhone(std::string_view a, std::string_view b) {
  std::string x = ComparableDigits(a), y = ComparableDigits(b);
  if (x.empty() || y.empty()) return false;
  if (x.size() > y.size()) std::swap(x, y);
  if (x == y) return true;
  return x.size() >= kLeastMatchingDigits && y.compare(y.size() - x.size(), x.size(), x) == 0;
}

std::optional<int> FindCaller(const DirectoryTable& table, std::string_view number) {
  for (int i = 1; i <= table.count && i < static_cast<int>(table.slots.size()); ++i) {
    if (SamePhone(table.Entry(i).Number(), number)) return i;
  }
  return std::nullopt;
}
