#include "platform/utf8_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "temp_dir.h"

namespace quillon {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The cells a whole stream decodes to, given as blocks.
std::string CellsOf(Utf8LineDecoder& d, const std::vector<std::string>& blocks) {
  std::string cells;
  for (const std::string& b : blocks) {
    for (const LineChar& c : d.Decode(Bytes(b)))
      cells.append(reinterpret_cast<const char*>(c.cells), c.cellCount);
    EXPECT_EQ(d.Taken(d.Decode({}).size()), 0u);  // an empty block changes nothing
  }
  return cells;
}

std::string Cells(std::string_view utf8) {
  Utf8LineDecoder d;
  return CellsOf(d, {std::string(utf8)});
}

std::string Utf8(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

constexpr char kR = static_cast<char>(kReplacementGlyph);

// Control bytes the emulations act on: their glyphs cannot reach them as these bytes.
bool ActedOn(int b) {
  return b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 22 || b == 25 ||
         b == 27;
}

TEST(Utf8Line, EveryGlyphOfTheCodePageDecodesToItsByteAndEncodesBack) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::string glyph = Utf8(Cp437ToUnicode(byte));
    const std::string cells = Cells(glyph);
    if (ActedOn(b)) {
      // The bullet becomes its look-alike, the others one replacement each.
      EXPECT_EQ(cells, std::string(1, b == 7 ? '\xF9' : kR)) << b;
      continue;
    }
    EXPECT_EQ(cells, std::string(1, static_cast<char>(b))) << b;
    // And back: what goes out for the cell is the glyph, except control bytes, which go
    // out as themselves (a typed Ctrl key is the control character).
    const std::string out = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
    if (b < 0x20 || b == 0x7F)
      EXPECT_EQ(out, std::string(1, static_cast<char>(b))) << b;
    else
      EXPECT_EQ(out, glyph) << b;
  }
}

TEST(Utf8Line, CharactersOutsideTheCodePageTakeTheirColumns) {
  const struct {
    std::string in;
    std::string cells;
  } cases[] = {
      {"caf\xC3\xA9", "caf\x82"},                                // é
      {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", "\xDA\xC4\xBF"},  // box drawing
      {"\xE2\x96\x88\xE2\x96\x91", "\xDB\xB0"},                  // block, shade
      {"\xCE\xB2", "\xE1"},                                      // Greek beta as the PC drew it
      {"\xE2\x80\x94", std::string(1, kR)},                      // em dash: one column
      {"\xE4\xB8\xAD|", std::string(2, kR) + "|"},               // a wide CJK character: two
      {"\xF0\x9F\x98\x80|", std::string(2, kR) + "|"},           // an emoji: two
      {"e\xCC\x81|", "e|"},                                      // a combining accent: none
      {"\xC2\x85|", "|"},                                        // a C1 control: none
      {"\xE2\x80\xA2", "\xF9"},                                  // bullet
      {"\xE2\x86\x90[1m", std::string(1, kR) + "[1m"},           // a left arrow is no escape
  };
  for (const auto& c : cases) EXPECT_EQ(Cells(c.in), c.cells) << c.in;
}

// Real board art sent by a host in UTF-8 (its glyphs encoded, its control bytes as they
// are) arrives as the very bytes a CP437 board sends, read in blocks of any size.
TEST(Utf8Line, RealArtInUtf8DecodesToTheBytesOfTheArt) {
  for (const char* name : {"file.ans", "fseditor2.ans", "zv_iniq-top.ans"}) {
    const std::string art =
        ReadFile(std::string(QUILLON_SOURCE_DIR) + "/tests/emulation/art/" + name);
    ASSERT_GT(art.size(), 1000u) << name;
    const std::string utf8 = Cp437ToUtf8(art);
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      Utf8LineDecoder d;
      std::vector<std::string> blocks;
      for (std::size_t at = 0; at < utf8.size(); at += block)
        blocks.push_back(utf8.substr(at, block));
      EXPECT_EQ(CellsOf(d, blocks), art) << name << " " << block;
    }
  }
}

TEST(Utf8Line, MalformedSequencesGiveOneReplacementPerPieceAndKeepWhatFollows) {
  const struct {
    std::string in;
    std::string cells;
  } cases[] = {
      {"a\x80z", "a" + std::string(1, kR) + "z"},         // a stray continuation byte
      {"\xC3z", std::string(1, kR) + "z"},                // cut short by ASCII
      {"\xE2\x94z", std::string(1, kR) + "z"},            // cut short after two bytes
      {"\xE2\x94\xC3\xA9", std::string(1, kR) + "\x82"},  // cut short by a new sequence
      {"\xC0\xAF", std::string(2, kR)},                   // overlong "/"
      {"\xE0\x80\xAF", std::string(3, kR)},               // overlong, three bytes
      {"\xF0\x80\x80\xAF", std::string(4, kR)},           // overlong, four bytes
      {"\xED\xA0\x80", std::string(3, kR)},               // a surrogate
      {"\xEF\xBF\xBD", std::string(1, kR)},               // U+FFFD itself: valid
      {"\xF4\x90\x80\x80", std::string(4, kR)},           // above U+10FFFF
      {"\xF5\xFF\xFE", std::string(3, kR)},               // bytes that begin nothing
      {"\xF0\x9F\x98", std::string()},                    // unfinished at the end: waits
  };
  for (const auto& c : cases) EXPECT_EQ(Cells(c.in), c.cells) << c.in;
}

TEST(Utf8Line, ASequenceSplitAtEveryByteDecodesTheSame) {
  const std::string stream =
      "caf\xC3\xA9 \xE2\x94\x8C\xE4\xB8\xAD\xF0\x9F\x98\x80 "
      "\xE2\x94z\xC0\xAF\xED\xA0\x80"
      "e\xCC\x81!";
  const std::string whole = Cells(stream);
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    Utf8LineDecoder d;
    EXPECT_EQ(CellsOf(d, {stream.substr(0, cut), stream.substr(cut)}), whole) << cut;
  }
  Utf8LineDecoder d;
  std::vector<std::string> single;
  for (char c : stream) single.emplace_back(1, c);
  EXPECT_EQ(CellsOf(d, single), whole);
}

TEST(Utf8Line, StoppingEarlyLeavesTheRestOfTheBlockToComeAgain) {
  // The block ends in the middle of an emoji; the loop stops after the "é".
  const std::string block =
      "\x98\x80"
      "a\xC3\xA9"
      "b\xF0\x9F";
  Utf8LineDecoder d;
  d.Decode(Bytes("\xF0\x9F"));  // the emoji begun in the block before
  ASSERT_EQ(d.Taken(0), 2u);    // nothing decoded yet: the whole block was taken
  const auto chars = d.Decode(Bytes(block));
  ASSERT_EQ(chars.size(), 4u);  // emoji, a, é, b
  EXPECT_EQ(chars[0].cellCount, 2);
  EXPECT_EQ(chars[0].Bytes(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(chars[0].rawEnd, 2u);
  EXPECT_EQ(d.Taken(3), 5u);  // up to the end of the é
  // What was left comes again whole: "b" and the start of the next emoji.
  std::string rest;
  for (const LineChar& c : d.Decode(Bytes(block.substr(5))))
    rest.append(reinterpret_cast<const char*>(c.cells), c.cellCount);
  EXPECT_EQ(rest, "b");
  EXPECT_EQ(d.Taken(1), 3u);
  EXPECT_EQ(CellsOf(d, {"\x98\x80"}), std::string(2, kR));

  // Nothing taken at all: the block, and the sequence begun before it, come again.
  Utf8LineDecoder f;
  f.Decode(Bytes("\xE2"));
  ASSERT_EQ(f.Decode(Bytes("\x94\x8Cz")).size(), 2u);
  EXPECT_EQ(f.Taken(0), 0u);
  EXPECT_EQ(CellsOf(f, {"\x94\x8Cz"}), "\xDAz");

  // A broken piece before a stop is taken without the byte that broke it.
  Utf8LineDecoder e;
  const auto broken = e.Decode(Bytes("\xE2\x94z"));
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_EQ(e.Taken(1), 2u);
  EXPECT_EQ(CellsOf(e, {"z"}), "z");
}

TEST(Utf8Line, CaptureKeepsTheCharacterAsItCame) {
  Utf8LineDecoder d;
  const auto chars = d.Decode(Bytes("\xC3\xA9\xE4\xB8\xAD\xCE\xB2"));
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(CaptureAsReceived("\x82", 0x82, chars[0], true), "\xC3\xA9");
  EXPECT_EQ(CaptureAsReceived(std::string(1, kR), kReplacementGlyph, chars[1], false), "");
  EXPECT_EQ(CaptureAsReceived(std::string(1, kR), kReplacementGlyph, chars[1], true),
            "\xE4\xB8\xAD");
  EXPECT_EQ(CaptureAsReceived("\xE1", 0xE1, chars[2], true), "\xCE\xB2");  // beta, not sharp s
  // Text an emulation captured on its own (a line end, a repeated glyph) is its UTF-8.
  EXPECT_EQ(CaptureAsReceived("\r\n", 0x82, chars[0], true), "\r\n");
  EXPECT_EQ(CaptureAsReceived("\xC4\xC4", 0x82, chars[0], true), "\xE2\x94\x80\xE2\x94\x80");
  EXPECT_EQ(CaptureAsReceived("", 0x82, chars[0], true), "");
}

TEST(Utf8Line, ColumnsFollowTheHostsCount) {
  const std::pair<char32_t, int> cases[] = {
      {U'A', 1},   {0x00E9, 1},  {0x0301, 0}, {0x200B, 0}, {0x4E2D, 2},   {0xAC00, 2},
      {0xFF21, 2}, {0x1F600, 2}, {0x2014, 1}, {0x0085, 0}, {0x10FFFD, 1}, {0x3000, 2},
  };
  for (const auto& [c, cols] : cases)
    EXPECT_EQ(CharColumns(c), cols) << std::hex << static_cast<std::uint32_t>(c);
}

}  // namespace
}  // namespace quillon
