/*
 * Checks on real temporary directories how the program's directory is found and created, and how
 * shipped files are copied into it without replacing those already there.
 */
#include "core/program_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(ProgramDir, MadeFromQuillonHomeAndEndsInASlash) {
  TempDir tmp{"home"};
  // Neither part of new/home exists yet, so the parent has to be created too.
  const std::string home = tmp.dir() + "new/home";
  setenv("QUILLON_HOME", home.c_str(), 1);
  Dos dos;
  EXPECT_EQ(FindProgramDir(dos), home + "/");
  EXPECT_TRUE(fs::is_directory(home));
  // The environment belongs to the whole process, so the variable would otherwise reach later
  // tests.
  unsetenv("QUILLON_HOME");
}

TEST(ProgramDir, SeedingAddsMissingFilesAndKeepsTheUsersOwn) {
  TempDir tmp{"seed"};
  const fs::path& base = tmp.path;
  fs::create_directories(base / "data");
  fs::create_directories(base / "home");
  std::ofstream(base / "data" / "QUILLON.KEY") << "F10 @@\r\n";
  std::ofstream(base / "data" / "Quillon.Hlp") << "help\r\n";
  std::ofstream(base / "home" / "quillon.key") << "mine\r\n";  // another case, same file
  Dos dos;
  SeedProgramDir(dos, (base / "home").string() + "/", (base / "data").string() + "/");
  EXPECT_EQ(ReadFile(base / "home" / "quillon.key"), "mine\r\n");
  // On a file system that tells case apart, a second copy could appear beside the user's file.
  EXPECT_FALSE(fs::exists(base / "home" / "QUILLON.KEY"));
  EXPECT_EQ(ReadFile(base / "home" / "Quillon.Hlp"), "help\r\n");
}

}  // namespace
}  // namespace quillon
