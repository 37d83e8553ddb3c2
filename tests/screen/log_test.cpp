#include "screen/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_platform.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    log.SetDir(dir);
    fp.clock.Set(1993, 5, 5, 21, 7, 45);
  }
  std::string Read(const std::string& name) const { return tmp.Read(name); }
  int MessagesOnScreen() const {
    int n = 0;
    for (int row = 0; row < fp.video.Rows(); ++row)
      if (fp.video.RowText(row).find("\xFE Can't LOG anymore !!!") != std::string::npos) ++n;
    return n;
  }

  FakePlatform fp;
  SessionLog log{fp.clock, fp.console, fp.dos};
  TempDir tmp{"log"};
  const std::string dir = tmp.dir();
};

TEST_F(Log, LinesAreAppendedWithTheTime) {
  EXPECT_FALSE(fs::exists(dir + "Quillon.log"));
  log.WriteLog("IEMSI: Handshake ok.");
  fp.clock.AdvanceMs(61000);
  log.WriteLog("STOP: x");
  log.WriteLog("");
  EXPECT_EQ(Read("Quillon.log"),
            "> 21:07:45  IEMSI: Handshake ok.\r\n"
            "> 21:08:46  STOP: x\r\n"
            "\r\n");
  EXPECT_TRUE(log.LogEnabled);
  EXPECT_EQ(MessagesOnScreen(), 0);
}

TEST_F(Log, TheWholeLineIsCutTo255) {
  log.WriteLog(std::string(250, 'x'));
  const std::string text = Read("Quillon.log");
  ASSERT_EQ(text.size(), 257u);
  EXPECT_EQ(text.substr(0, 12), "> 21:07:45  ");
  EXPECT_EQ(text.substr(255), "\r\n");
}

// Text from a board or a file reaches the log with its control characters in caret
// form: no escape sequence for whoever reads the log on a terminal, no forged line.
TEST_F(Log, ControlCharactersAreWrittenInCaretForm) {
  const struct {
    std::string text, logged;
  } cases[] = {
      {"DESC: PAYLOAD \x1B]0;X\a evil\rFORGED\x1B[2K", "DESC: PAYLOAD ^[]0;X^G evil^MFORGED^[[2K"},
      {std::string("A\0B\nC\tD\x7F", 8), "A^@B^JC^ID^?"},
      {"CP437 \x82\xB0\xFE kept", "CP437 \x82\xB0\xFE kept"},
  };
  for (const auto& c : cases) {
    fs::remove(dir + "Quillon.log");
    log.WriteLog(c.text);
    EXPECT_EQ(Read("Quillon.log"), "> 21:07:45  " + c.logged + "\r\n") << c.logged;
  }
}

// The cut at 255 counts the written form.
TEST_F(Log, CaretFormCountsTowardsTheCut) {
  log.WriteLog(std::string(250, '\x1B'));
  const std::string text = Read("Quillon.log");
  ASSERT_EQ(text.size(), 257u);
  EXPECT_EQ(text.substr(12, 4), "^[^[");
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
}

TEST_F(Log, OffWritesNothingAndCreatesNoFile) {
  log.LogEnabled = false;
  log.WriteLog("START: 1");
  EXPECT_FALSE(fs::exists(dir + "Quillon.log"));
}

TEST_F(Log, AnExistingFileOfAnotherCaseIsUsed) {
  std::ofstream(dir + "QUILLON.LOG", std::ios::binary) << "old\r\n";
  log.WriteLog("new");
  EXPECT_FALSE(fs::exists(dir + "Quillon.log"));
  EXPECT_EQ(Read("QUILLON.LOG"), "old\r\n> 21:07:45  new\r\n");
}

// A FIFO with no reader in place of the log: opening it fails at once instead of holding
// the program on its first log line.
TEST_F(Log, AFifoInPlaceOfTheLogDoesNotHoldTheProgram) {
  ASSERT_EQ(mkfifo((dir + "Quillon.log").c_str(), 0600), 0);
  log.LogEnabled = true;
  log.WriteLog("first");
  EXPECT_FALSE(log.LogEnabled);
  EXPECT_EQ(MessagesOnScreen(), 1);
}

TEST_F(Log, AFailedWriteShowsTheMessageOnceAndStopsLogging) {
  // Tests run as root, where permissions do not stop writes: a log name that is a
  // directory cannot be opened, and /dev/full fails when the line is written out.
  for (const bool useDevFull : {false, true}) {
    fs::remove_all(dir + "Quillon.log");
    if (useDevFull) {
      if (!fs::exists("/dev/full")) continue;
      fs::create_symlink("/dev/full", dir + "Quillon.log");
    } else {
      fs::create_directory(dir + "Quillon.log");
    }
    fp.video.Clear(7);
    fp.console.SetWindow(1, 1, 80, 25);
    log.LogEnabled = true;
    log.WriteLog("first");
    EXPECT_FALSE(log.LogEnabled) << useDevFull;
    EXPECT_EQ(MessagesOnScreen(), 1) << useDevFull;
    EXPECT_EQ(fp.video.RowText(0).substr(0, 23), "\xFE Can't LOG anymore !!!");
    EXPECT_EQ(fp.console.WhereY(), 2);  // followed by a line break
    EXPECT_EQ(fp.console.WhereX(), 1);
    log.WriteLog("second");
    log.WriteLog("third");
    EXPECT_EQ(MessagesOnScreen(), 1) << useDevFull;
  }
}

}  // namespace
}  // namespace quillon
