/*
 * Runs the Dos class against real files and checks that they look as they would on DOS: wildcard
 * masks, directory searches, attributes, error codes and paths. A search starts with FindFirst and
 * goes on with FindNext, with DosSearch carrying its state and the current entry, until a code
 * other than Ok comes back. Attributes are derived from the host: a leading dot means hidden and
 * missing write permission means read-only. Most tests share a fixture that fills a temporary
 * directory.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Name and extension are compared apart, ignoring case, and the split is at the last dot:
// archive.tar.gz is archive.tar plus gz, so *.gz matches it. A mask without an extension matches
// only names without one.
TEST(Wildcards, MatchAsOnDos) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  for (const Case& c : std::vector<Case>{
           {"*.*", "QUILLON.KEY", true},
           {"*.*", "README", true},  // no dot
           {"*.*", "archive.tar.gz", true},
           {"*", "README", true},
           {"*", "QUILLON.KEY", false},  // "*" alone means no extension
           {"*.", "README", true},
           {"*.", "a.b", false},
           {"*.KEY", "quillon.key", true},
           {"*.KEY", "quillon.keys", false},
           {"*.I??", "1A2B3C4D.I01", true},
           {"*.I??", "1A2B3C4D.I1", true},  // "?" matches nothing at the end
           {"*.I??", "1A2B3C4D.I", true},
           {"*.I??", "1A2B3C4D.I012", false},
           {"*.I??", "1A2B3C4D.X01", false},
           {"A?C.*", "ABC.TXT", true},
           {"A?C.*", "AC.TXT", false},  // "?" in the middle needs a character
           {"AB?.*", "AB.TXT", true},
           {"Q*X.KEY", "QUILLON.KEY", true},  // the rest of the part after "*" is ignored
           {"QUILLON.KEY", "Quillon.Key", true},
           {"QUILLON.KEY", "QUILLON.KE", false},
           {"verylongname.text", "VeryLongName.Text", true},
           {"*.gz", "archive.tar.gz", true},
           {"*.*", "..", true},
       })
    EXPECT_EQ(Dos::WildcardMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

class DosDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds five bytes, the size that EntryData expects.
    for (const char* n : {"QUILLON.KEY", "readme", "ro.txt", ".hidden", "verylongname.text"})
      std::ofstream(dir + n) << "12345";
    fs::create_directory(dir + "sub");
    // No write permission for anyone, which the searches report as ReadOnly.
    chmod((dir + "ro.txt").c_str(), 0444);
  }
  // All names a search finds, in order.
  std::vector<std::string> Find(const std::string& mask, std::uint8_t attr) {
    std::vector<std::string> names;
    DosSearch s;
    // The condition runs before each push, so a failed FindFirst gives an empty list and the final
    // failing FindNext adds nothing.
    for (int rc = dos.FindFirst(dir + mask, attr, s); rc == doserr::Ok; rc = dos.FindNext(s))
      names.push_back(s.name);
    return names;
  }

  Dos dos;
  TempDir tmp{"dos"};
  // Must be declared after tmp, from which it is initialized.
  const std::string dir = tmp.dir();
};

TEST_F(DosDir, AttributeMasks) {
  using V = std::vector<std::string>;
  // The mask adds kinds of entries to the plain files, it does not select only that kind. The
  // lists also fix the order: names come sorted, with those starting with a dot first.
  EXPECT_EQ(Find("*.*", 0), (V{"QUILLON.KEY", "readme", "ro.txt", "verylongname.text"}));
  EXPECT_EQ(Find("*.*", dosattr::Directory),
            (V{"..", "QUILLON.KEY", "readme", "ro.txt", "sub", "verylongname.text"}));
  EXPECT_EQ(Find("*.*", dosattr::Hidden),
            (V{".hidden", "QUILLON.KEY", "readme", "ro.txt", "verylongname.text"}));
  EXPECT_EQ(Find("*.*", dosattr::AnyFile),
            (V{"..", ".hidden", "QUILLON.KEY", "readme", "ro.txt", "sub", "verylongname.text"}));
  // The mask still applies to directories and to the parent entry, so neither shows up here.
  EXPECT_EQ(Find("*.key", dosattr::AnyFile), (V{"QUILLON.KEY"}));
  // Read-only and archive never keep an entry out.
  EXPECT_EQ(Find("ro.txt", dosattr::ReadOnly), (V{"ro.txt"}));
}

TEST_F(DosDir, EntryData) {
  struct timeval times[2] = {};
  tm when{};
  // Years count from 1900 and months from 0, so 4 is May.
  when.tm_year = 93;
  when.tm_mon = 4;
  when.tm_mday = 5;
  when.tm_hour = 21;
  when.tm_min = 7;
  when.tm_sec = 46;
  // Lets mktime work out whether daylight saving applies, so the local hour stays 21.
  when.tm_isdst = -1;
  times[0].tv_sec = times[1].tv_sec = mktime(&when);
  ASSERT_EQ(utimes((dir + "readme").c_str(), times), 0);

  struct Case {
    const char* name;
    std::uint8_t attr;
    std::int64_t size;
  };
  for (const Case& c : std::vector<Case>{
           {"readme", dosattr::Archive, 5},
           {"ro.txt", dosattr::Archive | dosattr::ReadOnly, 5},
           {".hidden", dosattr::Archive | dosattr::Hidden, 5},
           {"sub", dosattr::Directory, 0},
       }) {
    DosSearch s;
    // A plain name works as a mask too, which finds just this entry.
    ASSERT_EQ(dos.FindFirst(dir + c.name, dosattr::AnyFile, s), doserr::Ok) << c.name;
    EXPECT_EQ(s.attr, c.attr) << c.name;
    EXPECT_EQ(s.size, c.size) << c.name;
    std::uint8_t attr = 0;
    // Asking by path must give the same attributes as the search did.
    EXPECT_EQ(dos.GetAttr(dir + c.name, attr), doserr::Ok);
    EXPECT_EQ(attr, c.attr) << c.name;
  }
  DosSearch s;
  ASSERT_EQ(dos.FindFirst(dir + "readme", 0, s), doserr::Ok);
  // The upper half is the date: years since 1980 (93 - 80 = 13) from bit 9, the month counted from
  // 1 in bits 5 to 8, and the day below.
  EXPECT_EQ(s.dosTime >> 16, (13u << 9) | (5u << 5) | 5u);
  // The lower half is the time: hours from bit 11, minutes from bit 5, and seconds in steps of
  // two, so 46 is stored as 23.
  EXPECT_EQ(s.dosTime & 0xFFFF, (21u << 11) | (7u << 5) | 23u);
}

TEST_F(DosDir, Errors) {
  DosSearch s;
  EXPECT_EQ(dos.FindFirst(dir + "gone/*.*", dosattr::AnyFile, s), doserr::PathNotFound);
  // A file used as a directory counts as a missing path, like a directory that does not exist.
  EXPECT_EQ(dos.FindFirst(dir + "readme/*.*", dosattr::AnyFile, s), doserr::PathNotFound);
  EXPECT_EQ(dos.FindFirst(dir + "*.zip", dosattr::AnyFile, s), doserr::FileNotFound);
  // The entry exists, but an entry kept out by the attribute mask is reported like a missing one.
  EXPECT_EQ(dos.FindFirst(dir + ".hidden", 0, s), doserr::FileNotFound);
  EXPECT_EQ(dos.FindFirst(dir + "sub", 0, s), doserr::FileNotFound);
  ASSERT_EQ(dos.FindFirst(dir + "readme", 0, s), doserr::Ok);
  // Running out after a hit has its own code, unlike a first search without a hit, and asking
  // again repeats it.
  EXPECT_EQ(dos.FindNext(s), doserr::NoMoreFiles);
  EXPECT_EQ(dos.FindNext(s), doserr::NoMoreFiles);
  // An empty directory still has ".." for a directory search; "." is never returned.
  EXPECT_EQ(Find("sub/*.*", dosattr::AnyFile), std::vector<std::string>{".."});
  // Without the directory attribute the parent entry does not count, so nothing is left to find.
  EXPECT_EQ(dos.FindFirst(dir + "sub/*.*", 0, s), doserr::FileNotFound);
  std::uint8_t attr = 0;
  EXPECT_EQ(dos.GetAttr(dir + "gone", attr), doserr::FileNotFound);
}

TEST(DosRoot, NoParentEntryInTheRoot) {
  const Dos dos;
  DosSearch s;
  // Walks the host's real root directory, so it checks only what must not appear there.
  for (int rc = dos.FindFirst("/*.*", dosattr::AnyFile, s); rc == doserr::Ok;
       rc = dos.FindNext(s)) {
    EXPECT_NE(s.name, "..");
    EXPECT_NE(s.name, ".");
  }
}

TEST_F(DosDir, ResolveCase) {
  // Together with the next file this needs a file system that tells upper from lower case.
  std::ofstream(dir + "Quillon.log") << "";
  std::ofstream(dir + "QUILLON.LOG") << "";
  EXPECT_EQ(dos.ResolveCase(dir + "Quillon.log"), dir + "Quillon.log");  // exact first
  // Neither name is exact, so byte order decides: the second letter U (0x55) sorts before u
  // (0x75).
  EXPECT_EQ(dos.ResolveCase(dir + "quillon.log"), dir + "QUILLON.LOG");  // lowest of the others
  EXPECT_EQ(dos.ResolveCase(dir + "quillon.key"), dir + "QUILLON.KEY");
  EXPECT_EQ(dos.ResolveCase(dir + "SUB"), dir + "sub");
  // Without a match, or without the directory as in the next check, the path comes back as it was
  // given.
  EXPECT_EQ(dos.ResolveCase(dir + "Quillon.Col"), dir + "Quillon.Col");
  EXPECT_EQ(dos.ResolveCase(dir + "gone/x"), dir + "gone/x");
  EXPECT_TRUE(dos.Exists(dos.ResolveCase(dir + "Readme")));
  EXPECT_FALSE(dos.Exists(dir + "Readme"));
}

TEST_F(DosDir, SetAttrMapsReadOnlyToWritePermission) {
  const std::string f = dir + "readme";
  ASSERT_EQ(dos.SetAttr(f, dosattr::ReadOnly | dosattr::Archive), doserr::Ok);
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; all three must be gone.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  std::uint8_t attr = 0;
  dos.GetAttr(f, attr);
  EXPECT_TRUE(attr & dosattr::ReadOnly);
  // On the host, deleting depends on the permissions of the directory, not of the file, so Delete
  // itself has to refuse a read-only file.
  EXPECT_EQ(dos.Delete(f), doserr::AccessDenied);
  EXPECT_TRUE(fs::exists(f));

  ASSERT_EQ(dos.SetAttr(f, dosattr::Archive), doserr::Ok);
  dos.GetAttr(f, attr);
  EXPECT_FALSE(attr & dosattr::ReadOnly);
  EXPECT_EQ(dos.Delete(f), doserr::Ok);
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(dos.Delete(f), doserr::FileNotFound);
  EXPECT_EQ(dos.SetAttr(f, 0), doserr::FileNotFound);
}

TEST_F(DosDir, FreeSpaceAndEnvironment) {
  EXPECT_GT(dos.FreeSpace(dir), 0);
  // A missing directory gives -1, which stays distinct from a full disk with 0 bytes free.
  EXPECT_EQ(dos.FreeSpace(dir + "gone/"), -1);
  setenv("QUILLON_DOS_TEST", "v1", 1);
  EXPECT_EQ(dos.GetEnv("QUILLON_DOS_TEST"), "v1");
  unsetenv("QUILLON_DOS_TEST");
  EXPECT_EQ(dos.GetEnv("QUILLON_DOS_TEST"), "");
}

TEST(DosPaths, FullPath) {
  const Dos dos;
  // The paths need not exist: the dots are resolved in the text alone. Going up from the root
  // stays at the root, and a trailing slash is dropped.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"/a/./b/../c", "/a/c"},
           {"/a//b/", "/a/b"},
           {"/..", "/"},
           {"/", "/"},
           {"/a/b/../..", "/"},
       })
    EXPECT_EQ(dos.FullPath(in), out) << in;
  // A relative path is put after the current directory; x is cancelled by the dots without being
  // looked up.
  EXPECT_EQ(dos.FullPath("x/../y"), fs::current_path().string() + "/y");
  EXPECT_EQ(dos.FullPath(""), fs::current_path().string());
}

}  // namespace
}  // namespace quillon
