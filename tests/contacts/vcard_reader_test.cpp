/*
 * Tests how vCard text is read into contacts. Helpers build the cards as strings, ReadVcards
 * parses them, and ContactText turns the outcome into one string that is compared whole, so names,
 * numbers, warnings, counts and errors are checked the same way. Most inputs are rows of a table
 * that one parameterized test runs through; the charset switch has a test of its own, and so has
 * FirstCardValue, which is held against CardLines.
 */
#include "contacts/vcard.h"

#include <gtest/gtest.h>

#include <string>

#include "contact_text.h"

namespace {

struct VcardCase {
  // Only the pointer is kept, so the text has to outlive the table; the string literals used here
  // do.
  const char* what;
  std::string file;
  // A contact is written "name|numbers|note|organisation|email", a number being followed by ":"
  // and its types: "Z|1:CELL|||" has one number of type CELL and three empty fields. Indented
  // lines may follow, "=" for an entry of the desk's own as name|number|notes and "!" for
  // something left out. Lines with "+" count what gave no contact. Input that cannot be read gives
  // just "line N: " and the reason, without a line end.
  std::string expected;  // as ContactText writes it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VcardCase. Without it a failing row would be shown as a dump of the object's bytes instead of
// its description.
void PrintTo(const VcardCase& c, std::ostream* os) {
  *os << c.what;
}

// The lines of a file, each ended by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  // An empty string in the list becomes a bare CR LF, which is how the rows put a blank line
  // inside a card, for instance after base64 data.
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// One card of `version` around `lines`.
std::string Card(const std::string& version, std::initializer_list<std::string> lines) {
  std::string bytes = Lines({"BEGIN:VCARD", "VERSION:" + version});
  bytes += Lines(lines);
  return bytes + Lines({"END:VCARD"});
}

// The card as the desk writes it (its check made), then `from` changed to `to`.
std::string ChangedAfterCheck(const std::string& card, const std::string& from,
                              const std::string& to) {
  // The check has to be made before the text is changed. It then still belongs to the old text,
  // which is what lets the reader notice the change; made afterwards it would match the new text
  // and the desk's entries would stand.
  std::string bytes = WithCardCheck(card);
  // Changes the first occurrence only. `from` must occur in the card: otherwise find gives npos
  // and replace throws std::out_of_range.
  return bytes.replace(bytes.find(from), from.size(), to);
}

// Holds no state; it is here to give TEST_P its parameter type.
class VcardReading : public ::testing::TestWithParam<VcardCase> {};

// A file converted from its own charset (UTF-16, --charset) is UTF-8 already:
// a CHARSET then speaks only of the bytes quoted-printable spells out.
TEST(VcardReadingConverted, CharsetAppliesOnlyToQuotedPrintable) {
  // FN carries é as the two UTF-8 bytes C3 A9 although its CHARSET names ISO-8859-1, while NOTE
  // spells é as =E9, the single ISO-8859-1 byte. One card thus shows both sides of the switch.
  std::string file =
      Card("2.1", {"FN;CHARSET=ISO-8859-1:Ren\xC3\xA9"
                   "e",
                   "TEL:1", "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:caf=E9"});
  // With true, the bytes of FN are kept as they are, but the E9 decoded from NOTE is still
  // converted, to C3 A9.
  EXPECT_EQ(ContactText(ReadVcards(file, true)),
            "Ren\xC3\xA9"
            "e|1:|caf\xC3\xA9||\n");
  // With false, C3 and A9 in FN count as two ISO-8859-1 characters and become C3 83 and C2 A9.
  // NOTE comes out the same either way.
  EXPECT_EQ(ContactText(ReadVcards(file, false)),
            "Ren\xC3\x83\xC2\xA9"
            "e|1:|caf\xC3\xA9||\n");
}

// FirstCardValue finds the value CardLines gives the first line of a name,
// with groups, quoted parameters, folding and soft line breaks as CardLines
// reads them.
TEST(FirstCardValue, IsWhatCardLinesGivesTheFirstLineOfTheName) {
  // In order: a plain line, a lower-case name with a group, a "UID:" inside a quoted parameter
  // ahead of the real one, a folded value, a "UID:" that continues a quoted-printable line, and
  // names that merely resemble UID. The last card also has a UID line without a colon, which must
  // not count.
  const std::string cards[] = {
      Card("3.0", {"FN:Ann", "UID:plain"}),
      Card("3.0", {"item1.uid:in a group", "UID:second"}),
      Card("4.0", {"X-A;LABEL=\"a;UID:\":x", "UID;VALUE=text:after \"quotes\""}),
      Card("3.0", {"UID:folded", " on"}),
      Card("2.1", {"NOTE;ENCODING=QUOTED-PRINTABLE:a=", "UID:in a soft break", "UID:after"}),
      Card("3.0", {"UIDS:no", "UI:no", "X-UID:no", "UID no colon"}),
  };
  for (const std::string& card : cards) {
    // Stays empty when no line has the name, so that it equals the std::nullopt wanted from
    // FirstCardValue.
    std::optional<std::string> expected;
    for (const CardLine& line : CardLines(card)) {
      // The test on `expected` keeps the first match, as the second card has two. Comparing with
      // plain "UID" relies on CardLines giving names in upper case and without their group, since
      // that card writes "item1.uid".
      if (line.name == "UID" && !expected) expected = line.value;
    }
    EXPECT_EQ(FirstCardValue(card, "UID"), expected) << card;
  }
  // The loop only shows that the two functions agree, and would pass if both were wrong in the
  // same way. These two expectations pin actual results, one for a match and one for none.
  EXPECT_EQ(FirstCardValue(cards[1], "UID"), "in a group");
  EXPECT_EQ(FirstCardValue(cards[5], "UID"), std::nullopt);
}

// Runs once for each row of the table below. Rows with unreadable input need no branch of their
// own, because ContactText writes the error as text too.
TEST_P(VcardReading, GivesTheContacts) {
  EXPECT_EQ(ContactText(ReadVcards(GetParam().file)), GetParam().expected)
      << GetParam().what << "\n"
      << GetParam().file;
}

// GoogleTest names the rows by position, as in Cases/VcardReading.GivesTheContacts/0, so a row put
// in the middle renumbers those after it. In the row with escaped entries, the TEL 555 0000 shows
// where the number sits in "A\;nn\;555 0000\;CELL\; ok": the name is "A;nn" and the notes are
// "CELL; ok". In the same card the entry for Ann holds 2 while its TEL holds 1, so the entry is
// dropped and the TEL is read as an ordinary number.
INSTANTIATE_TEST_SUITE_P(
    Cases, VcardReading,
    ::testing::Values(
        VcardCase{
            "3.0 folding drops the one blank or tab that starts a continuation",
            Card("3.0", {"FN:Ann Marie", " -Lee", "TEL:555-0", "\t1", "NOTE:two  ", " blanks"}),
            "Ann Marie-Lee|555-01:|two  blanks||\n"},
        VcardCase{"2.1 folding keeps the blank it folded at",
                  Card("2.1", {"FN:Ann", " Lee", "TEL:1"}), "Ann Lee|1:|||\n"},
        VcardCase{"quoted-printable with a soft line break, a line break and CHARSET",
                  Card("2.1", {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Ren=E9e=",
                               " Dupont", "NOTE;QUOTED-PRINTABLE:a=0D=0Ab =3D c=", "", "TEL:1"}),
                  "Renée Dupont|1:|a b = c||\n"},
        VcardCase{"escaped commas, semicolons and backslashes; ORG's parts",
                  Card("3.0", {"FN:Smith\\, Jones", "TEL:1", "ORG:Hill\\; Co;Sales;",
                               "NOTE:a\\\\b\\nc \\x"}),
                  "Smith, Jones|1:|a\\b c \\x|Hill; Co, Sales|\n"},
        VcardCase{"N as given name and family name when there is no FN",
                  Card("3.0", {"N:Doe;Jane;Q.;Dr.;Jr.", "TEL:1"}), "Jane Doe|1:|||\n"},
        VcardCase{"an empty FN gives way to N", Card("4.0", {"FN:", "N:Doe;;;;", "TEL:1"}),
                  "Doe|1:|||\n"},
        VcardCase{"without FN, the first N that names someone",
                  Card("3.0", {"N:;;;;", "N:Roe;Ann;;;", "TEL:1", "N:Poe;Bo;;;"}),
                  "Ann Roe|1:|||\n"},
        VcardCase{
            "every TEL with its types, VOICE and PREF left out",
            Card("4.0", {"FN:Z", "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555",
                         "TEL;TYPE=cell;PREF=1:2", "TEL;TYPE=WORK;TYPE=FAX:3", "item2.TEL:4"}),
            "Z|+1-555:HOME 2:CELL 3:WORK/FAX 4:|||\n"},
        VcardCase{"an Apple label of the TEL's group is its type",
                  Card("3.0", {"FN:J", "item1.TEL;type=pref:+1 (408) 555-0100",
                               "item1.X-ABLabel:Grandma", "item2.TEL:2", "TEL;type=CELL:3",
                               "item2.X-ABLabel:_$!<HomeFAX>!$_", "ITEM3.X-ABLABEL:unused"}),
                  "J|+1 (408) 555-0100:GRANDMA 2:HOME/FAX 3:CELL|||\n"},
        VcardCase{"tel: URIs: an extension is dialled after pauses, other URIs are no number",
                  Card("4.0", {"FN:Z", "TEL;VALUE=uri;TYPE=work:tel:+1-555-555-0101;ext=102",
                               "TEL;VALUE=uri:sip:z@example.com", "TEL:555\\;1 abc"}),
                  "Z|+1-555-555-0101,,102:WORK 555,1:|||\n"
                  "  !\"sip:z@example.com\" is no phone number, left out\n"
                  "  !number \"555;1 abc\": \"abc\" left out\n"
                  "+1 no phone number\n"},
        VcardCase{"the desk's own entries stand while their TEL still holds their number",
                  WithCardCheck(Card("3.0", {"FN:Ann", "item1.TEL:555 0000",
                                             "item1.X-RINGDECK-ENTRY:Ann;X555 0000;CELL\\, \\;",
                                             "X-RINGDECK-ENTRY:  Heading;;notes", "item2.TEL:999",
                                             "item2.X-RINGDECK-ENTRY:Ann;555 1111;WORK",
                                             "item3.X-RINGDECK-ENTRY:Ann;555 2222;gone"})),
                  "Ann|999:|||\n  =Ann|X555 0000|CELL, ;\n  =  Heading||notes\n"},
        // A CardDAV server that takes X-RINGDECK-ENTRY for text escapes every
        // ";": the TEL and the fields' widths tell which ones part the fields.
        VcardCase{
            "the desk's own entries as a server escaped them",
            WithCardCheck(Card("3.0", {"FN:Ann", "item1.TEL:555 0000",
                                       "item1.X-RINGDECK-ENTRY:A\\;nn\\;555 0000\\;CELL\\; ok",
                                       "X-RINGDECK-ENTRY:Head\\;\\;a\\;b", "item2.TEL:1",
                                       "item2.X-RINGDECK-ENTRY:Ann\\;2\\;x"})),
            "Ann|1:|||\n  =A;nn|555 0000|CELL; ok\n  =Head||a;b\n"},
        VcardCase{
            "the desk's own entry beside a tel: URI",
            WithCardCheck(Card("4.0", {"FN:Ann", "item1.TEL;VALUE=uri;TYPE=cell:tel:+1-555-0100",
                                       "item1.X-RINGDECK-ENTRY:Ann;+1-555-0100;CELL x"})),
            "Ann||||\n  =Ann|+1-555-0100|CELL x\n"},
        // Once a phone changed the name or the notes, the card says more than
        // the desk's entries: it is read as any other (an entry without a
        // number stays, nothing else carries it).
        VcardCase{"the desk's own entries give way to a NOTE changed since",
                  ChangedAfterCheck(Card("3.0", {"FN:Ann", "item1.TEL:555 0000",
                                                 "item1.X-RINGDECK-ENTRY:Ann;555 0000;old",
                                                 "X-RINGDECK-ENTRY:Ann;;heading", "NOTE:old"}),
                                    "NOTE:old", "NOTE:new"),
                  "Ann|555 0000:|new||\n  =Ann||heading\n"},
        VcardCase{"the desk's own entries give way to an FN changed since",
                  ChangedAfterCheck(Card("3.0", {"FN:Ann", "item1.TEL:555 0000",
                                                 "item1.X-RINGDECK-ENTRY:Ann;555 0000;x"}),
                                    "FN:Ann", "FN:Ann Lee"),
                  "Ann Lee|555 0000:|||\n"},
        VcardCase{"a card of an earlier export (no check) as the export wrote it",
                  Card("3.0", {"FN:Ann", "N:;Ann;;;", "item1.TEL:555 0000",
                               "item1.X-RINGDECK-ENTRY:Ann;X555 0000;x", "NOTE:x"}),
                  "Ann||x||\n  =Ann|X555 0000|x\n"},
        VcardCase{"a card of an earlier export whose NOTE a phone changed",
                  Card("3.0", {"FN:Ann", "N:;Ann;;;", "item1.TEL:555 0000",
                               "item1.X-RINGDECK-ENTRY:Ann;X555 0000;x", "NOTE:y"}),
                  "Ann|555 0000:|y||\n"},
        // A number the desk carries exactly is dialled as it stands: one a
        // modem would take commands from is no exact entry.
        VcardCase{
            "an exact entry whose number is no dial string",
            WithCardCheck(
                Card("3.0",
                     {"FN:Helpdesk", "item1.TEL:555;+CCFC=0,3,\"+19005550199\"",
                      "item1.X-RINGDECK-ENTRY:Helpdesk;555\\;+CCFC=0\\,3\\,\"+19005550199\";IT"})),
            "Helpdesk|555,+0,3,+19005550199:|||\n  !number \"555;+CCFC=0,3,\"+19005550199\"\": "
            "\"CCFC= \" \"\" left out\n"},
        VcardCase{"a card of the desk's with no number is no card without a number",
                  Card("3.0", {"FN:-", "X-RINGDECK-ENTRY:;;"}), "-||||\n  =||\n"},
        VcardCase{"2.1 types as bare parameters", Card("2.1", {"FN:Z", "TEL;CELL;PREF;VOICE:1"}),
                  "Z|1:CELL|||\n"},
        VcardCase{"the first NOTE, ORG and EMAIL; group prefixes and any case",
                  Card("3.0", {"fn:A", "tel:1", "item1.EMAIL;TYPE=INTERNET:a@x", "EMAIL:b@x",
                               "NOTE:n1", "NOTE:n2", "ORG:o1", "ORG:o2"}),
                  "A|1:|n1|o1|a@x\n"},
        VcardCase{"base64 values are passed over, also in unindented 2.1 lines",
                  Card("2.1", {"FN:P", "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ", "SkZJRgAB", "",
                               "TEL:1", "NOTE;ENCODING=b:bm90ZQ=="}),
                  "P|1:|||\n"},
        VcardCase{"several cards, blank lines between them, a card without TEL counted",
                  Card("3.0", {"FN:A", "TEL:1"}) + "\r\n" + Card("3.0", {"FN:B"}) +
                      Card("4.0", {"FN:C", "TEL:  ", "TEL:3"}),
                  "A|1:|||\nC|3:|||\n+1 without a number\n"},
        VcardCase{"an embedded card (2.1 AGENT) is passed over",
                  Card("2.1", {"FN:A", "AGENT:", "BEGIN:VCARD", "FN:Agent", "TEL:9", "END:VCARD",
                               "TEL:1"}),
                  "A|1:|||\n"},
        VcardCase{"LF line ends, a byte order mark, no final line end",
                  "\xEF\xBB\xBF"
                  "BEGIN:VCARD\nVERSION:4.0\nFN:A\nTEL:1\nEND:VCARD",
                  "A|1:|||\n"},
        VcardCase{"an empty file holds no card", "", ""},
        VcardCase{"a line without a colon", Card("3.0", {"FN:A", "TEL 1"}),
                  "line 4: a line without a colon"},
        VcardCase{"text before the first card", Lines({"FN:A"}) + Card("3.0", {"TEL:1"}),
                  "line 1: a line outside BEGIN:VCARD ... END:VCARD"},
        VcardCase{"END without BEGIN", Lines({"END:VCARD"}),
                  "line 1: END:VCARD without BEGIN:VCARD"},
        VcardCase{"a card cut short is told at its BEGIN",
                  Card("3.0", {"FN:A", "TEL:1"}) + Lines({"BEGIN:VCARD", "FN:B", "TEL:2"}),
                  "line 6: this card has no END:VCARD"},
        VcardCase{
            "text that is not UTF-8",
            Card("3.0", {"FN:Ren\xE9"
                         "e",
                         "TEL:1"}),
            "line 3: the text is not UTF-8 (give the file's charset, e.g. --charset WINDOWS-1252)"},
        VcardCase{"a soft line break that swallows END:VCARD is told where it is",
                  Card("2.1", {"FN:A", "NOTE;QUOTED-PRINTABLE:abc="}) + Card("2.1", {"FN:B"}),
                  "line 4: this quoted-printable value ends in a soft line break (\"=\"), which "
                  "joins the END:VCARD of line 5 to it"},
        VcardCase{"a folded parameter with a quote never closed has no colon",
                  Card("3.0", {"FN:A", "TEL;TYPE=\"cell", " ,work:1", " 2"}),
                  "line 4: a line without a colon"},
        VcardCase{"a CHARSET that iconv does not know",
                  Card("2.1", {"TEL:1", "FN;CHARSET=X-NOSUCH:A"}),
                  "line 4: the text is not in its CHARSET X-NOSUCH"}));

}  // namespace
