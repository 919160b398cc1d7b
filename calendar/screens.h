// The calendar screen, opened from the command loop.
#pragma once

#include "desk/flow.h"

class Desk;

Next CalendarScreen(Desk& desk);  // Z (calendar/calendar_screen.cpp)
