// The archive viewer from the directory browser: "-" on a real ZIP lists its entries, and
// Enter at the end brings the browser back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

TEST(ArchiveView, MinusOnAZipShowsItsListing) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip not installed";
  const TempDir tmp("arcview");  // outlives the session below, which browses it
  const std::string dir = tmp.dir();
  std::filesystem::create_directories(dir + "SUB");
  std::ofstream(dir + "a.txt") << "hello hello hello hello hello\r\n";
  std::ofstream(dir + "SUB/README.TXT") << "readme\r\n";
  ASSERT_EQ(
      std::system(
          ("cd " + dir + " && zip -q files.zip a.txt SUB/README.TXT && rm -r a.txt SUB").c_str()),
      0);

  SessionOptions o = BoardOnCom1();
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();

  s.Key("M-f");
  ASSERT_TRUE(s.WaitFor("(Which directory?)")) << s.Screen();
  s.Key("C-y");
  s.Type(dir);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor("files.zip")) << s.Screen();
  const std::string browser = s.Screen();
  s.Key("Down");  // from "(DIR UP)" to the archive: keys are taken in order
  s.Type("-");
  ASSERT_TRUE(s.WaitFor("(Contents)")) << s.Screen();
  const std::string listing = s.Screen();
  EXPECT_NE(listing.find("File: files.zip    : ZIP"), std::string::npos) << listing;
  EXPECT_NE(listing.find("   a.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("..\\README.TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Press [ENTER] to continue.."), std::string::npos) << listing;
  s.Key("Enter");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(Contents)") == std::string::npos; }))
      << s.Screen();
  EXPECT_EQ(s.Screen(), browser) << "the browser comes back unchanged";

  s.Key("Escape");
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
