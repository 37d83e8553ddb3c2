// The real binary in tmux, its COM1 mapped to a local test board on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

TEST(Spine, TalksToABoardAndLogsTheCall) {
  TmuxSession s(BoardOnCom1());
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board"))
      << s.Screen() << "running: " << s.Running() << " log: " << s.ReadHomeFile("Quillon.log");

  s.Type("hello");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [hello]")) << s.Screen();

  // "~" is a pause in everything the program sends, never a byte on the line.
  s.Type("a~b");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [ab]")) << s.Screen();

  // The board hangs up: the carrier drop writes the STOP and ONLINE TIME lines.
  s.Type("bye");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("Goodbye")) << s.Screen();
  ASSERT_TRUE(s.WaitForHomeFile("Quillon.log", "\r\n\r\n")) << s.ReadHomeFile("Quillon.log");
  const std::string log = s.ReadHomeFile("Quillon.log");
  const auto stop = log.find("STOP: ");
  ASSERT_NE(stop, std::string::npos) << log;
  const std::string tail = log.substr(log.rfind("> ", stop));
  // "> HH:MM:SS  STOP: <stamp>", "> HH:MM:SS  ONLINE TIME: 00:00:0x", then an empty line.
  ASSERT_EQ(std::count(tail.begin(), tail.end(), '\n'), 3) << tail;
  EXPECT_NE(tail.find("  ONLINE TIME: 00:00:"), std::string::npos) << tail;
  EXPECT_EQ(tail.substr(tail.size() - 4), "\r\n\r\n") << tail;

  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_NE(s.Screen().find("Thanks for using Quillon 2.0!"), std::string::npos) << s.Screen();
}

TEST(Spine, NoDriverOnThePortStopsWithExitCodeOne) {
  SessionOptions o;
  o.args = {"/PORT:x"};
  TmuxSession s(o);
  ASSERT_TRUE(s.WaitFor("The program couldn't find a fossil driver!")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 1);
}

TEST(Spine, HangupSignalEndsInOrder) {
  TmuxSession s(BoardOnCom1());
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board"))
      << s.Screen() << "running: " << s.Running() << " log: " << s.ReadHomeFile("Quillon.log");
  s.Signal(SIGHUP);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_NE(s.Screen().find("Thanks for using Quillon 2.0!"), std::string::npos) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
