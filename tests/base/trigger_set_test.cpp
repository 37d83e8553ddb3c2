#include "base/trigger_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// The id returned for every byte of s, in order.
std::vector<int> FeedAll(TriggerSet& set, std::string_view s) {
  std::vector<int> ids;
  for (char c : s) ids.push_back(set.TriggerFeed(static_cast<std::uint8_t>(c)));
  return ids;
}

// The ids that were not 0, as (index, id) pairs.
std::vector<std::pair<int, int>> Hits(TriggerSet& set, std::string_view s) {
  std::vector<std::pair<int, int>> hits;
  const std::vector<int> ids = FeedAll(set, s);
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] != 0) hits.emplace_back(static_cast<int>(i), ids[i]);
  return hits;
}

TEST(TriggerSet, LaterSuffixPatternWinsAtTheFinalByte) {
  TriggerSet set;
  set.TriggerReset();
  set.TriggerAdd("NO CARRIER", 3);
  set.TriggerAdd("CARRIER", 9);
  EXPECT_EQ(Hits(set, "\r\nNO CARRIER\r\n"), (std::vector<std::pair<int, int>>{{11, 9}}));
}

TEST(TriggerSet, EarlierPatternWinsWhenAddedLast) {
  TriggerSet set;
  set.TriggerAdd("CARRIER", 9);
  set.TriggerAdd("NO CARRIER", 3);
  EXPECT_EQ(Hits(set, "NO CARRIER"), (std::vector<std::pair<int, int>>{{9, 3}}));
  // Only the suffix arrived: the longer pattern is incomplete.
  EXPECT_EQ(Hits(set, " CARRIER"), (std::vector<std::pair<int, int>>{{7, 9}}));
}

TEST(TriggerSet, IdOnlyAtTheCompletingByteOfEachOccurrence) {
  TriggerSet set;
  set.TriggerAdd("**EMSI_IRQ", 1);
  EXPECT_EQ(Hits(set, "xx**EMSI_IRQ8E08**EMSI_IRQ"),
            (std::vector<std::pair<int, int>>{{11, 1}, {25, 1}}));
}

TEST(TriggerSet, SetsKeepTheirOwnHistories) {
  TriggerSet a, b;
  a.TriggerAdd("CONNECT", 4);
  b.TriggerAdd("RING", 5);
  FeedAll(a, "CONN");
  FeedAll(b, "RIN");
  EXPECT_EQ(Hits(a, "ECT"), (std::vector<std::pair<int, int>>{{2, 4}}));
  EXPECT_EQ(Hits(b, "G"), (std::vector<std::pair<int, int>>{{0, 5}}));
}

TEST(TriggerSet, ClearHistoryForgetsAHalfReceivedPattern) {
  TriggerSet set;
  set.TriggerAdd("CONNECT", 4);
  FeedAll(set, "CONN");
  set.TriggerClearHistory();
  EXPECT_TRUE(Hits(set, "ECT").empty());
  EXPECT_EQ(Hits(set, "CONNECT"), (std::vector<std::pair<int, int>>{{6, 4}}));
}

TEST(TriggerSet, ResetForgetsPatterns) {
  TriggerSet set;
  set.TriggerAdd("OK", 2);
  set.TriggerReset();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_TRUE(Hits(set, "OK").empty());
}

TEST(TriggerSet, SixteenthAddIsIgnored) {
  TriggerSet set;
  for (int i = 1; i <= 15; ++i) set.TriggerAdd("P" + std::to_string(i) + "!", i);
  set.TriggerAdd("X", 16);
  EXPECT_EQ(set.Count(), 15);
  EXPECT_TRUE(Hits(set, "X").empty());
  for (int i = 1; i <= 15; ++i)
    EXPECT_EQ(
        Hits(set, "P" + std::to_string(i) + "!"),
        (std::vector<std::pair<int, int>>{{static_cast<int>(std::to_string(i).size()) + 1, i}}));
}

TEST(TriggerSet, EmptyPatternNeverMatchesAndZeroBytesCompleteNothing) {
  TriggerSet set;
  set.TriggerAdd("", 7);
  set.TriggerAdd("AB", 8);
  EXPECT_TRUE(Hits(set, std::string("\0\0B", 3)).empty());
  EXPECT_EQ(Hits(set, "AB"), (std::vector<std::pair<int, int>>{{1, 8}}));
}

TEST(TriggerSet, PatternIsCutToFortyCharacters) {
  TriggerSet set;
  const std::string forty(40, 'a');
  set.TriggerAdd(forty + "b", 3);
  // The cut pattern is complete at the fortieth "a"; the "b" is not watched.
  EXPECT_EQ(Hits(set, forty + "b"), (std::vector<std::pair<int, int>>{{39, 3}}));
}

TEST(TriggerSet, MatchesAcrossTheRingWrap) {
  TriggerSet set;
  set.TriggerAdd("WRAPPED", 6);
  FeedAll(set, std::string(253, '.'));
  EXPECT_EQ(Hits(set, "WRAPPED"), (std::vector<std::pair<int, int>>{{6, 6}}));
  EXPECT_TRUE(set.HistoryEndsWith("PPED"));
  EXPECT_FALSE(set.HistoryEndsWith("PPE"));
}

TEST(TriggerSet, ThreeCaretXPairsWatchThreeCanBytes) {
  TriggerSet set;
  set.TriggerAdd(DecodeCaretNotation("^X^X^X"), 4);
  EXPECT_EQ(Hits(set, "a\x18\x18\x18\x18"), (std::vector<std::pair<int, int>>{{3, 4}, {4, 4}}));
}

// The hits of s fed in blocks of the given sizes (the last one repeats), each block scanned
// and recorded up to its first hit, the rest of it scanned again, as the main loop does.
std::vector<std::pair<int, int>> BlockHits(TriggerSet& set, std::string_view s,
                                           std::vector<std::size_t> sizes) {
  std::vector<std::pair<int, int>> hits;
  const auto* data = reinterpret_cast<const std::uint8_t*>(s.data());
  std::size_t at = 0, block = 0;
  while (at < s.size()) {
    const std::size_t size = std::min(sizes[std::min(block++, sizes.size() - 1)], s.size() - at);
    for (std::size_t end = at + size; at < end;) {
      std::uint8_t id = 0;
      const std::size_t hit = set.TriggerScan({data + at, end - at}, id);
      const std::size_t taken = hit < end - at ? hit + 1 : end - at;
      EXPECT_EQ(id != 0, hit < end - at);
      if (id != 0) hits.emplace_back(static_cast<int>(at + hit), id);
      set.TriggerRecord({data + at, taken});
      at += taken;
    }
  }
  return hits;
}

// Scanning and recording blocks finds every pattern at the byte where feeding the bytes
// one at a time finds it, wherever the blocks begin and end: patterns that begin in one
// block and end in the next, patterns that end inside others, a shared first byte (the
// EMSI strings) and first bytes of their own, zero bytes, a cleared history.
TEST(TriggerSet, BlocksHitWhereSingleBytesHit) {
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const std::string alphabet("*EMSI_Q\0x", 10);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool shared = round % 2 == 0;
    std::vector<std::string> patterns;
    for (std::size_t k = 0, count = 1 + next() % 8; k < count; ++k) {
      std::string p = shared ? "*" : "";
      for (std::size_t i = 0, len = 1 + next() % 6; i < len; ++i)
        p += alphabet[next() % alphabet.size()];
      patterns.push_back(p);
    }
    std::string stream;
    for (std::size_t i = 0, len = 200 + next() % 600; i < len; ++i)
      stream += next() % 4 == 0 ? patterns[next() % patterns.size()]
                                : std::string(1, alphabet[next() % alphabet.size()]);
    TriggerSet bytes, blocks;
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      bytes.TriggerAdd(patterns[k], static_cast<std::uint8_t>(k + 1));
      blocks.TriggerAdd(patterns[k], static_cast<std::uint8_t>(k + 1));
    }
    const std::size_t cut = next() % stream.size();
    const std::string_view before = std::string_view(stream).substr(0, cut);
    const std::string_view after = std::string_view(stream).substr(cut);
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 6; ++i) sizes.push_back(1 + next() % 40);
    if (round % 3 == 0) sizes = {4096};
    std::vector<std::pair<int, int>> expected = Hits(bytes, before);
    std::vector<std::pair<int, int>> got = BlockHits(blocks, before, sizes);
    ASSERT_EQ(got, expected);
    if (round % 5 == 0) {
      bytes.TriggerClearHistory();
      blocks.TriggerClearHistory();
    }
    expected = Hits(bytes, after);
    got = BlockHits(blocks, after, sizes);
    ASSERT_EQ(got, expected);
  }
}

TEST(TriggerSet, BlockScanOfTheEmsiAndAutodetectStrings) {
  TriggerSet set;
  set.TriggerAdd("**EMSI_IRQ", 1);
  set.TriggerAdd("**EMSI_REQ", 2);
  set.TriggerAdd(
      "**\x18"
      "B00",
      3);
  const std::string board = std::string(5000, '*') + "**EMSI_REQ" + std::string(3000, 'x');
  // Split inside the string, and whole in one block.
  for (const std::vector<std::size_t>& sizes :
       {std::vector<std::size_t>{5004, 4096}, std::vector<std::size_t>{4096}}) {
    TriggerSet s = set;
    s.TriggerClearHistory();
    EXPECT_EQ(BlockHits(s, board, sizes), (std::vector<std::pair<int, int>>{{5009, 2}}));
  }
  // A zero byte in the history after a clear completes a pattern that holds one.
  TriggerSet zero;
  zero.TriggerAdd(std::string("\0\0Z", 3), 5);
  EXPECT_EQ(BlockHits(zero, "Z", {1}), (std::vector<std::pair<int, int>>{{0, 5}}));
}

TEST(DecodeCaretNotation, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"^M", "\r"},
      {"^[", "\x1B"},
      {"^a", "\x01"},
      {"^^", "\x1E"},
      {"x^", "x^"},
      {"^", "^"},
      {"**^XB00",
       "**\x18"
       "B00"},
      {"^x^x^x", "\x18\x18\x18"},
      {"^1", "\xF1"},
      {std::string(39, 'a') + "^M", std::string(39, 'a') + "^"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCaretNotation(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quillon
