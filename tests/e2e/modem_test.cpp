// The real binary dialling a local board through the virtual modem on COM2, the factory
// port, as a new user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

TEST(Modem, DialsATelnetBoardAndHangsUp) {
  SessionOptions o;
  o.args = {"/O"};
  TmuxSession s(o);
  const int port = StartTcpBoard(s.home() + "board.port").port;
  ASSERT_GT(port, 0);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();

  s.Type("AT");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("OK")) << s.Screen();

  s.Type("ATDT 127.0.0.1:" + std::to_string(port));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("CONNECT")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon telnet test board")) << s.Screen();

  s.Type("hello");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [hello]")) << s.Screen();

  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "ONLINE TIME: ")) << s.ReadHomeFile("Quillon.log");
}

TEST(Modem, RefusedPortIsBusy) {
  SessionOptions o;
  o.args = {"/O"};
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT 127.0.0.1:1");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("BUSY")) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
