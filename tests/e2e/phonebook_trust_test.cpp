// The phonebook, the dialer and the settings as a new user meets them in the real binary:
// tags only where there is an entry, a long address through its alias to a board on
// 127.0.0.1, key file names that do not fit, the Paths dialog with "~/", 50 lines on a
// smaller terminal, the defaults of a new home and finding an entry.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/config_record.h"
#include "phonebook_files.h"
#include "serial/phonebook_entry.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// The row of the screen that holds text, counted from 0; -1 when none does.
int RowOf(const std::string& screen, const std::string& text) {
  std::istringstream in(screen);
  std::string line;
  for (int row = 0; std::getline(in, line); ++row)
    if (line.find(text) != std::string::npos) return row;
  return -1;
}

void Bye(TmuxSession& s) {
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "ONLINE TIME: ")) << s.ReadHomeFile("Quillon.log");
}

// Space on an unused entry tags nothing; the dial goes to the entry chosen, at once.
TEST(PhonebookTrust, AnUnusedEntryTakesNoTagAndIsNeverDialled) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  const TcpBoard board = StartTcpBoard(home + "board.port");
  ASSERT_GT(board.port, 0);
  PhonebookImage image{};
  image.entries[0] = TestEntry("Local Board", "127.0.0.1:" + std::to_string(board.port));
  WritePhonebook(home, image);
  TmuxSession s(SessionOptions{.args = {"/O", "/QUIET"}, .home = home});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("  0 Local Board")) << s.Screen();
  s.Key("Down");
  s.Key("Space");
  s.Key("Down");
  s.Key("Up");
  s.Key("Up");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor(" Dialing: Local Board")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Connection. Press a key to continue..")) << s.Screen();
  EXPECT_NE(s.Screen().find(" Try    : 1 "), std::string::npos) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon telnet test board")) << s.Screen();
  Bye(s);
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(Count(log, "START: "), 1) << log;
}

// A telnet address of 22 characters typed as the number: the whole of it goes into the
// alias file under a short name, the list shows it, and the call reaches the board.
TEST(PhonebookTrust, ALongAddressIsDialledWholeThroughItsAlias) {
  TmuxSession s(SessionOptions{.args = {"/O", "/QUIET"}});
  const TcpBoard board = StartTcpBoard(s.home() + "board.port");
  ASSERT_GT(board.port, 6000);  // five digits: "telnet:127.0.0.1:" and the port are 22
  const std::string address = "telnet:127.0.0.1:" + std::to_string(board.port);
  ASSERT_GT(address.size(), 20u);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(TypeNewEntry(s, "Alias Board", address)) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.alias", "bbs-aliasboard  " + address + "\n"))
      << s.ReadHomeFile("Quillon.alias");
  s.Key("Escape");
  ASSERT_TRUE(s.WaitFor("  0 Alias Board          " + address.substr(0, 20))) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Connection. Press a key to continue..")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon telnet test board")) << s.Screen();
  Bye(s);
  const std::string dir = s.ReadHomeFile("Quillon.DIR");
  ASSERT_EQ(dir.size(), sizeof(PhonebookImage));
  EXPECT_EQ(dir.substr(22 + 22, 15),
            "\x0E"
            "bbs-aliasboard");
}

// A key file whose name is longer than the field is refused with a message; the entry
// keeps the key file it had (none).
TEST(PhonebookTrust, AKeyFileNameThatDoesNotFitIsRefused) {
  TmuxSession s(SessionOptions{.args = {"/O"}});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  std::ofstream(s.home() + "LONGERNAME.KEY") << "F1 hello\r\n";
  std::filesystem::remove(s.home() + "QUILLON.KEY");  // read at start-up; the list has one
  ASSERT_TRUE(OpenEntryEditor(s)) << s.Screen();
  s.Key("PageDown");  // the last field, the character set
  s.Key("Up");
  s.Key("Up");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("LONGERNAME")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("A key file name may have at most 8 characters before the dot."))
      << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    const std::string screen = s.Screen();
    return screen.find("(ERROR)") == std::string::npos &&
           screen.find("Keyboard def. :   ") != std::string::npos;
  })) << s.Screen();
  EXPECT_EQ(s.Screen().find("LONGERNA"), std::string::npos) << s.Screen();
}

// "~/dl" is the home directory's dl; a directory that is not there is refused and the
// field keeps what it had.
TEST(PhonebookTrust, PathsTakeTheHomeDirectoryAndKeepWhatWasRefused) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  std::filesystem::create_directory(home + "dl");
  SessionOptions o{.args = {"/O"}, .home = home};
  o.env["HOME"] = home.substr(0, home.size() - 1);
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(OpenOptionsDialog(s, "Paths and files", "p", "(Paths and files)")) << s.Screen();
  const int uploadRow = RowOf(s.Screen(), "Upload dir.  : ");
  ASSERT_GE(uploadRow, 0) << s.Screen();
  s.Key("Enter");
  s.Type("~/dl");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Download dir.: " + home + "dl/")) << s.Screen();
  s.Key("Enter");
  s.Type("~/none");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Can't find the Upload dir path!")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(ERROR)") == std::string::npos; }));
  EXPECT_EQ(s.Screen().find("none"), std::string::npos) << s.Screen();
  s.Key("Escape");  // leaves the dialog
  s.Key("Escape");  // the Options drop-down
  s.Key("Escape");  // the bar: the configuration is saved and applied
  ASSERT_TRUE(s.WaitUntil([&] {
    const std::string cfg = s.ReadHomeFile("Quillon.cfg");
    return cfg.size() == sizeof(ConfigRecord) &&
           cfg.substr(offsetof(ConfigRecord, DownloadDir) + 1, home.size() + 3) == home + "dl/";
  })) << s.Screen();
  const std::string cfg = s.ReadHomeFile("Quillon.cfg");
  const std::string upload =
      cfg.substr(offsetof(ConfigRecord, UploadDir) + 1,
                 static_cast<unsigned char>(cfg[offsetof(ConfigRecord, UploadDir)]));
  EXPECT_EQ(upload.find("~"), std::string::npos) << upload;
  EXPECT_EQ(upload.find("none"), std::string::npos) << upload;
}

// 50 lines set on a terminal of 25 rows: the program shows 25 and says why; a taller
// window gets the 50. A window under 80x25 shows its notice, takes no key but Alt-X, and
// Alt-X ends the program in order.
TEST(PhonebookTrust, FiftyLinesOnASmallerTerminal) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  TmuxSession s(SessionOptions{.args = {"/O"}, .home = home});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(OpenOptionsDialog(s, "Toggles", "t", "50 Lines screen : 25")) << s.Screen();
  s.Key("Space");
  ASSERT_TRUE(s.WaitFor("50 Lines screen : 50")) << s.Screen();
  s.Key("Escape");
  s.Key("Escape");
  s.Key("Escape");
  ASSERT_TRUE(s.WaitFor("50 lines need 50 rows")) << s.Screen();
  EXPECT_EQ(RowOf(s.Screen(), " Menu: F10"), 24) << s.Screen();
  s.Key("M-d");  // the keys act where they are seen
  ASSERT_TRUE(s.WaitFor("(Phonebook)")) << s.Screen();
  s.Key("Escape");

  s.Resize(80, 50);
  ASSERT_TRUE(s.WaitUntil([&] { return RowOf(s.Screen(), " Menu: F10") == 49; })) << s.Screen();
  EXPECT_EQ(s.Screen().find("50 lines need 50 rows"), std::string::npos) << s.Screen();

  s.Resize(80, 20);
  ASSERT_TRUE(s.WaitFor("Quillon needs a terminal of at least 80x25 (now 80x20)")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("press Alt-X to quit")) << s.Screen();
  s.Key("M-d");
  s.Type("ATDT demo\r");
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitFor("50 lines need 50 rows")) << s.Screen();
  EXPECT_EQ(s.Screen().find("(Phonebook)"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.ReadHomeFile("Quillon.log").find("START"), std::string::npos);

  s.Resize(70, 25);
  ASSERT_TRUE(s.WaitFor("(now 70x25)")) << s.Screen();
  s.Key("M-x");
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);

  // The setting was saved: the next start on 25 rows shows 25 lines at once.
  TmuxSession again(SessionOptions{.args = {"/O"}, .home = home});
  ASSERT_TRUE(again.PastGreeting()) << again.Screen();
  ASSERT_TRUE(again.WaitFor("50 lines need 50 rows")) << again.Screen();
}

// A new home set to 7E1 with a redial time that is no number: the field shows the 0 that
// was stored, and the phonebook made without a file (the demo board first) is 8N1.
TEST(PhonebookTrust, ANewHomeGivesEightNOneEntriesAndShowsTheStoredRedialTime) {
  SessionOptions o{.args = {"/O", "/QUIET"}, .firstStartDialog = true};
  TmuxSession s(o);
  ASSERT_TRUE(s.WaitFor("Press [ESC] to leave Window.")) << s.Screen();
  s.Key("Down");
  s.Key("Down");
  s.Key("Right");  // 7E1
  ASSERT_TRUE(s.WaitFor("Settings     : 7E1")) << s.Screen();
  s.Key("PageDown");
  s.Key("Enter");
  s.Type("x");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Redial time  : 0 ")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Redial time  : x"), std::string::npos) << s.Screen();
  s.Key("Escape");
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor(" 7E1 ")) << s.Screen();
  ASSERT_TRUE(DialFirstEntry(s, "  0 Quillon demo board", 20000)) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor(" 8N1 ")) << s.Screen();
  // Dialled from the phonebook, it was written with the call's date.
  ASSERT_TRUE(s.WaitUntil([&] { return s.ReadHomeFile("Quillon.DIR").size() == 39958; }));
  const std::string dir = s.ReadHomeFile("Quillon.DIR");
  for (int i : {0, 1, 255}) EXPECT_EQ(dir[22 + 156 * i + 47], 1) << "entry " << i;
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
}

// F finds an entry by a part of its name or number, from the cursor on. (The numbers are
// in no alias file: the modem says NO DIALTONE, and the dial is given up.)
TEST(PhonebookTrust, FindAnEntryByPartOfItsNameOrNumber) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  PhonebookImage image{};
  image.entries[0] = TestEntry("Alpha Station", "555-0100");
  image.entries[1] = TestEntry("Second", "555-0101");
  image.entries[130] = TestEntry("Far Away", "555-4111");
  WritePhonebook(home, image);
  TmuxSession s(SessionOptions{.args = {"/O", "/QUIET"}, .home = home});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("  0 Alpha Station")) << s.Screen();
  s.Type("f");
  ASSERT_TRUE(s.WaitFor("(Find)")) << s.Screen();
  s.Type("4111");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("130 Far Away")) << s.Screen();
  s.Type("f");
  ASSERT_TRUE(s.WaitFor("(Find)")) << s.Screen();
  s.Type("nowhere");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("No entry has that in its name or number.")) << s.Screen();
  s.Key("Enter");
  s.Key("F1");
  ASSERT_TRUE(s.WaitFor(" [F]      Find a name or number")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(Dial help)") == std::string::npos; }));
  s.Key("Enter");  // the entry found is the one dialled
  ASSERT_TRUE(s.WaitFor(" Dialing: Far Away")) << s.Screen();
  s.Key("Escape");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(Dialing number)") == std::string::npos; }))
      << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
