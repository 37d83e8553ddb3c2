// Boards from the INI-style dialing lists that other terminals and the public BBS lists
// share: a "[Name]" section per board with Address=, Port=, ConnectionType= (Telnet, SSH,
// RLogin, Raw) and optional Username=, Password= and Comment= lines. Each board becomes a
// phonebook entry whose number the virtual modem dials ("host", "host:port",
// "raw:host:port", "ssh:user@host"); an address too long for the 20 characters of a number
// gets a short name in the alias file instead.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "serial/phonebook_entry.h"

namespace quillon {

struct ImportResult {
  std::vector<std::string> lines;  // one per board, UTF-8, for the user
  int added = 0;
  int present = 0;      // already in the phonebook
  int unsupported = 0;  // a connection type the modem cannot dial (RLogin, ...)
  int noAddress = 0;
  int unusable = 0;        // an address, port or user name that is no valid one
  int notAdded = 0;        // left out because the phonebook was full
  std::string newAliases;  // lines for the alias file
};

// Adds the list's boards to the unused entries of image (in index order), never touching
// an entry in use. aliasText: the alias file as it is. defaults: what a new entry gets
// besides name, number, password and comment.
ImportResult ImportDialingList(std::string_view text, PhonebookImage& image,
                               const PhonebookEntry& defaults, const std::string& aliasText);

// "quillon --import-list FILE" on the phonebook of programDir (ending in "/"): prints what
// it did to out, errors to err; the exit code.
int RunImportList(const Dos& dos, const std::string& programDir, const std::string& listFile,
                  std::FILE* out, std::FILE* err);

}  // namespace quillon
