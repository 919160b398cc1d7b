#include "contacts/contact_phones.h"

#include <algorithm>
#include <vector>

#include "codes/ascii_case.h"
#include "text/dial_number.h"
#include "text/text_conversion.h"

std::string LabelType(std::string_view label) {
  struct Known {
    std::string_view label;  // in lower case, without blanks
    std::string_view type;
  };
  static constexpr Known kKnown[] = {
      {"mobile", "CELL"},
      {"homefax", "HOME/FAX"},
      {"workfax", "WORK/FAX"},
      {"otherfax", "OTHER/FAX"},
  };
  std::string text = SingleLine(label.substr(0, label.find(" ::: ")));
  if (text.substr(0, 2) == "* ") text.erase(0, 2);
  // Apple writes its own labels as "_$!<Mobile>!$_", custom ones as they are.
  if (text.size() > 8 && text.substr(0, 4) == "_$!<" && text.substr(text.size() - 4) == ">!$_") {
    text = text.substr(4, text.size() - 8);
  }
  std::string squeezed = AsciiLower(text);
  squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
  for (const Known& known : kKnown) {
    if (known.label == squeezed) return std::string(known.type);
  }
  std::string type;
  for (char c : text) type += c == ' ' ? '/' : AsciiUpper(c);
  return type;
}

namespace {

// What parts two numbers written in one field: words, and "/" or ";" where
// both sides hold a number of their own ("030/123 45" is one number with
// its area code, "555-0101;9" a number and a wait).
constexpr std::string_view kNumberSeparatorWords[] = {
    " or ", " oder ", " ou ", " o ", " of ", " lub ", " eller ", " oppure ", " или ",
};

int DigitCount(std::string_view text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// The pieces of `text` between the separators; "/" and ";" part them only
// when each side has digits enough for a number: 3 where blanks set the
// separator apart, else 7 (a whole local number).
// Every separator word begins with a blank, which is looked for first.
bool IsWordAt(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (AsciiLower(text[at + k]) != word[k]) return false;
  }
  return true;
}

std::vector<std::string> NumberPieces(std::string_view text) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto word =
        text[i] != ' '
            ? std::end(kNumberSeparatorWords)
            : std::find_if(std::begin(kNumberSeparatorWords), std::end(kNumberSeparatorWords),
                           [&](std::string_view w) { return IsWordAt(text, i, w); });
    if (text[i] == '\n' || text[i] == '\r' || word != std::end(kNumberSeparatorWords)) {
      if (!pieces.back().empty()) pieces.emplace_back();
      if (word != std::end(kNumberSeparatorWords)) i += word->size() - 1;
      continue;
    }
    if (text[i] == '/' || text[i] == ';') {
      bool spaced = i > 0 && text[i - 1] == ' ' && i + 1 < text.size() && text[i + 1] == ' ';
      int needed = spaced ? 3 : 7;
      std::string_view rest = text.substr(i + 1);
      std::size_t next = rest.find_first_of("/;\n");
      if (DigitCount(pieces.back()) >= needed && DigitCount(rest.substr(0, next)) >= needed) {
        pieces.emplace_back();
        continue;
      }
    }
    pieces.back() += text[i];
  }
  std::vector<std::string> numbers;
  for (std::string& piece : pieces) {
    if (DigitCount(piece) > 0) {
      numbers.push_back(std::move(piece));
    } else if (!numbers.empty()) {
      numbers.back() += " " + piece;  // no number of its own: it stays with the one before
    }
  }
  if (numbers.empty()) numbers.emplace_back(text);
  return numbers;
}

void AddOneNumber(const std::string& original, bool uri, const std::string& type, Contact& contact,
                  int& notNumbers) {
  if (original.empty()) return;
  DialNumber dial = DialableNumber(original, uri);
  if (dial.number.empty()) {
    ++notNumbers;
    contact.remarks.push_back("\"" + original + "\" is no phone number, left out");
    return;
  }
  contact.phones.push_back({dial.number, type});
  if (!dial.dropped.empty()) {
    contact.remarks.push_back("number \"" + original + "\": \"" + dial.dropped + "\" left out");
  }
}

}  // namespace

void AddNumber(std::string_view text, bool uri, const std::string& type, Contact& contact,
               int& notNumbers) {
  std::string whole = SingleLine(text);
  // One number, as most are: no separator can be in it.
  if (IsPlainNumber(text)) {
    AddOneNumber(whole, uri, type, contact, notNumbers);
    return;
  }
  bool tel = AsciiLower(std::string_view(whole).substr(0, 4)) == "tel:";
  std::vector<std::string> pieces =
      uri || tel ? std::vector<std::string>{whole} : NumberPieces(text);
  std::size_t before = contact.phones.size();
  for (const std::string& piece : pieces) {
    AddOneNumber(SingleLine(piece), uri, type, contact, notNumbers);
  }
  std::size_t added = contact.phones.size() - before;
  if (added > 1) {
    contact.remarks.push_back("number \"" + whole + "\": " + std::to_string(added) +
                              " numbers, an entry each");
  }
}
