/*
 * Checks ReadCsvContacts on CSV and tab-separated texts written out as literals. For the table of
 * cases, ContactText turns the whole result into one string, so contacts, counts of rows left out
 * and fault messages all go through the same comparison. A text with a fault is expected to give
 * its message alone, without the contacts read before it. Each case runs as a test of its own and
 * shares no state with the others. The reading of a name is checked separately, on the fields of
 * the contact itself.
 */
#include "contacts/csv.h"

#include <gtest/gtest.h>

#include <string>

#include "contact_text.h"

namespace {

// Filled by position in the table below. The last two fields have the same type, so swapping them
// still compiles and only shows as a failing test.
struct CsvCase {
  const char* what;
  // Built from a literal, so it ends at the first NUL byte: a case with a NUL inside needs an
  // explicit length.
  std::string file;
  std::string expected;  // as ContactText writes it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CsvCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const CsvCase& c, std::ostream* os) {
  *os << c.what;
}

class CsvReading : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvReading, GivesTheContacts) {
  // The file's text is streamed as well, because PrintTo shows only the label.
  EXPECT_EQ(ContactText(ReadCsvContacts(GetParam().file)), GetParam().expected)
      << GetParam().what << "\n"
      << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReading,
    ::testing::Values(
        CsvCase{"the desk's own export", "Name,Number,Notes\r\nAnn,555-1,\"a, b\"\r\nBob,2,\r\n",
                "Ann|555-1:|a, b||\nBob|2:|||\n"},
        CsvCase{"quoted fields: doubled quotes, line breaks, an empty quoted field",
                "Name,Phone,Notes\n\"Q \"\"Bob\"\"\",\"1\",\"x\r\ny\"\n\"\",2,\"\"\n",
                "Q \"Bob\"|1:|x y||\n|2:|||\n"},
        CsvCase{"a mail program's header: first and last name, typed phone columns",
                "First Name,Middle Name,Last Name,Company,E-mail Address,Business Phone,"
                "Mobile Phone,Home Fax,Notes\n"
                "Ann,B.,Lee,Acme,ann@x,1,2,3,hi\n",
                "Ann Lee|1:WORK 2:CELL 3:HOME/FAX|hi|Acme|ann@x\n"},
        CsvCase{"a web mail header: numbered phones with their labels, several to a field",
                "Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Label,"
                "Phone 2 - Value,E-mail 1 - Value\n"
                ",Ann,Lee,* Mobile,1 ::: 2,Work Fax,3,a@x\n",
                "Ann Lee|1:CELL 2:CELL 3:WORK/FAX|||a@x\n"},
        CsvCase{"a mail program's other phone columns, each with its label as the type",
                "First Name,Last Name,Assistant's Phone,Callback,Radio Phone,ISDN,TTY/TDD Phone,"
                "Telex,Car Phone,Pager,Other Fax,Primary Phone\n"
                "A,B,1,2,3,4,5,6,7,8,9,10\n",
                "A B|1:ASSISTANT 2:CALLBACK 3:RADIO 4:ISDN 5:TTY/TDD 6:TELEX 7:CAR 8:PAGER "
                "9:OTHER/FAX 10:|||\n"},
        CsvCase{"semicolons part the fields of a spreadsheet in a comma-decimal language",
                "Name;Mobile Phone;Notes\r\n\"M\xC3\xBCller; Hans\";+49 170 1;a, b\r\n",
                "M\xC3\xBCller; Hans|+49 170 1:CELL|a, b||\n"},
        CsvCase{"a company alone is a name column", "Company,Business Phone\nAcme,1\n",
                "|1:WORK||Acme|\n"},
        CsvCase{"numbers made dialable; a value with no number in it is counted",
                "Name,Phone,Mobile\nAnn,Phone: 555 abc,n/a\n",
                "Ann|555:|||\n  !number \"Phone: 555 abc\": \"Phone: abc\" left out\n"
                "  !\"n/a\" is no phone number, left out\n+1 no phone number\n"},
        CsvCase{"the desk's own export is read exactly: blanks, headings, odd numbers",
                "Name,Number,Notes,No Prefix\r\n  Heading,,notes,\r\nAnn,555 0000,x,X\r\n,,,\r\n"
                "Bob,tel:1 ::: 2,,\r\n",
                "  Heading||||\n  =  Heading||notes\nAnn||||\n  =Ann|X555 0000|x\n||||\n  =||\n"
                "Bob||||\n  =Bob|tel:1 ::: 2|\n"},
        CsvCase{"the desk's No Prefix column holds an X or nothing",
                "Name,Number,Notes,No Prefix\nA,1,,Y\n",
                "line 2: the No Prefix column holds \"Y\" (X or nothing)"},
        CsvCase{"header names in any case, with blanks; a byte order mark",
                "\xEF\xBB\xBF NAME , phone \nAnn,1\n", "Ann|1:|||\n"},
        CsvCase{"rows without a number are counted; short rows and empty lines are fine",
                "Name,Phone,Notes\nAnn\n\nBob,,x\nCid,3\n", "Cid|3:|||\n+2 without a number\n"},
        CsvCase{"a header alone, and an empty file", "Name,Phone\r\n", ""},
        CsvCase{"an empty file", "", ""},
        CsvCase{"a quoted field never closed is told where it begins",
                "Name,Phone\nAnn,1\nBob,\"2\n\n", "line 3: a quoted field that is never closed"},
        CsvCase{"text after a closing quote", "Name,Phone\n\"Ann\"x,1\n",
                "line 2: text after the closing quote of a field"},
        CsvCase{"more fields than the header", "Name,Phone\n\"a\nb\",1\nc,2,3\n",
                "line 4: 3 fields, but the header row has 2"},
        CsvCase{"no phone column", "Name,Notes\nAnn,x\n",
                "line 1: the header row has no phone column (such as Phone or Mobile Phone); its "
                "columns "
                "are \"Name\", \"Notes\""},
        CsvCase{"no name column: the columns found are told", "Telefon;Vorname\n1;A\n",
                "line 1: the header row has no name column (Name, or First Name and Last Name, or "
                "Company); its columns are \"Telefon\", \"Vorname\""},
        CsvCase{"text that is not UTF-8", "Name,Phone\nAnn,1\nRen\xE9,1\n",
                "line 3: the text is not UTF-8 (give the file's charset, e.g. --charset "
                "WINDOWS-1252)"}));

// Outlook's and Google's columns of how a name is read: family name first.
TEST(CsvReadings, TheReadingColumnsGiveTheNamesReading) {
  // Both headers keep the same column order, given name before family name in each pair, so one
  // data row serves both.
  for (const char* header : {"First Name\tLast Name\tGiven Yomi\tSurname Yomi\tMobile Phone",
                             "First Name\tLast Name\tPhonetic First Name\tPhonetic Last Name\t"
                             "Mobile Phone"}) {
    // The row's leading line break ends the header. Its fields are given name, family name, their
    // two readings and the number 1.
    ContactsRead read = ReadCsvContacts(std::string(header) +
                                        "\n\u592A\u90CE\t\u5C71\u7530\t\u305F\u308D\u3046\t"
                                        "\u3084\u307E\u3060\t1\n");
    // Fatal, unlike the checks below it: with no contact, contacts[0] would be out of range.
    ASSERT_EQ(read.contacts.size(), 1u) << header;
    EXPECT_EQ(read.contacts[0].name, "\u592A\u90CE \u5C71\u7530");
    // The reading columns come given name first, so they must be swapped here, while the name
    // above keeps its column order.
    EXPECT_EQ(read.contacts[0].reading, "\u3084\u307E\u3060 \u305F\u308D\u3046");
  }
}

}  // namespace
