// ELAPSEDT: the time between two clock texts, across midnight.
#pragma once

#include <string>

std::string ElapsedTime(const std::string& start, const std::string& now);
