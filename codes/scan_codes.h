// PC scan codes of the extended keys the program tests, and the ordinary
// key codes it names.
#pragma once

namespace scan {
constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
              kF9 = 67, kF10 = 68;
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
              kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

namespace key {
constexpr char kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}  // namespace key
