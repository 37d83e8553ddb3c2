// The real binary with its phonebook: an entry made in the editor and one from a file are
// dialled through the virtual modem on COM2 to a local board; a locked phonebook at
// start-up; a dialing list imported from the command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "phonebook_files.h"
#include "serial/phonebook_entry.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// Follows one entry from the editor to the log and the file on disk. The session comes first
// because its home receives the board's port file, and the port is needed before the number can be
// typed.
TEST(Phonebook, AnEntryMadeInTheEditorDialsALocalBoard) {
  SessionOptions o;
  o.args = {"/O", "/QUIET"};
  TmuxSession s(o);
  const TcpBoard board = StartTcpBoard(s.home() + "board.port");
  ASSERT_GT(board.port, 0);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();

  ASSERT_TRUE(TypeNewEntry(s, "Local Board", "127.0.0.1:" + std::to_string(board.port)))
      << s.Screen();
  // TypeNewEntry leaves the editor open, so the stored number can be read back from its field
  // before Escape returns to the list.
  ASSERT_TRUE(s.WaitFor("Phone         : 127.0.0.1:" + std::to_string(board.port))) << s.Screen();
  s.Key("Escape");
  ASSERT_TRUE(s.WaitFor("  0 Local Board")) << s.Screen();

  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("(Dialing number)")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Connection. Press a key to continue..")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon telnet test board")) << s.Screen();
  // The log is written by the running program, so the test polls for the CONNECT line before it
  // reads the whole file for the checks below.
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "CONNECT: Local Board"))
      << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_NE(log.find("START: "), std::string::npos) << log;
  // The leading space and the CRLF pin the number as the last item on its log line, so a cut-off
  // port would not match.
  EXPECT_NE(log.find(" 127.0.0.1:" + std::to_string(board.port) + "\r\n"), std::string::npos)
      << log;
  // The call is on the status line, and the phonebook was written with its date.
  ASSERT_TRUE(s.WaitFor("Local Board")) << s.Screen();
  const std::string dir = s.ReadHomeFile("Quillon.DIR");
  // A 22-byte header and 256 entries of 156 bytes: 22 + 256 * 156 = 39958. The size is asserted
  // first so that the fixed offsets below lie inside the string.
  ASSERT_EQ(dir.size(), 39958u);
  // Entry 0 starts at byte 22 and its name field one byte later. The name is stored with its
  // length in front: 0x0B for the 11 characters of "Local Board", 12 bytes in all.
  EXPECT_EQ(dir.substr(22 + 1, 12), "\x0BLocal Board");
  EXPECT_EQ(dir[22 + 73], 6) << "last-called date";

  s.Type("hello");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [hello]")) << s.Screen();
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "ONLINE TIME: ")) << s.ReadHomeFile("Quillon.log");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  const std::string end = s.ReadHomeFile("Quillon.log");
  // The board had already ended the call when SIGTERM arrived, so shutting down adds the one STOP
  // line and must not log the online time a second time.
  EXPECT_EQ(Count(end, "STOP: "), 1) << end;
  EXPECT_EQ(Count(end, "ONLINE TIME: "), 1) << end;
}

// The board starts out refusing calls and takes them once it gets SIGUSR1, which lets the test
// decide which attempt succeeds. It is started before the program because its port goes into the
// phonebook file.
TEST(Phonebook, ABoardThatRefusesTwiceIsReachedTheThirdTime) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  const TcpBoard board = StartTcpBoard(home + "board.port", true);
  ASSERT_GT(board.port, 0);
  PhonebookImage image{};
  PhonebookEntry& e = image.entries[0];
  e.Name = "Busy Board";
  e.Number = "127.0.0.1:" + std::to_string(board.port);
  e.Speed = 2400;
  e.Is8N1 = true;
  e.Prefix = 1;
  e.IemsiNumber = 1;
  e.Terminal = 3;
  WritePhonebook(home, image);

  SessionOptions o;
  o.args = {"/O", "/QUIET"};
  o.home = home;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("  0 Busy Board")) << s.Screen();
  s.Key("Enter");
  // Two refusals, each followed by the redial pause; then the board takes calls.
  ASSERT_TRUE(s.WaitUntil(
      [&] {
        // Both texts are looked for in one snapshot. Try 2 together with the waiting prompt means
        // that the second attempt has already failed and the redial pause is running.
        const std::string screen = s.Screen();
        return screen.find("Try    : 2") != std::string::npos &&
               screen.find("Waiting: Press [ESC] to abort..") != std::string::npos;
      },
      20000))
      << s.Screen();
  EXPECT_NE(s.Screen().find("BUSY"), std::string::npos) << s.Screen();
  // Sent during the pause after try 2, so the next attempt is the first to find the board open. An
  // earlier signal could let try 2 connect, and "Try    : 3" would not appear.
  ASSERT_EQ(kill(board.pid, SIGUSR1), 0);
  ASSERT_TRUE(s.WaitFor("Try    : 3", 15000)) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Connection. Press a key to continue..")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon telnet test board", 15000)) << s.Screen();
  const std::string log = s.ReadHomeFile("Quillon.log");
  // Three attempts still count as one call: redialling must not add further START lines.
  EXPECT_EQ(Count(log, "START: "), 1) << log;
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "ONLINE TIME: ")) << s.ReadHomeFile("Quillon.log");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
}

// A wrong password at start-up leaves the phonebook locked and the program running; the
// list asks again when it is opened, and shows only after the right one.
TEST(Phonebook, AWrongPasswordAtStartUpKeepsTheListLocked) {
  // Declared before the session, so it is destroyed after it and the directory outlives the
  // program using it.
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  PhonebookImage image{};
  image.header.Locked = true;
  image.header.Password = "SECRET";
  image.entries[0].Name = "Hidden Board";
  WritePhonebook(home, image);
  SessionOptions o;
  o.args = {"/O"};
  o.home = home;
  TmuxSession s(o);
  ASSERT_TRUE(s.WaitFor("(DialDir password)")) << s.Screen();
  s.Type("guess");
  // One U+25A0 square, three bytes in UTF-8, stands for each typed character: five for "guess".
  ASSERT_TRUE(s.WaitFor("Password : \xE2\x96\xA0\xE2\x96\xA0\xE2\x96\xA0\xE2\x96\xA0\xE2\x96\xA0"))
      << s.Screen();
  EXPECT_EQ(s.Screen().find("guess"), std::string::npos) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("   Wrong password entered!   ")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.Running());

  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("(DialDir password)")) << s.Screen();
  s.Type("wrong");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("   Wrong password entered!   ")) << s.Screen();
  s.Key("Enter");
  // The error box has to be gone before the next check, or the missing name would say nothing
  // about what the program shows after the refusal.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(ERROR)") == std::string::npos; }));
  EXPECT_EQ(s.Screen().find("Hidden Board"), std::string::npos) << s.Screen();

  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("(DialDir password)")) << s.Screen();
  // Lower case opens a phonebook whose stored password is "SECRET", so the case of the typed
  // letters does not matter.
  s.Type("secret");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("  0 Hidden Board")) << s.Screen();
  s.Key("Escape");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
  // The file still begins with the lock flag (1), the password's length (6) and its text:
  // unlocking the list for viewing does not unlock it on disk.
  EXPECT_EQ(s.ReadHomeFile("Quillon.DIR").substr(0, 8), std::string("\x01\x06SECRET"));
}

TEST(Phonebook, ImportsAnIniDialingListOnce) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  const std::string list = home + "boards.ini";
  // Five sections cover the outcomes: two telnet boards and an SSH one are added, while the RLogin
  // board and the section without an address are skipped.
  std::ofstream(list) << "[Telnet Board]\r\nAddress=bbs.example.org\r\nPort=23\r\n"
                         "ConnectionType=Telnet\r\n\r\n"
                         "[Other Port]\r\nAddress=bbs.example.org\r\nPort=2323\r\n"
                         "ConnectionType=Telnet\r\n\r\n"
                         "[Secure Board]\r\nAddress=bbs.ex.org\r\nPort=22\r\n"
                         "ConnectionType=SSH\r\nUsername=sysop\r\nPassword=hunter2\r\n\r\n"
                         "[Old Board]\r\nAddress=old.example.org\r\nPort=513\r\n"
                         "ConnectionType=RLogin\r\n\r\n"
                         "[Nowhere]\r\nComment=no address here\r\n";
  const std::string first = RunQuillon(home, "--import-list '" + list + "'");
  EXPECT_NE(first.find("3 added, 0 already in the phonebook, 2 skipped"), std::string::npos)
      << first;
  EXPECT_NE(first.find("Skipped  Nowhere"), std::string::npos) << first;
  EXPECT_NE(first.find("Skipped  Old Board"), std::string::npos) << first;
  // The SSH password is stored in the entry, but must not be echoed in the import's report.
  EXPECT_EQ(first.find("hunter2"), std::string::npos) << first;

  std::ifstream f(home + "Quillon.DIR", std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(image.size(), sizeof(PhonebookImage));
  PhonebookImage book;
  std::memcpy(&book, image.data(), sizeof book);
  EXPECT_EQ(book.entries[0].Number.str(), "bbs.example.org");
  EXPECT_EQ(book.entries[1].Number.str(), "bbs.example.org:2323");
  EXPECT_EQ(book.entries[2].Number.str(), "ssh:sysop@bbs.ex.org");
  EXPECT_EQ(book.entries[2].Password.str(), "hunter2");
  EXPECT_EQ(book.entries[2].Name.str(), "Secure Board");
  // Skipped sections use up no slot, so the three boards fill entries 0 to 2 and entry 3 stays
  // free.
  EXPECT_FALSE(book.entries[3].Used());

  // Importing the same list again recognises all three boards as present, and the phonebook must
  // stay identical byte for byte.
  const std::string second = RunQuillon(home, "--import-list '" + list + "'");
  EXPECT_NE(second.find("0 added, 3 already in the phonebook"), std::string::npos) << second;
  std::ifstream g(home + "Quillon.DIR", std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, image);
}

// Runs in a terminal session rather than through RunQuillon, so that the test can answer the
// password prompt.
TEST(Phonebook, ImportIntoALockedPhonebookAsksForItsPassword) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  PhonebookImage image{};
  image.header.Locked = true;
  image.header.Password = "SECRET";
  WritePhonebook(home, image);
  // No Port or ConnectionType and plain LF line ends: the address alone is enough for an entry,
  // stored below as "bbs.example.org".
  std::ofstream(home + "boards.ini") << "[Board]\nAddress=bbs.example.org\n";
  SessionOptions o;
  o.args = {"--import-list", home + "boards.ini"};
  o.home = home;
  TmuxSession s(o);
  ASSERT_TRUE(s.WaitFor("Phonebook password:")) << s.Screen();
  s.Type("secret");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0) << s.Screen();
  EXPECT_NE(s.Screen().find("1 added"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.Screen().find("secret"), std::string::npos) << s.Screen();
  const std::string dir = s.ReadHomeFile("Quillon.DIR");
  ASSERT_EQ(dir.size(), sizeof(PhonebookImage));
  // The import rewrites the phonebook with the new entry, but the lock flag and password in its
  // header have to survive.
  EXPECT_EQ(dir.substr(0, 8), std::string("\x01\x06SECRET"));
  // The number field begins 22 bytes into the entry, with length 15 (0x0F) before the text. The
  // literal is split because "b" is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_EQ(dir.substr(22 + 22, 16),
            "\x0F"
            "bbs.example.org");
}

}  // namespace
}  // namespace quillon::e2e
