// The files of the program directory as two programs and a user's symbolic links meet
// them: a second Quillon or an import while one runs says so and changes nothing, and
// saves into files that are links go to the links' targets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "phonebook_files.h"
#include "serial/phonebook_entry.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

namespace fs = std::filesystem;

// Every file of the directory with its contents, the test harness's own dot files left out.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] != '.' && e.is_regular_file()) files[name] = ReadFile(e.path());
  }
  return files;
}

// A phonebook of one entry.
void WritePhonebook(const std::string& home, const std::string& name) {
  PhonebookImage image{};
  image.entries[0].Name = name;
  image.entries[0].Number = "old.example.org";
  WriteImageFile(home + "Quillon.DIR", &image, sizeof image);
}

// Renames the phonebook's first entry in the editor, then ends the program with SIGTERM,
// which saves the changed phonebook; false when a step does not show.
bool RenameAndEnd(TmuxSession& s, const std::string& name) {
  if (!OpenEntryEditor(s)) return false;
  s.Key("Enter");
  s.Type(name);
  s.Key("Enter");
  s.Key("Escape");
  if (!s.WaitFor("  0 " + name)) return false;
  s.Key("Escape");
  s.Signal(SIGTERM);
  return s.WaitExit();
}

TEST(ProgramDirFiles, ASecondProgramOrAnImportWhileOneRunsChangesNothing) {
  const TempDir homeDir("e2e-lock");
  const std::string home = homeDir.dir();
  std::ofstream(home + "boards.ini") << "[New Board]\r\nAddress=new.example.org\r\n";
  WritePhonebook(home, "Old Board");
  SessionOptions o;
  o.args = {"/O"};
  o.home = home;
  TmuxSession first(o);
  ASSERT_TRUE(first.PastGreeting()) << first.Screen();
  ASSERT_TRUE(first.WaitFor(" Menu: F10")) << first.Screen();
  const auto before = Files(home);
  EXPECT_EQ(before.count("Quillon.lck"), 1u);
  ASSERT_EQ(before.count("Quillon.DIR"), 1u);

  const std::string said = "Quillon: the program directory " + home +
                           " is in use by another Quillon.\nNothing was changed.\n";
  const std::string imported = RunQuillon(home, "--import-list '" + home + "boards.ini'");
  EXPECT_NE(imported.find(said), std::string::npos) << imported;
  EXPECT_NE(imported.find("exit=1"), std::string::npos) << imported;
  EXPECT_EQ(imported.find("added"), std::string::npos) << imported;
  const std::string second = RunQuillon(home, "/O");
  EXPECT_NE(second.find(said), std::string::npos) << second;
  EXPECT_NE(second.find("exit=1"), std::string::npos) << second;
  {
    // Started in a terminal of its own, as a user would: it says so there and ends.
    SessionOptions again = o;
    TmuxSession other(again);
    // The message is wider than the screen: its rows joined again.
    ASSERT_TRUE(other.WaitUntil([&] {
      std::string screen = other.Screen();
      std::erase(screen, '\n');
      return screen.find(said.substr(0, said.size() - 22)) != std::string::npos &&
             screen.find("Nothing was changed.") != std::string::npos;
    })) << other.Screen();
    ASSERT_TRUE(other.WaitExit()) << other.Screen();
    EXPECT_EQ(other.ExitCode(), 1);
  }
  EXPECT_EQ(Files(home), before);

  // The first one goes on as before and writes its phonebook at the end; then the import
  // adds to that phonebook.
  ASSERT_TRUE(RenameAndEnd(first, "Renamed Board")) << first.Screen();
  const std::string later = RunQuillon(home, "--import-list '" + home + "boards.ini'");
  EXPECT_NE(later.find("1 added"), std::string::npos) << later;
  EXPECT_NE(later.find("exit=0"), std::string::npos) << later;
  const std::string book = ReadFile(home + "Quillon.DIR");
  EXPECT_NE(book.find("\x0DRenamed Board"), std::string::npos);
  EXPECT_NE(book.find("\x0Fnew.example.org"), std::string::npos);
}

// The configuration and the phonebook kept elsewhere through symbolic links (one absolute,
// one relative): saving writes the targets and leaves the links as they were.
TEST(ProgramDirFiles, SavesGoThroughSymbolicLinksToTheirTargets) {
  const TempDir homeDir("e2e-links"), elsewhere("e2e-targets");
  const std::string home = homeDir.dir();
  WritePhonebook(home, "Old Board");
  {
    SessionOptions o;
    o.args = {"/O"};
    o.home = home;
    o.keepHome = true;
    TmuxSession made(o);
    ASSERT_TRUE(made.PastGreeting()) << made.Screen();
    made.Signal(SIGTERM);
    ASSERT_TRUE(made.WaitExit()) << made.Screen();
  }
  fs::create_directory(home + "real");
  struct Link {
    std::string name, target, pointsTo;
  } links[] = {
      {"Quillon.cfg", elsewhere.File("Quillon.cfg"), elsewhere.File("Quillon.cfg")},
      {"Quillon.EMS", elsewhere.File("Quillon.EMS"), elsewhere.File("Quillon.EMS")},
      {"Quillon.DIR", home + "real/Quillon.DIR", "real/Quillon.DIR"},
  };
  std::map<std::string, ino_t> inodes;
  for (const Link& l : links) {
    ASSERT_TRUE(fs::exists(home + l.name)) << l.name;
    fs::rename(home + l.name, l.target);
    fs::create_symlink(l.pointsTo, home + l.name);
    struct stat st {};
    ASSERT_EQ(stat(l.target.c_str(), &st), 0);
    inodes[l.name] = st.st_ino;
  }

  SessionOptions o;
  o.args = {"/O"};
  o.home = home;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor(" Menu: F10")) << s.Screen();
  // A setup dialog opened and left: the configuration is saved when the bar closes.
  ASSERT_TRUE(OpenOptionsDialog(s, "term. Defaults", "d", "Press [ESC] to leave Window."))
      << s.Screen();
  s.Key("Escape");
  s.Key("Escape");
  s.Key("Escape");
  const auto replaced = [&](const Link& l) {
    struct stat st {};
    return stat(l.target.c_str(), &st) == 0 && st.st_ino != inodes[l.name];
  };
  ASSERT_TRUE(s.WaitUntil([&] { return replaced(links[0]) && replaced(links[1]); })) << s.Screen();
  // An entry renamed in the phonebook: saved at the end.
  ASSERT_TRUE(RenameAndEnd(s, "Linked Board")) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);

  for (const Link& l : links) {
    EXPECT_TRUE(fs::is_symlink(home + l.name)) << l.name;
    EXPECT_EQ(fs::read_symlink(home + l.name).string(), l.pointsTo) << l.name;
    EXPECT_TRUE(replaced(l)) << l.name;
  }
  EXPECT_EQ(ReadFile(links[0].target).size(), 1286u);
  EXPECT_EQ(ReadFile(links[2].target).substr(23, 13), "\x0CLinked Board");
  for (const auto& e : fs::directory_iterator(elsewhere.path))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

}  // namespace
}  // namespace quillon::e2e
