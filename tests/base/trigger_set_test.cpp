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
