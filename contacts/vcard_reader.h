// A reader of vCard files as phones and mail programs write them: versions
// 2.1, 3.0 and 4.0, several cards to a file, folded lines, quoted-printable
// values and CHARSET parameters, escaped commas and semicolons, groups.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"

// The cards of a whole file (UTF-8 unless a value names its charset; when
// `converted`, the file was converted to UTF-8 from its own charset, and a
// CHARSET then applies only to quoted-printable bytes). Of a card it takes
// UID, FN (else N as given name and family name), every TEL with its types or
// its Apple label (X-ABLabel of its group), the first NOTE, ORG and EMAIL,
// and the entries the desk's own export wrote; a card inside a card (2.1's
// AGENT) is passed over.
ContactsRead ReadVcards(std::string_view bytes, bool converted = false);

// Whether a number (as TEL carries it) may stand as a card's exact entry
// holds it: only what a dial string holds, nothing a modem would take as a
// command of its own (";"). Any other number is read as its TEL reads.
bool IsDialable(std::string_view number);

// One content line of a card as the file holds it (its folded lines, its
// line end), with its property's group and name in upper case and its value
// unfolded: what a change to one property of a card keeps of the others.
// A line without a colon has no name.
struct CardLine {
  std::string_view raw;
  std::string head;  // unfolded, up to the colon: group, name and parameters
  std::string group;
  std::string name;
  std::string value;
};
std::vector<CardLine> CardLines(std::string_view bytes);

// The value of the first line of `bytes` whose property is `name` (upper
// case; of any group), unfolded, as CardLines gives it; none when no line
// has that name. Only that line's value is copied.
std::optional<std::string> FirstCardValue(std::string_view bytes, std::string_view name);

// The card (one whole card, as the desk writes it) with the desk's check
// in kCheckProperty before its END:VCARD: what tells a reader that FN, N
// and NOTE still say what the desk wrote, so that its exact entries stand.
std::string WithCardCheck(std::string_view card);
