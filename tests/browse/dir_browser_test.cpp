/*
 * Drives the directory browser with scripted keys over real temporary directories and checks what
 * it returns and draws. BuildDirList fills a DirList, which BrowseDirectory then shows until a key
 * ends it; the result is a path, "@" plus the list file's path for tagged files, or empty. Where a
 * test must look at the screen midway, it queues a step in idle.steps, which runs while the
 * browser waits for input; the step reads the screen and types the next keys. Without such keys
 * the browser would have nothing to go on with.
 */
#include "browse/dir_browser.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>

#include "key_script.h"
#include "screen/utils.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// (DIR UP), SUB, then the files: a-very-long-..., alpha.txt, beta.bin, delta.doc, gamma.dat.
struct BrowserEnv : ScreenEnv {
  TempDir tmp;
  // Lies in the browsed directory itself; a test can tell from its absence that no tag list was
  // written.
  std::string listFile = tmp.dir() + "UPLOAD.$T$";
  BrowserEnv() {
    fs::create_directory(tmp.path / "SUB");
    // The sizes pin the Kb column: 1000 bytes show as 0 Kb and 2048 as 2 Kb, so the division by
    // 1024 rounds down.
    tmp.Write("alpha.txt", std::string(1000, 'a'));
    tmp.Write("beta.bin", std::string(2048, 'b'));
    tmp.Write("gamma.dat", "g");
    tmp.Write("Delta.doc", "d");
    tmp.Write("a-very-long-linux-file-name.tar.gz", "z");
  }
  // keys: a key script (key_script.h).
  std::string Browse(const std::string& keys, bool tagging, DirList& list) {
    // Queued before the browser starts; it takes them from the keyboard as if they were typed.
    TypeKeys(fp.keyboard, keys);
    BuildDirList(fp.dos, tmp.dir(), "*.*", listFile, tagging, list);
    return BrowseDirectory(wm, list);
  }
};

TEST(DirBrowser, PickResults) {
  // The cursor starts on (DIR UP), entry 0, so two Downs reach the first file and four reach
  // beta.bin. Space tags without moving: in the first row each tag needs its own Down. With
  // tagging off, Space changes nothing. F10 on SUB gives an empty result, and on a file without
  // tags it picks that file. In the last row three Ups from entry 2 stop at 0, so three Downs end
  // on alpha.txt, entry 3.
  struct Case {
    const char* keys;
    bool tagging;
    std::string result;  // "@" for the list file; else a name in the directory, or empty
  } cases[] = {
      {"<Down><Down> <Down> <Down> <Down><Enter>", true, "@"},
      {"<Down><Down><Down><Down><Enter>", true, "beta.bin"},
      {"<Down><Down> <Enter>", false, "a-very-long-linux-file-name.tar.gz"},
      {"<Down><F10>", false, ""},
      {"<Down><Down><Down><Down><F10>", true, "beta.bin"},
      {"<Down><Down><Esc>", true, ""},
      {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Enter>", false,
       "gamma.dat"},  // Down stops at the last entry
      {"<Down><Down><Up><Up><Up><Down><Down><Down><Enter>", false, "alpha.txt"},
  };
  for (const Case& c : cases) {
    BrowserEnv e;
    DirList list;
    const std::string result = e.Browse(c.keys, c.tagging, list);
    if (c.result == "@") {
      EXPECT_EQ(result, "@" + e.listFile) << c.keys;
      std::string expected;
      // The list file holds full paths in listing order, each ended by CR LF.
      for (const char* name : {"a-very-long-linux-file-name.tar.gz", "alpha.txt", "beta.bin"})
        expected += e.tmp.dir() + name + "\r\n";
      EXPECT_EQ(e.tmp.Read("UPLOAD.$T$"), expected);
    } else {
      EXPECT_EQ(result, c.result.empty() ? "" : e.tmp.dir() + c.result) << c.keys;
      EXPECT_FALSE(e.tmp.Has("UPLOAD.$T$")) << c.keys;
    }
    // A key left over would mean that the browser ended earlier than the script intended.
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u) << c.keys;
    EXPECT_FALSE(list.built) << "the entries are released at the end";
  }
}

TEST(DirBrowser, ListShowsDirectoriesFirstSizesAndCutNames) {
  BrowserEnv e;
  // Names here are in upper case while the files are not, so the lookup has to ignore case. The 60
  // x's are cut to 40, and \x04 ends a description.
  e.tmp.Write("DESCRIPT.ION",
              "ALPHA.TXT The first letter\r\n"
              "NOTHERE.ZIP Nobody reads this\r\n"
              "BETA.BIN " +
                  std::string(60, 'x') +
                  "\r\n"
                  "GAMMA.DAT cut here\x04 not shown\r\n");
  std::vector<std::string> rows;
  // Browse gets no keys below, so the browser has drawn its list and is waiting when this step
  // copies the screen. Esc then ends it.
  e.idle.steps.push_back([&] {
    for (int r = 0; r < 25; ++r) rows.push_back(e.fp.video.RowText(r));
    e.fp.keyboard.Type(key::Esc);
  });
  DirList list;
  e.Browse("", true, list);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[1].find("(Directory)"), std::string::npos) << rows[1];
  // Tag column, name cut or padded to 12, then "   <DIR>  " or size and "Kb ".
  auto line = [](std::string name, int kb, const std::string& description) {
    // For the long name this leaves "a-very-long-", exactly 12 characters.
    name.resize(12, ' ');
    return "   " + name + (kb < 0 ? "   <DIR>  " : " " + IntToStr(kb, 5) + "Kb ") + description;
  };
  const std::string expected[] = {
      line("(DIR UP)", -1, ""),
      line("SUB", -1, ""),
      line("a-very-long-linux-file-name.tar.gz", 0, ""),
      line("alpha.txt", 0, "The first letter"),
      line("beta.bin", 2, std::string(40, 'x')),
      line("Delta.doc", 0, ""),
      line("gamma.dat", 0, "cut here"),
  };
  for (int i = 0; i < 7; ++i) {
    const std::string& want = expected[i];
    // Entries start at row 2, and column 0 is left out. The five blanks after the text prove that
    // nothing follows it, such as a 41st x or "not shown".
    EXPECT_EQ(rows[2 + i].substr(1, want.size() + 5), want + "     ") << i;
  }
  // Seven entries fill rows 2 to 8, so row 9 has to be empty.
  EXPECT_EQ(rows[9].substr(1, 40), std::string(40, ' '));
}

TEST(DirBrowser, SixHundredFilesListFiveHundredTwelve) {
  ScreenEnv e;
  TempDir tmp;
  fs::create_directory(tmp.path / "ADIR");
  fs::create_directory(tmp.path / "SUB");
  // Zero padding makes the name order equal the number order, so the last file kept can be
  // predicted.
  for (int i = 0; i < 600; ++i) tmp.Write("f" + IntToStrZ(i, 3), "");
  DirList list;
  BuildDirList(e.fp.dos, tmp.dir(), "*.*", "", false, list);
  ASSERT_EQ(list.entries.size(), kDirListMax);
  EXPECT_EQ(list.entries[0].name, kDirUp);
  EXPECT_EQ(list.entries[1].name, "ADIR");
  EXPECT_EQ(list.entries[2].name, "SUB");
  EXPECT_EQ(list.entries[3].name, "f000");
  // (DIR UP) and two directories take 3 of the 512 places, which leaves 509 files: f000 to f508.
  EXPECT_EQ(list.entries.back().name, "f508");
  for (std::size_t i = 3; i < list.entries.size(); ++i) EXPECT_FALSE(list.entries[i].directory);
}

TEST(DirBrowser, DirUpReturnsToTheParentAndRootHasNone) {
  BrowserEnv e;
  e.tmp.Write("SUB/inner.txt", "i");
  // Into SUB, look, back up with (DIR UP), look, leave.
  std::string inSub, backUp;
  // Row 2 holds (DIR UP) in both directories, so row 3 shows the first real entry: inner.txt in
  // SUB, then SUB in the parent. Enter alone goes back up, because the cursor starts on (DIR UP)
  // again after the change.
  e.idle.steps.push_back([&] {
    inSub = e.fp.video.RowText(3);
    e.fp.keyboard.Type(key::Enter);
  });
  e.idle.steps.push_back([&] {
    backUp = e.fp.video.RowText(3);
    e.fp.keyboard.Type(key::Esc);
  });
  DirList list;
  e.Browse("<Down><Enter>", false, list);
  EXPECT_NE(inSub.find("inner.txt"), std::string::npos) << inSub;
  EXPECT_NE(backUp.find("SUB"), std::string::npos) << backUp;
  // The list's path follows the browser, so after going down and up it is the starting directory
  // again.
  EXPECT_EQ(list.path, e.tmp.dir());

  DirList root;
  BuildDirList(e.fp.dos, "/", "*.*", "", false, root);
  for (const DirEntry& entry : root.entries) EXPECT_NE(entry.name, kDirUp);
}

TEST(DirBrowser, FileInfoAndHelpWindows) {
  BrowserEnv e;
  std::tm when{};
  when.tm_year = 2024 - 1900;
  // Months count from 0, so 2 is March, shown below as "05 Mar 2024".
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  // DOS file times count in steps of two seconds, so 9 is expected on the screen as 08.
  when.tm_sec = 9;
  // Lets mktime decide about summer time. The time is built as local time, so the expected text
  // does not depend on the zone the test runs in.
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  const timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes((e.tmp.dir() + "alpha.txt").c_str(), times), 0);
  std::string info, dirInfo, help;
  e.idle.steps.push_back([&] {
    info = e.fp.video.Dump();
    e.fp.keyboard.Type(key::Enter);  // leaves the info window
    // From alpha.txt, entry 3, two Ups lead to SUB, entry 1, for the directory's window.
    e.fp.keyboard.Extended(scan::Up);
    e.fp.keyboard.Extended(scan::Up);
    e.fp.keyboard.Type('+');
  });
  e.idle.steps.push_back([&] {
    dirInfo = e.fp.video.Dump();
    e.fp.keyboard.Type(key::Enter);
    e.fp.keyboard.Extended(scan::F1);
  });
  e.idle.steps.push_back([&] {
    help = e.fp.video.Dump();
    e.fp.keyboard.Type(key::Enter);
    e.fp.keyboard.Type(key::Esc);
  });
  DirList list;
  e.Browse("<Down><Down><Down>+", false, list);
  for (const char* line : {"(File info)", " Name : alpha.txt", " Size : 1000", " Time : 14:07:08",
                           " Date : 05 Mar 2024", " Type : File"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  EXPECT_NE(dirInfo.find(" Type : Directory"), std::string::npos) << dirInfo;
  for (const char* line : {"(Dir help)", " [ENTER]  Ready", " [-]      View compressed file"})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
}

TEST(DirBrowser, NothingToListReturnsAtOnce) {
  ScreenEnv e;
  DirList list;
  // A list that was not built has no entries and yields an empty result.
  EXPECT_EQ(BrowseDirectory(e.wm, list), "");
  TempDir tmp;
  BuildDirList(e.fp.dos, tmp.dir() + "missing/", "*.*", "", true, list);
  // The missing directory has no entry for these keys to act on. Esc comes last, so the call can
  // also end if it reads them.
  e.fp.keyboard.Type(key::Enter);
  e.fp.keyboard.Type(' ');
  e.fp.keyboard.Type('+');
  e.fp.keyboard.Type(key::Esc);
  EXPECT_EQ(BrowseDirectory(e.wm, list), "");
}

// A name with a line end would split the list file and send what follows it: such a
// file cannot be tagged or picked for an upload, and the browser says why each time.
TEST(DirBrowser, NamesWithControlCharactersCannotBeTaggedOrUploaded) {
  const char* refusal = "This name holds control characters and cannot be uploaded.";
  // In the first row Space, Enter and F10 are refused in turn, and the last Esc leaves the
  // browser. In the third a good file is tagged first, so Enter returns the list although the
  // cursor is on the refused name.
  struct Case {
    const char* keys;  // on "a\n.secret"; each refusal is answered with Esc
    bool tagging;
    int refusals;
    std::string result;
  } cases[] = {
      {" <Esc><Enter><Esc><F10><Esc><Esc>", true, 3, ""},
      {"<Enter><Esc><Esc>", false, 1, ""},
      // Tagged files go up; Enter on the refused name then only picks them.
      {"<Down> <Up> <Esc><Enter>", true, 1, "@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    BrowserEnv e;
    e.tmp.Write("a\n.secret", "a");
    // The name that the second half of "a\n.secret" would give if the list file were split at the
    // line end.
    e.tmp.Write(".secret", "hidden");
    int boxes = 0;
    // (DIR UP), SUB, a\n.secret, a-very-long-..., ...
    TypeKeys(e.fp.keyboard, "<Down><Down>");
    DirList list;
    BuildDirList(e.fp.dos, e.tmp.dir(), "*.*", e.listFile, c.tagging, list);
    std::string keys = c.keys;
    // Each refusal's box waits for a key: count it, then type up to the next Esc.
    auto typeUpToEsc = [&] {
      const std::size_t esc = keys.find("<Esc>");
      const std::string now = keys.substr(0, esc == std::string::npos ? keys.size() : esc);
      keys.erase(0, now.size());
      TypeKeys(e.fp.keyboard, now);
    };
    typeUpToEsc();
    // Eight steps are more than any row needs. In the first row step 1 counts the box for Space,
    // types Esc and Enter, steps 2 and 3 do the same for the next boxes, and step 4 finds no box
    // and leaves. An Esc typed in advance could close a box before it is counted.
    for (int i = 0; i < 8; ++i)
      e.idle.steps.push_back([&] {
        if (e.fp.video.Dump().find(refusal) != std::string::npos) ++boxes;
        if (keys.rfind("<Esc>", 0) == 0) {
          keys.erase(0, 5);
          TypeKeys(e.fp.keyboard, "<Esc>");
          typeUpToEsc();
        }
      });
    const std::string result = BrowseDirectory(e.wm, list);
    EXPECT_EQ(boxes, c.refusals);
    if (c.result == "@") {
      EXPECT_EQ(result, "@" + e.listFile);
      EXPECT_EQ(e.tmp.Read("UPLOAD.$T$"), e.tmp.dir() + "a-very-long-linux-file-name.tar.gz\r\n");
    } else {
      EXPECT_EQ(result, "");
      EXPECT_FALSE(e.tmp.Has("UPLOAD.$T$"));
    }
  }
}

// A name's bell and line end show as characters in the file information; none rings or
// moves the lines.
TEST(DirBrowser, FileInfoShowsControlCharactersOfANameAsCharacters) {
  BrowserEnv e;
  e.tmp.Write("a\a\nb", "x");
  std::string info;
  e.idle.steps.push_back([&] {
    // The bar marks the row ends, so the name is found below only if it stands unbroken in one
    // row.
    for (int row = 0; row < e.fp.video.Rows(); ++row) info += e.Row(row) + "|";
    e.fp.keyboard.Type(key::Enter);
    e.fp.keyboard.Type(key::Esc);
  });
  DirList list;
  e.Browse("<Down><Down>+", false, list);  // (DIR UP), SUB, a\a\nb
  EXPECT_NE(info.find(" Name : a\a\nb "), std::string::npos) << info;
  EXPECT_NE(info.find(" Size : 1 "), std::string::npos) << info;
  EXPECT_EQ(e.fp.video.Beeps(), 0u);
}

}  // namespace
}  // namespace quillon
