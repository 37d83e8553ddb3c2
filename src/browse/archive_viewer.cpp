// The archive viewer's pages. Entry lines come from the listers with "|" between the
// fields; the standard layout shows one line per entry, the Macintosh layout two. A page
// ends when it is full or after 256 entries read, whichever is first, and Esc, S or a
// stop request is answered between entries. Both end notices (" Sorry, no more info."
// for a type that cannot be walked, " * Error in file *" for a header that points
// outside the file) are shown, so the user learns why a listing stops.
#include "browse/archive_viewer.h"

#include <filesystem>

#include "browse/archive.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr int kPageUnits = 16;
// Entries read for one page at most, so a listing whose entries show no line (ZIP names
// over 128 bytes) still comes to its prompt at once instead of walking the whole file.
constexpr int kPageEntriesMax = 256;
// Entries between two looks at the keyboard and the stop request.
constexpr int kEntriesPerCheck = 32;

// Between entries: a stop request ends the viewer (the idle wait throws), Esc or S typed
// ahead ends the listing; any other key stays for the prompt.
bool StopTyped(Platform& p) {
  p.idle.Wait(0);
  if (!p.keyboard.KeyPressed()) return false;
  const std::uint8_t c = p.keyboard.PeekKeyWord() & 0xFF;
  if (c != key::Esc && c != 's' && c != 'S') return false;
  p.keyboard.ReadKeyWord();
  return true;
}

std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Writes the page's heading lines; returns the next free row.
int WriteHeading(WindowManager& wm, const ArchiveReader& r, const std::string& path) {
  const ColourSet& c = wm.Colours(1);
  const std::string rule(1, '\xC4');
  auto rules = [&](std::initializer_list<int> widths) {
    std::string s;
    for (int w : widths) {
      s += ' ';
      for (int i = 0; i < w; ++i) s += rule;
    }
    return s;
  };
  const std::string name = std::filesystem::path(path).filename().string();
  wm.WriteAt(1, 1, "File: ", c.frameAttr);
  wm.WriteAt(7, 1, Padded(name, 12) + " : " + ArchiveTypeName(r.type), c.lineAttr);
  if (!r.macLayout) {
    wm.WriteAt(1, 3, " Name            CompSize RealSize CRC      Time     Date        Meth.",
               c.frameAttr);
    wm.WriteAt(1, 4, rules({15, 8, 8, 8, 8, 11, 12}), c.frameAttr);
    return 5;
  }
  wm.WriteAt(1, 2, "Extra info: " + r.extraInfo, c.frameAttr);
  wm.WriteAt(1, 4, Padded(" Name", 64) + "Type Crea", c.frameAttr);
  wm.WriteAt(1, 5, "                 Size Compress Type", c.frameAttr);
  wm.WriteAt(1, 6, Padded(rules({10}) + " " + rules({8, 8, 5}), 64) + rules({4, 4}).substr(1),
             c.frameAttr);
  return 7;
}

// One Macintosh entry: name with type and creator, then the data and resource forks.
int WriteMacEntry(WindowManager& wm, std::string line, int row, std::uint8_t attr) {
  if (line.find('|') == std::string::npos) {
    wm.WriteAt(1, row, line, attr);
    return 1;
  }
  const std::string name = TakeToken(line, "|");
  std::string data = TakeToken(line, "|");
  std::string rsrc = TakeToken(line, "|");
  std::string rest = line;
  while (rest.size() < 5 || rest[4] != ',') {
    if (rest.size() >= 9) break;
    rest.insert(0, 1, ' ');
  }
  while (rest.size() < 9) rest.insert(std::min<std::size_t>(5, rest.size()), 1, ' ');
  ReplaceAll(rest, ",", " ");
  ReplaceAll(data, ",", " ");
  ReplaceAll(rsrc, ",", " ");
  wm.WriteAt(1, row, " " + Padded(name, 63) + " " + rest, attr);
  wm.WriteAt(1, row + 1, "       Data: " + data + "       Rsrc: " + rsrc, attr);
  return 2;
}

}  // namespace

void ShowArchiveContents(WindowManager& wm, const std::string& path) {
  Window w;
  if (!wm.OpenWindow(1, 1, 78, 23, "(Contents)", 1, w)) return;
  if (!FileExists(wm.platform().dos, path)) {
    wm.CloseWindow(w);
    return;
  }
  ArchiveReader r;
  DetectArchive(path, r);
  const std::uint8_t text = wm.Colours(1).lineAttr;
  bool ended = false;
  while (!ended) {
    int row = WriteHeading(wm, r, path);
    int units = 0, entries = 0;
    bool stopped = false;
    while (!r.atEnd && units < kPageUnits && entries < kPageEntriesMax) {
      if (++entries % kEntriesPerCheck == 0 && StopTyped(wm.platform())) {
        stopped = true;
        break;
      }
      std::string line;
      NextArchiveLine(r, line);
      if (line.empty()) continue;
      if (r.macLayout) {
        const int used = WriteMacEntry(wm, line, row, text);
        row += used;
        units += 2;
      } else {
        ReplaceAll(line, "|", " ");
        wm.WriteAt(1, row++, line, text);
        ++units;
      }
    }
    ended = r.atEnd || stopped;
    if (!stopped && (units >= kPageUnits || (!ended && entries >= kPageEntriesMax))) {
      if (wm.PromptEnterOrStop(w)) ended = true;
      wm.platform().console.ClrScr();
    }
  }
  wm.PromptEnter(w);
  wm.CloseWindow(w);
}

}  // namespace quillon
