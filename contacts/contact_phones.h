// A contact's numbers as contact files write them: each made into what a
// modem dials (text/dial_number.h), and the labels that say what it is.
#pragma once

#include <string>
#include <string_view>

#include "contacts/contact.h"

// A label such as "* Mobile", "Work Fax" or Apple's "_$!<HomeFAX>!$_" as the
// type the notes show: "CELL", "WORK/FAX", "HOME/FAX". The star marks the
// primary number; " ::: " parts more labels.
std::string LabelType(std::string_view label);

// Adds the number in `text` to the contact's phones with `type`, or counts
// it in `notNumbers` when it holds none; what was left out of it becomes one
// of the contact's remarks.
void AddNumber(std::string_view text, bool uri, const std::string& type, Contact& contact,
               int& notNumbers);
