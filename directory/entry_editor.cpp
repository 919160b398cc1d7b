// Entry editing: each field is typed in window 3 laid exactly over the
// field's cell of the list row, so the list stays visible around it.
#include <optional>
#include <string>

#include "codes/field_character_set.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/desk_files.h"
#include "desk/popups.h"
#include "desk/viewer.h"
#include "directory/main_list.h"
#include "directory/screens.h"
#include "toolkit/field_editor.h"

namespace {

constexpr WindowHandle kFieldWindow = kThirdPopup;
constexpr WindowHandle kHintWindow = kSecondPopup;

enum class Field { kName, kNumber, kNotes };

struct FieldLayout {
  ListColumn cell;    // the field's cell on the list row, where its window lies
  int maximumLength;  // the field's width in the record
};

constexpr FieldLayout kLayouts[] = {
    {kNameColumn, kNameWidth},
    {kNumberColumn, kNumberWidth},
    {kNotesColumn, kNotesWidth},
};

constexpr std::string_view kExitKeys = "\r\t\x1b";
// A scan code no key has, so that no extended key ends a field.
constexpr std::string_view kNoExtendedExitKeys{"\0", 1};

constexpr const char* kNumberHint = " Start The Number With 'X' To Ignore Prefix.";

int ListRow(const Desk& desk) {
  return kFirstListRow + (desk.table.current - desk.table.pageTop);
}

std::string FieldText(const DirectoryEntry& entry, Field field) {
  switch (field) {
    case Field::kName:
      return entry.Name();
    case Field::kNumber:
      return entry.Number();
    case Field::kNotes:
      return entry.Notes();
  }
  return {};
}

void StoreField(DirectoryEntry& entry, Field field, const std::string& text) {
  switch (field) {
    case Field::kName:
      entry.SetName(text);
      break;
    case Field::kNumber:
      entry.SetNumber(text);
      break;
    case Field::kNotes:
      entry.SetNotes(text);
      break;
  }
}

// Types one field of the current entry in place; returns the key that ended
// it. Esc puts back what the field held before, for this field only.
KeyCode EditField(Desk& desk, Field field) {
  const FieldLayout& layout = kLayouts[static_cast<int>(field)];
  const int row = ListRow(desk);
  std::string text = TrimRight(FieldText(desk.table.Current(), field));
  const std::string oldText = text;

  OpenPopup(desk, kFieldWindow, row, layout.cell.column, 1, layout.cell.width, kUnframed, kWhite);
  desk.wm.WRefresh();
  // End first, so that the cursor starts after the text already there.
  desk.keyboard.StuffKeys(ExtendedKey(scan::kEnd));
  WindowHandle window = kFieldWindow;
  int maximumLength = layout.maximumLength;
  KeyCode exitKey;
  WInput(desk.wm, desk, window, FieldCharacterSet(), kExitKeys, kNoExtendedExitKeys, maximumLength,
         text, exitKey);
  if (exitKey == OrdinaryKey(key::kEsc)) text = oldText;

  const ColourScheme& c = desk.settings.colours;
  const std::string blanks(static_cast<std::size_t>(layout.cell.width), ' ');
  PrintAt(desk, kMainWindow, row, layout.cell.column, c.normalFg, c.normalBg, blanks);
  PrintStoredAt(desk, kMainWindow, row, layout.cell.column, c.normalFg, c.normalBg,
                field == Field::kNumber ? text.substr(0, kNumberColumn.width) : text);
  ClosePopups(desk);

  StoreField(desk.table.Current(), field, text);
  return exitKey;
}

// Name, number and notes, again from the name while the notes end with Tab;
// then the whole directory is saved.
Next EditFromName(Desk& desk) {
  for (;;) {
    EditField(desk, Field::kName);
    OpenPopup(desk, kHintWindow, ListRow(desk) + 2, 10, 1, 45, kWhite, kYellow);
    desk.wm.WPrint(kHintWindow, kNumberHint);
    EditField(desk, Field::kNumber);
    if (EditField(desk, Field::kNotes) != OrdinaryKey(key::kTab)) return SaveDirectory(desk);
  }
}

// The delete question, centred on the name's length.
struct QuestionPiece {
  const char* text;  // nullptr: the trimmed name
  int colour;
};

constexpr QuestionPiece kDeleteQuestion[] = {
    {"Are You Sure You Want To Delete ", kLightGreen},
    {nullptr, kWhite},
    {"?   (", kYellow},
    {"Y", kWhite},
    {")es Or (", kYellow},
    {"N", kWhite},
    {")o", kYellow},
};

constexpr MovableBounds kDeleteBounds{2, 7, 2, 23};

void ShowDeleteQuestion(Desk& desk) {
  WindowManager& wm = desk.wm;
  OpenPopup(desk, kPopup, 8, 4, 1, 72, kLightRed, kWhite);
  wm.WFrame(kPopup, kSingleFrame, kLightRed, kBlack);
  const std::string name = TrimRight(desk.table.Current().Name());
  const int n = static_cast<int>(name.size());
  wm.WLocate(kPopup, 1, (kNameWidth - n) / 2 + 2);
  for (const QuestionPiece& piece : kDeleteQuestion) {
    wm.WColor(kPopup, piece.colour, kBlack);
    if (piece.text)
      wm.WPrint(kPopup, piece.text);
    else
      wm.WPrintLiteral(kPopup, name);
  }
  wm.WRefresh();
}

// Removes the current entry; the entry that followed it becomes current.
// The last entry is blanked instead, so the directory keeps at least one
// entry and the current one stays valid.
void RemoveCurrentEntry(DirectoryTable& table) {
  const int oldCount = table.count;
  if (table.current >= oldCount) {
    table.Current() = DirectoryEntry{};
    return;
  }
  for (int i = table.current; i < oldCount; ++i) table.Entry(i) = table.Entry(i + 1);
  table.Entry(oldCount) = DirectoryEntry{};
  table.count = oldCount - 1;
}

}  // namespace

Next EditEntry(Desk& desk) {
  desk.wm.WRefresh();
  return EditFromName(desk);
}

Next EditNotes(Desk& desk) {
  if (EditField(desk, Field::kNotes) == OrdinaryKey(key::kTab)) return EditFromName(desk);
  return SaveDirectory(desk);
}

Next InsertEntry(Desk& desk) {
  DirectoryTable& table = desk.table;
  if (table.count >= kMaxEntries) return Next::CommandLoop();
  ++table.count;
  for (int i = table.count; i > table.current; --i) table.Entry(i) = table.Entry(i - 1);
  table.Current() = DirectoryEntry{};
  desk.wm.WRefresh();
  return Next::DrawListAndEdit();
}

Next DeleteEntry(Desk& desk) {
  ShowDeleteQuestion(desk);
  desk.popup.movableBounds = kDeleteBounds;
  for (;;) {
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    HelpAnswer help = AnswerHelp(desk, "Del -");
    if (help.next) return *help.next;
    // F1 then counts as an ordinary extended key of this screen.
    if (int scanCode = ScanCodeOf(key); scanCode >= 0) {
      MovePopup(desk, scanCode);
      continue;
    }
    if (key == "N" || key == "n" || key == OrdinaryKey(key::kEsc)) return ReturnToMain(desk);
    if (key == "Y" || key == "y") break;
  }
  RemoveCurrentEntry(desk.table);
  ClosePopups(desk);
  return Next::DrawListAndSave();
}
