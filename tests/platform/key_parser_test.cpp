#include "platform/linux/key_parser.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <string>
#include <vector>

#include "codes/scan_codes.h"

namespace {

KeyCode Ext(int scan) {
  return KeyCode{'\0', static_cast<char>(scan)};
}
KeyCode Ord(int code) {
  return KeyCode(1, static_cast<char>(code));
}

// Every key the parser has finished, oldest first.
std::vector<KeyCode> Drain(KeyParser& parser) {
  std::vector<KeyCode> keys;
  while (parser.HasKey()) keys.push_back(parser.TakeKey());
  return keys;
}

// The keys that `bytes` give when they all arrive at once and then nothing
// more comes for a while.
std::vector<KeyCode> KeysOf(const std::string& bytes, bool utf8 = true) {
  KeyParser parser(KeyParser::kDefaultEscDelayMs, utf8);
  for (char c : bytes) parser.FeedByte(static_cast<unsigned char>(c), 0);
  parser.Tick(1000);
  return Drain(parser);
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

struct ByteCase {
  std::string bytes;
  std::vector<KeyCode> keys;
};

TEST(KeyParserTest, BytesBecomePcKeys) {
  const ByteCase cases[] = {
      {"a", {Ord('a')}},
      {"Z~ ", {Ord('Z'), Ord('~'), Ord(' ')}},
      {"\r", {Ord(13)}},
      {"\n", {Ord(13)}},
      {"\x7f", {Ord(8)}},
      {"\b", {Ord(8)}},
      {"\t", {Ord(9)}},
      {"\x13\x16\x03", {Ord(0x13), Ord(0x16), Ord(0x03)}},  // Ctrl-S, Ctrl-V, Ctrl-C
      {std::string(1, '\0'), {}},
      // Cursor and editing keys as terminals send them when keypad mode
      // leaves them raw.
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD",
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF",
       {Ext(scan::kHome), Ext(scan::kEnd), Ext(scan::kHome), Ext(scan::kEnd)}},
      {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
       {Ext(scan::kHome), Ext(scan::kIns), Ext(scan::kDel), Ext(scan::kEnd), Ext(scan::kPgUp),
        Ext(scan::kPgDn), Ext(scan::kHome), Ext(scan::kEnd)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4), Ext(scan::kF5)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(scan::kF6), Ext(scan::kF7), Ext(scan::kF8), Ext(scan::kF9), Ext(scan::kF10)}},
      {"\x1b[[A\x1b[[E", {Ext(scan::kF1), Ext(scan::kF5)}},  // the Linux console
      // With Shift, Ctrl or Alt held the key is still the key.
      {"\x1b[1;5A\x1b[3;2~\x1b[1;2P", {Ext(scan::kUp), Ext(scan::kDel), Ext(scan::kF1)}},
      {"\x1bOM", {Ord(13)}},
      // Reports that are not keys vanish whole, with nothing typed.
      {"\x1b[I\x1b[O\x1b[200~x", {Ord('x')}},
      {"\x1b[23~\x1b[99~", {}},
      // UTF-8 characters that CP437 has become its codes; others are dropped.
      {"\xC3\xA9", {Ord(130)}},
      {"\xE2\x94\x82\xE2\x95\x94", {Ord(179), Ord(201)}},
      {"\xC2\xA0\xC3\x9F\xCE\xB2", {Ord(255), Ord(225), Ord(225)}},
      {"\xE2\x82\xAC-", {Ord('-')}},
      {"\xE2\x98\xBA", {}},  // its CP437 code 1 would read as Ctrl-A
      {"\xF0\x9F\x98\x80!", {Ord('!')}},
      // Broken UTF-8 loses the broken character only.
      {"\xC3"
       "a",
       {Ord('a')}},
      {"\xA9"
       "b",
       {Ord('b')}},
      {"\xC0\xAF"
       "c",
       {Ord('c')}},
      {"\xE2\x94"
       "\x1b[A",
       {Ext(scan::kUp)}},
  };
  for (const ByteCase& c : cases) EXPECT_EQ(KeysOf(c.bytes), c.keys) << Printable(c.bytes);
}

TEST(KeyParserTest, OutsideUtf8HighBytesAreLatin1) {
  EXPECT_EQ(KeysOf("\xE9\xA0", false), (std::vector<KeyCode>{Ord(130), Ord(255)}));
  EXPECT_EQ(KeysOf("\x80", false), std::vector<KeyCode>{});
  EXPECT_EQ(KeysOf("\x1b\xE9\xA0", false), std::vector<KeyCode>{Ord(255)});  // Alt+e acute
}

TEST(KeyParserTest, CursesKeyCodesBecomePcKeys) {
  struct CodeCase {
    int code;
    std::vector<KeyCode> keys;
  };
  const CodeCase cases[] = {
      {KEY_F(1), {Ext(scan::kF1)}},
      {KEY_F(2), {Ext(scan::kF2)}},
      {KEY_F(10), {Ext(scan::kF10)}},
      {KEY_F(11), {}},
      {KEY_HOME, {Ext(scan::kHome)}},
      {KEY_UP, {Ext(scan::kUp)}},
      {KEY_PPAGE, {Ext(scan::kPgUp)}},
      {KEY_LEFT, {Ext(scan::kLeft)}},
      {KEY_RIGHT, {Ext(scan::kRight)}},
      {KEY_END, {Ext(scan::kEnd)}},
      {KEY_DOWN, {Ext(scan::kDown)}},
      {KEY_NPAGE, {Ext(scan::kPgDn)}},
      {KEY_IC, {Ext(scan::kIns)}},
      {KEY_DC, {Ext(scan::kDel)}},
      {KEY_A1, {Ext(scan::kHome)}},
      {KEY_C3, {Ext(scan::kPgDn)}},
      {KEY_FIND, {Ext(scan::kHome)}},
      {KEY_SELECT, {Ext(scan::kEnd)}},
      {KEY_ENTER, {Ord(13)}},
      {KEY_BACKSPACE, {Ord(8)}},
      {KEY_MOUSE, {}},
  };
  for (const CodeCase& c : cases) {
    KeyParser parser;
    parser.FeedKeyCode(c.code, 0);
    EXPECT_EQ(Drain(parser), c.keys) << "key code " << c.code;
  }
}

TEST(KeyParserTest, EscAloneBecomesAKeyOnlyAfterTheDelay) {
  KeyParser parser(25);
  parser.FeedByte(27, 100);
  parser.Tick(110);
  EXPECT_FALSE(parser.HasKey());
  EXPECT_TRUE(parser.Pending());
  EXPECT_EQ(parser.MsUntilDecided(110), 15);
  parser.Tick(125);
  EXPECT_EQ(Drain(parser), std::vector<KeyCode>{Ord(27)});
  EXPECT_FALSE(parser.Pending());
  EXPECT_EQ(parser.MsUntilDecided(200), 0);
}

TEST(KeyParserTest, EscapeSequenceWithinTheDelayIsOneKey) {
  KeyParser parser(25);
  parser.FeedByte(27, 0);
  parser.FeedByte('[', 20);
  parser.FeedByte('5', 40);  // the delay counts from the latest byte
  parser.Tick(50);
  parser.FeedByte('~', 60);
  EXPECT_EQ(Drain(parser), std::vector<KeyCode>{Ext(scan::kPgUp)});
}

TEST(KeyParserTest, WhatFollowsAnEscWithinOrAfterTheDelay) {
  struct TimedCase {
    const char* what;
    std::vector<std::pair<int, std::int64_t>> bytes;  // byte, time
    std::vector<KeyCode> keys;
  };
  const TimedCase cases[] = {
      {"a letter late", {{27, 0}, {'x', 30}}, {Ord(27), Ord('x')}},
      {"a digit late", {{27, 0}, {'1', 25}}, {Ord(27), Ord('1')}},
      {"Esc twice", {{27, 0}, {27, 5}}, {Ord(27), Ord(27)}},
      {"Esc then Enter", {{27, 0}, {13, 1}}, {Ord(27), Ord(13)}},
      {"a sequence", {{27, 0}, {'[', 1}, {'A', 2}}, {Ext(scan::kUp)}},
      {"a sequence too late", {{27, 0}, {'[', 40}, {'A', 41}}, {Ord(27), Ord('['), Ord('A')}},
      {"a character late", {{27, 0}, {0xC3, 30}, {0xA9, 31}}, {Ord(27), Ord(130)}},
      // Alt (or Meta) with a key arrives as Esc and the key at once: the
      // PC's Alt key code where it has one, else no key at all.
      {"Alt+x", {{27, 0}, {'x', 1}}, {Ext(45)}},
      {"Alt+a then a", {{27, 0}, {'a', 24}, {'a', 26}}, {Ext(30), Ord('a')}},
      {"Alt+Shift+a", {{27, 0}, {'A', 1}}, {Ext(30)}},
      {"Alt+1 and Alt+0", {{27, 0}, {'1', 1}, {27, 2}, {'0', 3}}, {Ext(120), Ext(129)}},
      {"Alt+minus, Alt+equals", {{27, 0}, {'-', 1}, {27, 2}, {'=', 3}}, {Ext(130), Ext(131)}},
      {"Alt+Shift+1", {{27, 0}, {'!', 1}}, {Ext(120)}},
      {"Alt+Shift+o, not a sequence", {{27, 0}, {'O', 1}}, {Ext(24)}},
      {"Alt+[, not a sequence", {{27, 0}, {'[', 1}}, {}},
      {"Alt+comma", {{27, 0}, {',', 1}, {'b', 2}}, {Ord('b')}},
      {"Alt+space", {{27, 0}, {' ', 1}}, {}},
      {"Alt+e acute", {{27, 0}, {0xC3, 1}, {0xA9, 2}, {'z', 3}}, {Ord('z')}},
      {"Enter inside a sequence", {{27, 0}, {'[', 1}, {13, 2}}, {Ord(13)}},
  };
  for (const TimedCase& c : cases) {
    KeyParser parser(25);
    for (auto [byte, at] : c.bytes) parser.FeedByte(byte, at);
    parser.Tick(1000);
    EXPECT_EQ(Drain(parser), c.keys) << c.what;
  }
}

TEST(KeyParserTest, CursesKeyEndsAPendingEsc) {
  KeyParser parser(25);
  parser.FeedByte(27, 0);
  parser.FeedKeyCode(KEY_F(1), 2);
  EXPECT_EQ(Drain(parser), (std::vector<KeyCode>{Ord(27), Ext(scan::kF1)}));
}

TEST(KeyParserTest, EscDelaySetting) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, 25}, {"", 25},   {"100", 100}, {"0", 0},
      {"abc", 25},   {"-5", 25}, {"20ms", 25}, {"99999", 25},
  };
  for (auto [value, ms] : cases)
    EXPECT_EQ(KeyParser::EscDelayFromSetting(value), ms) << (value ? value : "(unset)");

  KeyParser slow(100);
  slow.FeedByte(27, 0);
  slow.FeedByte('[', 60);
  slow.FeedByte('B', 120);
  EXPECT_EQ(Drain(slow), std::vector<KeyCode>{Ext(scan::kDown)});
}
}  // namespace
