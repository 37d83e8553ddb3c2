// Archive detection and the entry listers. Each lister reads one header per call at the
// reader's position through a bounded, seeking read and never trusts a size it reads:
// a header that points outside the file ends the listing in NextArchiveLine, and every
// lister moves the position forward by at least 10 bytes, so a file of N bytes yields at
// most about N / 10 lines.
//
// Deliberate differences from the historic viewer:
// - "GIF89a" pictures are recognised as well as "GIF87a" ones.
// - A file starting with 1Ah (ARC, PAK, HYP) is listed from its start, not from an ARJ or
//   other mark found earlier in the same window; MacBinary files are listed from offset 0.
//   One with an LHA method mark at offset 2 is an LHA archive whose first header is 26
//   bytes long, not ARC.
// - A ZOO directory entry that points backwards ends the listing instead of looping, and
//   an ARC information entry is skipped only at the start, where it belongs.
// - LHA level 2 headers, the default of today's lha, are listed too, and ARJ archives
//   made on Unix show their Unix time stamps.
#include "browse/archive.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::array<const char*, archive::kTypeCount> kTypeNames = {"None/Unknown",
                                                                     "Hi mum! It's ME mum!",
                                                                     "ASCII",
                                                                     "ZIP",
                                                                     "ARJ",
                                                                     "LA",
                                                                     "LHA",
                                                                     "ZOO",
                                                                     "MDCD",
                                                                     "ARC/PAK",
                                                                     "ARC7",
                                                                     "HYP",
                                                                     "HPack",
                                                                     "GIF",
                                                                     "PKLite",
                                                                     "LZexe",
                                                                     "TinyProg",
                                                                     "StuffIt (Mac)",
                                                                     "StuffIt d'Luxe (Mac)",
                                                                     "PackIt (Mac)",
                                                                     "Compact (Mac)",
                                                                     "UnKnown"};

constexpr std::size_t kDetectBytes = 16384;
constexpr const char* kNoMoreInfo = " Sorry, no more info.";
constexpr const char* kErrorInFile = " * Error in file *";

// Reads of the viewed file for the listers, at offsets the headers name.
class ArchiveFile {
 public:
  explicit ArchiveFile(const ArchiveReader& r) : f_(r.file.get()) {}
  bool ok() const { return f_ != nullptr && f_->IsOpen(); }
  std::int64_t size() const { return f_->Size(); }

  // n bytes from offset pos; bytes past the end of the file read as 0. `got` tells how
  // many were really in the file.
  std::vector<std::uint8_t> ReadAt(std::int64_t pos, std::size_t n, std::size_t* got = nullptr) {
    std::vector<std::uint8_t> buf(n, 0);
    const std::size_t read = pos < size() ? f_->ReadAt(pos, buf.data(), n) : 0;
    if (got) *got = read;
    return buf;
  }

 private:
  const RegularFile* f_;
};

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint32_t U32BE(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Bytes [from, from + max) of b up to the first NUL.
std::string CString(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t max) {
  std::string s;
  for (std::size_t i = from; i < b.size() && i < from + max && b[i] != 0; ++i)
    s.push_back(static_cast<char>(b[i]));
  return s;
}

std::string Bytes(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + from), n);
}

// "   NAME.EXT" or "..\NAME.EXT" for a name with a directory part, padded to 15.
std::string EntryNameField(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  const std::size_t slash = name.rfind('\\');
  std::string field = slash == std::string::npos ? "   " + name : "..\\" + name.substr(slash + 1);
  if (field.size() < 15) field.append(15 - field.size(), ' ');
  return field;
}

// "HH:MM:SS DD Mon YYYY" from a DOS packed time and date.
std::string DosStamp(std::uint16_t time, std::uint16_t date) {
  const int month = (date >> 5) & 15;
  return IntToStrZ(time >> 11, 2) + ":" + IntToStrZ((time >> 5) & 63, 2) + ":" +
         IntToStrZ((time & 31) * 2, 2) + " " + IntToStr(date & 31, 2) + " " +
         (month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???") + " " +
         IntToStrZ(1980 + (date >> 9), 4);
}

std::string EntryLine(const std::string& name, std::uint32_t packed, std::uint32_t unpacked,
                      std::uint16_t crc, std::uint16_t time, std::uint16_t date,
                      std::string_view method) {
  return "|" + EntryNameField(name) + "|" + IntToStr(packed, 8) + "|" + IntToStr(unpacked, 8) +
         "|    " + Hex4(crc) + "|" + DosStamp(time, date) + "|" + std::string(method);
}

template <std::size_t N>
std::string_view MethodName(const std::array<const char*, N>& table, unsigned method) {
  return method < N ? table[method] : "";
}

// ---- Listers ----

void NoInfoLister(ArchiveReader& r, std::string& line) {
  line = kNoMoreInfo;
  r.atEnd = true;
}

void ZipLister(ArchiveReader& r, std::string& line) {
  static constexpr std::array<const char*, 9> kMethods = {"Stored",    "Shrunk",    "Reduced 1",
                                                          "Reduced 2", "Reduced 3", "Reduced 4",
                                                          "Imploded",  "Tokenized", "Type 8"};
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  const auto h = f.ReadAt(r.position, 158);
  if (!(h[0] == 'P' && h[1] == 'K' && h[2] == 3 && h[3] == 4)) {
    line.clear();
    r.atEnd = true;
    return;
  }
  const std::uint16_t nameLength = U16(h, 26);
  const std::uint32_t packed = U32(h, 18);
  line.clear();
  if (nameLength <= 128) {
    line = EntryLine(Bytes(h, 30, nameLength), packed, U32(h, 22),
                     static_cast<std::uint16_t>(U32(h, 14)), U16(h, 10), U16(h, 12),
                     MethodName(kMethods, U16(h, 8)));
    if (U16(h, 6) & 0x2000) line += " -AV";
  }
  r.position += 30 + nameLength + U16(h, 28) + static_cast<std::int64_t>(packed);
}

void ArjLister(ArchiveReader& r, std::string& line) {
  static constexpr std::array<const char*, 5> kMethods = {"Stored", "ARJ 1", "ARJ 2", "ARJ 3",
                                                          "ARJ 4"};
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  if (r.firstCall) {
    const auto main = f.ReadAt(r.position, 34);
    r.secured = (main[8] & 0x02) != 0;
    r.position += 10 + U16(main, 2);
  }
  const auto h = f.ReadAt(r.position, 34);
  const std::uint16_t basicSize = U16(h, 2);
  line.clear();
  if (basicSize == 0) return void(r.atEnd = true);
  const std::uint8_t firstSize = h[4];
  const std::int64_t nameAt = r.position + 4 + firstSize;
  const std::size_t nameMax = basicSize > firstSize ? basicSize - firstSize : 0;
  const auto nameBytes = f.ReadAt(nameAt, nameMax);
  const std::uint32_t packed = U32(h, 16);
  // ARJ made on Unix (host 2) keeps a Unix time stamp where DOS keeps its packed one.
  const std::uint32_t stamp =
      h[7] == 2 ? PackDosTime(static_cast<std::time_t>(U32(h, 12))) : U32(h, 12);
  line = EntryLine(CString(nameBytes, 0, nameMax), packed, U32(h, 20),
                   static_cast<std::uint16_t>(U32(h, 24)), static_cast<std::uint16_t>(stamp),
                   static_cast<std::uint16_t>(stamp >> 16), MethodName(kMethods, h[9]));
  if (r.secured) line += " -SE";
  // Behind the basic header: its CRC, then extended headers (size, data, CRC) until a
  // size of 0, then the packed data.
  std::int64_t at = r.position + 4 + basicSize + 4;
  for (int guard = 0; guard < 64; ++guard) {
    const std::uint16_t extSize = U16(f.ReadAt(at, 2), 0);
    at += 2;
    if (extSize == 0) break;
    at += extSize + 4;
  }
  r.position = at + packed;
}

// The name and directory kept in LHA extended headers, which start with the 16-bit size
// of the first at `at`; each header is its type, its data and the size of the next one.
struct LhaNames {
  std::string name, dir;
  std::uint32_t bytes = 0;  // all extended headers together
};
LhaNames LhaExtendedNames(ArchiveFile& f, std::int64_t at) {
  LhaNames n;
  std::uint16_t size = U16(f.ReadAt(at, 2), 0);
  at += 2;
  for (int guard = 0; guard < 32 && size >= 3; ++guard) {
    const auto ext = f.ReadAt(at, size);
    if (ext[0] == 1) n.name = Bytes(ext, 1, size - 3u);
    if (ext[0] == 2) {
      n.dir = Bytes(ext, 1, size - 3u);
      std::replace(n.dir.begin(), n.dir.end(), '\xFF', '/');
      if (!n.dir.empty() && n.dir.back() != '/') n.dir += '/';
    }
    at += size;
    n.bytes += size;
    size = U16(ext, size - 2u);
  }
  return n;
}

// Level 2 headers (what today's lha writes by default): a 16-bit header size, a Unix
// time stamp, and the name in extended headers.
void LhaLevel2(ArchiveReader& r, ArchiveFile& f, const std::vector<std::uint8_t>& h,
               std::string& line) {
  const std::uint16_t headerSize = U16(h, 0);
  if (headerSize == 0) return void(r.atEnd = true);
  if (headerSize < 26) return void(r.position = -1);
  const LhaNames n = LhaExtendedNames(f, r.position + 24);
  const std::uint32_t packed = U32(h, 7);
  const std::uint32_t stamp = PackDosTime(static_cast<std::time_t>(U32(h, 15)));
  line =
      EntryLine(n.dir + n.name, packed, U32(h, 11), U16(h, 21), static_cast<std::uint16_t>(stamp),
                static_cast<std::uint16_t>(stamp >> 16), Bytes(h, 2, 5));
  r.position += headerSize + static_cast<std::int64_t>(packed);
}

void LhaLister(ArchiveReader& r, std::string& line) {
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  const auto h = f.ReadAt(r.position, 26);
  line.clear();
  if (h[20] == 2) return LhaLevel2(r, f, h, line);
  if (h[0] == 0) return void(r.atEnd = true);
  const std::uint8_t nameLength = h[21];
  const auto tail = f.ReadAt(r.position + 22, nameLength + 2u);
  const std::uint32_t packed = U32(h, 7);
  // Level 1 keeps the directory in extended headers behind the base header; the packed
  // size counts them too.
  const LhaNames ext = h[20] == 1 ? LhaExtendedNames(f, r.position + 25 + nameLength) : LhaNames{};
  line = EntryLine(ext.dir + Bytes(tail, 0, nameLength), packed - std::min(packed, ext.bytes),
                   U32(h, 11), U16(tail, nameLength), U16(h, 15), U16(h, 17), Bytes(h, 2, 5));
  r.position += static_cast<std::int64_t>(packed) + nameLength + 24 + (h[20] != 0 ? 3 : 0);
}

void ArcLister(ArchiveReader& r, std::string& line) {
  static constexpr std::array<const char*, 12> kMethods = {
      "UnKnown   ", "Stored    ", "Stored    ", "Packed    ", "Squeezed  ", "Crunched  ",
      "Crunched  ", "Crunched  ", "Crunched  ", "Squased   ", "Crushed   ", "Distill   "};
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  auto h = f.ReadAt(r.position, 29);
  if (h[1] == 20 && r.firstCall) {  // an information entry at the start: skip it
    r.position = 29 + static_cast<std::int64_t>(U32(h, 15));
    h = f.ReadAt(r.position, 29);
  }
  line.clear();
  if (h[1] == 0) return void(r.atEnd = true);
  const std::uint32_t packed = U32(h, 15);
  line = EntryLine(CString(h, 2, 12), packed, U32(h, 25), U16(h, 23), U16(h, 21), U16(h, 19),
                   h[1] < kMethods.size() ? kMethods[h[1]] : "UnKnown");
  r.position += 29 + static_cast<std::int64_t>(packed);
}

void HypLister(ArchiveReader& r, std::string& line) {
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  const auto h = f.ReadAt(r.position, 22);
  const std::uint8_t nameLength = h[21];
  std::size_t got = 0;
  const auto name = f.ReadAt(r.position + 22, nameLength, &got);
  const std::uint32_t packed = U32(h, 4);
  line.clear();
  if (r.position + 22 + static_cast<std::int64_t>(got) >= f.size()) return void(r.atEnd = true);
  line = EntryLine(Bytes(name, 0, nameLength), packed, U32(h, 8), U16(h, 16), U16(h, 12),
                   U16(h, 14), h[1] == 'H' && h[2] == 'P' ? "Hyper" : "Stored");
  r.position += static_cast<std::int64_t>(packed) + nameLength + 22;
}

void ZooLister(ArchiveReader& r, std::string& line) {
  static constexpr std::array<const char*, 2> kMethods = {"Stored", "LZW-compr."};
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  if (r.firstCall) {
    r.archiveStart = r.position;
    r.position = r.archiveStart + U32(f.ReadAt(r.archiveStart + 24, 4), 0);
  }
  const auto h = f.ReadAt(r.position, 158);
  const std::uint32_t next = U32(h, 6);
  line.clear();
  if (next == 0) return void(r.atEnd = true);
  line = EntryLine(CString(h, 38, 120), U32(h, 24), U32(h, 20), U16(h, 18), U16(h, 16), U16(h, 14),
                   MethodName(kMethods, h[5]));
  const std::int64_t nextPosition = r.archiveStart + next;
  // Entries follow each other forward, each at least its fixed part long; one that points
  // back or into itself would list for ever.
  r.position = nextPosition >= r.position + 38 ? nextPosition : -1;
}

void MdcdLister(ArchiveReader& r, std::string& line) {
  static constexpr std::array<const char*, 2> kMethods = {"Stored", "LZW13"};
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  const auto h = f.ReadAt(r.position, 122);
  line.clear();
  if (U32(h, 0) == 0) return void(r.atEnd = true);
  const std::uint32_t packed = U32(h, 29);
  line = EntryLine(Bytes(h, 42, std::min<std::size_t>(h[41], 80)), packed, U32(h, 25), U16(h, 39),
                   U16(h, 35), U16(h, 37), MethodName(kMethods, h[24]));
  r.position += 122 + static_cast<std::int64_t>(packed);
}

void GifLister(ArchiveReader& r, std::string& line) {
  if (!r.firstCall) {
    line.clear();
    r.atEnd = true;
    return;
  }
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  const auto h = f.ReadAt(r.position, 11);
  const std::string name = std::filesystem::path(r.fileName).filename().string();
  line = "|" + name + "|" + std::to_string(U16(h, 6)) + "x" + std::to_string(U16(h, 8)) + "x" +
         std::to_string(1 << ((h[10] & 7) + 1));
}

void StuffItLister(ArchiveReader& r, std::string& line) {
  ArchiveFile f(r);
  if (!f.ok()) return void(r.atEnd = true);
  if (r.firstCall) r.position += 128;
  const auto h = f.ReadAt(r.position, 124);
  line.clear();
  if (h[22] == 0 && h[23] == 0) return void(r.atEnd = true);
  const std::uint32_t rsrcPacked = U32BE(h, 114), dataPacked = U32BE(h, 118);
  line = Bytes(h, 25, std::min<std::size_t>(h[24], 63)) + "|" + IntToStr(U32BE(h, 110), 8) + "," +
         IntToStr(dataPacked, 8) + "," + IntToStr(h[23], 2) + "|" + IntToStr(U32BE(h, 106), 8) +
         "," + IntToStr(rsrcPacked, 8) + "," + IntToStr(h[22], 2) + "|" + Bytes(h, 88, 4) + "," +
         Bytes(h, 92, 4);
  r.position += 124 + static_cast<std::int64_t>(rsrcPacked) + dataPacked - 12;
}

// ---- Detection ----

struct Detector {
  const std::vector<std::uint8_t>& data;
  ArchiveReader& r;

  // Offset of sig at a start offset from `from` up to, not including, min(before, n);
  // npos when it is not there.
  std::size_t Find(std::string_view sig, std::size_t from, std::size_t before) const {
    const std::size_t end = std::min(before, data.size());
    for (std::size_t i = from; i < end && i + sig.size() <= data.size(); ++i)
      if (std::equal(sig.begin(), sig.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                     [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return i;
    return std::string_view::npos;
  }
  // Succeeds only while no type is set; a success stores the offset as the position.
  bool Search(std::string_view sig, std::size_t from, std::size_t before, std::uint8_t type) {
    if (r.type != archive::None) return false;
    const std::size_t at = Find(sig, from, before);
    if (at == std::string_view::npos) return false;
    r.type = type;
    r.position = static_cast<std::int64_t>(at);
    return true;
  }
  bool Contains(std::string_view sig, std::size_t before) const {
    return Find(sig, 0, before) != std::string_view::npos;
  }

  // An LHA method mark ("-lh5-", "-lzs-") at offset at.
  bool LhaMethodAt(std::size_t at) const {
    return data.size() >= at + 5 && data[at] == '-' && data[at + 1] == 'l' &&
           (data[at + 2] == 'h' || data[at + 2] == 'z') && data[at + 4] == '-';
  }

  void MacBinary() {
    if (data.size() < 73) return;
    const std::string fileType = Bytes(data, 65, 4);
    if (fileType == "PIT ") r.type = archive::PackIt;
    if (fileType == "SIT!") r.type = archive::StuffIt;
    if (fileType == "SITD") r.type = archive::StuffItDeluxe;
    if (fileType == "ACTC") r.type = archive::Compact;
    if (r.type < archive::StuffIt || r.type > archive::Compact) return;
    r.macLayout = true;
    r.position = 0;
    std::string info = "Macintosh: Bin.version " + std::to_string(data[0]) + "  Type: " + fileType +
                       "  Creator: " + Bytes(data, 69, 4);
    info.resize(std::min<std::size_t>(info.size(), 60));
    for (char& c : info)
      if (static_cast<std::uint8_t>(c) < 32) c = ' ';
    r.extraInfo = info;
  }

  void Plain() {
    using namespace std::string_view_literals;
    Search("\x60\xEA"sv, 0, 50, archive::Arj);
    Search("PK\x03\x04"sv, 0, 50, archive::Zip);
    if (data[0] == 0x1A && LhaMethodAt(2)) {
      // An LHA level-0 header of 26 bytes has its size, 1Ah, in byte 0: the method mark
      // behind it tells it from ARC.
      r.type = data[4] == 'z' ? archive::La : archive::Lha;
      r.position = 2;
    } else if (data[0] == 0x1A) {
      r.position = 0;
      if (Contains("\x1AHP"sv, 50) || Contains("\x1AST"sv, 50))
        r.type = archive::Hyp;
      else if (Contains("\x1A\x14\x00"sv, 100))
        r.type = archive::Arc7;
      else
        r.type = archive::ArcPak;
    }
    Search("ZOO", 0, 50, archive::Zoo);
    Search("MDmd", 0, 50, archive::Mdcd);
    Search("HPAK", 0, 10, archive::HPack);
    Search("-lz", 0, 10, archive::La);
    Search("-lh", 0, 10, archive::Lha);
  }

  void Executable() {
    using namespace std::string_view_literals;
    Search("PK\x03\x04"sv, 0, data.size(), archive::Zip);
    Search("ZOO", 0, 5000, archive::Zoo);
    Search("MDmd", 0, 5000, archive::Mdcd);
    Search("PKLITE", 0, 50, archive::PkLite);
    Search("LZ91", 0, 100, archive::LzExe);
    Search("TINYPROG", 250, 400, archive::TinyProg);
    Search("-lz", 0, 1000, archive::La);
    Search("-lh", 0, 2000, archive::Lha);
    if (r.type == archive::None && Contains("SFX", data.size())) {
      if (!Search("\x60\xEA"sv, 6000, 6300, archive::Arj))
        Search("\x60\xEA"sv, 14000, 15000, archive::Arj);
    }
  }
};

bool IsText(const std::vector<std::uint8_t>& data) {
  return std::all_of(data.begin(), data.end(), [](std::uint8_t c) {
    return c >= 32 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 26;
  });
}

EntryLister ListerFor(std::uint8_t type) {
  switch (type) {
    case archive::Zip:
      return ZipLister;
    case archive::Arj:
      return ArjLister;
    case archive::La:
    case archive::Lha:
      return LhaLister;
    case archive::Zoo:
      return ZooLister;
    case archive::Mdcd:
      return MdcdLister;
    case archive::ArcPak:
    case archive::Arc7:
      return ArcLister;
    case archive::Hyp:
      return HypLister;
    case archive::Gif:
      return GifLister;
    case archive::StuffItDeluxe:
      return StuffItLister;
    default:
      return NoInfoLister;
  }
}

}  // namespace

const char* ArchiveTypeName(std::uint8_t type) {
  return type < kTypeNames.size() ? kTypeNames[type] : kTypeNames[0];
}

int DetectArchive(const std::string& path, ArchiveReader& reader) {
  reader = ArchiveReader{};
  reader.fileName = path;
  reader.lister = NoInfoLister;
  auto file = std::make_shared<RegularFile>();
  if (const int err = file->Open(path); err != 0) return err == ENOENT ? 2 : 5;
  reader.file = file;
  ArchiveFile f(reader);
  std::size_t n = 0;
  std::vector<std::uint8_t> data = f.ReadAt(0, kDetectBytes, &n);
  data.resize(n);
  reader.fileSize = f.size();
  if (n == 0) {
    reader.type = archive::Empty;
    return 0;
  }
  if (IsText(data)) {
    reader.type = archive::Ascii;
    return 0;
  }
  Detector d{data, reader};
  d.Search("MEMYSELF", 0, n, archive::Myself);
  d.MacBinary();
  d.Search("GIF87a", 0, 10, archive::Gif);
  d.Search("GIF89a", 0, 10, archive::Gif);
  if (n >= 2 && data[0] == 'M' && data[1] == 'Z')
    d.Executable();
  else
    d.Plain();
  reader.lister = ListerFor(reader.type);
  if (reader.type == archive::La || reader.type == archive::Lha) reader.position -= 2;
  return 0;
}

void NextArchiveLine(ArchiveReader& reader, std::string& line) {
  line.clear();
  reader.lister(reader, line);
  reader.firstCall = false;
  if (!reader.atEnd && (reader.position > reader.fileSize || reader.position < 0)) {
    line = kErrorInFile;
    reader.atEnd = true;
  }
}

}  // namespace quillon
