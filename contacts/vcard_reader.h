// A reader of vCard files as phones and mail programs write them: versions
// 2.1, 3.0 and 4.0, several cards to a file, folded lines, quoted-printable
// values and CHARSET parameters, escaped commas and semicolons, groups.
#pragma once

#include <string_view>

#include "contacts/contact.h"

// The cards of a whole file (UTF-8 unless a value names its charset; when
// `converted`, the file was converted to UTF-8 from its own charset, and a
// CHARSET then applies only to quoted-printable bytes). Of a card it takes
// FN (else N as given name and family name), every TEL with its types or
// its Apple label (X-ABLabel of its group), the first NOTE, ORG and EMAIL,
// and the entries the desk's own export wrote; a card inside a card (2.1's
// AGENT) is passed over.
ContactsRead ReadVcards(std::string_view bytes, bool converted = false);
