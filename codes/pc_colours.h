// The PC's sixteen text colours, as the window calls take them (a
// foreground of 0-15, a background of 0-7; a foreground of 16 and up
// blinks), and the desk's own attributes built from them.
#pragma once

#include <string_view>

inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
// Added to a foreground: the text blinks.
inline constexpr int kBlink = 16;
inline constexpr int kBlinkingWhite = kWhite + kBlink;

// The window manager's frame styles.
inline constexpr int kNoFrame = 0, kSingleFrame = 1, kDoubleFrame = 2;
// A pop-up's frame: the double line.
inline constexpr int kPopupFrame = kDoubleFrame;
// A pop-up opened with this frame colour has neither frame nor shadow.
inline constexpr int kUnframed = kBlack;
// A pop-up's shadow: the see-through cell (255) in dark grey on black.
inline constexpr std::string_view kShadowCell = "\xFF";
inline constexpr int kShadowColour = kDarkGrey;
