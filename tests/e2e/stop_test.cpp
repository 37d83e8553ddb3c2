// Signals from outside and a lost terminal end the program in order from whatever it is
// waiting in: the greeting window, a menu, an error box, a dialog, the phonebook, a
// program started from a key.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

constexpr int kStopWithinMs = 1000;

SessionOptions WithKeys(const TempDir& home) {
  SessionOptions o = BoardOnCom1();
  o.home = home.dir();
  std::ofstream key(o.home + "QUILLON.KEY");
  key << "F10  @@\r\nALTX &110\r\nALTD &201\r\n"
         "F9   $/nonexistent/quillon-test-program\r\n"
         "F8   $sh -c \"echo started > "
      << o.home << "child.txt; exec sleep 30\"\r\n";
  return o;
}

struct Case {
  const char* where;
  std::vector<std::string> keys;  // after the greeting; empty: the greeting stays up
  const char* shown;              // on the screen (or in child.txt) once it waits there
  int signal;
};

TEST(Signals, SignalEndsTheProgramFromEveryWait) {
  const Case cases[] = {
      {"greeting window", {}, "Press [ANY KEY]", SIGTERM},
      {"menu", {"F10", "g"}, "Quit", SIGTERM},
      {"error box", {"F9"}, "(ERROR)", SIGTERM},
      {"quit question", {"M-x"}, "Realy quit Quillon?", SIGHUP},
      {"setup dialog", {"F10", "o", "t"}, "(Toggles)", SIGTERM},
      {"phonebook", {"M-d"}, "(Phonebook)", SIGTERM},
      {"program from a key", {"F8"}, "child.txt", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const TempDir home("e2e");
    SessionOptions o = WithKeys(home);
    TmuxSession s(o);
    ASSERT_TRUE(s.WaitFor("Press [ANY KEY]")) << s.Screen();
    if (!c.keys.empty()) {
      s.Key("Enter");
      ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
      for (const std::string& k : c.keys) s.Key(k);
    }
    if (std::string(c.shown) == "child.txt")
      ASSERT_TRUE(s.WaitForHomeFile("child.txt", "started")) << s.Screen();
    else
      ASSERT_TRUE(s.WaitFor(c.shown)) << s.Screen();
    s.Signal(c.signal);
    ASSERT_TRUE(s.WaitExit(kStopWithinMs)) << s.Screen();
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_NE(s.Screen().find("Thanks for using Quillon 2.0!"), std::string::npos) << s.Screen();
  }
}

// The terminal goes away (its window closed) while the greeting waits for a key.
TEST(Signals, LostTerminalEndsTheProgram) {
  const TempDir home("e2e");
  TmuxSession s(WithKeys(home));
  ASSERT_TRUE(s.WaitFor("Press [ANY KEY]")) << s.Screen();
  const int pid = s.Pid();
  ASSERT_GT(pid, 0);
  s.KillPane();
  EXPECT_TRUE(TmuxSession::WaitUntil([&] { return TmuxSession::Ended(pid); }, kStopWithinMs));
}

}  // namespace
}  // namespace quillon::e2e
