// The run's configuration and its file CONFDAT.DAT.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"

struct ColourScheme {
  std::int16_t linesFg = 14;
  std::int16_t screenBg = 0;
  std::int16_t titleFg = 15;
  std::int16_t titleBg = 1;
  std::int16_t normalFg = 15;
  std::int16_t normalBg = 0;
  std::int16_t highlightFg = 11;
  std::int16_t highlightBg = 0;
  bool operator==(const ColourScheme&) const = default;
};

// The selection bar's colours: the normal pair swapped, the background
// without its bright bit (a background above 7 would blink).
struct BarColours {
  int foreground;
  int background;
};
BarColours SelectionBar(const ColourScheme& colours);
// False when the swapped pair would give the bar's text its own background
// (normal text colour the normal background plus 8).
bool SwappedPairIsReadable(const ColourScheme& colours);

struct Settings {
  ColourScheme colours;
  std::int16_t comPort = 2;
  std::int16_t logCalls = 1;
  std::int16_t toneDial = 1;
  std::int16_t hangupWait = 10;
  std::string dialPrefix;
  std::string modemSetupString;
  std::int16_t commandDelay = 10;
  std::int16_t speakerVolume = 3;
  std::int32_t modemSpeed = 300;
  bool operator==(const Settings&) const = default;
};

Settings DefaultSettings();

// A typed text setting (dial prefix, modem set-up string) as it is kept:
// upper case and without leading blanks, which CONFDAT.DAT cannot hold, so
// that the setting reads back from the file as it was saved.
std::string SettingText(std::string_view typed);

// The settings read from the bytes of a CONFDAT.DAT (`readable` false when
// the file was missing), with the speed rule applied.
Settings ParseSettings(const std::string& bytes, bool readable, bool speedGiven,
                       std::int32_t commandLineSpeed);

// The bytes of CONFDAT.DAT for these settings.
std::string FormatSettings(const Settings& settings);

// The settings of CONFDAT.DAT in `folder` (the defaults when it is missing
// or unreadable), with the speed rule applied.
Settings LoadSettingsFile(const std::filesystem::path& folder, bool speedGiven,
                          std::int32_t commandLineSpeed);

// The path of CONFDAT.DAT in `folder`, in whatever case it is spelt there.
std::filesystem::path SettingsFilePath(const std::filesystem::path& folder);

// Writes CONFDAT.DAT in `folder`; on a file error the old file is left whole.
FileResult SaveSettingsFile(const std::filesystem::path& folder, const Settings& settings);
