/*
 * Checks that ReplaceFile() writes new contents through symbolic links without turning a link into
 * a plain file. Each case builds its links in a new temporary directory, saves under the outermost
 * name, then inspects the final target and the links. Permissions and link loops have tests of
 * their own.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Whatever the name is, the save leaves each link a link and puts the new contents into
// the file at the end of the links, with no temporary file left behind.
TEST(ReplaceFile, SavesThroughSymbolicLinks) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
    const char* saved;                                       // the file that gets the bytes
  } cases[] = {
      {"a plain file", {}, "Quillon.cfg"},
      {"a relative link", {{"Quillon.cfg", "real/Quillon.cfg"}}, "real/Quillon.cfg"},
      {"a link to a link",
       {{"Quillon.cfg", "mid.cfg"}, {"mid.cfg", "real/Quillon.cfg"}},
       "real/Quillon.cfg"},
      {"a link whose target is missing", {{"Quillon.cfg", "real/new.cfg"}}, "real/new.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d("replace");
    fs::create_directory(d.File("real"));
    // For the missing target an unrelated file is written instead, so real/new.cfg does not exist
    // until the save creates it. The chmod below then fails for that case, and its result is
    // ignored on purpose.
    d.Write(c.saved == std::string("real/new.cfg") ? "unused" : c.saved, "old");
    chmod(d.File(c.saved).c_str(), 0600);
    for (const auto& [name, to] : c.links) fs::create_symlink(to, d.File(name));
    std::string error;
    ASSERT_TRUE(ReplaceFile(d.File("Quillon.cfg"), "new!", 4, error)) << error;
    EXPECT_EQ(d.Read(c.saved), "new!");
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(d.File(name))) << name;
      // The link text itself must be unchanged: a relative link may not come back as an absolute
      // one.
      EXPECT_EQ(fs::read_symlink(d.File(name)).string(), to) << name;
    }
    // The search is recursive because the target, and so a possible leftover beside it, can lie in
    // real/.
    for (const auto& e : fs::recursive_directory_iterator(d.path))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
}

TEST(ReplaceFile, KeepsPermissionsOfTheLinksTarget) {
  TempDir d("replace");
  d.Write("target", "old");
  chmod(d.File("target").c_str(), 0600);
  fs::create_symlink(d.File("target"), d.File("Quillon.DIR"));  // an absolute link
  std::string error;
  ASSERT_TRUE(ReplaceFile(d.File("Quillon.DIR"), "abc", 3, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(d.File("target").c_str(), &st), 0);
  // The mask leaves only the permission bits, as st_mode also holds the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(d.Read("target"), "abc");
  EXPECT_TRUE(fs::is_symlink(d.File("Quillon.DIR")));
}

TEST(ReplaceFile, ALinkLoopIsAnErrorAndChangesNothing) {
  TempDir d("replace");
  fs::create_symlink("b", d.File("a"));
  fs::create_symlink("a", d.File("b"));
  std::string error;
  EXPECT_FALSE(ReplaceFile(d.File("a"), "x", 1, error));
  // The message has to contain the name the caller passed in.
  EXPECT_NE(error.find(d.File("a")), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(d.File("a")));
  EXPECT_TRUE(fs::is_symlink(d.File("b")));
}

}  // namespace
}  // namespace quillon
