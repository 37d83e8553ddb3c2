/*
 * Checks the login packets byte for byte: the checksums, the fixed lines, the packet
 * BuildIciPacket sends and the board's answer that IsiPacketValid checks and ParseIsiPacket takes
 * apart. Split cuts a built packet back into length, data and CRC so that each can be compared
 * alone. It uses the program's own IemsiCrc32, so its verdict rests on the known values in the
 * IemsiCrc32 test. The board's answers are made with IsiTail and start at the length field, behind
 * the "**EMSI_ISI" head.
 */
#include "iemsi/iemsi_packets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "isi_text.h"

namespace quillon {
namespace {

// XMODEM's CRC-16, written out here to check the fixed lines the program sends.
std::uint16_t Crc16(std::string_view s) {
  std::uint16_t crc = 0;
  for (char c : s) {
    // The character goes into the top byte because the loop tests bit 15 and works from the high
    // bit down; eight shifts use it up.
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Pads with zeros but does not cut: 200 with 4 digits gives 00C8, and a value that needs more
// digits gets them.
std::string Hex(std::uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// A line "**" + text + its CRC-16 + CR, as the EMSI strings are.
std::string EmsiLine(const std::string& text) { return "**" + text + Hex(Crc16(text), 4) + "\r"; }

// QuietMode keeps its default, so HUSH is missing from the requests expected for this record. The
// birth date is stored day first and goes out as 19650317.
IemsiRecord FactoryRecord() {
  IemsiRecord r;
  r.MenuName = "~Default";
  r.UserName = "Joe Caller";
  r.Alias = "Joe";
  r.Location = "Springfield";
  r.DataPhone = "555-1234";
  r.VoicePhone = "555-9876";
  r.BirthDate = "17-03-1965";
  r.ReadNews = r.NewMailScan = r.NewFilesScan = r.HotKeys = r.ScreenClearing = true;
  r.MorePrompt = r.FullScreenEditor = true;
  return r;
}

// Only the password matters to the packets checked here; the record that number 1 would select is
// handed to BuildIciPacket directly.
PhonebookEntry Entry(const char* password) {
  PhonebookEntry e;
  e.Password = password;
  e.IemsiNumber = 1;
  return e;
}

// The parts of a packet: data part, length field and whether the CRC holds.
struct Packet {
  std::string length, data;
  bool crcOk = false;
};
// Cuts by position: 10 characters of head, 4 of length, and at the end 8 CRC digits and the CR,
// which make the 9. The packet must be whole, since a cut one has no such tail to count from;
// CutAt255 therefore works on the raw string.
Packet Split(const std::string& packet) {
  Packet p;
  EXPECT_EQ(packet.substr(0, 10), "**EMSI_ICI");
  EXPECT_EQ(packet.back(), '\r');
  p.length = packet.substr(10, 4);
  p.data = packet.substr(14, packet.size() - 14 - 9);
  const std::string crc = packet.substr(packet.size() - 9, 8);
  // The CRC covers head, length and data but neither the two stars nor itself: 2 characters
  // dropped in front and 9 behind make the 11.
  p.crcOk = Hex(IemsiCrc32(packet.substr(2, packet.size() - 11)), 8) == crc;
  return p;
}

TEST(IemsiCrc32, IsTheUncomplementedCrc32) {
  EXPECT_EQ(IemsiCrc32("abc"), 0xCADBBE3Du);
  // The common CRC-32 check value of "123456789" is CBF43926; this one is its complement.
  EXPECT_EQ(IemsiCrc32("123456789"), ~0xCBF43926u);
  // With no input the all-ones start value comes back as it is, since nothing inverts it at the
  // end.
  EXPECT_EQ(IemsiCrc32(""), 0xFFFFFFFFu);
}

TEST(EmsiLines, CarryTheirCrc16) {
  EXPECT_EQ(kEmsiAck, EmsiLine("EMSI_ACK"));
  EXPECT_EQ(kEmsiTch, EmsiLine("EMSI_TCH"));
  EXPECT_EQ(kEmsiNak, EmsiLine("EMSI_NAK"));
  // Spelled out as well, so that an error in the Crc16 above cannot hide behind a constant with
  // the same error.
  EXPECT_EQ(kEmsiAck, "**EMSI_ACKA490\r");
  EXPECT_EQ(kEmsiTch, "**EMSI_TCH3C60\r");
  // The board's chat start that the trigger set watches for.
  EXPECT_EQ(EmsiLine("EMSI_CHT"), "**EMSI_CHTF5D4\r");
}

TEST(BuildIciPacket, FactoryFlagsAnsiOn25x80) {
  const std::string packet = BuildIciPacket(FactoryRecord(), Entry("secret"), 3, 25, 80);
  const Packet p = Split(packet);
  EXPECT_EQ(p.data,
            "{Joe Caller}{Joe}{Springfield}{555-1234}{555-9876}{secret}{19650317}"
            "{ANSI,24,80,0}{}{CHT,TAB,ASCII8}{NEWS,MAIL,FILE,HOT,CLR,MORE,FSED}"
            "{Vantorix Quillon,2.0\xE2,}{}");
  // The length counts the data part alone, without the head, the CRC or the CR.
  EXPECT_EQ(p.length, Hex(static_cast<std::uint32_t>(p.data.size()), 4));
  EXPECT_TRUE(p.crcOk);
}

TEST(BuildIciPacket, FieldRules) {
  IemsiRecord none = FactoryRecord();
  none.ReadNews = none.NewMailScan = none.NewFilesScan = none.HotKeys = false;
  none.ScreenClearing = none.QuietMode = none.MorePrompt = none.FullScreenEditor = false;
  // Built from an empty record, so that HUSH is the single flag and a stray comma would show.
  IemsiRecord hush;
  hush.UserName = "A";
  hush.QuietMode = true;
  IemsiRecord blankDate = FactoryRecord();
  blankDate.BirthDate = "  -  -    ";  // what the date field stores for no date
  IemsiRecord noDate = FactoryRecord();
  noDate.BirthDate = "";
  IemsiRecord tilde = FactoryRecord();
  tilde.UserName = "Ti~de {x}";

  struct Case {
    const char* what;
    IemsiRecord record;
    // Several numbers share a name: 1, 2 and 8 go out as TTY, 3 and 4 as ANSI.
    std::uint8_t terminal;
    // Rows of the screen; the packet announces one less, so 25 becomes 24 and 50 becomes 49.
    int lines;
    // Takes in the neighbouring braces to pin the place too: "{secret}{}{ANSI," holds only if the
    // empty date stands between password and terminal.
    std::string contains;
  } cases[] = {
      {"no flags: empty requests", none, 3, 25, "{CHT,TAB,ASCII8}{}{Vantorix"},
      {"one flag, no comma", hush, 3, 25, "{CHT,TAB,ASCII8}{HUSH}{"},
      {"birth date as YYYYMMDD", FactoryRecord(), 3, 25, "{secret}{19650317}{ANSI,"},
      {"blank date template", blankDate, 3, 25, "{secret}{}{ANSI,"},
      {"empty date", noDate, 3, 25, "{secret}{}{ANSI,"},
      {"Debug is TTY", FactoryRecord(), 1, 25, "}{TTY,24,80,0}{}"},
      {"TTY", FactoryRecord(), 2, 25, "}{TTY,24,80,0}{}"},
      {"ANSI", FactoryRecord(), 4, 25, "}{ANSI,24,80,0}{}"},
      {"AVATAR", FactoryRecord(), 5, 25, "}{AVT0,24,80,0}{}"},
      {"VT100", FactoryRecord(), 6, 25, "}{VT100,24,80,0}{}"},
      {"VT52 on 50 lines", FactoryRecord(), 7, 50, "}{VT52,49,80,0}{}"},
      {"External is TTY", FactoryRecord(), 8, 25, "}{TTY,24,80,0}{}"},
      {"values go in raw", tilde, 3, 25, "{Ti~de {x}}{Joe}"},
  };
  for (const Case& c : cases) {
    const Packet p = Split(BuildIciPacket(c.record, Entry("secret"), c.terminal, c.lines, 80));
    EXPECT_NE(p.data.find(c.contains), std::string::npos) << c.what << ": " << p.data;
    EXPECT_TRUE(p.crcOk) << c.what;
  }
}

TEST(BuildIciPacket, LengthOfA200CharacterDataPart) {
  // Empty fields, no flags, no date and TTY give a data part of 73 characters.
  IemsiRecord r;
  // The five values add 36 + 36 + 20 + 20 + 15 = 127 characters to the 73, which makes 200, or C8
  // in hex.
  r.UserName = std::string(36, 'u');
  r.Alias = std::string(36, 'a');
  r.Location = std::string(20, 'l');
  r.DataPhone = std::string(20, 'd');
  r.VoicePhone = std::string(15, 'v');
  const Packet p = Split(BuildIciPacket(r, Entry(""), 2, 25, 80));
  ASSERT_EQ(p.data.size(), 200u);
  EXPECT_EQ(p.length, "00C8");
  EXPECT_TRUE(p.crcOk);
}

TEST(BuildIciPacket, CutAt255) {
  // With every value whole the data part would come to 266 characters: 73, 132 for the caller's
  // fields, 20 for the password, 8 for the date, 32 for the flags and 1 because ANSI is longer
  // than TTY. The limit of 255 holds for the packet as a whole, so the CRC and the CR are lost at
  // its end.
  IemsiRecord r = FactoryRecord();
  r.UserName = std::string(36, 'u');
  r.Alias = std::string(36, 'a');
  r.Location = std::string(20, 'l');
  r.DataPhone = std::string(20, 'd');
  r.VoicePhone = std::string(20, 'v');
  const std::string packet = BuildIciPacket(r, Entry("12345678901234567890"), 3, 25, 80);
  EXPECT_EQ(packet.size(), 255u);
  EXPECT_EQ(packet.substr(0, 14), "**EMSI_ICI00FF");
  EXPECT_NE(packet.back(), '\r');  // the board refuses it, the login retries and fails
}

TEST(RemoteInfo, ResetSaysUnknown) {
  IemsiRemoteInfo info;
  // Something for the reset to remove: a reset that only set the length to 0 would leave the x in
  // text[0].
  info.Wait = "xy";
  ResetRemoteInfo(info);
  EXPECT_EQ(info.ID.str(), "* Unknown *");
  EXPECT_EQ(info.Name.str(), "* Unknown *");
  EXPECT_EQ(info.Location.str(), "* Unknown *");
  EXPECT_EQ(info.Operator.str(), "* Unknown *");
  EXPECT_EQ(info.Notice.str(), "No IEMSI connection was made.");
  EXPECT_EQ(info.Wait.len, 0);
  EXPECT_EQ(info.Wait.text[0], 0);  // all bytes cleared first
}

TEST(ParseIsiPacket, SplitsTheFields) {
  struct Case {
    const char* what;
    std::string data;
    // A null localTime skips that check: with five fields the fifth is the last, so it holds CRC
    // digits that change with the data. The other pointers must not be null.
    const char *id, *name, *location, *op, *localTime, *notice, *wait;
  } cases[] = {
      {"all eight", "{Maximus,3.01}{The Board}{Springfield}{Sam Sysop}{5F3A}{Hi}{\\x}{CHT}",
       "Maximus,3.01", "The Board", "Springfield", "Sam Sysop", "5F3A", "Hi", "\\x"},
      // The last field received carries the CRC digits; the missing ones stay empty.
      {"fewer than eight", "{Soft}{Name}{Here}{Op}{}", "Soft", "Name", "Here", "Op", nullptr, "",
       ""},
      {"a caret splits a value, inner braces go", "{A^B}{N{a}me}{L}{O}{T}{N}{W}{C}", "A", "B",
       "Name", "L", "O", "T", "N"},
  };
  for (const Case& c : cases) {
    IemsiRemoteInfo info;
    // The reset puts its texts in first, so the empty Notice of the short packet proves that
    // ParseIsiPacket also overwrites fields the packet does not have.
    ResetRemoteInfo(info);
    ParseIsiPacket(IsiTail(c.data), info);
    EXPECT_EQ(info.ID.str(), c.id) << c.what;
    EXPECT_EQ(info.Name.str(), c.name) << c.what;
    EXPECT_EQ(info.Location.str(), c.location) << c.what;
    EXPECT_EQ(info.Operator.str(), c.op) << c.what;
    if (c.localTime) {
      EXPECT_EQ(info.LocalTime.str(), c.localTime) << c.what;
    }
    EXPECT_EQ(info.Notice.str(), c.notice) << c.what;
    EXPECT_EQ(info.Wait.str(), c.wait) << c.what;
  }
}

TEST(ParseIsiPacket, FieldsAreCutToTheirWidths) {
  IemsiRemoteInfo info;
  const std::string longText(300, 'x');
  // Three values of 300 characters make a packet of over 900, and the fields behind each long one
  // must still land in their places.
  ParseIsiPacket(
      IsiTail("{" + longText + "}{n}{l}{o}{" + longText + "}{no}{" + longText + "}{CHT,TAB}"),
      info);
  EXPECT_EQ(info.ID.str(), std::string(80, 'x'));
  EXPECT_EQ(info.LocalTime.str(), std::string(20, 'x'));
  EXPECT_EQ(info.Wait.str(), "xx");
  // The last field carries the CRC digits and the carriage return, cut to 20.
  EXPECT_EQ(info.Capabilities.str().substr(0, 7), "CHT,TAB");
  // 7 characters of "CHT,TAB", 8 CRC digits and the CR make 16, so the width of 20 cuts nothing
  // here.
  EXPECT_EQ(info.Capabilities.str().size(), 16u);
}

TEST(IsiPacketValid, ChecksLengthAndCrc) {
  const std::string good = IsiTail("{Soft}{Board}{Here}{Sam}{0}{Hi}{0}{CHT}");
  std::string badCrc = good;
  // The CR is last, so size() - 2 is the final CRC digit. Choosing between 0 and 1 guarantees a
  // change and keeps the digit valid hex.
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  std::string badLength = good;
  // Changes the last length digit. The CRC covers the length too, so it no longer fits either.
  badLength[3] = badLength[3] == '0' ? '1' : '0';
  // The same packet with its CRC in lower case (the length's case is covered by the CRC).
  std::string lower = good;
  for (std::size_t i = lower.size() - 9; i < lower.size() - 1; ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
  // Without a letter in the CRC, the lower-case row would only repeat the good one.
  ASSERT_NE(lower, good);  // the CRC has letters in it
  // 26 characters because 26 is 1a in hex, a length with a letter in it. The CRC must be taken
  // over the lower-case form as sent; over "001A" it would come out different.
  const std::string x26(26, 'x');
  char crc[12];
  std::snprintf(crc, sizeof crc, "%08X", TestCrc32("EMSI_ISI001a" + x26));
  const std::string lowerLength = "001a" + x26 + crc + "\r";
  std::string notHex = good;
  notHex[notHex.size() - 3] = 'g';
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  } cases[] = {
      {"good", good, true},
      {"bad CRC", badCrc, false},
      {"bad length", badLength, false},
      {"no carriage return", good.substr(0, good.size() - 1), false},
      {"wrong CRC in lower-case hex", "0002{}" + std::string("abcdef01") + "\r", false},
      {"CRC in lower-case hex", lower, true},
      {"length in lower-case hex, covered by the CRC", lowerLength, true},
      {"a letter past f in the CRC", notHex, false},
      {"empty", "", false},
      {"only a CR", "\r", false},
  };
  // The last two texts are shorter than the 13 characters that length, CRC and CR take up, and
  // count as invalid like the others.
  for (const Case& c : cases) EXPECT_EQ(IsiPacketValid(c.text), c.valid) << c.what;
}

}  // namespace
}  // namespace quillon
