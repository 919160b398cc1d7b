/*
 * Turns the bytes of a CSV file into contacts, and exported entries back into CSV bytes. Reading
 * first cuts the whole file into records, passing one position and one line count along from field
 * to field; then the header row decides what the fields of the later rows are for. The desk's own
 * header takes an exact path that keeps the texts as they are, while other headers are looked up
 * among known column names. A fault replaces the result gathered so far and ends the reading. The
 * writer and the exact path mirror each other, so they have to change together.
 */
#include "contacts/csv.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "codes/ascii_case.h"
#include "contacts/contact_phones.h"
#include "text/text_conversion.h"

namespace {

enum class Column {
  kName,
  kFirstName,
  kLastName,
  kFirstReading,  // how the first or last name is read (kana for kanji)
  kLastReading,
  kPhone,
  kNotes,
  kCompany,
  kEmail
};

// The lookup compares whole names with header fields already put in lower case, so an entry with a
// capital letter would match nothing.
struct HeaderName {
  std::string_view name;  // in lower case
  Column column;
  std::string_view type;  // for a phone column: the type its numbers get
};

// The column names of the common exports: mail programs, web mail, phones'
// desktop tools. "Phone 1 - Value" and its "Phone 1 - Type" or "- Label" are
// matched by their pattern below.
constexpr HeaderName kHeaderNames[] = {
    {"name", Column::kName, ""},
    {"full name", Column::kName, ""},
    {"display name", Column::kName, ""},
    {"first name", Column::kFirstName, ""},
    {"given name", Column::kFirstName, ""},
    {"first", Column::kFirstName, ""},
    {"last name", Column::kLastName, ""},
    {"family name", Column::kLastName, ""},
    {"surname", Column::kLastName, ""},
    {"last", Column::kLastName, ""},
    {"given yomi", Column::kFirstReading, ""},
    {"given name yomi", Column::kFirstReading, ""},
    {"phonetic first name", Column::kFirstReading, ""},
    {"surname yomi", Column::kLastReading, ""},
    {"family name yomi", Column::kLastReading, ""},
    {"phonetic last name", Column::kLastReading, ""},
    {"number", Column::kPhone, ""},
    {"phone", Column::kPhone, ""},
    {"phone number", Column::kPhone, ""},
    {"telephone", Column::kPhone, ""},
    {"primary phone", Column::kPhone, ""},
    {"mobile phone", Column::kPhone, "CELL"},
    {"mobile number", Column::kPhone, "CELL"},
    {"mobile", Column::kPhone, "CELL"},
    {"cell phone", Column::kPhone, "CELL"},
    {"home phone", Column::kPhone, "HOME"},
    {"home phone 2", Column::kPhone, "HOME"},
    {"business phone", Column::kPhone, "WORK"},
    {"business phone 2", Column::kPhone, "WORK"},
    {"work phone", Column::kPhone, "WORK"},
    {"company main phone", Column::kPhone, "WORK"},
    {"other phone", Column::kPhone, "OTHER"},
    {"home fax", Column::kPhone, "HOME/FAX"},
    {"business fax", Column::kPhone, "WORK/FAX"},
    {"other fax", Column::kPhone, "OTHER/FAX"},
    {"fax number", Column::kPhone, "FAX"},
    {"fax", Column::kPhone, "FAX"},
    {"pager", Column::kPhone, "PAGER"},
    {"pager number", Column::kPhone, "PAGER"},
    {"car phone", Column::kPhone, "CAR"},
    {"assistant's phone", Column::kPhone, "ASSISTANT"},
    {"callback", Column::kPhone, "CALLBACK"},
    {"radio phone", Column::kPhone, "RADIO"},
    {"isdn", Column::kPhone, "ISDN"},
    {"tty/tdd phone", Column::kPhone, "TTY/TDD"},
    {"telex", Column::kPhone, "TELEX"},
    {"notes", Column::kNotes, ""},
    {"note", Column::kNotes, ""},
    {"comments", Column::kNotes, ""},
    {"company", Column::kCompany, ""},
    {"organization", Column::kCompany, ""},
    {"organization name", Column::kCompany, ""},
    {"organization 1 - name", Column::kCompany, ""},
    {"e-mail address", Column::kEmail, ""},
    {"email address", Column::kEmail, ""},
    {"primary email", Column::kEmail, ""},
    {"e-mail 1 - value", Column::kEmail, ""},
    {"e-mail", Column::kEmail, ""},
    {"email", Column::kEmail, ""},
};

// The fixed type serves when there is no label field or the row is too short to reach it; for a
// numbered phone column it is empty.
struct ColumnUse {
  Column column;
  std::string type;     // a phone column's fixed type
  int labelField = -1;  // a "Phone N - Value" column's "Phone N - Type"/"- Label" field
};

// "phone 3 - value" gives "phone 3"; anything else nothing.
std::optional<std::string> NumberedPhone(std::string_view name, std::string_view suffix) {
  // The length test keeps the subtraction for the suffix from wrapping below zero.
  if (name.substr(0, 6) != "phone " || name.size() <= suffix.size() ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  // For "phone 3 - value" this takes 15 - 6 - 8 = 1 character, the "3". In "phone - value" the
  // prefix and the suffix share a blank, so the count wraps to the largest value and the rest, "-
  // value", is taken, which the digit test refuses.
  std::string_view digits = name.substr(6, name.size() - 6 - suffix.size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(name.substr(0, name.size() - suffix.size()));
}

// Gives one name to each field at the same index, so a position in the result is also a position
// in a row. The desk's own header passes through here too, which makes the two comparable.
std::vector<std::string> HeaderNames(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  for (const std::string& field : header) names.push_back(AsciiLower(SingleLine(field)));
  return names;
}

// What each field of the header is for; nothing for the fields no column
// name matches. An e-mail or notes column after the first of its kind is
// left out.
std::vector<std::optional<ColumnUse>> HeaderColumns(const std::vector<std::string>& names) {
  std::vector<std::optional<ColumnUse>> columns(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The table is asked first, so a name listed there is never tried as a numbered phone.
    auto known = std::find_if(std::begin(kHeaderNames), std::end(kHeaderNames),
                              [&](const HeaderName& h) { return h.name == names[i]; });
    if (known != std::end(kHeaderNames)) {
      columns[i] = ColumnUse{known->column, std::string(known->type)};
      continue;
    }
    std::optional<std::string> phone = NumberedPhone(names[i], " - value");
    if (!phone) continue;
    ColumnUse use{Column::kPhone, ""};
    // The label column may stand before or after its value column, so the whole header is
    // searched; when several match, the last one counts.
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (names[k] == *phone + " - type" || names[k] == *phone + " - label") {
        use.labelField = static_cast<int>(k);
      }
    }
    columns[i] = use;
  }
  return columns;
}

// True when at least one column is of one of the kinds; fields that matched no name are passed
// over.
bool Has(const std::vector<std::optional<ColumnUse>>& columns,
         std::initializer_list<Column> kinds) {
  return std::any_of(columns.begin(), columns.end(), [&](const std::optional<ColumnUse>& c) {
    return c && std::find(kinds.begin(), kinds.end(), c->column) != kinds.end();
  });
}

// One field may hold several numbers, parted by " ::: ".
void AddNumbers(std::string_view field, const std::string& type, Contact& contact,
                int& notNumbers) {
  std::size_t start = 0;
  // With "111 ::: 222" the first piece ends at 3, the next starts at 8, past the five characters
  // of the separator, and ends at 11; the start then becomes 16 and the loop stops. An empty field
  // still hands one empty piece to AddNumber.
  while (start <= field.size()) {
    std::size_t end = std::min(field.find(" ::: ", start), field.size());
    AddNumber(field.substr(start, end - start), false, type, contact, notNumbers);
    start = end + 5;
  }
}

// The name's parts as a row gives them: first, last, and how each is read.
struct NameParts {
  std::string first;
  std::string last;
  std::string firstReading;
  std::string lastReading;
};

// Where the text of a column goes; nothing for a phone column.
std::string* TextFor(Column column, Contact& contact, NameParts& parts) {
  switch (column) {
    case Column::kName:
      return &contact.name;
    case Column::kFirstName:
      return &parts.first;
    case Column::kLastName:
      return &parts.last;
    case Column::kFirstReading:
      return &parts.firstReading;
    case Column::kLastReading:
      return &parts.lastReading;
    case Column::kNotes:
      return &contact.note;
    case Column::kCompany:
      return &contact.organization;
    case Column::kEmail:
      return &contact.email;
    case Column::kPhone:
      break;
  }
  return nullptr;
}

// A name column, else the first and last names (a middle name is left out).
Contact RowContact(const CsvRecord& row, const std::vector<std::optional<ColumnUse>>& columns,
                   int& notNumbers) {
  Contact contact;
  contact.line = row.line;
  NameParts parts;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (!columns[i]) continue;
    const ColumnUse& use = *columns[i];
    if (std::string* text = TextFor(use.column, contact, parts)) {
      // The first column of a kind that yields text wins, so a later one fills in only where the
      // earlier ones were empty in this row.
      if (text->empty()) *text = SingleLine(row.fields[i]);
      continue;
    }
    // A short row may end before its label field, so the index is checked against this row and not
    // against the header.
    bool labelled = use.labelField >= 0 && use.labelField < static_cast<int>(row.fields.size());
    AddNumbers(row.fields[i], labelled ? LabelType(row.fields[use.labelField]) : use.type, contact,
               notNumbers);
  }
  if (contact.name.empty()) contact.name = SingleLine(parts.first + " " + parts.last);
  // The reading is put together family name first, the other way round from the name above.
  contact.reading = SingleLine(parts.lastReading + " " + parts.firstReading);
  return contact;
}

// A row of the desk's own export: the entry exactly as it was.
bool ExactRow(const CsvRecord& row, Contact& contact, ContactsRead& read) {
  std::vector<std::string> fields = row.fields;
  // A row that stops early, such as one without its last separator, gets empty texts for the
  // missing fields, which makes the indexes up to 3 valid.
  fields.resize(4);
  const std::string& mark = fields[3];
  if (!mark.empty() && mark != "X" && mark != "x") {
    read = FormatFault(row.line, "the No Prefix column holds \"" + mark + "\" (X or nothing)");
    return false;
  }
  contact.line = row.line;
  contact.name = fields[0];
  // The mark goes back in front of the number: "123" with "X" in the last column becomes "X123",
  // the form FormatCsv took apart.
  contact.exact.push_back({fields[0], mark + fields[1], fields[2]});
  return true;
}

// Reads one field at `pos`, which ends past it (at its separator or line end).
bool ReadField(std::string_view bytes, char separator, std::size_t& pos, int& line,
               std::string& field, ContactsRead& read) {
  field.clear();
  if (pos < bytes.size() && bytes[pos] == '"') {
    int startLine = line;
    for (++pos;; ++pos) {
      if (pos >= bytes.size()) {
        // By now `line` has run on to the end of the file, so the fault names the line where the
        // field opened.
        read = FormatFault(startLine, "a quoted field that is never closed");
        return false;
      }
      if (bytes[pos] == '\n') ++line;
      if (bytes[pos] != '"') {
        field += bytes[pos];
      } else if (pos + 1 < bytes.size() && bytes[pos + 1] == '"') {
        field += '"';
        ++pos;
      } else {
        break;
      }
    }
    ++pos;
    // At most two characters are looked at, enough to tell a CR that belongs to the line end, or
    // ends the file, from a stray one.
    std::string_view after = bytes.substr(pos, 2);
    if (!after.empty() && after[0] != separator && after[0] != '\n' && after != "\r\n" &&
        after != "\r") {
      read = FormatFault(line, "text after the closing quote of a field");
      return false;
    }
    return true;
  }
  // The null ends the set of characters for find_first_of and is not itself searched for.
  const char ends[] = {separator, '\n', '\0'};
  std::size_t end = std::min(bytes.find_first_of(ends, pos), bytes.size());
  field = bytes.substr(pos, end - pos);
  // The CR is dropped only as part of a line end or at the end of the file; one before a separator
  // stays in the field.
  if (!field.empty() && field.back() == '\r' && (end == bytes.size() || bytes[end] == '\n')) {
    field.pop_back();
  }
  pos = end;
  return true;
}

// Commas part the fields; semicolons in the files of spreadsheets set to a
// language whose decimal mark is the comma; tabs in the "Unicode Text" of
// mail programs and spreadsheets: whichever the header row holds most of
// outside quotes.
char Separator(std::string_view bytes) {
  static constexpr char kSeparators[] = {',', ';', '\t'};
  int counts[std::size(kSeparators)] = {};
  bool quoted = false;
  for (char c : bytes) {
    // A doubled quote flips the state twice and so changes nothing, and a line break inside a
    // quoted column name does not end the header.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    for (std::size_t k = 0; k < std::size(kSeparators); ++k) counts[k] += c == kSeparators[k];
  }
  std::size_t most = 0;
  for (std::size_t k = 1; k < std::size(kSeparators); ++k) {
    // Only a strictly higher count wins, so a tie, or a header of one column with no separator at
    // all, gives the comma.
    if (counts[k] > counts[most]) most = k;
  }
  return kSeparators[most];
}

// The header of the desk's own export, which is read exactly.
const std::vector<std::string>& OwnHeaderNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> header;
    // Each turn takes one name: the first comma is at 4, giving "Name", and the next starts at 5.
    // The last name has no comma after it and ends at the header's size, which puts the start past
    // the end.
    for (std::size_t start = 0; start <= kCsvHeader.size();) {
      std::size_t comma = std::min(kCsvHeader.find(',', start), kCsvHeader.size());
      header.emplace_back(kCsvHeader.substr(start, comma - start));
      start = comma + 1;
    }
    return HeaderNames(header);
  }();
  return names;
}

// Lists the names as the file spells them, not in lower case, so that the user can find them again
// in the error message.
std::string ColumnsFound(const CsvRecord& header) {
  std::string found;
  for (const std::string& field : header.fields) {
    found += (found.empty() ? "" : ", ") + ("\"" + SingleLine(field) + "\"");
  }
  return found;
}

}  // namespace

bool ReadCsvRecords(std::string_view bytes, std::vector<CsvRecord>& records, ContactsRead& read) {
  char separator = Separator(bytes);
  std::size_t pos = 0;
  int line = 1;
  // A line break at the very end of the file leaves nothing to read, so it adds no record. A
  // separator at the end does add one last empty field.
  while (pos < bytes.size()) {
    CsvRecord record;
    record.line = line;
    for (;;) {
      std::string field;
      if (!ReadField(bytes, separator, pos, line, field, read)) return false;
      record.fields.push_back(std::move(field));
      // Only a quoted field leaves its CR here; an unquoted one has already been read past it.
      if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
      if (pos >= bytes.size() || bytes[pos] == '\n') break;
      ++pos;  // the separator
    }
    if (pos < bytes.size()) {
      ++pos;
      ++line;
    }
    // A line holding just a separator has two empty fields and stays a record.
    bool empty = record.fields.size() == 1 && record.fields[0].empty();
    if (!empty) records.push_back(std::move(record));
  }
  return true;
}

ContactsRead ReadCsvContacts(std::string_view bytes, const ContactSink& sink) {
  // Left in place, the byte order mark would become part of the first column's name, which would
  // then match nothing.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t invalid = FirstInvalidUtf8(bytes);
  if (invalid != std::string_view::npos) return FormatFault(LineAt(bytes, invalid), kNotUtf8);
  ContactsRead read;
  std::vector<CsvRecord> records;
  // The whole file is parsed before the first contact is handed on, so a quoting fault gives none
  // to the sink. A fault in a single row below can still come after earlier contacts went there.
  if (!ReadCsvRecords(bytes, records, read)) return read;
  if (records.empty()) return read;
  const CsvRecord& header = records.front();
  std::vector<std::string> names = HeaderNames(header.fields);
  // The names are compared in lower case and after splitting, so neither capitals nor another
  // separator keep the desk's header from being recognized; their order and number must agree.
  bool exact = names == OwnHeaderNames();
  std::vector<std::optional<ColumnUse>> columns = HeaderColumns(names);
  if (!exact &&
      !Has(columns, {Column::kName, Column::kFirstName, Column::kLastName, Column::kCompany})) {
    return FormatFault(header.line,
                       "the header row has no name column (Name, or First Name and Last Name, "
                       "or Company); its columns are " +
                           ColumnsFound(header));
  }
  if (!exact && !Has(columns, {Column::kPhone})) {
    return FormatFault(header.line,
                       "the header row has no phone column (such as Phone or Mobile Phone); its "
                       "columns are " +
                           ColumnsFound(header));
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& row = records[r];
    // A text with an unquoted separator would push the fields after it into the wrong columns, so
    // a row with too many fields stops the reading.
    if (row.fields.size() > columns.size()) {
      return FormatFault(row.line, std::to_string(row.fields.size()) +
                                       " fields, but the header row has " +
                                       std::to_string(columns.size()));
    }
    Contact contact;
    if (!exact) {
      contact = RowContact(row, columns, read.notNumbers);
    } else if (!ExactRow(row, contact, read)) {
      return read;
    }
    AddRead(read, std::move(contact), sink);
  }
  return read;
}

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Semicolons and tabs need no quotes, because the commas in the header row make the reader choose
// the comma. A quote inside is doubled, so 5" becomes "5""".
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::string FormatCsv(const std::vector<ExportedEntry>& entries) {
  std::string out(kCsvHeader);
  out.append(kLineEnd);
  for (const ExportedEntry& entry : entries) {
    bool mark = HasNoPrefixMark(entry.number);
    std::string_view number = entry.number;
    // Number "X123" is written as 123 with X in the last column, in the case it had; an unmarked
    // number goes out whole, with that column empty.
    out += CsvField(entry.name) + ',' + CsvField(mark ? number.substr(1) : number) + ',' +
           CsvField(entry.notes) + ',' + (mark ? entry.number.substr(0, 1) : "");
    out.append(kLineEnd);
  }
  return out;
}
