// The scrollback viewer in the real program: a board's lines that left the screen can be
// paged back to while the board goes on sending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// Rows count from 0; a row beyond the text gives an empty string.
std::string Row(const std::string& screen, int row) {
  std::stringstream in(screen);
  std::string line;
  for (int i = 0; std::getline(in, line); ++i)
    if (i == row) return line;
  return {};
}

TEST(Scrollback, PagesBackWhileTheBoardGoesOnSending) {
  const TempDir dir("sbfifo");
  const std::string fifo = dir.File("more");
  // The pipe has to exist before the session starts, since its path is an argument of the board's
  // command.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  SessionOptions o;
  o.args = {"/PORT:1", "/O"};
  o.env["QUILLON_COM1"] = "exec:" + TmuxSession::PeerPath("scroll_board") + " " + fifo;
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("line 0500")) << s.Screen();

  s.Key("M-u");
  ASSERT_TRUE(s.WaitFor("(live screen)")) << s.Screen();
  s.Key("PageUp");
  s.Key("PageUp");
  // The view is 24 lines high: the last page of 501 lines is 478-501, and two pages of 24 back
  // from it give 430-453.
  ASSERT_TRUE(s.WaitFor("lines 430-453 of 501")) << s.Screen();
  const std::string paged = s.Screen();
  EXPECT_EQ(Row(paged, 0), "line 0430") << paged;
  EXPECT_EQ(Row(paged, 23), "line 0453") << paged;

  // The board sends 100 KB and a marker while the viewer is open.
  std::ofstream(fifo) << "more\n";
  ASSERT_TRUE(s.WaitFor("* New text *", 20000)) << s.Screen();
  // One snapshot serves both checks, so they judge the same moment.
  const std::string during = s.Screen();
  EXPECT_EQ(Row(during, 0), "line 0430") << "the view stays put";
  EXPECT_EQ(during.find("MARKER-END"), std::string::npos);

  s.Key("Escape");
  // Leaving the viewer brings back the live screen, where the marker held back until now must
  // appear.
  ASSERT_TRUE(s.WaitFor("MARKER-END")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Scrollback:"), std::string::npos);

  s.Signal(SIGTERM);
  // Waits for the exit so that the capture file is read after the program has finished with it.
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  const std::string capture = s.ReadHomeFile("QUILLON.CAP");
  // Gathers every absent line, so one failure lists them all.
  std::string missing;
  for (int i = 1; i <= 500; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %04d\r\n", i);
    if (capture.find(line) == std::string::npos) missing += line;
  }
  // Samples the long burst instead of searching for each line: 1, 500, 999 and so on up to 7486.
  for (int i = 1; i <= 7500; i += 499) {
    char line[16];
    std::snprintf(line, sizeof line, "more %05d\r\n", i);
    if (capture.find(line) == std::string::npos) missing += line;
  }
  EXPECT_EQ(missing, "");
  EXPECT_NE(capture.find("MARKER-END"), std::string::npos);
}

}  // namespace
}  // namespace quillon::e2e
