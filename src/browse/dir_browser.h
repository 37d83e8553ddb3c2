// The directory browser: a full-screen list of one directory's subdirectories and files
// with sizes and descriptions. The user moves through it, changes directory, tags files
// for a batch upload, looks at a file's details or into an archive, and picks a file, the
// tagged files (written to a list file, the result "@" and its path) or nothing.
//
// Host names are kept whole: the list shows a long name cut to its 12-character column,
// but paths and the list file get the name as it is. Names are shown as the host spells
// them; directories come first, each group sorted without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "screen/window.h"

namespace quillon {

inline constexpr std::size_t kDirListMax = 512;
inline constexpr char kDirUp[] = "(DIR UP)";

struct DirEntry {
  std::string name;         // the host name; ".." is kDirUp
  std::uint32_t size = 0;   // whole kilobytes
  std::string description;  // at most 40 characters
  bool tagged = false;
  bool directory = false;
};

struct DirList {
  std::string path;  // ends in "/"
  std::string mask;
  bool taggingAllowed = false;
  bool built = false;  // false: no entries could be had; the browser returns at once
  std::vector<DirEntry> entries;
  std::size_t current = 0;
  std::string listFile;  // where tagged names go; empty when tagging is not used
};

// Fills the list from path + mask (directories included, at most 512 entries), with the
// descriptions of path's description file when descriptions are on, sorted.
void BuildDirList(const Dos& dos, const std::string& path, const std::string& mask,
                  const std::string& listFile, bool taggingAllowed, DirList& list);

// Runs the browser until the user picks or leaves: a full file path, "@" and the list
// file's path when files were tagged, or empty (Esc, or a directory highlighted with
// nothing tagged).
std::string BrowseDirectory(WindowManager& windows, DirList& list);

}  // namespace quillon
