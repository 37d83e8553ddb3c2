// What a phonebook and a dialing list from somebody else can do in the real binary: an
// entry's password stays with the entry's own call (a board dialled by hand afterwards
// gets the default record), an "exec:" number asks before it runs a program, and
// --import-list prints a list's control characters visibly and takes a big list in one
// pass.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "config/config_record.h"
#include "phonebook_files.h"
#include "serial/phonebook_entry.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// The IEMSI test board on 127.0.0.1, reporting what its caller's ICI held (whether the
// password matched, never the password); its port once it is listening.
int StartIemsiBoard(const std::string& dir, const std::string& name) {
  return StartServer(TmuxSession::PeerPath("iemsi_board") + " --tcp " + dir + name +
                         ".port --report " + dir + name + ".report --password s3cretPw",
                     dir + name + ".port");
}

// The bottom row of the screen.
std::string StatusRow(TmuxSession& s) {
  std::string screen = s.Screen();
  while (!screen.empty() && screen.back() == '\n') screen.pop_back();
  return screen.substr(screen.rfind('\n') + 1);
}

// A call from the phonebook logs in with the entry's record and password; a board
// dialled by hand afterwards gets the default record with no password, and the status
// line does not name the entry's board.
TEST(Secrets, AnEntrysPasswordDoesNotReachABoardDialledByHand) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  IemsiRecord records[kIemsiSlots] = {};
  records[0].MenuName = "~Default";
  records[0].UserName = "Joe Caller";
  records[1].MenuName = "~Work";
  records[1].UserName = "Joe Worker";
  WriteImageFile(home + "Quillon.EMS", records, sizeof records);
  const int first = StartIemsiBoard(home, "first");
  const int second = StartIemsiBoard(home, "second");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  PhonebookImage image{};
  image.entries[0] = TestEntry("Entry Board", "127.0.0.1:" + std::to_string(first));
  image.entries[0].IemsiNumber = 2;
  image.entries[0].Password = "s3cretPw";
  WritePhonebook(home, image);

  TmuxSession s(SessionOptions{.args = {"/O", "/QUIET"}, .home = home});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(DialFirstEntry(s, "  0 Entry Board")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Logged in. Type chat, or bye.")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return StatusRow(s).find("Entry Board") != std::string::npos; }))
      << s.Screen();
  EXPECT_NE(ReadFile(home + "first.report").find("name=Joe Worker\npassword=ok\n"),
            std::string::npos)
      << ReadFile(home + "first.report");
  s.Type("bye\r");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return StatusRow(s).find(" * OffLine * ") != std::string::npos; }))
      << s.Screen();

  s.Type("ATDT raw:127.0.0.1:" + std::to_string(second) + "\r");
  ASSERT_TRUE(s.WaitUntil([&] {
    return ReadFile(home + "second.report").find("ACK 2") != std::string::npos;
  })) << ReadFile(home + "second.report");
  const std::string report = ReadFile(home + "second.report");
  EXPECT_NE(report.find("ICI ok\nname=Joe Caller\npassword=none\n"), std::string::npos) << report;
  ASSERT_TRUE(s.WaitUntil([&] { return StatusRow(s).find(" C: 00:") != std::string::npos; }))
      << s.Screen();
  EXPECT_EQ(StatusRow(s).find("Entry Board"), std::string::npos) << StatusRow(s);
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(Count(log, "IEMSI: Sending record Work"), 1) << log;
  EXPECT_EQ(Count(log, "IEMSI: Sending record Default"), 1) << log;
  EXPECT_EQ(log.find("s3cretPw"), std::string::npos) << log;
  s.Type("bye\r");
  ASSERT_TRUE(s.WaitFor("Goodbye")) << s.Screen();
}

// An "exec:" number from the phonebook shows its command line and asks before it runs,
// the first time in a run; no runs nothing. Typed at the modem, it runs as it is.
TEST(Secrets, APhonebookNumberThatRunsAProgramAsksFirst) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  const std::string script = home + "qboard";
  std::ofstream(script) << "#!/bin/sh\necho ran >> '" << home << "ran.txt'\nexec '"
                        << TmuxSession::PeerPath("e2e_board") << "'\n";
  chmod(script.c_str(), 0755);
  PhonebookImage image{};
  image.entries[0] = TestEntry("Somebody's Door", "exec:qboard");
  WritePhonebook(home, image);
  SessionOptions o{.args = {"/O", "/QUIET"}, .home = home};
  const char* path = std::getenv("PATH");
  o.env["PATH"] = home.substr(0, home.size() - 1) + ":" + (path ? path : "/usr/bin:/bin");
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();

  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("  0 Somebody's Door")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Run a program?)")) << s.Screen();
  EXPECT_NE(s.Screen().find(" This phonebook entry runs a program on this computer:"),
            std::string::npos)
      << s.Screen();
  EXPECT_NE(s.Screen().find(" qboard "), std::string::npos) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Run this program?")) << s.Screen();
  s.Type("n");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(Dialing number)") == std::string::npos; }))
      << s.Screen();
  EXPECT_FALSE(std::filesystem::exists(home + "ran.txt"));
  EXPECT_EQ(s.ReadHomeFile("Quillon.log").find("START"), std::string::npos);

  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("  0 Somebody's Door")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Run this program?")) << s.Screen();
  s.Type("y");
  ASSERT_TRUE(s.WaitFor("Connection. Press a key to continue..")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  s.Type("bye\r");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "ONLINE TIME: ")) << s.ReadHomeFile("Quillon.log");

  // Agreed once, the same command line runs without a question for the rest of the run.
  ASSERT_TRUE(DialFirstEntry(s, "  0 Somebody's Door")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Run this program?"), std::string::npos) << s.Screen();
  s.Key("Enter");
  s.Type("bye\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Count(s.ReadHomeFile("Quillon.log"), "ONLINE TIME") == 2; }))
      << s.ReadHomeFile("Quillon.log");

  // Typed at the modem it is the user's own command.
  s.Type("ATDT exec:qboard\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Count(ReadFile(home + "ran.txt"), "ran") == 3; }))
      << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Run this program?"), std::string::npos) << s.Screen();
  s.Type("bye\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Count(s.ReadHomeFile("Quillon.log"), "ONLINE TIME") == 3; }))
      << s.ReadHomeFile("Quillon.log");
}

// The list's names and addresses reach the terminal with their control characters shown
// as "^[" and friends: the pane's title stays, nothing is cleared or coloured.
TEST(Secrets, ImportListShowsControlCharactersVisibly) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  std::ofstream(home + "boards.ini", std::ios::binary)
      << "[Evil\x1b]2;PWNED\x07 Board]\r\nAddress=bbs.example.org\r\n"
         "[Wiper\x1b[2J\x1b[H]\r\nAddress=x\x1b[31my.example.org\r\n";
  SessionOptions o{.args = {"--import-list", home + "boards.ini"}, .home = home};
  o.firstStartDialog = true;  // no dialog: the import has no screen of its own
  TmuxSession s(o);
  const std::string titleBefore = s.PaneTitle();
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0) << s.Screen();
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("Added    Evil^[]2;PWNED^G Board"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Skipped  Wiper^[[2J^[[H"), std::string::npos) << screen;
  EXPECT_NE(screen.find("the address \"x^[[31my.example.org\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("1 added, 0 already in the phonebook, 1 skipped"), std::string::npos)
      << screen;
  EXPECT_EQ(s.PaneTitle().find("PWNED"), std::string::npos)
      << s.PaneTitle() << " (was " << titleBefore << ")";
}

// Ten thousand boards whose addresses all need an alias: the phonebook is filled, each
// board is checked against it and the aliases in one pass, and the rest are counted.
TEST(Secrets, ImportListOfTenThousandLongAddresses) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  {
    std::ofstream list(home + "big.ini");
    for (int i = 0; i < 10000; ++i)
      list << "[Board " << i << "]\nAddress=a-long-host-name-" << i << ".example.org\nPort=2323\n";
  }
  const std::string out = RunQuillon(home, "--import-list '" + home + "big.ini'");
  EXPECT_NE(out.find("256 added, 0 already in the phonebook, 0 skipped"), std::string::npos)
      << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_NE(out.find("The phonebook is full (256 entries): 9744 boards were not added."),
            std::string::npos);
  const std::string aliases = ReadFile(home + "Quillon.alias");
  EXPECT_EQ(Count(aliases, ".example.org:2323\n"), 256) << aliases.substr(0, 500);
  EXPECT_NE(aliases.find("bbs-board255  a-long-host-name-255.example.org:2323\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quillon::e2e
