// The number the command line gave to dial (rdk14 tel:..., --dial): the
// desk starts at the DIALER window ready to dial it.
#pragma once

#include <optional>

#include "desk/flow.h"

class Desk;

// The DIALER window for `dialOnStart`, once: the directory's entry when
// one has the number (its name shown, its number dialled as the entry's
// are), else the number itself under the dial prefix, as the keypad's Tab
// dials it. Nothing when there is no number to dial.
std::optional<Next> DialOnStart(Desk& desk);
