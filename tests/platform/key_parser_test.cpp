#include "platform/linux/key_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "codes/cp437.h"
#include "codes/scan_codes.h"
#include "platform/linux/terminal_keys.h"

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

// Long after anything the parser may wait for.
constexpr std::int64_t kLongAfter = 10'000;

// The keys that `bytes` give when they all arrive at once and then nothing
// more comes for a while.
std::vector<KeyCode> KeysOf(const std::string& bytes, KeyParser parser = KeyParser()) {
  for (char c : bytes) parser.FeedByte(static_cast<unsigned char>(c), 0);
  parser.Tick(kLongAfter);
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

void ExpectKeys(const std::vector<ByteCase>& cases, const KeyParser& parser = KeyParser()) {
  for (const ByteCase& c : cases) EXPECT_EQ(KeysOf(c.bytes, parser), c.keys) << Printable(c.bytes);
}

TEST(KeyParserTest, BytesBecomePcKeys) {
  ExpectKeys({
      {"a", {Ord('a')}},
      {"Z~ ", {Ord('Z'), Ord('~'), Ord(' ')}},
      {"\r", {Ord(13)}},
      {"\n", {Ord(13)}},
      {"\x7f", {Ord(8)}},
      {"\b", {Ord(8)}},
      {"\t", {Ord(9)}},
      {"\x13\x16\x03", {Ord(0x13), Ord(0x16), Ord(0x03)}},  // Ctrl-S, Ctrl-V, Ctrl-C
      {std::string(1, '\0'), {}},
      // Cursor keys in both cursor modes, editing keys, function keys.
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD",
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF",
       {Ext(scan::kHome), Ext(scan::kEnd), Ext(scan::kHome), Ext(scan::kEnd)}},
      {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
       {Ext(scan::kHome), Ext(scan::kIns), Ext(scan::kDel), Ext(scan::kEnd), Ext(scan::kPgUp),
        Ext(scan::kPgDn), Ext(scan::kHome), Ext(scan::kEnd)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[P",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4), Ext(scan::kF1)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {Ext(scan::kF1), Ext(scan::kF2), Ext(scan::kF3), Ext(scan::kF4), Ext(scan::kF5)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(scan::kF6), Ext(scan::kF7), Ext(scan::kF8), Ext(scan::kF9), Ext(scan::kF10)}},
      {"\x1b[[A\x1b[[E\x1b[[Z", {Ext(scan::kF1), Ext(scan::kF5)}},  // the Linux console
      // UTF-8 characters that CP437 has become its codes; others are dropped.
      {"\xC3\xA9", {Ord(130)}},
      {"\xC3\xBC\xC3\x9C", {Ord(129), Ord(154)}},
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
  });
}

TEST(KeyParserTest, TheKeypadTypesWhatIsPrintedOnItInEitherMode) {
  const std::vector<KeyCode> printed = {Ord('0'), Ord('1'), Ord('2'), Ord('3'), Ord('4'), Ord('5'),
                                        Ord('6'), Ord('7'), Ord('8'), Ord('9'), Ord('+'), Ord('-'),
                                        Ord('*'), Ord('/'), Ord('.'), Ord(13)};
  ExpectKeys({
      // Application keypad mode: ESC O and a letter for each key.
      {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"
       "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOM",
       printed},
      // Numeric mode: the characters themselves.
      {"0123456789+-*/.\r", printed},
      // The VT keypad's comma and equals; Shift or Ctrl with a keypad key.
      {"\x1bOl\x1bOX\x1bO2q\x1bO5k", {Ord(','), Ord('=')}},
  });
}

TEST(KeyParserTest, ModifiedKeysAreWhatThePcGivesWhereTheDeskHasACode) {
  ExpectKeys({
      // Shift with a cursor or editing key: the key (xterm, and rxvt's forms).
      {"\x1b[1;2A\x1b[3;2~\x1b[1;2H\x1b[6;2~",
       {Ext(scan::kUp), Ext(scan::kDel), Ext(scan::kHome), Ext(scan::kPgDn)}},
      {"\x1b[a\x1b[d", {Ext(scan::kUp), Ext(scan::kLeft)}},
      // Ctrl, Alt or both with an arrow or an editing key: PC codes the desk
      // never tests, so no key.
      {"\x1b[1;5A\x1b[1;5D\x1b[1;3B\x1b[1;7C\x1b[5;5~\x1b[3;3~", {}},
      {"\x1bOa\x1bOd\x1b[7^\x1b[2@", {}},  // rxvt's Ctrl forms
      // Shift (or anything) with a function key, and F11 on.
      {"\x1b[1;2P\x1bO2Q\x1b[15;2~\x1b[23~\x1b[24~\x1b[25~\x1b[34~", {}},
      {"\x1b[Z", {}},  // Shift-Tab
  });
}

TEST(KeyParserTest, ControlSequencesThatAreNoKeysAreSwallowedWhole) {
  const std::string longCsi = "\x1b[" + std::string(200, '1') + "~";
  ExpectKeys({
      {"\x1b[?64;1;2;6;9;15;18;21;22cx", {Ord('x')}},  // device attributes
      {"\x1b[>41;380;0cx", {Ord('x')}},
      {"\x1b[12;40Rx", {Ord('x')}},  // a cursor position report, not Shift-F3
      {longCsi + "x", {Ord('x')}},
      {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {Ord('x')}},  // a colour reply, ended by ST
      {"\x1b]10;rgb:ffff/ffff/ffff\ax", {Ord('x')}},      // ... or by BEL
      {"\x1b]52;c;" + std::string(500, 'Q') + "\a" + "x", {Ord('x')}},
      {"\x1bP1$r0;1m\x1b\\x", {Ord('x')}},       // a setting report (DCS)
      {"\x1bP>|xterm(390)\x1b\\x", {Ord('x')}},  // a version report
      {"\x1b[I\x1b[O\x1b[200~x\x1b[201~", {Ord('x')}},
      {"\x1b[<0;12;5M\x1b[<0;12;5mx", {Ord('x')}},
      {"\x1b[M *%x\x1b[M#*%", {Ord('x')}},  // X10 mouse reports: a click and its release
      {"\x1b[M \rx", {Ord(13), Ord('x')}},  // no report holds a control byte
      // A string ended by another sequence: that one counts.
      {"\x1b]0;title\x1b[A", {Ext(scan::kUp)}},
  });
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

  // The default delay holds an arrow key split by a 50 ms network pause.
  KeyParser byDefault;
  byDefault.FeedByte(27, 0);
  byDefault.Tick(50);
  byDefault.FeedByte('[', 50);
  byDefault.FeedByte('A', 50);
  EXPECT_EQ(Drain(byDefault), std::vector<KeyCode>{Ext(scan::kUp)});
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
      {"Esc three times", {{27, 0}, {27, 5}, {27, 10}}, {Ord(27), Ord(27), Ord(27)}},
      {"Esc then Enter", {{27, 0}, {13, 1}}, {Ord(27), Ord(13)}},
      {"a sequence", {{27, 0}, {'[', 1}, {'A', 2}}, {Ext(scan::kUp)}},
      // An Esc followed by a complete key, arriving together: that Esc and that key.
      {"Esc then Down", {{27, 0}, {27, 50}, {'O', 50}, {'B', 50}}, {Ord(27), Ext(scan::kDown)}},
      {"Esc then Up, rxvt's Alt+Up",
       {{27, 0}, {27, 0}, {'[', 0}, {'A', 0}},
       {Ord(27), Ext(scan::kUp)}},
      {"Esc then F1", {{27, 0}, {27, 0}, {'O', 0}, {'P', 0}}, {Ord(27), Ext(scan::kF1)}},
      {"Esc then q", {{27, 0}, {'q', 0}}, {Ord(27), Ord('q')}},
      {"Esc then 1, Esc then minus",
       {{27, 0}, {'1', 1}, {27, 2}, {'-', 3}},
       {Ord(27), Ord('1'), Ord(27), Ord('-')}},
      {"Esc twice, then x", {{27, 0}, {27, 1}, {'x', 2}}, {Ord(27), Ord(27), Ord('x')}},
      {"Esc then O, no sequence", {{27, 0}, {'O', 1}}, {Ord(27), Ord('O')}},
      {"Esc then P, no sequence", {{27, 0}, {'P', 1}}, {Ord(27), Ord('P')}},
      {"Esc then [, no sequence", {{27, 0}, {'[', 1}}, {Ord(27), Ord('[')}},
      {"Esc then ], then Enter", {{27, 0}, {']', 1}, {13, 30}}, {Ord(27), Ord(']'), Ord(13)}},
      {"Esc then space", {{27, 0}, {' ', 1}}, {Ord(27), Ord(' ')}},
      {"Esc then e acute",
       {{27, 0}, {0xC3, 1}, {0xA9, 2}, {'z', 3}},
       {Ord(27), Ord(130), Ord('z')}},
      {"a character late", {{27, 0}, {0xC3, 30}, {0xA9, 31}}, {Ord(27), Ord(130)}},
      // The rest of a key split by the network for longer than the delay:
      // its Esc is a key, what follows within a second is swallowed.
      {"a key's tail late", {{27, 0}, {'[', 40}, {'A', 41}, {'x', 42}}, {Ord(27), Ord('x')}},
      {"a keypad key's tail late", {{27, 0}, {'O', 300}, {'B', 500}}, {Ord(27)}},
      {"a tail with parameters late",
       {{27, 0}, {'[', 900}, {'1', 900}, {';', 900}, {'5', 900}, {'C', 900}},
       {Ord(27)}},
      {"split after the [", {{27, 0}, {'[', 1}, {'D', 200}, {'y', 201}}, {Ord(27), Ord('y')}},
      {"a sequence cut off, its end late",
       {{27, 0}, {'[', 1}, {'1', 2}, {'5', 3}, {'~', 60}, {'x', 61}},
       {Ord('x')}},
      // Only a tail is swallowed, and only within the second.
      {"Esc, then [ and a blank",
       {{27, 0}, {'[', 40}, {' ', 41}, {'!', 42}},
       {Ord(27), Ord('['), Ord(' '), Ord('!')}},
      {"Esc, then O and Enter", {{27, 0}, {'O', 40}, {13, 41}}, {Ord(27), Ord('O'), Ord(13)}},
      {"Esc, then O'B",
       {{27, 0}, {'O', 40}, {'\'', 41}, {'B', 42}},
       {Ord(27), Ord('O'), Ord('\''), Ord('B')}},
      {"Esc, then O alone", {{27, 0}, {'O', 40}}, {Ord(27), Ord('O')}},
      {"Esc, then a letter", {{27, 0}, {'x', 40}, {'[', 41}}, {Ord(27), Ord('x'), Ord('[')}},
      {"Esc, then [A a second later",
       {{27, 0}, {'[', 1100}, {'A', 1101}},
       {Ord(27), Ord('['), Ord('A')}},
      // A sequence whose end never comes is swallowed, never typed.
      {"a sequence cut off", {{27, 0}, {'[', 1}, {'1', 2}, {'5', 3}, {'x', 1500}}, {Ord('x')}},
      {"a reply cut off", {{27, 0}, {']', 1}, {'1', 2}, {'x', 60}}, {Ord('x')}},
      {"Enter right after the [", {{27, 0}, {'[', 1}, {13, 2}}, {Ord(27), Ord('['), Ord(13)}},
      {"Enter inside a sequence", {{27, 0}, {'[', 1}, {'2', 1}, {13, 2}}, {Ord(13)}},
      {"Esc inside a sequence",
       {{27, 0}, {'[', 1}, {'2', 2}, {27, 3}, {'[', 4}, {'B', 5}},
       {Ext(scan::kDown)}},
  };
  for (const TimedCase& c : cases) {
    KeyParser parser(25);
    for (auto [byte, at] : c.bytes) parser.FeedByte(byte, at);
    parser.Tick(kLongAfter);
    EXPECT_EQ(Drain(parser), c.keys) << c.what;
  }
}

TEST(KeyParserTest, ALateTailIsHeldOnlyUntilItCanBeTold) {
  // Esc then O, a moment apart: the O waits to see whether a final byte
  // follows, and is typed once the second is over.
  KeyParser parser(25);
  parser.FeedByte(27, 0);
  parser.Tick(30);
  EXPECT_EQ(Drain(parser), std::vector<KeyCode>{Ord(27)});
  EXPECT_FALSE(parser.Pending());
  parser.FeedByte('O', 100);
  EXPECT_TRUE(parser.Pending());
  EXPECT_EQ(parser.MsUntilDecided(100), 925);  // a second from the Esc's delay ending
  parser.Tick(1024);
  EXPECT_FALSE(parser.HasKey());
  parser.Tick(1025);
  EXPECT_EQ(Drain(parser), std::vector<KeyCode>{Ord('O')});
  EXPECT_FALSE(parser.Pending());
}

TEST(KeyParserTest, OutsideUtf8EachHighByteIsTheCharacterItsCharsetSays) {
  InputCharset latin1{false, {}, {}};
  for (int byte = 128; byte < 256; ++byte)
    latin1.codes[byte - 128] = UnicodeToCp437(static_cast<char32_t>(byte));
  ExpectKeys({{"\xE9\xA0\xFC", {Ord(130), Ord(255), Ord(129)}},
              {"\x80", {}},
              {"\x1b\xE9\xA0", {Ord(27), Ord(130), Ord(255)}}},
             KeyParser(KeyParser::kDefaultEscDelayMs, latin1));
  // Plain ASCII has no characters there: a UTF-8 terminal's "ü" types nothing.
  ExpectKeys({{"M\xC3\xBCller", {Ord('M'), Ord('l'), Ord('l'), Ord('e'), Ord('r')}}},
             KeyParser(KeyParser::kDefaultEscDelayMs, InputCharset{false, {}, {}}));
}

TEST(KeyParserTest, ALetterCp437LacksTypesItsFallback) {
  InputCharset charset;
  charset.fallback = [](char32_t cp) -> std::string {
    const std::map<char32_t, std::string> plain = {
        {U'ı', "i"}, {U'ş', "s"}, {U'Ş', "S"}, {U'œ', "oe"}};
    const auto it = plain.find(cp);
    return it == plain.end() ? "?" : it->second;
  };
  const KeyParser parser(KeyParser::kDefaultEscDelayMs, charset);
  const auto typed = [](const std::string& text) {
    std::vector<KeyCode> keys;
    for (char c : text) keys.push_back(Ord(static_cast<unsigned char>(c)));
    return keys;
  };
  ExpectKeys({{"I\xC5\x9F\xC4\xB1k \xC5\x9E"
               "en",
               typed("Isik Sen")},
              {"\xC5\x93uvre", typed("oeuvre")},
              {"\xC3\xA9", {Ord(130)}},       // CP437's own é, not its fallback
              {"\xE2\x98\x8E!", {Ord('!')}},  // nothing fits: nothing typed
              {"\xE2\x98\xBA", {}}},          // ☺: CP437's code 1 types no key
             parser);
}

TEST(KeyParserTest, TheTerminalsOwnKeysWin) {
  // The SCO console's keys, as TERM=ansi has them, and rxvt's Shift keys,
  // which end without a final byte.
  const KeyParser sco(KeyParser::kDefaultEscDelayMs, {},
                      {{"\x1b[M", Ext(scan::kF1)},
                       {"\x1b[P", Ext(scan::kF4)},
                       {"\x1b[Y", {}},
                       {"\x1b[2$", Ext(scan::kIns)},
                       {"\x1b[3$", Ext(scan::kDel)}});
  ExpectKeys({{"\x1b[M\x1b[P\x1b[Y\x1b[A", {Ext(scan::kF1), Ext(scan::kF4), Ext(scan::kUp)}},
              {"\x1b[2$x\x1b[3$", {Ext(scan::kIns), Ord('x'), Ext(scan::kDel)}},
              {"\x1b\x1b[M", {Ord(27), Ext(scan::kF1)}}},
             sco);
  // Without them ESC [ P is xterm's F1.
  EXPECT_EQ(KeysOf("\x1b[P"), std::vector<KeyCode>{Ext(scan::kF1)});
}

TEST(KeyParserTest, TheTerminalsDescriptionNamesItsKeys) {
  const std::map<std::string, std::string> xterm = {
      {"kf1", "\x1bOP"},   {"kf10", "\x1b[21~"}, {"kf11", "\x1b[23~"}, {"kf13", "\x1b[1;2P"},
      {"kcuu1", "\x1bOA"}, {"kDC", "\x1b[3;2~"}, {"kent", "\x1bOM"},   {"kbs", "\x7f"},
      {"kdch1", "\x7f"},  // single bytes keep their own meaning
  };
  const auto lookup = [](const std::map<std::string, std::string>& caps) {
    return [&caps](const char* name) -> const char* {
      auto it = caps.find(name);
      return it == caps.end() ? nullptr : it->second.c_str();
    };
  };
  const std::vector<TerminalKey> keys = TerminalKeysOf(lookup(xterm), "ansi");
  const std::vector<TerminalKey> expected = {
      {"\x1bOP", Ext(scan::kF1)},
      {"\x1b[21~", Ext(scan::kF10)},
      {"\x1b[23~", {}},
      {"\x1b[1;2P", {}},
      {"\x1bOA", Ext(scan::kUp)},
      {"\x1b[3;2~", Ext(scan::kDel)},
      {"\x1bOM", Ord(key::kEnter)},
  };
  ASSERT_EQ(keys.size(), expected.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].sequence, expected[i].sequence) << i;
    EXPECT_EQ(keys[i].key, expected[i].key) << Printable(keys[i].sequence);
  }

  // An "ansi" that names no function keys gets the SCO console's.
  const std::map<std::string, std::string> ansi = {{"khome", "\x1b[H"}, {"kich1", "\x1b[L"}};
  const KeyParser parser(KeyParser::kDefaultEscDelayMs, {}, TerminalKeysOf(lookup(ansi), "ansi"));
  EXPECT_EQ(KeysOf("\x1b[M\x1b[V\x1b[P\x1b[W\x1b[Y\x1b[I\x1b[G\x1b[L", parser),
            (std::vector<KeyCode>{Ext(scan::kF1), Ext(scan::kF10), Ext(scan::kF4), Ext(scan::kPgUp),
                                  Ext(scan::kPgDn), Ext(scan::kIns)}));
  EXPECT_EQ(TerminalKeysOf(lookup(ansi), "vt100").size(), 2u);
}

TEST(KeyParserTest, EscDelaySetting) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, 100}, {"", 100},   {"100", 100},  {"25", 25},     {"0", 0},
      {"abc", 100},   {"-5", 100}, {"20ms", 100}, {"99999", 100},
  };
  for (auto [value, ms] : cases)
    EXPECT_EQ(KeyParser::EscDelayFromSetting(value), ms) << (value ? value : "(unset)");
  // Over ssh the default is longer; the setting still decides.
  EXPECT_EQ(KeyParser::EscDelayFromSetting(nullptr, true), 300);
  EXPECT_EQ(KeyParser::EscDelayFromSetting("abc", true), 300);
  EXPECT_EQ(KeyParser::EscDelayFromSetting("50", true), 50);

  KeyParser slow(300);
  slow.FeedByte(27, 0);
  slow.FeedByte('[', 200);
  slow.FeedByte('B', 450);
  EXPECT_EQ(Drain(slow), std::vector<KeyCode>{Ext(scan::kDown)});
}
}  // namespace
