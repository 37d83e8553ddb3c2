#include "transfer/progress.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace quillon {
namespace {

// What lrzsz wrote to its standard error (a pseudo-terminal) in real transfers.
std::string Recorded(const std::string& name) {
  return ReadFile(std::string(QUILLON_SOURCE_DIR) + "/tests/transfer/recorded/" + name);
}

TEST(DriverProgress, RecordedTransfersGiveTheirFilesAndFigures) {
  struct Case {
    const char* file;
    std::vector<FileDone> files;
    std::string lastName;
    bool diskFull;
  } cases[] = {
      {"rz_two_files.txt", {{"first.bin", 30000}, {"second.txt", 6}}, "second.txt", false},
      {"sz_two_files.txt", {{"first.bin", 30000}, {"second.txt", 6}}, "second.txt", false},
      {"rx_one_file.txt", {{"x.bin", 1024}}, "x.bin", false},
      {"sx_one_file.txt", {{"x.bin", 1024}}, "x.bin", false},
      {"rz_escape_name.txt",
       {{"a\x1b]0;PWNED\x07"
         "b",
         2}},
       "a\x1b]0;PWNED\x07"
       "b",
       false},
      {"rz_disk_full.txt", {}, "big.bin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = Recorded(c.file);
    ASSERT_FALSE(bytes.empty());
    // Whole, and in the small pieces a pseudo-terminal may hand over.
    for (const std::size_t piece : {bytes.size(), std::size_t{7}}) {
      DriverProgress g;
      for (std::size_t at = 0; at < bytes.size(); at += piece) g.Feed(bytes.substr(at, piece));
      ASSERT_EQ(g.files().size(), c.files.size());
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        EXPECT_EQ(g.files()[i].name, c.files[i].name);
        EXPECT_EQ(g.files()[i].bytes, c.files[i].bytes) << c.files[i].name;
      }
      EXPECT_EQ(g.name(), c.lastName);
      EXPECT_EQ(g.diskFull(), c.diskFull);
      EXPECT_TRUE(g.begun()) << piece;
    }
  }
}

// A small file goes in one figure without its total: once done, its total is what it came
// to, so the bar is full.
TEST(DriverProgress, AFileDoneInOneFigureHasItsTotal) {
  DriverProgress g;
  g.Feed("Sending: lines.txt\r\n\rBytes Sent:    800   BPS:117183                \r\n");
  ASSERT_EQ(g.files().size(), 1u);
  EXPECT_EQ(g.done(), 800);
  EXPECT_EQ(g.total(), 800);
}

TEST(DriverProgress, FiguresMidTransfer) {
  DriverProgress g;
  EXPECT_FALSE(g.begun());
  g.Feed("rz waiting to receive.\r          \rReceiving: big.bin\r\n");
  EXPECT_TRUE(g.begun());
  EXPECT_EQ(g.name(), "big.bin");
  EXPECT_EQ(g.done(), -1);
  // The newest figure stands unended until the next one starts with CR.
  g.Feed("\rBytes received:   10240/ 300000   BPS:7502 ETA 00:39  ");
  EXPECT_EQ(g.done(), 10240);
  EXPECT_EQ(g.total(), 300000);
  EXPECT_EQ(g.rate(), 7502);
  EXPECT_EQ(g.secondsLeft(), 39);
  EXPECT_TRUE(g.files().empty());
  // A figure cut in the middle is not read until it is whole.
  g.Feed("\rBytes received:   2");
  EXPECT_EQ(g.done(), 10240);
  g.Feed("0480/ 300000   BPS:7600 ETA 01:05  ");
  EXPECT_EQ(g.done(), 20480);
  EXPECT_EQ(g.secondsLeft(), 65);
  g.Feed("\rBytes received:  300000/ 300000   BPS:7700                \r\r\n");
  ASSERT_EQ(g.files().size(), 1u);
  EXPECT_EQ(g.files()[0].bytes, 300000);
  EXPECT_EQ(g.filesDone(), 1u);
  g.Feed("\r\r\nTransfer complete\r\n");
  ASSERT_EQ(g.messages().size(), 2u);
  EXPECT_EQ(g.messages().back(), "Transfer complete");
}

TEST(DriverProgress, WhatIsKeptIsBounded) {
  DriverProgress g;
  g.Feed("Receiving: " + std::string(100000, 'n') + "\r\n");
  EXPECT_LE(g.name().size(), DriverProgress::kNameMax);
  for (int i = 0; i < 100; ++i) g.Feed("message " + std::to_string(i) + "\n");
  EXPECT_EQ(g.messages().size(), DriverProgress::kMessagesKept);
  EXPECT_EQ(g.messages().back(), "message 99");
  for (int i = 0; i < 200; ++i)
    g.Feed("Receiving: f" + std::to_string(i) + "\r\nBytes received: 1/ 1   BPS:1 \r\n");
  EXPECT_EQ(g.files().size(), DriverProgress::kFilesKept);
  EXPECT_EQ(g.filesDone(), 200u);
  EXPECT_EQ(g.files().back().name, "f199");
  // Figures too large for any file do not overflow.
  g.Feed("Bytes received: 99999999999999999999999/ 1   BPS:1 ETA 00:00\r");
  EXPECT_GT(g.done(), 0);
}

}  // namespace
}  // namespace quillon
