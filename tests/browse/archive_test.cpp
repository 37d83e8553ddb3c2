/*
 * Checks archive detection and listing against the verbose output of real archivers and against
 * images built byte by byte. A test makes an archive in a Scratch directory, DetectArchive fills
 * an ArchiveReader with the type and start position, and NextArchiveLine then yields one entry per
 * call until atEnd is set. For the real tools, their listing is parsed into Expected rows first,
 * and ExpectEntries compares these with the reader's columns. Tests of a tool that is not
 * installed are skipped. The hand-made images use Bytes, ZipLocal and MacBinary, so their field
 * offsets are part of what is tested.
 */
#include "browse/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "screen/utils.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A scratch directory for archives made by the real archivers and by hand.
struct Scratch {
  TempDir tmp{"arc"};
  // It is initialised from tmp, so it must be declared after it. Callers append bare file names to
  // it, which needs a slash at its end.
  std::string dir = tmp.dir();
  std::string Write(const std::string& name, const std::string& bytes) const {
    // Names may hold a directory, as "SUB/README.TXT" does, so the parent is made before the file
    // is written.
    fs::create_directories(fs::path(tmp.File(name)).parent_path());
    tmp.Write(name, bytes);
    return tmp.File(name);
  }
  // Runs a shell command in the directory; its standard output.
  std::string Run(const std::string& command) const {
    std::string out;
    // The exit status of the command is not handed on, and a failed popen gives an empty string.
    // Callers notice a failure by the number of rows they parsed or by what DetectArchive finds.
    FILE* p = popen(("cd '" + dir + "' && " + command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
  }
};

// The shell's exit status is 0 only when it finds the tool. The name goes into the command
// unquoted, so pass a plain word.
bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Every line the reader yields until its end mark (a bounded number of calls).
std::vector<std::string> Listing(ArchiveReader& r, std::size_t limit = 100000) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < limit && !r.atEnd; ++i) {
    std::string line;
    NextArchiveLine(r, line);
    // An empty line stands for an entry that is read but not shown. The line that arrives together
    // with atEnd is a closing notice such as " * Error in file *", not an entry, so it is left out
    // too.
    if (!line.empty() && !r.atEnd) lines.push_back(line);
  }
  return lines;
}

// Splits at '|'. A line that starts with the bar gives an empty f[0], so the name is f[1] and the
// method f[6]. A bar at the very end adds no empty field: an entry without a method text gives 6
// fields, not 7.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, '|');) f.push_back(part);
  return f;
}

// Splits at runs of blanks, so the parsers below can count words whatever the column widths are. A
// file name with a blank in it would shift the count, which is why the samples have none.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::stringstream in(line);
  for (std::string word; in >> word;) w.push_back(word);
  return w;
}

std::string Upper(std::string s) {
  UpperCase(s);
  return s;
}

// What the viewer must show for one entry, in its own columns.
struct Expected {
  std::string name;  // as stored, "/" between directories
  long packed, unpacked;
  std::string crc;  // 4 upper-case hex digits
  int year, month, day;
  std::string hhmm;  // "02:37"
  std::string method;
};

// Builds the name column: a plain name gets three blanks in front, a name in a directory keeps
// only its last part behind "..\", and both are filled up to 15 characters. "a.txt" becomes three
// blanks, the name and seven blanks; "SUB/README.TXT" becomes "..\README.TXT" and two blanks.
// Longer names are not cut.
std::string NameField(const std::string& stored) {
  const std::size_t slash = stored.rfind('/');
  std::string f = slash == std::string::npos ? "   " + stored : "..\\" + stored.substr(slash + 1);
  if (f.size() < 15) f.append(15 - f.size(), ' ');
  return f;
}

void ExpectEntries(const std::vector<std::string>& lines, const std::vector<Expected>& want) {
  // The loop indexes both lists with one counter, so a difference in length must end the function
  // here. The assertion leaves only this function; the calling test goes on.
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const auto f = Fields(lines[i]);
    ASSERT_GE(f.size(), 7u);
    const Expected& e = want[i];
    EXPECT_EQ(f[1], NameField(e.name));
    EXPECT_EQ(f[2], IntToStr(e.packed, 8));
    EXPECT_EQ(f[3], IntToStr(e.unpacked, 8));
    EXPECT_EQ(f[4], "    " + e.crc);
    // The stamp column reads like "21:07:44  5 Mei 1993". Characters 0 to 5 are compared here and
    // those from 8 on below; the seconds at 6 and 7 are left out because Expected holds none.
    EXPECT_EQ(f[5].substr(0, 6), e.hhmm + ":");
    EXPECT_EQ(f[5].substr(8), " " + IntToStr(e.day, 2) + " " + kMonthNames[e.month - 1] + " " +
                                  std::to_string(e.year));
    EXPECT_EQ(f[6], e.method);
  }
}

// The usual reflected CRC-32, worked bit by bit. 0 - (c & 1) is all ones when the low bit is set
// and 0 otherwise, so the polynomial is mixed in without a branch.
std::uint32_t Crc32(const std::string& s) {
  std::uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
  }
  return ~c;
}

// The cast keeps the lower 16 bits, the half the viewer shows: 0x352441C2 gives "41C2".
std::string Hex4Of(std::uint32_t crc) { return Hex4(static_cast<std::uint16_t>(crc)); }

// Takes the English names that arc and lha print; kMonthNames has its own spelling, such as "Mei"
// for May. The result 0 means "not a month", and the arc parser uses it to pass over headings.
int MonthNumber(const std::string& name) {
  static const std::array<const char*, 12> en = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (name == en[static_cast<std::size_t>(i)]) return i + 1;
  return 0;
}

// Three files the real archivers pack: compressible text, a file in a directory, and
// random bytes that every packer stores.
struct Sample {
  Scratch s;
  std::string text = "hello hello hello hello hello hello hello hello\r\n";
  std::string readme = "readme\r\n";
  std::string random;
  Sample() {
    // A formula rather than a random generator, so each run packs the same 3000 bytes. For i = 13
    // it gives 102947 + 1, whose low byte is 24h.
    for (int i = 0; i < 3000; ++i) random.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
    s.Write("a.txt", text);
    s.Write("SUB/README.TXT", readme);
    s.Write("r.bin", random);
    // An even second well inside a minute: DOS times count in 2 s, and a listing that
    // shows hours and minutes only must not fall on the other side of a rounding.
    s.Run("touch -d '2024-05-05 21:07:44' a.txt SUB/README.TXT r.bin");
  }
};

TEST(ArchiveRealArchivers, ZipMatchesUnzipVerbose) {
  if (!Have("zip") || !Have("unzip")) GTEST_SKIP() << "zip/unzip not installed";
  Sample x;
  // Two calls, because -0 applies to a whole run: the second adds r.bin without compression, which
  // gives the listing a "Stored" row.
  x.s.Run("zip -q t.zip a.txt SUB/README.TXT && zip -q -0 t.zip r.bin");
  std::vector<Expected> want;
  std::stringstream listing(x.s.Run("unzip -v t.zip"));
  for (std::string line; std::getline(listing, line);) {
    const auto w = Words(line);
    // A row has eight words with a date of 10 characters and a CRC of 8. The dashed rule under the
    // headings has the same widths, so the first character must be a digit as well.
    if (w.size() != 8 || w[6].size() != 8 || w[4].size() != 10 || !std::isdigit(w[0][0])) continue;
    // unzip prints the length first and the packed size third, while Expected wants packed before
    // unpacked. Only the last four of the eight CRC digits are kept, and a method other than
    // "Stored" is expected as "Type 8".
    want.push_back({w[7], std::stol(w[2]), std::stol(w[0]), Upper(w[6].substr(4)),
                    std::stoi(w[4].substr(0, 4)), std::stoi(w[4].substr(5, 2)),
                    std::stoi(w[4].substr(8, 2)), w[5], w[1] == "Stored" ? "Stored" : "Type 8"});
  }
  // If unzip's layout no longer fits the filter above, the parser finds too few rows. Checking the
  // count first shows that as a parsing failure and not as a wrong listing.
  ASSERT_EQ(want.size(), 3u);
  ArchiveReader r;
  ASSERT_EQ(DetectArchive(x.s.dir + "t.zip", r), 0);
  EXPECT_STREQ(ArchiveTypeName(r.type), "ZIP");
  ExpectEntries(Listing(r), want);
}

TEST(ArchiveRealArchivers, ArjMatchesArjVerbose) {
  if (!Have("arj")) GTEST_SKIP() << "arj not installed";
  Sample x;
  x.s.Run("arj a -y t.arj a.txt SUB/README.TXT r.bin >/dev/null");
  std::vector<Expected> want;
  std::stringstream listing(x.s.Run("arj v t.arj"));
  const std::map<std::string, const std::string*> content = {
      {"a.txt", &x.text}, {"SUB/README.TXT", &x.readme}, {"r.bin", &x.random}};
  std::string name;
  for (std::string line; std::getline(listing, line);) {
    const auto w = Words(line);
    // arj spreads an entry over several lines: "001) a.txt" gives the name, and a later line with
    // "UNIX" as its second word gives the numbers. The name is therefore carried from one line to
    // the next.
    if (w.size() == 2 && w[0].size() == 4 && w[0][3] == ')') name = w[1];
    if (name.empty() || w.size() < 9 || w[1] != "UNIX") continue;
    const std::string& date = w[5];  // YY-MM-DD
    const char method = w.back().back();
    // The CRC is worked out from the sample's own bytes and not read from arj's output. at()
    // throws if the listed name is not one of the three samples.
    want.push_back({name, std::stol(w[3]), std::stol(w[2]), Hex4Of(Crc32(*content.at(name))),
                    2000 + std::stoi(date.substr(0, 2)), std::stoi(date.substr(3, 2)),
                    std::stoi(date.substr(6, 2)), w[6].substr(0, 5),
                    method == '0' ? "Stored" : std::string("ARJ ") + method});
    // With the name cleared, further lines are passed over until the next numbered one, so an
    // entry is added once.
    name.clear();
  }
  ASSERT_EQ(want.size(), 3u);
  ArchiveReader r;
  ASSERT_EQ(DetectArchive(x.s.dir + "t.arj", r), 0);
  EXPECT_STREQ(ArchiveTypeName(r.type), "ARJ");
  ExpectEntries(Listing(r), want);
}

TEST(ArchiveRealArchivers, ArcMatchesArcVerbose) {
  if (!Have("arc")) GTEST_SKIP() << "arc not installed";
  Sample x;
  x.s.Run("arc a t.arc a.txt r.bin >/dev/null");
  std::vector<Expected> want;
  std::stringstream listing(x.s.Run("arc v t.arc"));
  for (std::string line; std::getline(listing, line);) {
    const auto w = Words(line);
    // a.txt  37  Crunched  36%  24  21 Dec 26  2:37a  6d23
    if (w.size() != 10 || MonthNumber(w[6]) == 0) continue;
    // arc prints a 12-hour time with a one-letter suffix. "9:07p" loses the letter, gains a zero
    // to become "09:07", and turns into 9 % 12 + 12 = 21, so "21:07". The % 12 makes 12 o'clock
    // with "a" hour 0 and with "p" hour 12.
    std::string hm = w[8].substr(0, w[8].size() - 1);
    if (hm.size() == 4) hm = "0" + hm;
    int hour = std::stoi(hm.substr(0, 2)) % 12 + (w[8].back() == 'p' ? 12 : 0);
    want.push_back({w[0], std::stol(w[4]), std::stol(w[1]), Upper(w[9]), 2000 + std::stoi(w[7]),
                    MonthNumber(w[6]), std::stoi(w[5]), IntToStrZ(hour, 2) + hm.substr(2),
                    w[2] == "--" ? "Stored    " : w[2] + std::string(10 - w[2].size(), ' ')});
  }
  ASSERT_EQ(want.size(), 2u);
  ArchiveReader r;
  ASSERT_EQ(DetectArchive(x.s.dir + "t.arc", r), 0);
  EXPECT_STREQ(ArchiveTypeName(r.type), "ARC/PAK");
  ExpectEntries(Listing(r), want);
}

// lha lists the stamp as "Dec 21  2026" or "Dec 21 02:37": the date is compared, and the
// time where it is shown.
void CheckLha(const Scratch& s, const std::string& archive) {
  std::vector<Expected> want;
  std::vector<bool> hasTime;
  std::stringstream listing(s.Run("lha v " + archive));
  for (std::string line; std::getline(listing, line);) {
    const auto w = Words(line);
    if (w.size() != 10 || w[0] != "[generic]") continue;
    // Word 8 is either a time or a year, and the colon tells which. The part lha does not show is
    // stored as 0 or as an empty string, and hasTime keeps the checks below from comparing it.
    const bool time = w[8].find(':') != std::string::npos;
    want.push_back({w[9], std::stol(w[1]), std::stol(w[2]), Upper(w[5]), time ? 0 : std::stoi(w[8]),
                    MonthNumber(w[6]), std::stoi(w[7]), time ? w[8] : "", w[4]});
    hasTime.push_back(time);
  }
  // Each caller packs exactly two files.
  ASSERT_EQ(want.size(), 2u);
  ArchiveReader r;
  ASSERT_EQ(DetectArchive(s.dir + archive, r), 0);
  EXPECT_STREQ(ArchiveTypeName(r.type), "LHA");
  EXPECT_EQ(r.position, 0) << "listed from the first header";
  const auto lines = Listing(r);
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const auto f = Fields(lines[i]);
    const Expected& e = want[i];
    EXPECT_EQ(f[1], NameField(e.name));
    EXPECT_EQ(f[2], IntToStr(e.packed, 8));
    EXPECT_EQ(f[3], IntToStr(e.unpacked, 8));
    EXPECT_EQ(f[4], "    " + e.crc);
    // In the stamp column the day and month take characters 9 to 14 and the year starts at 16, so
    // each part can be compared without the others.
    EXPECT_EQ(f[5].substr(9, 6), IntToStr(e.day, 2) + " " + kMonthNames[e.month - 1]);
    if (hasTime[i]) {
      EXPECT_EQ(f[5].substr(0, 5), e.hhmm);
    } else {
      EXPECT_EQ(f[5].substr(16), std::to_string(e.year));
    }
    EXPECT_EQ(f[6], e.method);
  }
}

TEST(ArchiveRealArchivers, LhaLevelsOneAndTwoMatchLhaVerbose) {
  if (!Have("lha")) GTEST_SKIP() << "lha not installed";
  Sample x;
  x.s.Run(
      "lha a1 t1.lzh a.txt SUB/README.TXT >/dev/null && lha a t2.lzh a.txt SUB/README.TXT "
      ">/dev/null");
  {
    // The braces end the trace label with its check. CheckLha's assertions return only from
    // CheckLha, so level 2 is still tested when level 1 fails.
    SCOPED_TRACE("level 1");
    CheckLha(x.s, "t1.lzh");
  }
  {
    SCOPED_TRACE("level 2");
    CheckLha(x.s, "t2.lzh");
  }
}

// A level-0 header for a name of four characters is 26 bytes long, so the archive starts
// with 1Ah, as an ARC archive does: the method mark behind it decides.
TEST(ArchiveRealArchivers, LhaLevelZeroStartingWith1AhIsLha) {
  if (!Have("lha")) GTEST_SKIP() << "lha not installed";
  Sample x;
  x.s.Write("abcd", "hello\n");
  x.s.Run("lha a0 t0.lzh abcd a.txt >/dev/null");
  // Confirms the condition this test depends on. With another first byte the listing could be
  // right without the choice between ARC and LHA ever being put to the test.
  ASSERT_EQ(x.s.Run("head -c 1 t0.lzh"), "\x1A");
  CheckLha(x.s, "t0.lzh");
}

// The reader keeps the file it detected: the listing goes on when the name is gone.
TEST(Archive, TheFileIsOpenedOnce) {
  if (!Have("zip")) GTEST_SKIP() << "zip not installed";
  Sample x;
  x.s.Run("zip -q t.zip a.txt SUB/README.TXT r.bin");
  ArchiveReader r;
  ASSERT_EQ(DetectArchive(x.s.dir + "t.zip", r), 0);
  // On a POSIX system removing the name leaves the data readable through a descriptor that is
  // already open. A reader that opened the path again for each entry would find nothing here.
  fs::remove(x.s.dir + "t.zip");
  EXPECT_EQ(Listing(r).size(), 3u);
}

// A FIFO or a device is never waited for or read.
TEST(Archive, OnlyRegularFilesAreOpened) {
  Scratch s;
  ASSERT_EQ(mkfifo((s.dir + "fifo.zip").c_str(), 0600), 0);
  // The link has an ordinary archive name but leads to a device without an end, so the check must
  // look at what the name points to. Reading it to its end would never finish.
  fs::create_symlink("/dev/zero", s.dir + "zero.zip");
  for (const char* name : {"fifo.zip", "zero.zip"}) {
    ArchiveReader r;
    EXPECT_NE(DetectArchive(s.dir + name, r), 0) << name;
    EXPECT_EQ(r.type, archive::None);
    EXPECT_TRUE(Listing(r).empty());
  }
}

TEST(ArchiveRealArchivers, GifShowsItsScreenSize) {
  if (!Have("convert")) GTEST_SKIP() << "imagemagick not installed";
  Scratch s;
  s.Run(
      "convert -size 37x21 xc:red -colors 4 GIF87:pic87.gif && "
      "convert -size 640x480 gradient:red-blue pic89.gif");
  // Width and height differ in both pictures, so swapped fields would show. The expected text
  // stops at the second "x" because only the start of the line is compared.
  for (const auto& [file, line] : {std::pair{"pic87.gif", "|pic87.gif|37x21x"},
                                   std::pair{"pic89.gif", "|pic89.gif|640x480x"}}) {
    SCOPED_TRACE(file);
    ArchiveReader r;
    ASSERT_EQ(DetectArchive(s.dir + file, r), 0);
    ASSERT_STREQ(ArchiveTypeName(r.type), "GIF");
    const auto lines = Listing(r);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(line, 0), 0u) << lines[0];
  }
}

// ---- Hand-made images of the formats no Debian tool writes ----

struct Bytes {
  // Collects an image field by field. The calls return the object itself so that a header reads as
  // one chain. u16 and u32 put the low byte first, as the DOS formats do: u16(0x1234) appends 34h
  // 12h. be32 puts the high byte first for the Macintosh headers.
  std::string b;
  Bytes& u8(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(std::uint32_t v) {
    return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16));
  }
  Bytes& be32(std::uint32_t v) {
    return u8(static_cast<int>(v >> 24)).u8((v >> 16) & 0xFF).u8((v >> 8) & 0xFF).u8(v & 0xFF);
  }
  Bytes& str(const std::string& s) {
    b += s;
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    b.append(n, '\0');
    return *this;
  }
  // Fills up to a total size n, while zeros() adds n bytes. It never cuts: if the content is
  // already longer, nothing happens and the fields that follow land at later offsets.
  Bytes& padTo(std::size_t n) {
    if (b.size() < n) b.append(n - b.size(), '\0');
    return *this;
  }
};

// DOS packs a date into 16 bits: years since 1980 from bit 9, the month from bit 5, the day below.
// 13 thus stands for 1993. The time keeps its seconds halved, so 22 stands for 44.
constexpr int kDate = (13 << 9) | (5 << 5) | 5;    // 5 May 1993
constexpr int kTime = (21 << 11) | (7 << 5) | 22;  // 21:07:44

// Builds a local header of 30 bytes, then name and data. Both sizes are the length of the data,
// whatever method is given, since nothing is really packed. Other tests patch the result by
// offset: date at 12, packed size at 18, unpacked size at 22. Keep the field order when changing
// it.
std::string ZipLocal(const std::string& name, const std::string& data, int method,
                     std::uint32_t crc, int flags = 0) {
  return Bytes{}
      .str("PK\x03\x04")
      .u16(20)
      .u16(flags)
      .u16(method)
      .u16(kTime)
      .u16(kDate)
      .u32(crc)
      .u32(static_cast<std::uint32_t>(data.size()))
      .u32(static_cast<std::uint32_t>(data.size()))
      .u16(static_cast<int>(name.size()))
      .u16(0)
      .str(name)
      .str(data)
      .b;
}

TEST(ArchiveHandMade, ZooListsItsDirectoryAndHidesTheTerminator) {
  // Archive header: text, tag, offset of the first directory entry at 24.
  Bytes z;
  // The header ends at 34, and the number written at 24 points there, so the first entry must
  // start exactly at that offset.
  z.str("ZOO 2.10 Archive.\x1A").padTo(20).u32(0xFDC4A7DC).u32(34).padTo(34);
  auto entry = [&](const std::string& name, int method, std::uint32_t next, int crc,
                   std::uint32_t size, std::uint32_t packed) {
    const std::size_t start = z.b.size();
    z.u32(0xFDC4A7DC)
        .u8(2)
        .u8(method)
        .u32(next)
        .u32(0)
        .u16(kDate)
        .u16(kTime)
        .u16(crc)
        .u32(size)
        .u32(packed)
        .u8(2)
        .u8(1)
        .u8(0)
        .u8(0)
        .u32(0)
        .u16(0)
        .str(name);
    // Each entry takes 56 bytes, and the next offsets passed below depend on it: 34 + 56 = 90 and
    // 90 + 56 = 146. The name starts at 38 of the entry, and the padding ends it with zeros.
    z.padTo(start + 56);
  };
  entry("ONE.TXT", 1, 90, 0xBEEF, 1000, 400);
  entry("TWO.DAT", 0, 146, 0x1234, 77, 77);
  entry("", 0, 0, 0, 0, 0);  // the terminating entry
  z.padTo(400);
  Scratch s;
  ArchiveReader r;
  DetectArchive(s.Write("t.zoo", z.b), r);
  EXPECT_STREQ(ArchiveTypeName(r.type), "ZOO");
  ExpectEntries(Listing(r), {{"ONE.TXT", 400, 1000, "BEEF", 1993, 5, 5, "21:07", "LZW-compr."},
                             {"TWO.DAT", 77, 77, "1234", 1993, 5, 5, "21:07", "Stored"}});
}

TEST(ArchiveHandMade, ZooEntryPointingBackEndsTheListing) {
  Bytes z;
  z.str("ZOO 2.10 Archive.\x1A").padTo(20).u32(0xFDC4A7DC).u32(34).padTo(34);
  // The header tag is valid and the next offset is 34, the entry's own place. A reader that
  // followed it blindly would use up all 1000 calls of Listing and leave atEnd false.
  z.u32(0xFDC4A7DC).u8(2).u8(0).u32(34).padTo(200);  // next entry: itself
  Scratch s;
  ArchiveReader r;
  DetectArchive(s.Write("loop.zoo", z.b), r);
  EXPECT_LE(Listing(r, 1000).size(), 1u);
  EXPECT_TRUE(r.atEnd);
}

TEST(ArchiveHandMade, HypArcMdcdAndStuffIt) {
  Scratch s;
  // HYP: 1Ah "HP", packed, unpacked, time, date, CRC, name length at 21.
  Bytes hyp;
  auto hypEntry = [&](const char* kind, const std::string& name, const std::string& data) {
    hyp.u8(0x1A)
        .str(kind)
        .u8(0)
        .u32(static_cast<std::uint32_t>(data.size()))
        .u32(500)
        .u16(kTime)
        .u16(kDate)
        .u16(0xABCD)
        .zeros(3)
        .u8(static_cast<int>(name.size()))
        .str(name)
        .str(data);
  };
  // "HP" and "ST" differ only in these two letters, and they decide between "Hyper" and "Stored".
  // The packed size is the real length of the data, because the reader must step over it to find
  // the second entry.
  hypEntry("HP", "HYPER.TXT", std::string(40, 'x'));
  hypEntry("ST", "PLAIN.TXT", std::string(10, 'y'));

  // ARC with an information entry (method 20) in front.
  Bytes arc;
  // The information entry has a header of 29 bytes and 6 bytes of data, so the next one starts at
  // 35. That is the 35 in padTo(35 + 15) below: the packed size sits at 15 within an entry. The
  // expected list leaves this entry out.
  arc.u8(0x1A).u8(20).str("INFO").padTo(15).u32(6).zeros(10).str("abcdef");
  arc.u8(0x1A)
      .u8(8)
      .str("CRUNCH.DOC")
      .padTo(35 + 15)
      .u32(3)
      .u16(kDate)
      .u16(kTime)
      .u16(0x0F0F)
      .u32(9)
      .str("zzz");
  arc.u8(0x1A).u8(0);

  // MDCD: "MDmd", method 24, sizes 25 and 29, time 35, date 37, CRC 39, name at 41.
  Bytes md;
  md.str("MDmd")
      .padTo(24)
      .u8(1)
      .u32(900)
      .u32(4)
      .zeros(2)
      .u16(kTime)
      .u16(kDate)
      .u16(0x5A5A)
      .u8(8)
      .str("MDCD.EXE")
      .padTo(122)
      .str("data");
  // A whole header's length of zeros follows the data. It lacks the "MDmd" mark, so it must end
  // the listing and not appear as a second entry.
  md.zeros(122);

  const std::vector<std::tuple<std::string, std::string, std::string, std::vector<Expected>>>
      cases = {
          {"t.hyp",
           hyp.b,
           "HYP",
           {{"HYPER.TXT", 40, 500, "ABCD", 1993, 5, 5, "21:07", "Hyper"},
            {"PLAIN.TXT", 10, 500, "ABCD", 1993, 5, 5, "21:07", "Stored"}}},
          {"t.arc",
           arc.b,
           "ARC/PAK",
           {{"CRUNCH.DOC", 3, 9, "0F0F", 1993, 5, 5, "21:07", "Crunched  "}}},
          {"t.mdc", md.b, "MDCD", {{"MDCD.EXE", 4, 900, "5A5A", 1993, 5, 5, "21:07", "LZW13"}}},
      };
  for (const auto& [file, bytes, type, want] : cases) {
    SCOPED_TRACE(file);
    ArchiveReader r;
    DetectArchive(s.Write(file, bytes), r);
    EXPECT_EQ(ArchiveTypeName(r.type), type);
    ExpectEntries(Listing(r), want);
  }
}

// Builds the 128-byte header in front of a Macintosh file: version, name length 8 with "Archive.",
// then type and creator, four characters each, from offset 65.
std::string MacBinary(const std::string& type, const std::string& creator, int version) {
  Bytes h;
  h.u8(version).u8(8).str("Archive.").padTo(65).str(type).str(creator).padTo(128);
  return h.b;
}

TEST(ArchiveHandMade, StuffItDeluxeInMacBinary) {
  Bytes b;
  b.str(MacBinary("SITD", "SIT!", 0));
  b.str("SIT!").padTo(128 + 22);  // archive header
  auto file = [&](const std::string& name, int rsrcMethod, int dataMethod, std::uint32_t rsrc,
                  std::uint32_t data, std::uint32_t prsrc, std::uint32_t pdata) {
    // Offsets count from the start of this entry. The header is 112 bytes and the packed bytes of
    // both forks follow, so the second entry begins at 150 + 112 + 120 + 2100 = 2482.
    const std::size_t start = b.b.size();
    b.u8(rsrcMethod).u8(dataMethod).u8(static_cast<int>(name.size())).str(name);
    b.padTo(start + 66)
        .str("TEXT")
        .str("ttxt")
        .padTo(start + 84)
        .be32(rsrc)
        .be32(data)
        .be32(prsrc)
        .be32(pdata)
        .padTo(start + 112);
    b.zeros(prsrc + pdata);
  };
  file("Read Me", 2, 13, 300, 5000, 120, 2100);
  // One of the two methods is 0 here and the entry must still be listed; only both together mark
  // the end.
  file("Picture", 0, 2, 0, 999, 0, 500);
  b.zeros(112);  // both methods 0: the end
  Scratch s;
  ArchiveReader r;
  DetectArchive(s.Write("t.sit", b.b), r);
  EXPECT_STREQ(ArchiveTypeName(r.type), "StuffIt d'Luxe (Mac)");
  EXPECT_TRUE(r.macLayout);
  EXPECT_EQ(r.extraInfo, "Macintosh: Bin.version 0  Type: SITD  Creator: SIT!");
  const auto lines = Listing(r);
  ASSERT_EQ(lines.size(), 2u);
  // The header stores the resource sizes before the data sizes, but the line shows the data fork
  // first: 5000, 2100 and method 13, then 300, 120 and method 2.
  EXPECT_EQ(lines[0], "Read Me|    5000,    2100,13|     300,     120, 2|TEXT,ttxt");
  EXPECT_EQ(lines[1], "Picture|     999,     500, 2|       0,       0, 0|TEXT,ttxt");
}

TEST(ArchiveDetection, TypesFromTheirSignatures) {
  std::string sfx = "MZ" + std::string(3000, '\x01');
  const std::string zipEntry = ZipLocal("INSIDE.TXT", "abc", 0, 0x352441C2);
  const std::string exeZip = sfx + zipEntry;
  std::string pklite = "MZ" + std::string(28, '\x02') + "PKLITE Copr." + std::string(100, '\x02');
  std::string lzexe = "MZ" + std::string(26, '\x02') + "LZ91" + std::string(100, '\x02');
  std::string tiny = "MZ" + std::string(298, '\x02') + "TINYPROG" + std::string(200, '\x02');
  std::string arjAfterSub = std::string("\x1A\x01", 2) + "\x60\xEA" + std::string(60, '\x03');
  std::string controls = "plain text with a \x01 control";
  // position is where the mark was found: 30 for PKLITE (2 + 28 bytes in front), 28 for LZexe, 300
  // for TinyProg and 3002 for the ZIP behind its stub. Tabs, 1Ah and bytes from B0h still count as
  // text, while a single 01h does not.
  struct Case {
    std::string name, bytes, type;
    std::int64_t position;
  } cases[] = {
      {"empty", "", "UnKnown", 0},
      {"text", "Hello, board!\r\n\tTabs and \x1A are text too. \xB0\xB1\xB2\r\n", "ASCII", 0},
      {"control", controls, "None/Unknown", 0},
      {"myself",
       "\x01"
       "MEMYSELF" +
           std::string(10, '\x01'),
       "Hi mum! It's ME mum!", 1},
      {"sfx zip", exeZip, "ZIP", static_cast<std::int64_t>(sfx.size())},
      {"pklite", pklite, "PKLite", 30},
      {"lzexe", lzexe, "LZexe", 28},
      {"tinyprog", tiny, "TinyProg", 300},
      {"1Ah + ARJ mark", arjAfterSub, "ARC/PAK", 0},
      {"arc7", std::string("\x1A\x14\x00", 3) + std::string(40, '\x05'), "ARC7", 0},
      {"hpack", std::string("HPAK\x01\x02", 6), "HPack", 0},
      {"packit", MacBinary("PIT ", "PIT ", 0), "PackIt (Mac)", 0},
      {"stuffit", MacBinary("SIT!", "SIT!", 0), "StuffIt (Mac)", 0},
      {"compact", MacBinary("ACTC", "CPCT", 0), "Compact (Mac)", 0},
  };
  Scratch s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveReader r;
    // Each case uses the same file name, so the type can only come from the content.
    ASSERT_EQ(DetectArchive(s.Write("f.bin", c.bytes), r), 0);
    EXPECT_EQ(ArchiveTypeName(r.type), c.type);
    EXPECT_EQ(r.position, c.position);
  }
  ArchiveReader r;
  DetectArchive(s.Write("sfx.exe", exeZip), r);
  // The listing has to begin at the position found, 3002, and not at the start of the file, where
  // only the stub is.
  ExpectEntries(Listing(r), {{"INSIDE.TXT", 3, 3, "41C2", 1993, 5, 5, "21:07", "Stored"}});
}

TEST(ArchiveDetection, MissingFileAndNonRegularFiles) {
  Scratch s;
  ArchiveReader r;
  EXPECT_EQ(DetectArchive(s.dir + "nothing.zip", r), 2);
  EXPECT_EQ(r.type, archive::None);
  EXPECT_NE(DetectArchive(s.dir, r), 0) << "a directory is not read";
  std::string line;
  // A reader without an archive can still be asked for a line: it answers with the notice and sets
  // atEnd, so a caller's loop ends.
  NextArchiveLine(r, line);
  EXPECT_EQ(line, " Sorry, no more info.");
  EXPECT_TRUE(r.atEnd);
  const std::string fifo = s.dir + "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_NE(DetectArchive(fifo, r), 0) << "a FIFO is refused, not waited on";
}

TEST(ArchiveZip, ColumnsMethodsAndFlags) {
  // Method 0 is named, method 9 leaves the column empty, and method 6 with flag 2000h gives
  // "Imploded" with "-AV" behind it. The "PK" 01h 02h record behind the three entries ends the
  // listing without a notice.
  std::string zip = ZipLocal("SUB/README.TXT", "hi", 0, 0x12345678) +
                    ZipLocal("NINE.DAT", "xx", 9, 0xFFFF0001) +
                    ZipLocal("SEC.DAT", "s", 6, 0, 0x2000) + "PK\x01\x02" + std::string(40, '\0');
  Scratch s;
  ArchiveReader r;
  DetectArchive(s.Write("t.zip", zip), r);
  const auto lines = Listing(r);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "|..\\README.TXT  |       2|       2|    5678|21:07:44  5 Mei 1993|Stored");
  EXPECT_EQ(Fields(lines[1])[4], "    0001") << "the lower half of the CRC";
  EXPECT_EQ(Fields(lines[1]).size(), 6u) << "method 9 has an empty method column";
  EXPECT_EQ(lines[1].back(), '|');
  EXPECT_EQ(lines[2].substr(lines[2].size() - 12), "Imploded -AV");
}

TEST(ArchiveZip, TruncatedAndHostileHeadersEndTheListing) {
  const std::string good = ZipLocal("A.TXT", "aaaa", 0, 1);
  std::string huge = ZipLocal("B.TXT", "", 0, 2);
  // Bytes 18 to 20 make the packed size 7F7F7Fh, over 8 million, in a file of some 70 bytes. This
  // entry gives the error notice in place of a line, so only the good one in front is counted.
  huge[18] = huge[19] = huge[20] = '\x7F';  // packed size far past the end
  Scratch s;
  struct Case {
    std::string name, bytes;
    std::size_t lines;
    std::string last;
  } cases[] = {
      {"header past the end", good + huge, 1, " * Error in file *"},
      {"cut inside a header", good + good.substr(0, 20), 1, " * Error in file *"},
      {"long name left empty", ZipLocal(std::string(129, 'N'), "", 0, 0) + good, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveReader r;
    DetectArchive(s.Write("t.zip", c.bytes), r);
    // Counts as Listing does, but keeps the last line to check how the listing ended: with the
    // error notice, or with an empty line when the file simply stops after a complete entry.
    std::string line;
    std::size_t shown = 0;
    for (int i = 0; i < 100 && !r.atEnd; ++i) {
      NextArchiveLine(r, line);
      if (!line.empty() && !r.atEnd) ++shown;
    }
    EXPECT_TRUE(r.atEnd);
    EXPECT_EQ(shown, c.lines);
    EXPECT_EQ(line, c.last);
  }
}

TEST(ArchiveZip, LargeSparseFileIsListedBySeeking) {
  // Two entries with 2 GB between them; the file is sparse, so it costs no disk.
  const std::uint32_t big = 0x7FFF0000;
  std::string first = ZipLocal("BIG.DAT", "", 0, 7);
  std::memcpy(&first[18], &big, 4);
  std::memcpy(&first[22], &big, 4);
  Scratch s;
  const std::string path = s.Write("big.zip", first);
  {
    // Opening for reading and writing keeps the first header; writing alone would empty the file.
    // The inner block closes the stream, so everything is written before DetectArchive opens the
    // path.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(first.size()) + big);
    f << ZipLocal("AFTER.TXT", "tail", 0, 8) << "PK\x05\x06";
  }
  ArchiveReader r;
  DetectArchive(path, r);
  ASSERT_STREQ(ArchiveTypeName(r.type), "ZIP");
  const auto lines = Listing(r);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Fields(lines[0])[1], NameField("BIG.DAT"));
  EXPECT_EQ(Fields(lines[0])[3], IntToStr(big, 8));
  EXPECT_EQ(Fields(lines[1])[1], NameField("AFTER.TXT"));
}

TEST(ArchiveDateTime, MonthsOutOfRangeAndTheDayColumn) {
  struct Case {
    int date;
    std::string text;
  } cases[] = {
      {(13 << 9) | (0 << 5) | 9, " 9 ??? 1993"},
      {(13 << 9) | (13 << 5) | 31, "31 ??? 1993"},
      {(46 << 9) | (12 << 5) | 1, " 1 Dec 2026"},
  };
  Scratch s;
  for (const auto& c : cases) {
    std::string zip = ZipLocal("D.TXT", "", 0, 0);
    zip[12] = static_cast<char>(c.date & 0xFF);
    zip[13] = static_cast<char>(c.date >> 8);
    ArchiveReader r;
    DetectArchive(s.Write("d.zip", zip), r);
    const auto lines = Listing(r);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[0])[5].substr(9), c.text);
  }
}

}  // namespace
}  // namespace quillon
