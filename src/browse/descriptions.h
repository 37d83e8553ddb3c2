// File descriptions in "DESCRIPT.ION", the description file of the directory it lies in:
// one line per file, the name in upper case, a blank and the description (a character of
// code 4 ends it). Downloads may leave description lists in the download directory (names
// of eight hexadecimal digits with an extension beginning "I"); their lines are moved into
// the description file, logged and the lists deleted.
//
// Host names longer than 8.3 are kept whole; a name holding a blank is written in double
// quotes, and such a quoted name is read back. A list may only describe files in its own
// directory: a name with a path separator, ".." or a control character is skipped.
//
// Both kinds of file are read only when they are regular files (a FIFO is never waited
// for), and only so far: a description file up to 1 MiB, a list up to 1 MiB and its
// first 1000 lines, each line up to its field (80 characters in a description file, 255
// in a list). A list line whose name came earlier in the list, or whose line stands in
// the description file already, is not written again.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/text_console.h"

namespace quillon {

inline constexpr char kDescriptionFile[] = "DESCRIPT.ION";
inline constexpr std::size_t kDescriptionMax = 40;
inline constexpr std::size_t kDescriptionFileLimit = 1 << 20;
inline constexpr std::size_t kListFileLimit = 1 << 20;
inline constexpr std::size_t kListLinesMax = 1000;

// Descriptions are read and written unless QUILLON_DESCRIPTIONS is "off".
bool DescriptionsEnabled(const Dos& dos);

using DescriptionCallback =
    std::function<void(const std::string& name, const std::string& description)>;

// Short bracketed remarks ("[3]", "(v1.2)") removed, then the outer blanks.
std::string CleanDescription(std::string text);

// The name and description of one line of a description file or list; false when the
// line names nothing.
bool SplitDescriptionLine(const std::string& line, std::string& name, std::string& description);

// The lines of dir's description file, (name, description) as they stand; empty when the
// file is missing or unreadable.
std::vector<std::pair<std::string, std::string>> ReadDescriptions(const Dos& dos,
                                                                  const std::string& dir);

// True for a description list's name: eight hexadecimal digits, a dot, "I" and at most
// two more characters.
bool IsDescriptionList(const std::string& name);

// Moves the descriptions of the list into dir's description file: 0 on success, else the
// DOS error of the description file (the list is then left in place). Control characters
// in a description become blanks. A stop request (StopUnwind out of idle) ends it between
// lines, the list left in place.
int ImportDescriptions(const Dos& dos, Idle& idle, const std::string& dir,
                       const std::string& listName, const DescriptionCallback& callback);

// After a download: every description list in dir imported, each announced on the
// console as "Checking: " and its name. Nothing happens when descriptions are off.
void CheckDownloads(const Dos& dos, TextConsole& console, const std::string& dir,
                    const DescriptionCallback& callback, Idle& idle);

}  // namespace quillon
