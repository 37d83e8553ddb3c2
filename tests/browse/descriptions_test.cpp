#include "browse/descriptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(Descriptions, ListNames) {
  const struct {
    const char* name;
    bool list;
  } cases[] = {
      {"0000ABCD.I01", true},  {"README.I01", false},   {"12345.I01", false},
      {"0000abcd.i02", true},  {"0000ABCD.TXT", false}, {"0000ABCDE.I01", false},
      {"0000ABCG.I01", false}, {"DEADBEEF.I", true},    {"DEADBEEF.IXYZ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDescriptionList(c.name), c.list) << c.name;
}

TEST(Descriptions, Cleaning) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Two words [abc] (v1.2)", "Two words"},
      {"Keep (abcdefghi) this", "Keep (abcdefghi) this"},  // closes 10 after the opening
      {"Six (12345) gone", "Six  gone"},
      {"Seven (123456) kept", "Seven (123456) kept"},
      {"{x}start", "start"},
      {"   padded   ", "padded"},
      {"(open only", "(open only"},
      {"a ) before ( after", "a ) before ( after"},  // the first ")" lies before the "("
      {"[]empty", "empty"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanDescription(c.in), c.out) << c.in;
}

struct ImportEnv {
  TempDir tmp;
  std::string dl = tmp.dir() + "dl/";
  ScreenEnv screen;
  std::vector<std::pair<std::string, std::string>> logged;
  ImportEnv() {
    fs::create_directory(tmp.path / "dl");
    tmp.Write("x", "outside the download directory");
    tmp.Write("dl/File1.zip", "1");
    tmp.Write("dl/second.arj", "2");
    tmp.Write("dl/long linux name.tar.gz", "3");
  }
  void Check() {
    CheckDownloads(screen.fp.dos, screen.fp.console, dl,
                   [&](const std::string& n, const std::string& d) { logged.emplace_back(n, d); });
  }
};

TEST(Descriptions, DownloadListsAreImportedAndRemoved) {
  ImportEnv e;
  e.tmp.Write("dl/DESCRIPT.ION", "OLD.TXT was here\r\n");
  e.tmp.Write("dl/0000ABCD.I01",
              "File1.zip Great stuff [3] (v1.2)\r\n"
              "missing.zip Not in the directory\r\n"
              "../x Escapes the directory\r\n"
              "dl/second.arj With a path\r\n"
              "second.arj " +
                  std::string(60, 'y') +
                  "\n"
                  "\"long linux name.tar.gz\" Quoted\r\n");
  e.tmp.Write("dl/README.I01", "File1.zip not a list\r\n");
  e.tmp.Write("dl/12345.I01", "File1.zip not a list\r\n");
  e.Check();
  EXPECT_EQ(e.tmp.Read("dl/DESCRIPT.ION"),
            "OLD.TXT was here\r\n"
            "FILE1.ZIP Great stuff\r\n"
            "SECOND.ARJ " +
                std::string(40, 'y') +
                "\r\n"
                "\"LONG LINUX NAME.TAR.GZ\" Quoted\r\n");
  EXPECT_FALSE(e.tmp.Has("dl/0000ABCD.I01"));
  EXPECT_TRUE(e.tmp.Has("dl/README.I01"));
  EXPECT_TRUE(e.tmp.Has("dl/12345.I01"));
  EXPECT_EQ(e.tmp.Read("x"), "outside the download directory");
  ASSERT_EQ(e.logged.size(), 3u);
  EXPECT_EQ(e.logged[0], std::make_pair(std::string("FILE1.ZIP"), std::string("Great stuff")));
  EXPECT_EQ(e.screen.fp.video.Dump().substr(0, 22), "Checking: 0000ABCD.I01");

  // What was written reads back, the quoted long name included.
  const auto read = ReadDescriptions(e.screen.fp.dos, e.dl);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[3].first, "LONG LINUX NAME.TAR.GZ");
  EXPECT_EQ(read[3].second, "Quoted");
}

TEST(Descriptions, TurnedOffNothingIsTouched) {
  ImportEnv e;
  e.tmp.Write("dl/0000ABCD.I01", "File1.zip Great stuff\r\n");
  setenv("QUILLON_DESCRIPTIONS", "off", 1);
  e.Check();
  unsetenv("QUILLON_DESCRIPTIONS");
  EXPECT_TRUE(e.tmp.Has("dl/0000ABCD.I01"));
  EXPECT_FALSE(e.tmp.Has("dl/DESCRIPT.ION"));
  EXPECT_TRUE(e.logged.empty());
}

TEST(Descriptions, UnwritableDescriptionFileKeepsTheList) {
  ImportEnv e;
  fs::create_directory(e.tmp.path / "dl" / "DESCRIPT.ION");  // cannot be opened as a file
  e.tmp.Write("dl/0000ABCD.I01", "File1.zip Great stuff\r\n");
  EXPECT_NE(ImportDescriptions(e.screen.fp.dos, e.dl, "0000ABCD.I01", nullptr), 0);
  EXPECT_TRUE(e.tmp.Has("dl/0000ABCD.I01"));
}

}  // namespace
}  // namespace quillon
