// The setup screen: every field of the settings, changed with single keys.
// Changes take effect in memory at once; Escape puts back the settings the
// screen opened with.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes/blanks.h"
#include "codes/field_character_set.h"
#include "codes/pc_colours.h"
#include "codes/scan_codes.h"
#include "desk/desk.h"
#include "desk/popups.h"
#include "desk/reason_lines.h"
#include "desk/viewer.h"
#include "directory/main_list.h"
#include "settings/screens.h"
#include "stored/settings.h"
#include "toolkit/field_editor.h"

namespace {
constexpr MovableBounds kSetupBounds{2, 28, 2, 5};

constexpr const char* kColourNames[16] = {
    "BLACK     ", "BLUE      ", "GREEN     ", "CYAN      ", "RED       ", "MAGENTA   ",
    "BROWN     ", "WHITE     ", "GRAY      ", "LT-BLUE   ", "LT-GREEN  ", "LT-CYAN   ",
    "LT-RED    ", "LT-MAGENTA", "YELLOW    ", "LT-WHITE  ",
};

constexpr const char* kVolumeNames[4] = {"Off ", "Low ", "Med ", "High"};

struct Label {
  int row, column;
  const char* text;
};

// Items 1-23 in colour 11 on 0, then the key letters in colour 15 on 1.
constexpr Label kLabels[] = {
    {1, 4, " - Screen Lines Color"},
    {2, 4, " - Screen Background Color"},
    {3, 4, " - Title Text Color"},
    {4, 4, " - Title Background Color"},
    {5, 4, " - Highlight Text Color"},
    {6, 4, " - Highlight Background Color"},
    {7, 4, " - Normal Text Color"},
    {8, 4, " - Normal Text Background Color"},
    {10, 2, "Modem Connected To COM  :,  :,  :,  :"},
    {11, 2, "Log All Calls To Disk "},
    {11, 25, "es or "},
    {11, 32, "o"},
    {12, 3, "one or "},
    {12, 11, "ulse Dial"},
    {13, 2, "Modem Wait (Seconds) Before Hangup "},
    {15, 3, "olume of Modem Speaker"},
    {17, 3, "ial Prefix:"},
    {18, 3, "odem Setup:"},
    {16, 6, "- Select Modem Speed In BPS"},
    {14, 2, "Command Delay (X 10 Milliseconds)"},
    {19, 3, "ave    "},
    {19, 12, "se    "},
    {19, 26, "Restore Original Settings"},
};

constexpr Label kKeyLetters[] = {
    {10, 25, "1"}, {10, 29, "2"},       {10, 33, "3"},  {10, 37, "4"},  {11, 24, "Y"},
    {11, 31, "N"}, {12, 2, "T"},        {12, 10, "P"},  {13, 37, "+-"}, {15, 2, "V"},
    {17, 2, "D"},  {18, 2, "M"},        {16, 2, "TAB"}, {14, 37, "<>"}, {19, 2, "S"},
    {19, 11, "U"}, {19, 19, "Escape-"},
};

// The colour settings of rows 1-8 (F2-F9), each with its pair.
struct ColourSetting {
  std::int16_t ColourScheme::*field;
  std::int16_t ColourScheme::*pair;
  int top;  // 15 for a foreground, 7 for a background
};

constexpr ColourSetting kColourSettings[8] = {
    {&ColourScheme::linesFg, &ColourScheme::screenBg, 15},
    {&ColourScheme::screenBg, &ColourScheme::linesFg, 7},
    {&ColourScheme::titleFg, &ColourScheme::titleBg, 15},
    {&ColourScheme::titleBg, &ColourScheme::titleFg, 7},
    {&ColourScheme::highlightFg, &ColourScheme::highlightBg, 15},
    {&ColourScheme::highlightBg, &ColourScheme::highlightFg, 7},
    {&ColourScheme::normalFg, &ColourScheme::normalBg, 15},
    {&ColourScheme::normalBg, &ColourScheme::normalFg, 7},
};

// A value from an edited CONFDAT.DAT outside 0-15 has no name: its number.
std::string ColourName(int colour) {
  if (colour >= 0 && colour <= 15) return kColourNames[colour];
  return PadCut(std::to_string(colour), 10);
}

// A sign position (blank or minus), the digits, one trailing blank.
std::string SignedNumber(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

void DrawSetupWindow(Desk& desk) {
  OpenPopup(desk, kPopup, 4, 15, 19, 51, kLightGreen, kWhite);
  desk.wm.WTitle(kPopup, std::string(18, '\xCD') + " SETUP MENU ", kLightGreen, kBlack);
  for (int row = 1; row <= 8; ++row)
    PrintAt(desk, kPopup, row, 2, kWhite, kBlack, "F" + std::to_string(row + 1));
  for (const Label& l : kLabels) PrintAt(desk, kPopup, l.row, l.column, kLightCyan, kBlack, l.text);
  for (const Label& l : kKeyLetters) PrintAt(desk, kPopup, l.row, l.column, kWhite, kBlue, l.text);
  desk.wm.WRefresh();
}

// A path cut to `room` characters in its middle: its start says what kind
// of name it is (/dev/serial/by-id/), its end which device, where names of
// the same maker differ.
std::string ShortenedInTheMiddle(const std::string& path, std::size_t room) {
  constexpr std::string_view kCut = "...";
  if (path.size() <= room) return path;
  if (room <= kCut.size()) return path.substr(path.size() - room);
  const std::size_t head = (room - kCut.size()) / 3, tail = room - kCut.size() - head;
  return path.substr(0, head) + std::string(kCut) + path.substr(path.size() - tail);
}

// Row 9, free between the colours and the port: the device the chosen port
// stands for and the setting that names it, so that a user whose modem is
// elsewhere (a USB one on /dev/ttyACM0) sees what to set. A path too long
// for the row is shortened in its middle; the setting's name always shows.
//
// After a failure that the system explained, the row says why instead,
// within its width (the modem notice had the whole of it): "Device
// /dev/ttyUSB0: Permission denied", "Command not found: rdk14-softmodem".
bool ShowDeviceFailure(Desk& desk, int port, const SerialPort::Device& device, int width) {
  const bool command = device.path.rfind('|', 0) == 0;
  const std::string label = command ? "Command " : "Device ";
  const int room = width - static_cast<int>(label.size());
  const std::vector<std::string> why = PortFailureLines(desk, port, room, 1);
  if (why.empty()) return false;
  std::string text = why.front();
  if (const std::string setting = " (" + device.setting + ")";
      static_cast<int>(text.size() + setting.size()) <= room)
    text += setting;
  PrintAt(desk, kPopup, 9, 2, kLightCyan, kBlack, label);
  PrintStoredAt(desk, kPopup, 9, 2 + static_cast<int>(label.size()), kWhite, kBlack, text);
  return true;
}

void ShowDevice(Desk& desk, int port) {
  constexpr std::size_t kWidth = 49;
  const std::string label = "Device ";
  PrintAt(desk, kPopup, 9, 2, kLightCyan, kBlack, std::string(kWidth, ' '));
  const SerialPort::Device device = desk.services.serial.SerialDevice(port);
  if (device.path.empty() || ShowDeviceFailure(desk, port, device, static_cast<int>(kWidth)))
    return;
  const std::string setting = " (" + device.setting + ")";
  const std::size_t room = kWidth - label.size() - std::min(setting.size(), kWidth / 2);
  const std::string path = ShortenedInTheMiddle(device.path, room);
  PrintAt(desk, kPopup, 9, 2, kLightCyan, kBlack, label);
  PrintStoredAt(desk, kPopup, 9, 2 + static_cast<int>(label.size()), kWhite, kBlack, path);
  const int settingColumn = 2 + static_cast<int>(label.size() + path.size());
  PrintAt(desk, kPopup, 9, settingColumn, kLightCyan, kBlack,
          PadCut(setting, kWidth - label.size() - path.size()));
}

void ShowValues(Desk& desk) {
  Settings& s = desk.settings;
  s.hangupWait = std::clamp<std::int16_t>(s.hangupWait, 0, 60);
  s.commandDelay = std::clamp<std::int16_t>(s.commandDelay, 0, 99);
  if (s.speakerVolume < 0 || s.speakerVolume > 3) s.speakerVolume = 0;
  for (int i = 0; i < 8; ++i)
    PrintAt(desk, kPopup, i + 1, 41, kWhite, kBlack,
            ColourName(s.colours.*kColourSettings[i].field));
  PrintAt(desk, kPopup, 10, 41, kWhite, kBlack, "COM " + std::to_string(s.comPort) + ":");
  ShowDevice(desk, s.comPort);
  PrintAt(desk, kPopup, 11, 41, kWhite, kBlack, s.logCalls == 1 ? "YES" : "NO ");
  PrintAt(desk, kPopup, 12, 41, kWhite, kBlack, s.toneDial == 1 ? "TONE " : "PULSE");
  PrintAt(desk, kPopup, 13, 40, kWhite, kBlack, SignedNumber(s.hangupWait));
  PrintAt(desk, kPopup, 14, 40, kWhite, kBlack, SignedNumber(s.commandDelay));
  PrintAt(desk, kPopup, 15, 41, kWhite, kBlack, kVolumeNames[s.speakerVolume]);
  PrintAt(desk, kPopup, 16, 41, kWhite, kBlack, std::to_string(s.modemSpeed) + " ");
  PrintStoredAt(desk, kPopup, 17, 15, kWhite, kBlack, PadCut(s.dialPrefix, 31));
  PrintStoredAt(desk, kPopup, 18, 15, kWhite, kBlack, PadCut(s.modemSetupString, 31));
  desk.wm.WRefresh();
}

void RepaintMainScreen(Desk& desk) {
  desk.wm.WHide(kPopup, 1);
  DrawMainFrame(desk);
  desk.wm.WHide(kPopup, 0);
  desk.wm.WRefresh();
  DrawListPage(desk);
}

// Edits the text over its value on row 17 (D) or 18 (M) in window 3.
void EditText(Desk& desk, std::string& text, int rowOffset) {
  const PopupPlacement setup = desk.popup.placement;
  OpenPopup(desk, kThirdPopup, setup.row + rowOffset, setup.column + 14, 1, 31, kUnframed, kWhite);
  desk.popup.placement = setup;  // the arrow keys go on moving the setup window
  desk.wm.WRefresh();
  const std::string original = text;
  desk.keyboard.StuffKeys(std::string{'\0', static_cast<char>(scan::kEnd)});
  WindowHandle window = kThirdPopup;
  int maximumLength = 30;
  KeyCode exitKey;
  WInput(desk.wm, desk, window, FieldCharacterSet(), "\r\x1b", std::string(1, '\0'), maximumLength,
         text, exitKey);
  text = SettingText(text);
  desk.wm.WHide(kThirdPopup, 1);
  if (exitKey == OrdinaryKey(key::kEsc)) text = original;
}

int NextSpeed(int speed) {
  switch (speed) {
    case 300:
      return 1200;
    case 1200:
      return 2400;
    case 2400:
      return 9600;
    default:
      return 300;
  }
}

// The next value past the top wraps to 0; a value equal to its pair, or one
// that would hide the list's selection bar, is passed over.
void NextColour(ColourScheme& colours, const ColourSetting& setting) {
  auto wrap = [&](int c) { return c < 0 || c > setting.top ? 0 : c; };
  auto usable = [&](int c) {
    ColourScheme next = colours;
    next.*setting.field = static_cast<std::int16_t>(c);
    return c != colours.*setting.pair && SwappedPairIsReadable(next);
  };
  int c = wrap(colours.*setting.field + 1);
  for (int tries = 0; tries < setting.top && !usable(c); ++tries) c = wrap(c + 1);
  colours.*setting.field = static_cast<std::int16_t>(c);
}

// The single-letter keys that change a value; false for any other key.
bool ChangeValue(Desk& desk, char k) {
  Settings& s = desk.settings;
  switch (k) {
    case '1':
    case '2':
    case '3':
    case '4':
      s.comPort = static_cast<std::int16_t>(k - '0');
      break;
    case 'Y':
      s.logCalls = 1;
      break;
    case 'N':
      s.logCalls = 2;
      break;
    case 'T':
      s.toneDial = 1;
      break;
    case 'P':
      s.toneDial = 2;
      break;
    case 'V':
      ++s.speakerVolume;
      break;
    case 'D':
      EditText(desk, s.dialPrefix, 16);
      break;
    case 'M':
      EditText(desk, s.modemSetupString, 17);
      break;
    case key::kTab:
      s.modemSpeed = NextSpeed(s.modemSpeed);
      break;
    default:
      return false;
  }
  return true;
}

bool ChangeTiming(Desk& desk, char k) {
  Settings& s = desk.settings;
  switch (k) {
    case '-':
    case '_':
      --s.hangupWait;
      break;
    case '+':
    case '=':
      ++s.hangupWait;
      break;
    case '<':
    case ',':
      --s.commandDelay;
      break;
    case '>':
    case '.':
      ++s.commandDelay;
      break;
    default:
      return false;
  }
  return true;
}
}  // namespace

Next SetupScreen(Desk& desk) {
  const Settings settingsSnapshot = desk.settings;
  DrawSetupWindow(desk);
  desk.popup.movableBounds = kSetupBounds;
  ShowValues(desk);
  for (;;) {
    KeyCode key = PollKey(desk);
    if (key.empty()) continue;
    key = CapitalKey(key);
    HelpAnswer help = AnswerHelp(desk,
                                 "\xB3"
                                 "Configuring");
    if (help.next) return *help.next;
    if (help.asked) continue;
    const int scanCode = ScanCodeOf(key);
    const char k = scanCode >= 0 ? '\0' : key[0];
    if (k == key::kEsc) {
      desk.settings = settingsSnapshot;
      ClosePopups(desk);
      DrawMainFrame(desk);
      desk.wm.WRefresh();
      return Next::DrawList();
    }
    if (k == 'S') {
      desk.wm.WClear(kPopup);
      desk.wm.WRefresh();
      PrintAt(desk, kPopup, 8, 17, kBlinkingWhite, kBlack, "Saving CONFDAT.DAT");
      desk.wm.WRefresh();
      return Next::ModemSetup(false, AfterSetup::kSave);
    }
    if (k == 'U') {
      ClosePopups(desk);
      return Next::ModemSetup(false, AfterSetup::kCommandLoop);
    }
    if (k != '\0' && ChangeValue(desk, k)) {
      ShowValues(desk);
      continue;
    }
    if (scanCode >= 0) MovePopup(desk, scanCode);
    if (k != '\0' && ChangeTiming(desk, k)) {
      ShowValues(desk);
      continue;
    }
    if (scanCode >= scan::kF2 && scanCode <= scan::kF9) {
      NextColour(desk.settings.colours, kColourSettings[scanCode - scan::kF2]);
      RepaintMainScreen(desk);
      ShowValues(desk);
    }
  }
}
