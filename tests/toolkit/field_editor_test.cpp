// The field editor driven by scripted keys over the fake console.
#include "toolkit/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codes/field_character_set.h"
#include "codes/scan_codes.h"
#include "fakes/fakes.h"

namespace {

KeyCode Ext(int scanCode) {
  return ExtendedKey(scanCode);
}
KeyCode Ch(int code) {
  return OrdinaryKey(code);
}
const KeyCode kEnter = Ch(key::kEnter);
const KeyCode kEsc = Ch(key::kEsc);
const KeyCode kTab = Ch(key::kTab);
const KeyCode kBs = Ch(key::kBackspace);
const KeyCode kHome = Ext(scan::kHome);
const KeyCode kEnd = Ext(scan::kEnd);
const KeyCode kLeft = Ext(scan::kLeft);
const KeyCode kRight = Ext(scan::kRight);
const KeyCode kDel = Ext(scan::kDel);
const KeyCode kIns = Ext(scan::kIns);

// `n` presses of `key`, then Enter.
std::vector<KeyCode> Repeated(const KeyCode& key, int n, std::vector<KeyCode> before = {}) {
  // The vector was taken by value, so it can be extended in place. Repeated(kLeft, 16, {kEnd})
  // gives End, sixteen Lefts and Enter, 18 keys in all.
  before.insert(before.end(), static_cast<std::size_t>(n), key);
  before.push_back(kEnter);
  return before;
}

constexpr std::string_view kEntryExitKeys = "\r\t\x1b";
// The length is spelled out because a view made from the literal alone would stop at the NUL and
// be empty.
constexpr std::string_view kNoExtended{"\0", 1};

// Records the window's cursor size each time the editor reads a key, so
// the insert or overwrite state it showed can be checked.
class RecordingKeys : public KeySource {
 public:
  RecordingKeys(Keyboard& keyboard, WindowManager& wm, WindowHandle window)
      : keyboard_(keyboard), wm_(wm), window_(window) {}
  KeyCode ReadKey() override {
    int size = -1;
    // The size is taken before the key is read, so each entry shows the state left by the key
    // before it, and the first entry the state at the start.
    wm_.WGetCursorSize(window_, size);
    KeyCode key = keyboard_.ReadKey();
    // An empty key code adds no entry, which keeps the list in step with the scripted keys, one
    // size for each.
    if (!key.empty()) cursorSizes.push_back(size);
    return key;
  }
  bool InsertState() const override { return keyboard_.InsertState(); }
  void SetInsertState(bool on) override { keyboard_.SetInsertState(on); }
  std::vector<int> cursorSizes;  // before each key

 private:
  Keyboard& keyboard_;
  WindowManager& wm_;
  WindowHandle window_;
};

struct Field {
  int column = 1;         // of the window cursor inside the buffer
  int visibleWidth = 21;  // of the window
  // Zero stands for the rest of the buffer row. The last column is kept for the cursor behind the
  // text, so a field at column 60 of 80 holds 20 characters.
  int maximumLength = 21;
  std::string allowed = std::string(FieldCharacterSet());
  std::string exitKeys = std::string(kEntryExitKeys);
  std::string extendedExitKeys = std::string(kNoExtended);
  bool insertOn = false;
};

// Holds two overlapping windows over a fake console. Edit sets up window 1, queues the scripted
// keys in the console and runs WInput, which reads them through the recorder; the tests then
// compare text, exit key, cursor, view and screen. Console and windows live through a whole test,
// so a test that calls Edit in a loop must itself reset what Edit does not, such as the view or
// the recorded sizes.
class FieldEditorTest : public ::testing::Test {
 protected:
  FieldEditorTest() {
    wm.WInitReserved(50, 80);
    WindowHandle h = 0;
    wm.WOpenReserved(25, 80, 1, 1, 24, 79, h);
    wm.WOpenReserved(25, 80, 1, 1, 24, 79, h);  // window 2, above window 1
  }

  // Edits `text` in window 1 placed on screen row 5, column 10.
  void Edit(const Field& field, std::string& text, KeyCode& exitKey,
            const std::vector<KeyCode>& keys) {
    wm.WResize(kWindow, 1, field.visibleWidth);
    wm.WMove(kWindow, 5, 10);
    // Size 0 differs from both sizes the editor shows, 1 and 3, so a test can tell whether the old
    // size was put back.
    wm.WCursorSize(kWindow, 0);
    wm.WClear(kWindow);
    // The editor takes the field's start from the window cursor, so this has to come after the
    // move and clear and before WInput.
    wm.WLocate(kWindow, 1, field.column);
    keyboard.SetInsertState(field.insertOn);
    for (const KeyCode& k : keys) console.keys.push_back(k);
    WindowHandle window = kWindow;
    int maximumLength = field.maximumLength;
    WInput(wm, recorder, window, field.allowed, field.exitKeys, field.extendedExitKeys,
           maximumLength, text, exitKey);
  }

  // Reads the window's buffer rather than the screen, so it also sees text that the window's width
  // or the screen's edge hides.
  std::string BufferText(int column, int width) const {
    std::string s;
    for (int c = column; c < column + width; ++c)
      s += static_cast<char>(wm.BufferCell(kWindow, 1, c).ch);
    return s;
  }

  static constexpr WindowHandle kWindow = 1;
  // Members are built in the order they are declared, and each of these takes a reference or
  // pointer to one above it, so the order must stay.
  FakeClock clock;
  FakeConsole console{&clock};
  WindowManager wm{console};
  Keyboard keyboard{console};
  RecordingKeys recorder{keyboard, wm, kWindow};
};

struct KeyCase {
  const char* what;
  Field field;
  std::string text;
  std::vector<KeyCode> keys;
  std::string expected;
  KeyCode exitKey;
  int insertionPoint;  // where the window cursor is left, 0-based from the field start
};

TEST_F(FieldEditorTest, KeysEditTheTextAsTheyShould) {
  Field overwrite;
  Field insert;
  insert.insertOn = true;
  Field short3 = overwrite;
  // With "abc" in it this field is full. A typed character is then refused even in overwrite mode
  // at the first position, where it would not make the text longer.
  short3.maximumLength = 3;
  Field short3Insert = short3;
  short3Insert.insertOn = true;
  Field rowRoom = overwrite;  // the rest of an 80-column row from column 60
  rowRoom.column = 60;
  rowRoom.visibleWidth = 80;
  rowRoom.maximumLength = 0;
  Field anyCode = overwrite;
  // An empty set lifts the filter: codes such as 200 and the double quote, which the default set
  // refuses in the latter case, are then taken.
  anyCode.allowed.clear();
  Field homeEnds = overwrite;
  // Extended exit keys are listed as bare scan codes, one byte each, not as whole key codes.
  homeEnds.extendedExitKeys = std::string(1, static_cast<char>(scan::kHome));
  Field noTabExit = insert;
  noTabExit.exitKeys = "\r";

  // clang-format off
  const std::vector<KeyCase> cases = {
      {"typing appends in overwrite mode", overwrite, "", {Ch('a'), Ch('b'), kEnter}, "ab",
       kEnter, 2},
      {"a long text is cut to the limit", overwrite, std::string(30, 'x'), {kEnter},
       std::string(21, 'x'), kEnter, 0},
      {"the limit is the rest of the row", rowRoom, "", Repeated(Ch('a'), 25),
       std::string(20, 'a'), kEnter, 20},
      {"overwrite replaces at the insertion point", overwrite, "abc",
       {kHome, kRight, Ch('x'), kEnter}, "axc", kEnter, 2},
      {"insert mode inserts before the insertion point", insert, "abc",
       {kHome, kRight, Ch('x'), kEnter}, "axbc", kEnter, 2},
      {"a full field takes nothing in overwrite mode", short3, "abc",
       {kHome, Ch('x'), kEnter}, "abc", kEnter, 0},
      {"a full field takes nothing in insert mode", short3Insert, "abc",
       {kEnd, Ch('x'), kEnter}, "abc", kEnter, 3},
      {"the double quote, 127 and 255 are refused", overwrite, "a",
       {kEnd, Ch('"'), Ch(127), Ch(255), kEnter}, "a", kEnter, 1},
      {"the CP437 letters and signs of 128-254 are taken", overwrite, "M",
       {kEnd, Ch(129), Ch('l'), Ch(128), Ch(225), Ch(179), Ch(254), kEnter},
       "M\x81l\x80\xE1\xB3\xFE", kEnter, 7},
      {"an empty allowed set takes codes above 126", anyCode, "",
       {Ch(200), Ch('"'), kEnter}, "\xC8\"", kEnter, 2},
      {"Esc returns the edited text", overwrite, "ab", {kEnd, Ch('c'), kEsc}, "abc", kEsc, 3},
      {"Tab is an exit key", overwrite, "ab", {kTab}, "ab", kTab, 0},
      {"Tab that is no exit key is ignored", noTabExit, "ab", {kTab, Ch('x'), kEnter}, "xab",
       kEnter, 1},
      {"an extended exit key wins over its editing meaning", homeEnds, "abc", {kEnd, kHome},
       "abc", kHome, 3},
      {"Backspace at the start does nothing", insert, "abc", {kHome, kBs, kEnter}, "abc",
       kEnter, 0},
      {"Left at the start does nothing", insert, "abc", {kHome, kLeft, Ch('x'), kEnter}, "xabc",
       kEnter, 1},
      {"Right at the end does nothing", insert, "abc", {kEnd, kRight, Ch('x'), kEnter}, "abcx",
       kEnter, 4},
      {"Del at the end changes nothing", insert, "abc", {kEnd, kDel, kEnter}, "abc", kEnter, 3},
      {"Del removes the character at the insertion point", insert, "abc",
       {kHome, kRight, kDel, kEnter}, "ac", kEnter, 1},
      {"Backspace removes the character before it", insert, "abc", {kEnd, kBs, kBs, kEnter},
       "a", kEnter, 1},
      {"Ctrl-D and Ctrl-S move right and left", insert, "abc",
       {kHome, Ch(4), Ch(4), Ch(19), Ch('x'), kEnter}, "axbc", kEnter, 2},
      {"Ctrl-G deletes and Ctrl-H backspaces", insert, "abcd",
       {kHome, Ch(7), kEnd, Ch(8), kEnter}, "bc", kEnter, 2},
      {"other control keys and extended keys are ignored", insert, "ab",
       {kHome, Ch(1), Ch(10), Ext(scan::kF5), Ext(scan::kUp), kEnter}, "ab", kEnter, 0},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    // A value no key has, so the comparison below shows that the editor really stored the exit
    // key.
    KeyCode exitKey = "unset";
    Edit(c.field, text, exitKey, c.keys);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(exitKey, c.exitKey);
    // Nothing may be left over: the editor must stop at the last scripted key, not at an earlier
    // one.
    EXPECT_TRUE(console.keys.empty());
    int row = 0, column = 0;
    wm.WGetCursor(kWindow, row, column);
    // The window cursor counts buffer columns. For the field at column 60 filled with 20 letters
    // it ends at 60 + 20 = 80, the last column of the row.
    EXPECT_EQ(column, c.field.column + c.insertionPoint);
    // The buffer shows the text, and a shortened text leaves no old tail.
    EXPECT_EQ(BufferText(c.field.column, static_cast<int>(c.expected.size()) + 1),
              c.expected + ' ');
    // If a row fails with keys still queued, they must not be typed into the next row's field.
    console.keys.clear();
  }
}

TEST_F(FieldEditorTest, NoRoomInTheRowReturnsAtOnceTouchingNothing) {
  Field lastColumn;
  // 80 - 80 leaves room for no character at all. The call then reads no key, so both scripted keys
  // stay queued and text and exit key keep their values.
  lastColumn.column = 80;
  lastColumn.visibleWidth = 80;
  lastColumn.maximumLength = 0;
  std::string text = "kept";
  KeyCode exitKey = "unset";
  Edit(lastColumn, text, exitKey, {Ch('x'), kEnter});
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(exitKey, "unset");
  EXPECT_EQ(console.keys.size(), 2u);
}

TEST_F(FieldEditorTest, CursorHeightFollowsTheInsertToggleWhichIsRestoredAfterwards) {
  for (bool startOn : {false, true}) {
    SCOPED_TRACE(startOn ? "insert on at the start" : "insert off at the start");
    // The recorder belongs to the fixture and would otherwise still hold the sizes of the first
    // pass.
    recorder.cursorSizes.clear();
    Field field;
    field.insertOn = startOn;
    std::string text;
    KeyCode exitKey;
    // Ins flips the toggle as the keyboard reads it; Ctrl-V flips it here.
    Edit(field, text, exitKey, {Ch('a'), kIns, Ch('b'), Ch(22), Ch('c'), kIns, kEnter});
    // Cursor sizes the editor shows: the taller one while inserting, the lower one while
    // overwriting.
    const int on = 3, off = 1;
    const int first = startOn ? on : off, second = startOn ? off : on;
    // One size for each of the seven keys. A toggle key is read with the old size and shows its
    // effect at the next key: the first Ins is the second entry, and the third entry has changed.
    EXPECT_EQ(recorder.cursorSizes,
              (std::vector<int>{first, first, second, second, first, first, second}));
    // Three flips leave the toggle opposite to where it began, so equality here means the editor
    // put it back.
    EXPECT_EQ(keyboard.InsertState(), startOn);
    int size = -1;
    wm.WGetCursorSize(kWindow, size);
    EXPECT_EQ(size, 0);  // as it was before the call
    EXPECT_EQ(text, "abc");
  }
}

TEST_F(FieldEditorTest, NarrowWindowScrollsToKeepTheCursorInView) {
  // The number field: 17 columns shown of a 30-character field.
  Field number;
  number.visibleWidth = 17;
  number.maximumLength = 30;
  std::string digits = "123456789012345678901234567890";
  std::string text = digits;
  KeyCode exitKey;
  Edit(number, text, exitKey, {kEnd, kEnter});
  int viewRow = 0, viewColumn = 0;
  wm.WGetView(kWindow, viewRow, viewColumn);
  // The cursor is in column 31, so the view starts at 31 - 17 + 1 = 15.
  EXPECT_EQ(viewColumn, 15);  // the cursor after the 30th character is the last shown column
  // Columns 15 to 30 show the last 16 digits, and the 17th cell is the blank under the cursor.
  EXPECT_EQ(console.Text(5, 10, 17), digits.substr(14) + " ");

  Edit(number, text, exitKey, {kEnd, kHome, kEnter});
  wm.WGetView(kWindow, viewRow, viewColumn);
  EXPECT_EQ(viewColumn, 1);
  EXPECT_EQ(console.Text(5, 10, 17), digits.substr(0, 17));

  // Walking left from the end scrolls only once the cursor leaves the view.
  Edit(number, text, exitKey, Repeated(kLeft, 16, {kEnd}));
  wm.WGetView(kWindow, viewRow, viewColumn);
  // Sixteen steps left from column 31 reach column 15, which is still the first one shown.
  EXPECT_EQ(viewColumn, 15);
  Edit(number, text, exitKey, Repeated(kLeft, 17, {kEnd}));
  wm.WGetView(kWindow, viewRow, viewColumn);
  // The 17th step reaches column 14, just outside the view, which follows by one column.
  EXPECT_EQ(viewColumn, 14);
  EXPECT_EQ(text, digits);
}

// A text that exactly fills the window does not scroll, although the cursor behind it falls one
// column outside. The screen cursor then rests on the last cell. Only one more character moves the
// view: with 18 in 17 columns the cursor is in column 19 and the view jumps from 1 to 19 - 17 + 1
// = 3.
TEST_F(FieldEditorTest, ATextAsWideAsTheWindowShowsWhole) {
  struct Case {
    const char* what;
    int visibleWidth, maximumLength;
    std::vector<KeyCode> keys;
    std::string expected;
    int viewColumn, cursorScreenColumn;
  };
  const std::string name = "abcdefghijklmnopqrstu";  // 21
  std::vector<KeyCode> typed;
  for (char c : name) typed.push_back(Ch(c));
  // Works on a copy, so each row starts from the same 21 typed letters.
  auto then = [&](std::vector<KeyCode> more) {
    std::vector<KeyCode> keys = typed;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  std::vector<KeyCode> seventeen(typed.begin(), typed.begin() + 17);
  std::vector<KeyCode> eighteen(typed.begin(), typed.begin() + 18);
  seventeen.push_back(kEnter);
  eighteen.push_back(kEnter);
  // The window starts at screen column 10.
  const std::vector<Case> cases = {
      {"the 21st letter of the name field", 21, 21, then({kEnter}), name, 1, 30},
      {"a further letter changes nothing", 21, 21, then({Ch('v'), kEnter}), name, 1, 30},
      {"Backspace from the full field", 21, 21, then({kBs, kEnter}), name.substr(0, 20), 1, 30},
      {"17 digits in the 17-column number field", 17, 30, seventeen, name.substr(0, 17), 1, 26},
      {"the 18th scrolls by one past the last cell", 17, 30, eighteen, name.substr(0, 18), 3, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field field;
    field.visibleWidth = c.visibleWidth;
    field.maximumLength = c.maximumLength;
    // Edit leaves the view alone, and a row that starts from an earlier scroll position could show
    // a different part of the text.
    wm.WSetView(kWindow, 1, 1);
    std::string text;
    KeyCode exitKey;
    Edit(field, text, exitKey, c.keys);
    EXPECT_EQ(text, c.expected);
    int viewRow = 0, viewColumn = 0;
    wm.WGetView(kWindow, viewRow, viewColumn);
    EXPECT_EQ(viewColumn, c.viewColumn);
    std::string shown = text.substr(static_cast<std::size_t>(viewColumn - 1));
    // Pads with blanks to the window's width: 18 letters seen from column 3 give 16 letters and
    // one blank.
    shown.resize(static_cast<std::size_t>(c.visibleWidth), ' ');
    EXPECT_EQ(console.Text(5, 10, c.visibleWidth), shown);
    EXPECT_EQ(console.cursorRow, 5);
    EXPECT_EQ(console.cursorCol, c.cursorScreenColumn);
    // The window's cursor is left at the insertion point all the same.
    int row = 0, column = 0;
    wm.WGetCursor(kWindow, row, column);
    // With 21 letters this is column 22, while the screen cursor stays at 10 + 21 - 1 = 30.
    EXPECT_EQ(column, 1 + static_cast<int>(text.size()));
  }
}

TEST_F(FieldEditorTest, EditedWindowComesToTheFront) {
  // Window 2 must be on top first, or the check at the end would prove nothing; a failed ASSERT
  // ends the test here.
  ASSERT_EQ(wm.WTopmost(), 2);
  std::string text;
  KeyCode exitKey;
  Edit(Field{}, text, exitKey, {kEnter});
  EXPECT_EQ(wm.WTopmost(), kWindow);
}

}  // namespace
