// The setup dialogs in the real binary: the first start in a new home.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// A new home opens Term. defaults before anything else; what is chosen there is saved
// and in force at once: the line is COM1's board, at 9600 7E1, in ANSI.
TEST(Setup, FirstStartAsksForTheTermDefaults) {
  SessionOptions o;
  o.args = {"/O"};
  o.env["QUILLON_COM1"] = "exec:" + TmuxSession::PeerPath("e2e_board");
  o.firstStartDialog = true;
  TmuxSession s(o);
  ASSERT_TRUE(s.WaitFor("Press [ESC] to leave Window.")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Com. port    : 2")) << s.Screen();
  s.Key("Enter");  // the port menu
  ASSERT_TRUE(s.WaitFor("COM4")) << s.Screen();
  s.Type("1");
  ASSERT_TRUE(s.WaitFor("Com. port    : 1")) << s.Screen();
  s.Key("Enter");  // the speed menu
  ASSERT_TRUE(s.WaitFor("38400")) << s.Screen();
  s.Type("6");
  ASSERT_TRUE(s.WaitFor("Speed        :  9600")) << s.Screen();
  s.Key("Right");  // 7E1
  s.Key("Down");
  s.Key("Enter");  // the terminal menu
  ASSERT_TRUE(s.WaitFor("Terminaltypes")) << s.Screen();
  s.Type("a");
  ASSERT_TRUE(s.WaitFor("Terminal     : ANSI")) << s.Screen();
  s.Key("Enter");
  s.Type("12");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Redial time  : 12")) << s.Screen();
  s.Key("Escape");

  ASSERT_TRUE(s.WaitFor("2.0")) << s.Screen();  // the greeting
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor(" 9600 7E1 \xE2\x94\x82 ANSI      ")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();

  const std::string cfg = s.ReadHomeFile("Quillon.cfg");
  ASSERT_EQ(cfg.size(), 1286u);
  EXPECT_EQ(cfg.substr(1, 2), std::string("\x00\x00", 2));          // COM1
  EXPECT_EQ(cfg.substr(3, 4), std::string("\x80\x25\x00\x00", 4));  // 9600
  EXPECT_EQ(cfg[7], 0);                                             // 7E1
  EXPECT_EQ(cfg[8], 4);                                             // ANSI
  EXPECT_EQ(cfg.substr(625, 2), std::string("\x0C\x00", 2));        // 12 seconds
  EXPECT_EQ(cfg.substr(503, 4), "ATZ|");  // the rest has its factory settings
}

// The port check goes through the real port layer: COM3 has no mapping, so the old port
// stays; mapped in the port mappings dialog, it is taken, saved and opened at once.
TEST(Setup, PortWithoutMappingIsRefusedThenMappedAndTaken) {
  TmuxSession s(SessionOptions{.args = {"/O"}});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor(" Menu: F10")) << s.Screen();
  ASSERT_TRUE(OpenOptionsDialog(s, "term. Defaults", "d", "Press [ESC] to leave Window."))
      << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Mappings")) << s.Screen();
  s.Type("3");
  ASSERT_TRUE(s.WaitFor("The program couldn't find a fossil driver!")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Com. port    : 2")) << s.Screen();

  s.Key("Up");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Mappings")) << s.Screen();
  s.Type("m");
  ASSERT_TRUE(s.WaitFor("(Port mappings)")) << s.Screen();
  s.Key("Down");
  s.Key("Down");
  s.Key("Enter");
  s.Type("exec:" + TmuxSession::PeerPath("e2e_board"));
  s.Key("Enter");
  s.Key("Escape");
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.ports", "COM3 exec:")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("COM4")) << s.Screen();  // the port menu again
  s.Type("3");
  ASSERT_TRUE(s.WaitFor("Com. port    : 3")) << s.Screen();
  s.Key("Escape");  // leaves the dialog
  s.Key("Escape");  // the Options drop-down
  s.Key("Escape");  // the bar: the configuration is saved and applied
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  EXPECT_EQ(s.ReadHomeFile("Quillon.cfg").substr(1, 2), std::string("\x02\x00", 2));
}

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool Connect(int port, int& fd) {
  fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  close(fd);
  return false;
}

// The modem's Listen setting from Quillon.ports: a call on that port rings.
TEST(Setup, ListenPortFromThePortsFile) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  const int port = FreePort();
  ASSERT_GT(port, 0);
  std::ofstream(home + "Quillon.ports") << "LISTEN " << port << "\n";
  TmuxSession s(SessionOptions{.args = {"/O"}, .home = home});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  int fd = -1;
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Connect(port, fd); })) << s.Screen();
  EXPECT_TRUE(s.WaitFor("RING")) << s.Screen();
  close(fd);
}

}  // namespace
}  // namespace quillon::e2e
