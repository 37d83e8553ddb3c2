/*
 * Runs RunDefdump on protocol files built from ProtocolDef arrays and compares both outputs byte
 * for byte: the console text from the stream and the listing written to disk. The fixture gives
 * each test its own temporary directory, where WritePro must create the input before Run is called
 * and Read then fetches the result. Expected texts are spelled out here instead of taken from the
 * converter, so a change in its wording or layout fails a test.
 */
#include "defdump/defdump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace quillon::defdump {
namespace {

namespace fs = std::filesystem;

const std::string kBanner =
    "Protocol to text converter for Quillon 2.0\n"
    "Lists the protocol definitions of a Quillon.Pro file as text.\n";

// Built apart from Heading() so the two can be compared. The middle row has to fill the same 77
// columns as the bar: 19 blanks + 36 characters of title + 22 blanks.
std::string ExpectedHeading() {
  const std::string bar(77, '\xC4');
  return "\xDA" + bar + "\xBF\r\n" + "\xB3" + std::string(19, ' ') +
         "Protocol definitions for Quillon 2.0" + std::string(22, ' ') + "\xB3\r\n" + "\xC0" + bar +
         "\xD9\r\n\r\n";
}

class DefdumpTest : public ::testing::Test {
 protected:
  void WritePro(const ProtocolDef* slots, std::size_t count, const std::string& tail = "") {
    std::ofstream f(dir + "Quillon.Pro", std::ios::binary);
    // A record takes 351 bytes in the file, so ProtocolDef must have exactly that size; with
    // padding, count * 351 would cut the array short. The stream closes on return, which puts the
    // data on disk before Run reads it.
    f.write(reinterpret_cast<const char*>(slots), static_cast<std::streamsize>(count * 351));
    f << tail;
  }
  std::string Run(std::vector<std::string> args) {
    std::ostringstream out;
    // Failing calls return 0 too, so a test can tell them from success only by the text. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(RunDefdump(args, out), 0);
    return out.str();
  }
  std::string Read(const std::string& name) const { return tmp.Read(name); }

  TempDir tmp{"defdump"};
  // Must stay below tmp: members are initialised in declaration order, and this one reads tmp.
  const std::string dir = tmp.dir();
};

TEST_F(DefdumpTest, HeadingIsSeventyNineColumnsWide) {
  const std::string h = Heading();
  EXPECT_EQ(h, ExpectedHeading());
  EXPECT_EQ(h.find("\r\n"), 79u);
  // The second row starts at 81, after 79 columns and the two bytes of CR LF, so its own line end
  // is at 160.
  EXPECT_EQ(h.find("\r\n", 81), 81u + 79u);
}

TEST_F(DefdumpTest, AllFreeSlotsGiveTheHeadingOnly) {
  ProtocolDef slots[16] = {};
  slots[3].DriverProgram = "IGNORED.EXE";  // no name: a free slot whatever it holds
  slots[3].Batch = true;
  WritePro(slots, 16);
  EXPECT_EQ(Run({dir + "Quillon.Pro", dir + "out.txt"}), kBanner);
  EXPECT_EQ(Read("out.txt"), ExpectedHeading());
}

TEST_F(DefdumpTest, UsedSlotsAreListedInFileOrder) {
  ProtocolDef slots[16] = {};
  ProtocolDef& z = slots[1];
  z.MenuName = "~Zmodem";
  z.HotKey = 'Z';
  z.DriverProgram = "C:\\DSZ.EXE";
  z.DownloadCmd = "port [COM] rz -rr [DL]";
  z.UploadCmd = "";
  z.AutoDetect = "**^XB00";
  z.CloseFossil.b = 2;  // any non-zero byte is Yes
  z.Batch = true;
  z.ErrorFreeOnly = true;
  // Slots 2 to 8 stay free, so this record shows that a gap neither ends the listing nor leaves a
  // blank entry.
  ProtocolDef& y = slots[9];
  y.MenuName = "~Ymodem|~";
  y.Bidirectional = true;
  WritePro(slots, 16, std::string(100, 'x'));  // an incomplete last record is left out

  EXPECT_EQ(Run({dir + "Quillon.Pro", dir + "out.txt", "ignored"}), kBanner);
  EXPECT_EQ(Read("out.txt"), ExpectedHeading() +
                                 "Menuname     : ~Zmodem\r\n"
                                 "Program      : C:\\DSZ.EXE\r\n"
                                 "Download     : port [COM] rz -rr [DL]\r\n"
                                 "Upload       : \r\n"
                                 "AutoDetect   : **^XB00\r\n"
                                 "Close fossil : Yes\r\n"
                                 "Batch        : Yes\r\n"
                                 "Bidirectional: No\r\n"
                                 "Clean line   : Yes\r\n"
                                 "\r\n"
                                 "Menuname     : ~Ymodem|~\r\n"
                                 "Program      : \r\n"
                                 "Download     : \r\n"
                                 "Upload       : \r\n"
                                 "AutoDetect   : \r\n"
                                 "Close fossil : No\r\n"
                                 "Batch        : No\r\n"
                                 "Bidirectional: Yes\r\n"
                                 "Clean line   : No\r\n"
                                 "\r\n");
}

// A length of 255 exceeds the 80 bytes of text; taken literally, it would pull the following
// fields into the Program line.
TEST_F(DefdumpTest, DamagedLengthByteIsReadAsTheFieldSize) {
  ProtocolDef p{};
  p.MenuName = "X";
  std::memset(p.DriverProgram.text, 'A', sizeof p.DriverProgram.text);
  p.DriverProgram.len = 255;
  WritePro(&p, 1);
  Run({dir + "Quillon.Pro", dir + "out.txt"});
  EXPECT_NE(Read("out.txt").find("Program      : " + std::string(80, 'A') + "\r\n"),
            std::string::npos);
}

TEST_F(DefdumpTest, FailuresAreReportedAndCreateNothing) {
  ProtocolDef slots[16] = {};
  WritePro(slots, 16);
  // On Linux a directory can be opened for reading and fails only when read, so a successful open
  // is not proof of a usable input.
  fs::create_directory(dir + "adir");
  // Console messages are UTF-8, three bytes for this square, while the listing's frame uses
  // single-byte characters.
  const std::string bullet = "\xE2\x96\xA0";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, " Usage: Defdump <Protocol filename> <Output filename>\n"},
      {{dir + "Quillon.Pro"}, " Usage: Defdump <Protocol filename> <Output filename>\n"},
      {{dir + "missing.pro", dir + "out.txt"}, bullet + " Couldn't open " + dir + "missing.pro\n"},
      {{dir + "adir", dir + "out.txt"}, bullet + " Couldn't open " + dir + "adir\n"},
      {{dir + "Quillon.Pro", dir + "nodir/out.txt"},
       bullet + " Couldn't open " + dir + "nodir/out.txt\n"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Run(k.args), kBanner + k.message);
    EXPECT_FALSE(fs::exists(dir + "out.txt"));
  }
}

// /dev/full opens normally but refuses the data. So short a listing may sit in the stream's buffer
// until it is flushed, so the error can appear as late as that.
TEST_F(DefdumpTest, FullDiskIsNotReportedAsSuccess) {
  ProtocolDef slots[16] = {};
  slots[0].MenuName = "~Xmodem";
  WritePro(slots, 16);
  EXPECT_EQ(Run({dir + "Quillon.Pro", "/dev/full"}),
            kBanner + "\xE2\x96\xA0 Couldn't write /dev/full\n");
}

}  // namespace
}  // namespace quillon::defdump
