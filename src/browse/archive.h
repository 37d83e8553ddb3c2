// Recognising what kind of file a download is and walking the entries of the archive
// formats the boards of the old days carried: ZIP, ARJ, LHA, ARC/PAK, HYP, ZOO, MDCD,
// StuffIt in MacBinary, plus the screen size of a GIF. Nothing is ever unpacked; entry
// names are only shown.
//
// Every read is a seek and a bounded read inside the file, so a truncated or hostile file
// ends its listing (" * Error in file *") and a file of any size is listed without reading
// it whole. The file is opened once, by DetectArchive, and only when it is a regular file
// (a FIFO or a device is never waited for). Positions are 64-bit here, so archives between
// 2 and 4 GB list as well.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_read.h"

namespace quillon {

namespace archive {
inline constexpr std::uint8_t None = 0, Myself = 1, Ascii = 2, Zip = 3, Arj = 4, La = 5, Lha = 6,
                              Zoo = 7, Mdcd = 8, ArcPak = 9, Arc7 = 10, Hyp = 11, HPack = 12,
                              Gif = 13, PkLite = 14, LzExe = 15, TinyProg = 16, StuffIt = 17,
                              StuffItDeluxe = 18, PackIt = 19, Compact = 20, Empty = 21;
inline constexpr int kTypeCount = 22;
}  // namespace archive

// Display name of an archive type (at most 20 characters); "None/Unknown" out of range.
const char* ArchiveTypeName(std::uint8_t type);

struct ArchiveReader;
// Produces the next entry line: seeks to reader.position, reads one header, advances the
// position, and sets reader.atEnd when the header marks the end of the archive.
using EntryLister = void (*)(ArchiveReader& reader, std::string& line);

struct ArchiveReader {
  std::uint8_t type = archive::None;
  bool macLayout = false;
  std::string extraInfo = " *None*";  // at most 60 characters
  std::int64_t position = 0;          // offset of the next entry header
  std::int64_t fileSize = 0;
  std::string fileName;  // full path of the viewed file
  // The viewed file, open from DetectArchive until the reader goes.
  std::shared_ptr<RegularFile> file;
  bool firstCall = true;
  bool atEnd = false;
  EntryLister lister = nullptr;
  // Where the archive starts, for formats whose offsets count from there (ZOO).
  std::int64_t archiveStart = 0;
  // ARJ: the main header said the archive is secured.
  bool secured = false;
};

// Fills reader for the file at path. Returns 0, or the error of opening the file (the
// reader then keeps type 0 and lists nothing).
int DetectArchive(const std::string& path, ArchiveReader& reader);

// The next entry line ("|"-separated fields); after the last one reader.atEnd is set.
void NextArchiveLine(ArchiveReader& reader, std::string& line);

}  // namespace quillon
