// The real binary driven from the keyboard with the default key file of a new home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// Past the greeting, with the board's welcome on the screen.
void ToTheBoard(TmuxSession& s) {
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
}

TEST(Keys, MenuKeyOpensTheBarAndGeneralQuitEnds) {
  TmuxSession s(BoardOnCom1());
  ToTheBoard(s);
  EXPECT_NE(s.Screen().find(" Menu: F10"), std::string::npos) << s.Screen();
  s.Key("F10");
  ASSERT_TRUE(s.WaitFor("General")) << s.Screen();
  s.Type("g");
  ASSERT_TRUE(s.WaitFor("Quit")) << s.Screen();
  s.Type("q");
  ASSERT_TRUE(s.WaitFor("Realy quit Quillon?")) << s.Screen();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_NE(s.Screen().find("Thanks for using Quillon 2.0!"), std::string::npos) << s.Screen();
}

TEST(Keys, QuitCommandFromAKey) {
  TmuxSession s(BoardOnCom1());
  ToTheBoard(s);
  s.Key("M-x");  // "&110" in the default key file
  ASSERT_TRUE(s.WaitFor("Realy quit Quillon?")) << s.Screen();
  s.Type("y");
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  EXPECT_EQ(s.ExitCode(), 0);
}

TEST(Keys, DollarKeyRunsAProgramAndTheScreenComesBack) {
  const TempDir home("e2e");
  SessionOptions o = BoardOnCom1();
  o.home = home.dir();
  {
    std::ofstream key(o.home + "QUILLON.KEY");
    key << "F10  @@\r\nALTX &110\r\nF9   $sh -c \"echo ran > " << o.home << "child.txt\"\r\n";
  }
  TmuxSession s(o);
  ToTheBoard(s);
  s.Type("hello");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [hello]")) << s.Screen();
  ASSERT_TRUE(s.WaitFor(" C: 00:")) << s.Screen();  // the status line shows the call
  // Terminal rows only: the status line's clock runs on.
  auto terminal = [&s] {
    const std::string screen = s.Screen();
    return screen.substr(0, screen.find(" Menu: "));
  };
  const std::string before = terminal();
  s.Key("F9");
  ASSERT_TRUE(s.WaitForHomeFile("child.txt", "ran"));
  // The screen is back as it was, and the board still there.
  s.WaitUntil([&] { return terminal() == before; });
  ASSERT_EQ(terminal(), before);
  s.Type("again");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [again]")) << s.Screen();
}

TEST(Keys, AltEqualsEntersAndLeavesDoorwayMode) {
  TmuxSession s(BoardOnCom1());
  ToTheBoard(s);
  s.Key("M-=");
  ASSERT_TRUE(s.WaitFor(" Doorway mode ")) << s.Screen();
  // In doorway mode every key goes out as character and scan code.
  s.Type("x");
  ASSERT_TRUE(s.WaitFor(" Doorway mode ")) << s.Screen();
  s.Key("M-=");
  ASSERT_TRUE(s.WaitFor(" Menu: F10")) << s.Screen();
  // The board got "x" and its scan code 2Dh ("-"); Alt-= itself sent nothing.
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("You said: [x-]")) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
