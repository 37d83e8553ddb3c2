/*
 * Checks how raw terminal bytes become 16-bit key words, mostly through two tables of input and
 * expected output. A row's reads go through Feed with made-up times, a last Tick settles what is
 * still waiting, and HasKey and TakeKey then drain the queue. One table compares the key words
 * themselves, the other the typed text, where characters without a key word of their own bring
 * their UTF-8 through KeyText. The tests after the tables call Feed, Tick and DeadlineMs with
 * chosen times to pin down when a lone ESC or an unfinished sequence is given up.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace quillon {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> reads;  // fed 5 ms apart, then the ESC delay runs out
  std::vector<std::uint16_t> keys;
  // False stands for a terminal without a UTF-8 locale, where a byte with the top bit set may mean
  // Alt.
  bool utf8 = true;
};

// The reads fed 5 ms apart, then the ESC delay runs out.
void FeedAll(KeyDecoder& d, const std::vector<std::string>& reads) {
  // The decoder takes the time from its caller, so the starting value is arbitrary; only the
  // differences count.
  std::int64_t t = 1000;
  for (const std::string& r : reads) {
    d.Feed(r, t);
    t += 5;
  }
  // By now t is already 5 ms past the last read, so this tick comes 55 ms after it and the 50 ms
  // delay has surely run out.
  d.Tick(t + KeyDecoder::kEscDelayMs);
}

// Keys are taken only after the final tick, so a row's list also holds what the delay released,
// such as 0x011B for a lone ESC. The decoder is new for each row, which keeps unfinished input
// from leaking into the next one.
std::vector<std::uint16_t> Decode(const Case& c) {
  KeyDecoder d(c.utf8);
  FeedAll(d, c.reads);
  std::vector<std::uint16_t> keys;
  while (d.HasKey()) keys.push_back(d.TakeKey());
  return keys;
}

// Kept apart from the text that follows because a hex escape swallows further hex digits: "\x1ba"
// would be one escape, while E + "a" is ESC and then a. It must stay above the tables that use it,
// since objects in one file are initialised in order.
const std::string E = "\x1b";

// The high byte of a key word is the scan code and the low byte the character, so a is 0x1E61 and
// Alt-a, which has no character, is 0x1E00. A CP437 character without a key of its own has scan
// code 0, as in 0x0084. The Ctrl-2 row gives its length of 2 because the NUL would otherwise end
// the string. Some literals are split in two so that a following letter is not read as part of a
// hex escape. An empty key list means that the input must vanish without leaving a stray key.
const Case kCases[] = {
    // Ordinary keys carry their scan codes.
    {"letter", {"a"}, {0x1E61}},
    {"capital", {"A"}, {0x1E41}},
    {"digit and shifted digit", {"1!"}, {0x0231, 0x0221}},
    {"space and punctuation", {" /\\"}, {0x3920, 0x352F, 0x2B5C}},
    {"enter", {"\r"}, {0x1C0D}},
    {"line feed is ctrl-enter", {"\n"}, {0x1C0A}},
    {"backspace as DEL and ^H", {"\x7f\x08"}, {0x0E08, 0x0E08}},
    {"tab", {"\t"}, {0x0F09}},
    {"ctrl letters are plain keys",
     {"\x01\x03\x1a\x13\x11"},
     {0x1E01, 0x2E03, 0x2C1A, 0x1F13, 0x1011}},
    {"ctrl backslash and ctrl-2", {std::string("\x1c\x00", 2)}, {0x2B1C, 0x0300}},
    {"lone esc after the delay", {E}, {0x011B}},
    {"esc esc is two escs", {E + E}, {0x011B, 0x011B}},
    // Function keys.
    {"F1 SS3", {E + "OP"}, {0x3B00}},
    {"F1 old xterm", {E + "[11~"}, {0x3B00}},
    {"F1 linux console", {E + "[[A"}, {0x3B00}},
    {"F5 linux console", {E + "[[E"}, {0x3F00}},
    {"F10", {E + "[21~"}, {0x4400}},
    {"F11 F12", {E + "[23~" + E + "[24~"}, {0x8500, 0x8600}},
    {"shift F1", {E + "[1;2P"}, {0x5400}},
    {"shift F5", {E + "[15;2~"}, {0x5800}},
    {"shift F3 as F13", {E + "[25~"}, {0x5600}},
    {"shift F10 as F20", {E + "[34~"}, {0x5D00}},
    {"ctrl F10", {E + "[21;5~"}, {0x6700}},
    {"ctrl F1 rxvt", {E + "[11^"}, {0x5E00}},
    {"alt F4", {E + "[1;3S"}, {0x6B00}},
    {"alt F1 rxvt", {E + E + "[11~"}, {0x6800}},
    {"ctrl F12", {E + "[24;5~"}, {0x8A00}},
    {"shift F11", {E + "[23;2~"}, {0x8700}},
    // Alt with letters, digits, minus and equals.
    {"alt a", {E + "a"}, {0x1E00}},
    {"alt shift a", {E + "A"}, {0x1E00}},
    {"alt z", {E + "z"}, {0x2C00}},
    {"alt 1 and alt 0", {E + "1" + E + "0"}, {0x7800, 0x8100}},
    {"alt minus and equals", {E + "-" + E + "="}, {0x8200, 0x8300}},
    {"alt backspace and enter", {E + "\x7f" + E + "\r"}, {0x0E00, 0x1C00}},
    {"alt by meta bit", {"\xe1"}, {0x1E00}, false},
    {"alt 1 by meta bit", {"\xb1"}, {0x7800}, false},
    {"utf-8 still read without a utf-8 locale", {"\xc3\xa4"}, {0x0084}, false},
    // Cursor block.
    {"arrows CSI", {E + "[A" + E + "[B" + E + "[C" + E + "[D"}, {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"arrows SS3", {E + "OA" + E + "OB" + E + "OC" + E + "OD"}, {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"home end", {E + "[H" + E + "[F" + E + "OH" + E + "OF"}, {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"home end tilde",
     {E + "[1~" + E + "[4~" + E + "[7~" + E + "[8~"},
     {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"pgup pgdn", {E + "[5~" + E + "[6~"}, {0x4900, 0x5100}},
    {"ins del", {E + "[2~" + E + "[3~"}, {0x5200, 0x5300}},
    {"ctrl left right", {E + "[1;5D" + E + "[1;5C"}, {0x7300, 0x7400}},
    {"ctrl end home", {E + "[1;5F" + E + "[1;5H"}, {0x7500, 0x7700}},
    {"ctrl pgup pgdn", {E + "[5;5~" + E + "[6;5~"}, {0x8400, 0x7600}},
    {"ctrl arrows rxvt", {E + "Od" + E + "Oc"}, {0x7300, 0x7400}},
    {"alt up", {E + "[1;3A"}, {0x9800}},
    {"alt up rxvt", {E + E + "[A"}, {0x9800}},
    {"shift up is up", {E + "[1;2A" + E + "[a"}, {0x4800, 0x4800}},
    {"ctrl del", {E + "[3;5~"}, {0x9300}},
    {"shift tab", {E + "[Z"}, {0x0F00}},
    {"keypad enter and digit", {E + "OM" + E + "Oq"}, {0x1C0D, 0x4F31}},
    {"ctrl tab as CSI u", {E + "[9;5u"}, {0x9400}},
    {"ctrl tab as modifyOtherKeys", {E + "[27;5;9~"}, {0x9400}},
    {"alt a as CSI u", {E + "[97;3u"}, {0x1E00}},
    // UTF-8 to CP437.
    {"umlaut", {"\xc3\xa4"}, {0x0084}},
    {"box drawing", {"\xe2\x94\x80\xe2\x96\x91"}, {0x00C4, 0x00B0}},
    {"no glyph is a text key",
     {"\xe2\x82\xac"
      "a"},
     {kTextKey, 0x1E61}},
    {"control-range glyph is a text key, not a control", {"\xe2\x98\xba"}, {kTextKey}},
    {"bad utf-8 dropped",
     {"\xff"
      "a"},
     {0x1E61}},
    {"cut-off utf-8 dropped", {"\xe2\x94"}, {}},
    // Mixed and split input.
    {"keys around a sequence", {"ab" + E + "[Ac"}, {0x1E61, 0x3062, 0x4800, 0x2E63}},
    {"sequence split after ESC", {E, "[A"}, {0x4800}},
    {"sequence split in its parameters", {E + "[1;", "5C"}, {0x7400}},
    {"utf-8 split", {"\xc3", "\xa4"}, {0x0084}},
    {"esc then quickly a letter", {E, "x"}, {0x2D00}},
    {"esc bracket alone is alt bracket", {E + "["}, {0x1A00}},
    {"cut-off sequence dropped", {E + "[1;5"}, {}},
    {"unknown sequence dropped whole", {E + "[200~x"}, {0x2D78}},
    {"mouse report dropped", {E + "[<0;10;5Mq"}, {0x1071}},
    {"SS3 with more parameters than kept dropped", {E + "O;;;;;;P" + "q"}, {0x1071}},
    {"esc then ctrl key", {E + "\x01"}, {0x011B, 0x1E01}},
};

TEST(KeyDecoder, Table) {
  for (const Case& c : kCases) EXPECT_EQ(Decode(c), c.keys) << c.name;
}

// Typed characters as text: each key as its CP437 byte, a text key as its UTF-8 in [].
struct TextCase {
  const char* name;
  std::vector<std::string> reads;  // fed 5 ms apart, then the ESC delay runs out
  std::string typed;
  bool utf8 = true;
};

// Turns the keys of a row into one readable string. A key with no character is shown as its scan
// code in braces: Up is 0x4800, its low byte is 0, and 0x48 gives {72}.
std::string DecodeText(const TextCase& c) {
  KeyDecoder d(c.utf8);
  FeedAll(d, c.reads);
  std::string typed;
  while (d.HasKey()) {
    // KeyText speaks of the key taken last, so it has to be read before the next TakeKey.
    const std::uint16_t k = d.TakeKey();
    if (k == kTextKey)
      typed += "[" + std::string(d.KeyText()) + "]";
    else if ((k & 0xFF) != 0)
      typed += static_cast<char>(k & 0xFF);
    else
      typed += "{" + std::to_string(k >> 8) + "}";
  }
  return typed;
}

const TextCase kTextCases[] = {
    {"a word pasted in one read", {"a\u2014b\u20acc"}, "a[\u2014]b[\u20ac]c"},
    {"letters CP437 has are key words", {"\u00e9\u00fc\u00a3"}, "\x82\x81\x9C"},
    {"letters it lacks are text", {"\u0142\u0151"}, "[\u0142][\u0151]"},
    {"a wide character", {"\u4e2d\u6587"}, "[\u4e2d][\u6587]"},
    {"four bytes", {"x\U0001F600y"}, "x[\U0001F600]y"},
    {"control-range glyph", {"\u263a\u2022"}, "[\u263a][\u2022]"},
    {"between escape sequences", {"\u2014\x1b[A\u20ac\x1b"}, "[\u2014]{72}[\u20ac]\x1b"},
    {"split after the first byte",
     {"a\xe2",
      "\x80\x94"
      "b"},
     "a[\u2014]b"},
    {"split before the last byte", {"\xe2\x82", "\xac"}, "[\u20ac]"},
    {"split at every byte",
     {"\xf0", "\x9f", "\x98", "\x80", "\xe2", "\x80", "\x94"},
     "[\U0001F600][\u2014]"},
    {"split between two", {"\u2014", "\u20ac\u00e9"}, "[\u2014][\u20ac]\x82"},
    {"a host keyboard that is not UTF-8 too", {"\u2014a"}, "[\u2014]a", false},
    {"broken UTF-8 is still no text", {"\xe2\x80", "a\xed\xa0\x80\xc0\xaf"}, "a"},
};

TEST(KeyDecoder, CharactersWithoutAKeyWordAreTextKeys) {
  for (const TextCase& c : kTextCases) EXPECT_EQ(DecodeText(c), c.typed) << c.name;
}

// The text goes with its word: a text key taken unread costs no later one its text.
TEST(KeyDecoder, ATextKeyTakenUnreadTakesItsTextAlong) {
  KeyDecoder d;
  d.Feed("\u2014\u20ac", 0);
  EXPECT_EQ(d.TakeKey(), kTextKey);
  // The first text was never asked for. If texts were queued apart from their words, KeyText would
  // now give the dash and not the euro sign.
  EXPECT_EQ(d.TakeKey(), kTextKey);
  EXPECT_EQ(d.KeyText(), "\u20ac");
  EXPECT_FALSE(d.HasKey());
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  // With nothing waiting there is no deadline, which is reported as -1.
  EXPECT_EQ(d.DeadlineMs(0), -1);
  d.Feed("\x1b", 100);
  EXPECT_FALSE(d.HasKey());
  // The ESC came at 100 and may wait 50 ms, so at 110 there are 40 left.
  EXPECT_EQ(d.DeadlineMs(110), 40);
  // One millisecond early the ESC must still be held; at exactly 150 it is released.
  d.Tick(149);
  EXPECT_FALSE(d.HasKey());
  d.Tick(150);
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey(), 0x011B);
  EXPECT_EQ(d.DeadlineMs(150), -1);
}

TEST(KeyDecoder, LetterAfterTheDelayIsNotAlt) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  // The ESC is settled as a key of its own here, so the x gives 0x2D78 and not 0x2D00, the word
  // for Alt-x.
  d.Tick(60);
  d.Feed("x", 60);
  EXPECT_EQ(d.TakeKey(), 0x011B);
  EXPECT_EQ(d.TakeKey(), 0x2D78);
  EXPECT_FALSE(d.HasKey());
}

TEST(KeyDecoder, CompleteInputSetsNoDeadline) {
  KeyDecoder d;
  d.Feed("\x1b[", 0);
  // ESC and a bracket may be Alt-bracket or the start of a longer sequence, so they wait like a
  // lone ESC.
  EXPECT_EQ(d.DeadlineMs(0), 50);
  d.Feed("A", 20);
  EXPECT_EQ(d.DeadlineMs(20), -1);
  EXPECT_EQ(d.TakeKey(), 0x4800);
}

TEST(KeyDecoder, DeadlineRestartsForARemainderFromALaterRead) {
  KeyDecoder d;
  d.Feed("\x1b[", 0);
  d.Feed("Aq\x1b", 40);  // Up and q complete; the new ESC waits from 40
  EXPECT_EQ(d.DeadlineMs(40), 50);
  // Counted from the first read the 50 ms would be over at 60, but the ESC came at 40 and has
  // until 90.
  d.Tick(60);
  EXPECT_EQ(d.TakeKey(), 0x4800);
  EXPECT_EQ(d.TakeKey(), 0x1071);
  EXPECT_FALSE(d.HasKey());
  d.Tick(90);
  EXPECT_EQ(d.TakeKey(), 0x011B);
}

TEST(KeyDecoder, MetaByteWaitsWhileItMayBeginUtf8) {
  KeyDecoder d(false);
  d.Feed("\xe1", 0);  // Alt-a, or the first byte of a three-byte character
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.DeadlineMs(0), 50);
  // No further UTF-8 byte came in time, so the top bit counts as Alt: 0xE1 without it is 0x61, the
  // letter a.
  d.Tick(50);
  EXPECT_EQ(d.TakeKey(), 0x1E00);
}

}  // namespace
}  // namespace quillon
