// Files in the program directory that never end, never open or hold nonsense.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// Every file the program reads at start-up or on a key, and the log, is a FIFO with
// nobody at the other end, or a link to /dev/zero: the program starts, shows its greeting and talks
// to the board; the help key says there is no help and the log tells why.
TEST(ProgramFiles, FifosAndEndlessFilesAreNotRead) {
  const char* names[] = {"Quillon.cfg", "Quillon.Pro",   "Quillon.EMS", "Quillon.Col",
                         "QUILLON.KEY", "Quillon.ports", "Quillon.Hlp", "Quillon.log"};
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFOs" : "links to /dev/zero");
    const TempDir home("e2e");
    SessionOptions o = BoardOnCom1();
    o.home = home.dir();
    for (const char* n : names) {
      const std::string path = o.home + n;
      if (fifo)
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << n;
      else
        std::filesystem::create_symlink("/dev/zero", path);
    }
    {
      TmuxSession s(o);
      ASSERT_TRUE(s.PastGreeting()) << s.Screen();
      ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
      s.Signal(SIGTERM);
      ASSERT_TRUE(s.WaitExit()) << s.Screen();
      EXPECT_EQ(s.ExitCode(), 0);
    }
  }
}

TEST(ProgramFiles, UnreadableHelpFileIsNamedInTheLog) {
  const TempDir home("e2e");
  SessionOptions o = BoardOnCom1();
  o.home = home.dir();
  ASSERT_EQ(mkfifo((o.home + "Quillon.Hlp").c_str(), 0600), 0);
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  s.Key("F1");
  ASSERT_TRUE(s.WaitFor("Sorry, no help available!")) << s.Screen();
  EXPECT_TRUE(s.WaitForHomeFile(
      "Quillon.log", "Sorry, no help available! " + o.home + "Quillon.Hlp: not a regular file"))
      << s.ReadHomeFile("Quillon.log");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
}

// A configuration file that is empty, random or all 0xFF names a port without a driver:
// the known message, then the program says which file and which port.
TEST(ProgramFiles, NonsenseConfigurationSaysWhichFileAndPort) {
  std::string random(1286, '\0');
  unsigned seed = 4711;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const int randomPort =
      static_cast<unsigned char>(random[1]) | (static_cast<unsigned char>(random[2]) << 8);
  ASSERT_NE(randomPort, 1);  // COM2 is the built-in modem
  struct Case {
    const char* what;
    std::string cfg;
    int port;
  } cases[] = {
      {"empty", "", 0},
      {"random", random, randomPort},
      {"all 0xFF", std::string(1286, '\xFF'), 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir home("e2e");
    SessionOptions o;
    o.home = home.dir();
    std::ofstream(o.home + "Quillon.cfg", std::ios::binary) << c.cfg;
    {
      TmuxSession s(o);
      ASSERT_TRUE(s.WaitFor("The program couldn't find a fossil driver!")) << s.Screen();
      s.Key("Enter");
      ASSERT_TRUE(s.WaitExit()) << s.Screen();
      EXPECT_EQ(s.ExitCode(), 1);
      const std::string said = "The configuration file " + o.home + "Quillon.cfg names port " +
                               std::to_string(c.port) + " (COM" + std::to_string(c.port + 1) +
                               "), which has no driver.";
      const std::string screen = s.Screen();
      EXPECT_NE(screen.find("The program couldn't find a fossil driver!"), std::string::npos)
          << screen;
      // The line wraps at 80 columns: compared without blanks and line ends.
      auto squeezed = [](const std::string& t) {
        std::string out;
        for (char ch : t)
          if (ch != '\n' && ch != ' ') out += ch;
        return out;
      };
      EXPECT_NE(squeezed(screen).find(squeezed(said)), std::string::npos) << screen;
      EXPECT_NE(s.ReadHomeFile("Quillon.log").find(said), std::string::npos)
          << s.ReadHomeFile("Quillon.log");
    }
  }
}

}  // namespace
}  // namespace quillon::e2e
