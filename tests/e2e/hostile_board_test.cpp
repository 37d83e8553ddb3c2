// Boards that do not play fair, called as a user would: an IEMSI board that refuses every
// packet, one that writes its CRC in lower case, one that hangs up in the middle of its
// packet; Ctrl-C at the system's telnetd, whose Data Mark comes as urgent data; and the
// demo board called from the phonebook by a user who presses no key.
#include <gtest/gtest.h>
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

// A program directory with the default IEMSI record filled in.
struct LoginHome {
  TempDir dir{"hostile"};
  std::string path = dir.dir();
  LoginHome() {
    IemsiRecord records[kIemsiSlots] = {};
    records[0].MenuName = "~Default";
    records[0].HotKey = 'D';
    records[0].UserName = "Hal Caller";
    WriteImageFile(path + "Quillon.EMS", records, sizeof records);
  }
  // A phonebook whose first entry dials number, with a password and the default record.
  void Phonebook(const std::string& number) const {
    PhonebookImage image{};
    image.entries[0] = TestEntry("Hostile Board", number);
    image.entries[0].Password = "s3cretPw";
    WritePhonebook(path, image);
  }
  std::string Report() const { return dir.Read("board.report"); }
};

// The IEMSI test board on plain TCP (no telnet), one process per call.
std::vector<std::string> IemsiBoard(const LoginHome& h, const std::string& mode) {
  return {TmuxSession::PeerPath("iemsi_board"),
          mode,
          "--password",
          "s3cretPw",
          "--report",
          h.path + "board.report"};
}

TEST(HostileIemsi, ABoardThatRefusesEveryPacketGetsFourAndTheLoginEnds) {
  LoginHome h;
  InetdPeer board(h.path, IemsiBoard(h, "--nak-all"));
  ASSERT_GT(board.port(), 0);
  h.Phonebook("raw:127.0.0.1:" + std::to_string(board.port()));
  SessionOptions o;
  o.args = {"/O", "/QUIET"};
  o.home = h.path;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(DialFirstEntry(s, "  0 Hostile Board")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "IEMSI: Handshake failed.", 30000))
      << s.ReadHomeFile("Quillon.log") << s.Screen();
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(Count(log, "IEMSI: Retry "), 3) << log;
  EXPECT_NE(log.find("  IEMSI: Retry 4\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cretPw"), std::string::npos) << log;
  // What reached the board: four packets, the password in each and in no more.
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Count(h.Report(), "password=") == 4; }))
      << h.Report();
  EXPECT_EQ(Count(h.Report(), "ICI ok\n"), 4) << h.Report();
  EXPECT_EQ(Count(h.Report(), "password=ok\n"), 4) << h.Report();
  // The call goes on: the board is still there, the program is back in the terminal.
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(IEMSI)") == std::string::npos; }))
      << s.Screen();
  EXPECT_EQ(s.Screen().find("s3cretPw"), std::string::npos) << s.Screen();
  EXPECT_EQ(Count(h.Report(), "ICI ok\n"), 4) << h.Report();
}

SessionOptions Offline(const std::string& home) {
  SessionOptions o;
  o.args = {"/O"};
  o.home = home;
  return o;
}

// The test board in one of its modes and the program, offline at start, on one home.
struct HandDialled {
  LoginHome h;
  InetdPeer board;
  TmuxSession s;
  explicit HandDialled(const std::string& mode)
      : board(h.path, IemsiBoard(h, mode)), s(Offline(h.path)) {}
  // Past the greeting, the board dialled by hand.
  bool Dial() {
    if (board.port() <= 0 || !s.PastGreeting()) return false;
    s.Type("ATDT raw:127.0.0.1:" + std::to_string(board.port()) + "\r");
    return true;
  }
};

TEST(HostileIemsi, AnIsiWithItsCrcInLowerCaseLogsIn) {
  HandDialled call("--lower-crc");
  TmuxSession& s = call.s;
  ASSERT_TRUE(call.Dial()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Logged in. Type chat, or bye.")) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "IEMSI: Quillon Test Board (Sam Sysop)"))
      << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_NE(log.find("  IEMSI: Handshake ok.\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_EQ(Count(call.h.Report(), "ICI ok\n"), 1) << call.h.Report();
  EXPECT_NE(call.h.Report().find("ACK 2\n"), std::string::npos) << call.h.Report();
  s.Type("bye\r");
  ASSERT_TRUE(s.WaitFor("Goodbye")) << s.Screen();
}

// The board hangs up halfway through its ISI: the carriage return of the modem's
// "NO CARRIER" does not end the ISI, and NO CARRIER shows as at the end of any call.
TEST(HostileIemsi, AHangUpInTheMiddleOfTheIsiShowsNoCarrier) {
  HandDialled call("--drop-mid-isi");
  TmuxSession& s = call.s;
  ASSERT_TRUE(call.Dial()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("NO CARRIER", 30000)) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "STOP: ")) << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_NE(log.find("  IEMSI: Handshake failed.\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("Handshake ok"), std::string::npos) << log;
  EXPECT_NE(call.h.Report().find("hung up in the ISI\n"), std::string::npos) << call.h.Report();
  ASSERT_TRUE(s.WaitFor("* OffLine *")) << s.Screen();
}

// Ctrl-C at inetutils telnetd: the program is interrupted and telnetd sends its Data Mark
// as urgent data. Nothing of it shows (0xF2 would be a "≥"), and the call goes on.
TEST(TelnetSynch, CtrlCAtTelnetdShowsNoDataMark) {
  if (access("/usr/sbin/telnetd", X_OK) != 0)
    GTEST_SKIP() << "no /usr/sbin/telnetd: install inetutils-telnetd (scripts/install-deps)";
  SessionOptions o;
  o.args = {"/O"};
  TmuxSession s(o);
  const std::string board = s.home() + "board.sh";
  std::ofstream(board) << "#!/bin/sh\n"
                          "trap 'echo INTERRUPTED' INT\n"
                          "echo 'WELCOME to the test board'\n"
                          "while :; do if read line; then echo \"GOT:$line\"; fi; done\n";
  chmod(board.c_str(), 0755);
  InetdPeer telnetd(s.home(), {"/usr/sbin/telnetd", "-h", "-E", board});
  ASSERT_GT(telnetd.port(), 0);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(telnetd.port()) + "\r");
  ASSERT_TRUE(s.WaitFor("WELCOME to the test board")) << s.Screen();
  for (int i = 0; i < 3; ++i) {
    const int before = Count(s.Screen(), "INTERRUPTED");
    s.Key("C-c");
    ASSERT_TRUE(s.WaitUntil([&] { return Count(s.Screen(), "INTERRUPTED") > before; }))
        << s.Screen();
  }
  s.Type("again\r");
  ASSERT_TRUE(s.WaitFor("GOT:again")) << s.Screen();
  EXPECT_EQ(s.Screen().find("\u2265"), std::string::npos) << s.Screen();
  EXPECT_EQ(Count(s.ReadHomeFile("Quillon.log"), "STOP: "), 0) << s.ReadHomeFile("Quillon.log");
}

// The demo board called from the phonebook with the default IEMSI record filled in, and no
// key pressed at "Connection. Press a key to continue..": the board is still waiting for
// the login when the program gets to it, with the connect alarm (3 s) and without (5 s).
TEST(DemoBoardLogin, FromThePhonebookWithNoKeyPressed) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "alarm off" : "alarm on");
    LoginHome h;
    SessionOptions o;
    o.home = h.path;
    if (quiet) o.args = {"/QUIET"};
    TmuxSession s(o);
    ASSERT_TRUE(s.PastGreeting()) << s.Screen();
    ASSERT_TRUE(DialFirstEntry(s, "  0 Quillon demo board")) << s.Screen();
    ASSERT_TRUE(s.WaitFor("Press any key to continue...", 30000))
        << s.Screen() << s.ReadHomeFile("Quillon.log");
    EXPECT_NE(s.ReadHomeFile("Quillon.log").find("IEMSI: Handshake ok."), std::string::npos)
        << s.ReadHomeFile("Quillon.log");
    s.Key("Enter");
    ASSERT_TRUE(s.WaitFor("Hello, Hal Caller!")) << s.Screen();
    EXPECT_EQ(s.Screen().find("What is your name?"), std::string::npos) << s.Screen();
    s.Type("G");
    ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  }
}

}  // namespace
}  // namespace quillon::e2e
