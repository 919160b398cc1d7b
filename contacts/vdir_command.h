// rdk14-contacts' commands on a vdir: the directory exported as one card
// file to a person, and the sync that merges both ways.
#pragma once

#include <iosfwd>

#include "contacts/command_line.h"

// Writes the directory into the vdir, one card to a person with a UID the
// same person gets on every export, and removes the cards of persons no
// longer there that an earlier export wrote (and nobody changed since).
int ExportVdir(const ContactsOptions& options, std::ostream& err);

// Removes what writes killed midway left: the temporary files of cards
// and of the export's record in the vdir, and of VDIRSYNC.DAT in the
// desk's folder. Nothing in a dry run.
void RemoveVdirCommandLeftovers(const ContactsOptions& options);

// Merges the vdir into the directory and the directory into the vdir.
int SyncVdir(const ContactsOptions& options, std::ostream& err);
