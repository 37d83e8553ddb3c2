#include "core/capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace quillon {
namespace {

void WriteFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

TEST(Capture, BackspacesRemoveWithinOneText) {
  struct Case {
    std::vector<std::string> texts;
    std::string file;
  };
  const Case cases[] = {
      {{"ab\bc"}, "ac"},          {{"x", "\b"}, "x"},    // a lone BS removes nothing before it
      {{"\bab"}, "ab"},                                  // a leading BS goes alone
      {{"abc\b\b\bd"}, "d"},      {{"", "q", ""}, "q"},  // empty texts change nothing
      {{"a\r\n", "b"}, "a\r\nb"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Dos dos;
    CaptureFile cap(dos);
    cap.CaptureOpen(dir.File("QUILLON.CAP"), true);
    for (const auto& t : c.texts) cap.CaptureAdd(t);
    cap.CapturePause();
    EXPECT_EQ(ReadFile(dir.File("QUILLON.CAP")), c.file);
    EXPECT_EQ(cap.CaptureTakeError(), 0);
  }
}

// A block's text comes in one piece of any length: the file is the same as from texts a
// byte long, long texts with backspaces are cleaned whole, and whole blocks of 256 go to
// the disk as they fill.
TEST(Capture, LongTextsAsManyShortOnes) {
  unsigned seed = 3;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::string t(next() % 3000, 'x');
    for (char& c : t) c = static_cast<char>('a' + next() % 26);
    if (i % 7 == 0 && t.size() > 2) t[1] = '\b';  // removes t[0]
    expected += i % 7 == 0 && t.size() > 2 ? t.substr(2) : t;
    texts.push_back(t);
  }
  TempDir dir;
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen(dir.File("QUILLON.CAP"), true);
  for (const std::string& t : texts) {
    cap.CaptureAdd(t);
    EXPECT_EQ(cap.CaptureTakeError(), 0);
  }
  // All but the last part block is on the disk already.
  const std::string onDisk = ReadFile(dir.File("QUILLON.CAP"));
  EXPECT_EQ(onDisk.size() % 256, 0u);
  EXPECT_GT(onDisk.size() + 256, expected.size());
  EXPECT_EQ(onDisk, expected.substr(0, onDisk.size()));
  cap.CapturePause();
  EXPECT_EQ(ReadFile(dir.File("QUILLON.CAP")), expected);
}

TEST(Capture, CleanReplacesAndOtherwiseAppends) {
  for (bool clean : {true, false}) {
    TempDir dir;
    WriteFile(dir.File("QUILLON.CAP"), "old ");
    Dos dos;
    CaptureFile cap(dos);
    cap.CaptureOpen(dir.File("QUILLON.CAP"), clean);
    cap.CaptureAdd("new");
    cap.CapturePause();
    EXPECT_EQ(ReadFile(dir.File("QUILLON.CAP")), clean ? "new" : "old new");
  }
}

TEST(Capture, ExistingFileFoundWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir.File("quillon.cap"), "old ");
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen(dir.File("QUILLON.CAP"), false);
  cap.CaptureAdd("new");
  cap.CapturePause();
  EXPECT_EQ(ReadFile(dir.File("quillon.cap")), "old new");
  EXPECT_FALSE(std::filesystem::exists(dir.File("QUILLON.CAP")));
}

TEST(Capture, WritesInBlocksAndPauseResumeContinuesTheFile) {
  TempDir dir;
  const std::string name = dir.File("QUILLON.CAP");
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen(name, true);
  std::string sent;
  for (int i = 0; i < 300; ++i) {
    const std::string c(1, static_cast<char>('A' + i % 26));
    cap.CaptureAdd(c);
    sent += c;
  }
  EXPECT_EQ(ReadFile(name), sent.substr(0, 256));  // one block on disk, the rest buffered
  cap.CapturePause();
  EXPECT_FALSE(cap.active());
  cap.CaptureAdd("lost while paused");
  EXPECT_EQ(ReadFile(name), sent);
  cap.CaptureResume();
  cap.CaptureAdd("more");
  cap.CapturePause();
  EXPECT_EQ(ReadFile(name), sent + "more");
  EXPECT_EQ(cap.CaptureTakeError(), 0);
}

TEST(Capture, WriteErrorIsReportedOnceAndStopsCapturing) {
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen("/dev/full", false);
  cap.CaptureAdd(std::string(255, 'x'));
  EXPECT_EQ(cap.CaptureTakeError(), 0);
  cap.CaptureAdd("yz");  // the 256th byte fills the block
  EXPECT_EQ(cap.CaptureTakeError(), CaptureFile::kWriteError);
  EXPECT_FALSE(cap.active());
  cap.CaptureAdd(std::string(600, 'x'));
  cap.CapturePause();
  EXPECT_EQ(cap.CaptureTakeError(), 0);
}

TEST(Capture, FileThatCannotBeOpenedIsAWriteErrorAtOnce) {
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen("/nonexistent-dir/QUILLON.CAP", false);
  EXPECT_EQ(cap.CaptureTakeError(), CaptureFile::kWriteError);
  EXPECT_FALSE(cap.active());
  EXPECT_NE(cap.errorText().find("/nonexistent-dir/QUILLON.CAP: "), std::string::npos);
  cap.CaptureAdd(std::string(600, 'x'));
  EXPECT_EQ(cap.CaptureTakeError(), 0);  // once

  cap.CaptureOpen("", false);  // no capture file named: nothing to say
  EXPECT_EQ(cap.CaptureTakeError(), 0);
  EXPECT_FALSE(cap.active());
}

// A FIFO with no reader as the capture file: the open fails at once (the program goes on
// without capturing) and the log text says why.
TEST(Capture, AFifoAsTheFileDoesNotHoldTheProgram) {
  TempDir dir("capture");
  ASSERT_EQ(mkfifo(dir.File("QUILLON.CAP").c_str(), 0600), 0);
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen(dir.File("QUILLON.CAP"), false);
  EXPECT_EQ(cap.CaptureTakeError(), CaptureFile::kWriteError);
  EXPECT_FALSE(cap.active());
  EXPECT_NE(cap.errorText().find("QUILLON.CAP: No such device or address"), std::string::npos)
      << cap.errorText();
}

TEST(Capture, ShortWriteOnPauseIsReported) {
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen("/dev/full", false);
  cap.CaptureAdd("abc");
  cap.CapturePause();
  EXPECT_EQ(cap.CaptureTakeError(), CaptureFile::kWriteError);
}

// A full disk in the middle of a run: what was written before the failing block stays.
TEST(Capture, NothingBeforeAWriteErrorIsLost) {
  TempDir dir;
  const std::string name = dir.File("QUILLON.CAP");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{600, 600};
    setrlimit(RLIMIT_FSIZE, &limit);
    Dos dos;
    CaptureFile cap(dos);
    cap.CaptureOpen(name, true);
    int errors = 0;
    for (int i = 0; i < 1000; ++i) {
      cap.CaptureAdd(std::string(1, static_cast<char>('a' + i % 26)));
      errors += cap.CaptureTakeError() != 0;
    }
    cap.CapturePause();
    errors += cap.CaptureTakeError() != 0;
    _exit(errors);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // one error in all
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_EQ(ReadFile(name), expected);
}

TEST(Capture, FailedDeleteIsReportedAndTheOldFileAppendedTo) {
  TempDir dir;
  const std::string name = dir.File("QUILLON.CAP");
  WriteFile(name, "old ");
  std::filesystem::permissions(
      dir.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Dos dos;
  CaptureFile cap(dos);
  cap.CaptureOpen(name, true);
  cap.CaptureAdd("new");
  cap.CapturePause();
  std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all);
  if (geteuid() == 0) GTEST_SKIP() << "root deletes anyway";
  EXPECT_EQ(cap.CaptureTakeError(), CaptureFile::kDeleteError);
  EXPECT_EQ(ReadFile(name), "old new");
}

}  // namespace
}  // namespace quillon
