// The IEMSI login against our test board, over telnet through the virtual modem and on a
// pseudo-terminal: the board checks the packet it gets, the log and the information
// screen show the board, and the chat works both ways.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config/config_record.h"
#include "phonebook_files.h"
#include "serial/phonebook_entry.h"
#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// A program directory whose default IEMSI record is filled in.
struct Home {
  TempDir dir{"iemsi"};  // the board may still be writing its report when it goes
  std::string path = dir.dir();
  Home() {
    IemsiRecord records[kIemsiSlots] = {};
    IemsiRecord& r = records[0];
    r.MenuName = "~Default";
    r.HotKey = 'D';
    r.UserName = "Joe Caller";
    r.Location = "Springfield";
    r.ReadNews = r.NewMailScan = r.MorePrompt = true;
    WriteImageFile(path + "Quillon.EMS", records, sizeof records);
  }
  std::string Report() const { return dir.Read("board.report"); }
};

std::string Board() { return TmuxSession::PeerPath("iemsi_board"); }

// Starts the telnet board with the extra words; its port once it has written it.
int StartTelnetBoard(const Home& h, const std::string& words = "") {
  return StartServer(
      Board() + " --tcp " + h.path + "board.port --report " + h.path + "board.report " + words,
      h.path + "board.port");
}

TEST(Iemsi, LoginInfoAndChatOverTelnet) {
  Home h;
  const int port = StartTelnetBoard(h);
  ASSERT_GT(port, 0);
  SessionOptions o;
  o.args = {"/O"};
  o.home = h.path;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:" + std::to_string(port));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Logged in. Type chat, or bye.")) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "IEMSI: Quillon Test Board (Sam Sysop)"))
      << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_NE(log.find("  IEMSI: Sending record Default\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  IEMSI: Handshake ok.\r\n"), std::string::npos) << log;
  const std::string report = h.Report();
  EXPECT_NE(report.find("ICI ok\nname=Joe Caller\n"), std::string::npos) << report;
  EXPECT_NE(report.find("ACK 2\n"), std::string::npos) << report;

  // General / IEMSI info from the menu bar; the escape in the board's location is a
  // glyph, not a screen clear on the host terminal.
  s.Key("F10");
  s.Type("gi");
  ASSERT_TRUE(s.WaitFor("(IEMSI info)")) << s.Screen();
  EXPECT_TRUE(s.WaitFor(" Name     : Quillon Test Board")) << s.Screen();
  EXPECT_TRUE(s.WaitFor(" Location : Loop\u2190[2Jback")) << s.Screen();
  EXPECT_TRUE(s.WaitFor(" Operator : Sam Sysop")) << s.Screen();
  EXPECT_TRUE(s.WaitFor(" Welcome to the test board")) << s.Screen();
  s.Key("Enter");
  s.Key("Escape");
  s.Key("Escape");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    return s.Screen().find("IEMSI info") == std::string::npos;
  })) << s.Screen();

  // The board opens the chat; what the user types reaches it; the board ends it.
  s.Type("chat");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("  [REMOTE]  [Sam Sysop]")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Sysop Sam here")) << s.Screen();
  s.Type("hello there");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Sam heard: [hello there]")) << s.Screen();
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Chat over")) << s.Screen();
  EXPECT_EQ(s.Screen().find("[REMOTE]"), std::string::npos) << s.Screen();
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    return h.Report().find("chat end acknowledged") != std::string::npos;
  })) << h.Report();
  EXPECT_NE(h.Report().find("chat line [hello there]"), std::string::npos) << h.Report();
  EXPECT_NE(s.ReadHomeFile("Quillon.log").find("  IEMSI: Chat invoked\r\n"), std::string::npos);

  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
}

// The same board on COM1 through a pseudo-terminal, refusing the first packet.
TEST(Iemsi, RetryAfterANakOnAPty) {
  Home h;
  SessionOptions o;
  o.args = {"/PORT:1", "/O"};
  o.home = h.path;
  o.env["QUILLON_COM1"] = "exec:" + Board() + " --nak-once --report " + h.path + "board.report";
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Logged in. Type chat, or bye.")) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "IEMSI: Quillon Test Board (Sam Sysop)"))
      << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  const auto retry = log.find("  IEMSI: Retry 2\r\n");
  ASSERT_NE(retry, std::string::npos) << log;
  EXPECT_LT(retry, log.find("  IEMSI: Handshake ok.\r\n")) << log;
  EXPECT_NE(h.Report().find("ICI ok\nICI ok\nname=Joe Caller\n"), std::string::npos) << h.Report();
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Goodbye")) << s.Screen();
}

// Dialled from the phonebook: the entry's IEMSI record, password and terminal type go to
// the board; the password is nowhere in the log or on the screen.
TEST(Iemsi, ThePhonebookEntrysRecordAndPassword) {
  Home h;
  const int port = StartTelnetBoard(h, "--password s3cretPw");
  ASSERT_GT(port, 0);
  {
    IemsiRecord records[kIemsiSlots] = {};
    std::ifstream(h.path + "Quillon.EMS", std::ios::binary)
        .read(reinterpret_cast<char*>(records), sizeof records);
    records[1].MenuName = "~Work";
    records[1].UserName = "Joe Worker";
    WriteImageFile(h.path + "Quillon.EMS", records, sizeof records);
  }
  PhonebookImage image{};
  PhonebookEntry& e = image.entries[0] =
      TestEntry("IEMSI Board", "127.0.0.1:" + std::to_string(port));
  e.Password = "s3cretPw";
  e.IemsiNumber = 2;
  e.Terminal = 6;  // VT100
  WritePhonebook(h.path, image);

  SessionOptions o;
  o.args = {"/O", "/QUIET"};
  o.home = h.path;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(DialFirstEntry(s, "  0 IEMSI Board")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Logged in. Type chat, or bye.")) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "IEMSI: Quillon Test Board (Sam Sysop)"))
      << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  EXPECT_NE(log.find("  IEMSI: Sending record Work\r\n"), std::string::npos) << log;
  const std::string report = h.Report();
  EXPECT_NE(report.find("name=Joe Worker\npassword=ok\nterminal=VT100,24,80,0\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(log.find("s3cretPw"), std::string::npos) << log;
  EXPECT_EQ(s.Screen().find("s3cretPw"), std::string::npos) << s.Screen();
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Goodbye")) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
