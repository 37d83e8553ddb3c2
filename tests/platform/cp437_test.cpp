/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, then the
 * conversions of whole strings to and from UTF-8 that build on such a mapping. A single byte
 * always stands for a glyph, even below 0x20, while whole strings keep their line ends.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace quillon {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
  // Two bytes sharing a character could not both come back from UnicodeToCp437, so duplicates are
  // caught here by name.
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "glyph used twice, byte " << b;
    EXPECT_EQ(UnicodeToCp437(u), b) << b;
    std::string utf8;
    AppendUtf8(utf8, u);
    char32_t back = 0;
    EXPECT_EQ(DecodeUtf8(utf8, back), static_cast<int>(utf8.size())) << b;
    EXPECT_EQ(back, u) << b;
  }
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x0D, 0x266A}, {0x1B, 0x2190},
      {0x41, U'A'},   {0x7F, 0x2302}, {0x84, 0x00E4}, {0xB0, 0x2591}, {0xC4, 0x2500},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& [b, u] : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(b)), u) << b;
  // The reverse direction also takes a lookalike. This one does not round trip: 0xE1 maps forward
  // to 0x00DF.
  EXPECT_EQ(UnicodeToCp437(0x03B2), 0xE1);  // beta drawn as sharp s
  EXPECT_EQ(UnicodeToCp437(0x20AC), -1);    // no euro sign
  EXPECT_EQ(UnicodeToCp437(0x1F600), -1);
}

// Every glyph must take exactly one terminal cell, or the display would shift.
TEST(Cp437, EveryGlyphIsOneCellWide) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // A later setlocale call may overwrite the returned string, so it is copied first.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  // wcwidth gives -1 for control characters, so this also shows that none of these bytes maps to
  // one.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(b)))), 1) << b;
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, TextConversions) {
  // CR and LF pass unchanged here, although byte 0x0D alone maps to a note glyph. The literals are
  // split because a hex escape would swallow the following e.
  EXPECT_EQ(Cp437ToUtf8("Gr\x81\xE1"
                        "e\r\n\xC9\xCD\xBB"),
            "Gr\xC3\xBC\xC3\x9F"
            "e\r\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
  EXPECT_EQ(Utf8ToCp437("Gr\xC3\xBC\xC3\x9F"
                        "e \xE2\x82\xAC!"),
            "Gr\x81\xE1"
            "e ?!");
  // A replacement of 0 drops what cannot be converted, both the euro sign and the malformed byte
  // 0xFF.
  EXPECT_EQ(Utf8ToCp437("a\xE2\x82\xAC\xFF"
                        "b",
                        0),
            "ab");
  // The two bytes of an unfinished sequence give one question mark, not two.
  EXPECT_EQ(Utf8ToCp437("cut\xE2\x94"), "cut?");
}

TEST(Cp437, DecodeUtf8RejectsMalformed) {
  // The result is the length of the character, 0 when more bytes could still complete it, or -1
  // when none could. E2 94 may go on, but in E2 41 the second byte is already no continuation.
  const std::pair<std::string, int> cases[] = {
      {"\xC0\xAF", -1},          // overlong
      {"\xED\xA0\x80", -1},      // surrogate
      {"\xF4\x90\x80\x80", -1},  // above U+10FFFF
      {"\x80", -1},              // lone continuation
      {"\xE2\x94", 0},           // incomplete
      {"\xE2\x41", -1},          // broken
      {"\xF0\x9F\x98\x80", 4},
  };
  for (const auto& [s, n] : cases) {
    char32_t c = 0;
    EXPECT_EQ(DecodeUtf8(s, c), n) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace quillon
