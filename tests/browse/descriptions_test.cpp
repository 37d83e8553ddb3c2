/*
 * Checks how lists of file descriptions in a download directory are recognised, cleaned and merged
 * into DESCRIPT.ION. ImportEnv builds a real directory; a test adds a list, runs CheckDownloads
 * over the directory or ImportDescriptions on one list, then compares the files on disk and the
 * pairs handed to the callback. A list is expected to vanish after a successful import and to stay
 * after a failed or stopped one.
 */
#include "browse/descriptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "screen_env.h"
#include "temp_dir.h"
#include "virtual_idle.h"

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

// A bracketed part goes only if its closing bracket is near: in (12345) it lies 6 places after the
// opening and the part is cut, in (123456) it lies 7 places after and stays. The blanks on both
// sides of a cut remain, hence two in the Six row; blanks at the ends are trimmed.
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
  // Built from tmp, so tmp must stay declared above it: members are initialised in declaration
  // order.
  std::string dl = tmp.dir() + "dl/";
  ScreenEnv screen;
  // Pairs of name and description in the order reported; they add up over repeated calls of
  // Check().
  std::vector<std::pair<std::string, std::string>> logged;
  ImportEnv() {
    fs::create_directory(tmp.path / "dl");
    // Target of the "../x" list line. It exists, so that line cannot be dropped merely for want of
    // a file.
    tmp.Write("x", "outside the download directory");
    tmp.Write("dl/File1.zip", "1");
    tmp.Write("dl/second.arj", "2");
    tmp.Write("dl/long linux name.tar.gz", "3");
  }
  void Check() {
    CheckDownloads(
        screen.fp.dos, screen.fp.console, dl,
        [&](const std::string& n, const std::string& d) { logged.emplace_back(n, d); },
        screen.idle);
  }
};

TEST(Descriptions, DownloadListsAreImportedAndRemoved) {
  ImportEnv e;
  e.tmp.Write("dl/DESCRIPT.ION", "OLD.TXT was here\r\n");
  // Three of the six lines survive: missing.zip has no file, and "../x" and "dl/second.arj" carry
  // a path. The 60 y's are cut to 40, and a bare line feed ends a line as well as CR LF does.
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
  // New lines follow the old one, with names in upper case and CR LF at each end, whatever the
  // list used.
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
  // The variable holds for the whole process; left set, it would turn the import off for later
  // tests too.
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
  // Nonzero reports the failure. The list has to survive it, or descriptions that were not stored
  // would be lost.
  EXPECT_NE(ImportDescriptions(e.screen.fp.dos, e.screen.idle, e.dl, "0000ABCD.I01", nullptr), 0);
  EXPECT_TRUE(e.tmp.Has("dl/0000ABCD.I01"));
}

// A board's list with escape sequences and names it should not have: the description
// file gets blanks for the control characters, and no line for a name with one.
TEST(Descriptions, ControlCharactersNeverReachTheDescriptionFile) {
  ImportEnv e;
  e.tmp.Write("dl/PAYLOAD", "p");
  // The second line starts with NUL bytes, which would end a string built from the literal alone,
  // so the length is given: 32 + 19 + 14 + 25 = 90.
  e.tmp.Write("dl/0000ABCD.I01", std::string("PAYLOAD \x1B]0;X\a evil\rFORGED\x1B[2K\r\n"
                                             "\0\0\0 names nothing\r\n"
                                             "File1.zip\x1B x\r\n"
                                             "second.arj Shown\x04hidden\r\n",
                                             90));
  e.Check();
  // Escape, bell and the lone CR each became a blank, and the blank at the start was trimmed; the
  // bell's blank and the one before "evil" make two. The \x04 ends its description instead.
  // File1.zip exists, but the escape inside the listed name drops that line.
  EXPECT_EQ(e.tmp.Read("dl/DESCRIPT.ION"),
            "PAYLOAD ]0;X  evil FORGED [2K\r\n"
            "SECOND.ARJ Shown\r\n");
  ASSERT_EQ(e.logged.size(), 2u);
  EXPECT_EQ(e.logged[0].second, "]0;X  evil FORGED [2K");
}

// A name listed twice keeps its first description; a list brought again adds nothing.
TEST(Descriptions, DuplicatesAreSkipped) {
  ImportEnv e;
  std::string list;
  for (int i = 0; i < 500; ++i) list += "file1.zip Copy " + std::to_string(i) + "\r\n";
  e.tmp.Write("dl/0000ABCD.I01", list + "second.arj Two\r\n");
  e.Check();
  const std::string once = "FILE1.ZIP Copy 0\r\nSECOND.ARJ Two\r\n";
  EXPECT_EQ(e.tmp.Read("dl/DESCRIPT.ION"), once);
  e.tmp.Write("dl/0000ABCD.I02", list + "second.arj Two\r\n");
  e.Check();
  EXPECT_EQ(e.tmp.Read("dl/DESCRIPT.ION"), once);
  // Counts both imports together: two pairs from the first, none from the second.
  EXPECT_EQ(e.logged.size(), 2u);
}

// Only the first 1000 lines of a list are looked at.
TEST(Descriptions, AListGivesAtMostItsFirstThousandLines) {
  ImportEnv e;
  std::string list;
  for (int i = 0; i < 1200; ++i) {
    const std::string name = "F" + std::to_string(i);
    // A line counts only if its file exists, so each of the 1200 names gets one.
    e.tmp.Write("dl/" + name, "x");
    list += name + " d\r\n";
  }
  e.tmp.Write("dl/0000ABCD.I01", list);
  e.Check();
  EXPECT_EQ(e.logged.size(), kListLinesMax);
  EXPECT_EQ(e.logged.back().first, "F999");
  EXPECT_FALSE(e.tmp.Has("dl/0000ABCD.I01"));
}

// Files that never end, never open or are far too big: nothing waits, nothing grows.
TEST(Descriptions, FifosLinksAndHugeFilesAreReadSafely) {
  {
    SCOPED_TRACE("FIFO as the list and as the description file");
    ImportEnv e;
    // No process opens the other end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(e.tmp.File("dl/0000ABCD.I01").c_str(), 0600), 0);
    EXPECT_NE(ImportDescriptions(e.screen.fp.dos, e.screen.idle, e.dl, "0000ABCD.I01", nullptr), 0);
    fs::remove(e.tmp.File("dl/0000ABCD.I01"));
    e.tmp.Write("dl/0000ABCD.I01", "File1.zip Great stuff\r\n");
    ASSERT_EQ(mkfifo(e.tmp.File("dl/DESCRIPT.ION").c_str(), 0600), 0);
    EXPECT_NE(ImportDescriptions(e.screen.fp.dos, e.screen.idle, e.dl, "0000ABCD.I01", nullptr), 0);
    EXPECT_TRUE(e.tmp.Has("dl/0000ABCD.I01"));
    EXPECT_TRUE(ReadDescriptions(e.screen.fp.dos, e.dl).empty());
  }
  {
    SCOPED_TRACE("/dev/zero behind links");
    ImportEnv e;
    fs::create_symlink("/dev/zero", e.tmp.File("dl/DESCRIPT.ION"));
    EXPECT_TRUE(ReadDescriptions(e.screen.fp.dos, e.dl).empty());
    e.tmp.Write("dl/0000ABCD.I01", "File1.zip Great stuff\r\n");
    EXPECT_NE(ImportDescriptions(e.screen.fp.dos, e.screen.idle, e.dl, "0000ABCD.I01", nullptr), 0);
    fs::remove(e.tmp.File("dl/DESCRIPT.ION"));
    fs::remove(e.tmp.File("dl/0000ABCD.I01"));
    fs::create_symlink("/dev/zero", e.tmp.File("dl/0000ABCD.I01"));
    EXPECT_NE(ImportDescriptions(e.screen.fp.dos, e.screen.idle, e.dl, "0000ABCD.I01", nullptr), 0);
  }
  {
    SCOPED_TRACE("a description file of 1 GB, a list of 400 MB without a line end");
    ImportEnv e;
    e.tmp.Write("dl/DESCRIPT.ION", "FILE1.ZIP First\r\n");
    // Extends the file with NUL bytes that normally take no disk space, so the huge sizes here
    // cost little.
    ASSERT_EQ(truncate(e.tmp.File("dl/DESCRIPT.ION").c_str(), 1LL << 30), 0);
    const auto read = ReadDescriptions(e.screen.fp.dos, e.dl);
    ASSERT_EQ(read.size(), 2u);  // the line, then 1 MiB of NUL bytes as one line
    EXPECT_EQ(read[0].second, "First");
    EXPECT_EQ(read[1].first.size(), 80u);
    e.tmp.Write("dl/0000ABCD.I01", "second.arj ");
    ASSERT_EQ(truncate(e.tmp.File("dl/0000ABCD.I01").c_str(), 400LL << 20), 0);
    fs::remove(e.tmp.File("dl/DESCRIPT.ION"));
    EXPECT_EQ(ImportDescriptions(e.screen.fp.dos, e.screen.idle, e.dl, "0000ABCD.I01", nullptr), 0);
    // The one line, cut to 255 characters: its NUL bytes became blanks and went.
    EXPECT_EQ(e.tmp.Read("dl/DESCRIPT.ION"), "SECOND.ARJ \r\n");
    EXPECT_FALSE(e.tmp.Has("dl/0000ABCD.I01"));
  }
}

// A stop request ends the import between lines; the list stays for the next time.
TEST(Descriptions, AStopRequestEndsTheImport) {
  ImportEnv e;
  std::string list;
  for (int i = 0; i < 200; ++i) list += "File1.zip d\r\n";
  e.tmp.Write("dl/0000ABCD.I01", list);
  VirtualIdle idle(e.screen.fp.clock);
  // Set before the call, so the import meets the request while it works and leaves by the
  // exception.
  idle.stop = true;
  EXPECT_THROW(ImportDescriptions(e.screen.fp.dos, idle, e.dl, "0000ABCD.I01", nullptr),
               StopUnwind);
  EXPECT_TRUE(e.tmp.Has("dl/0000ABCD.I01"));
}

}  // namespace
}  // namespace quillon
