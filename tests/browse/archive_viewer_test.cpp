/*
 * Runs ShowArchiveContents on a fake screen and keyboard and checks what a user would see. Each
 * test queues a step per expected prompt with AtPrompt; when the viewer waits for a key, the step
 * saves the screen and types the answer. The steps must be queued before the viewer is called,
 * because it returns only after its last prompt. PollingEnv also tells the short looks between
 * entries from the real waits.
 */
#include "browse/archive_viewer.h"

#include <gtest/gtest.h>

#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

struct Env : ScreenEnv {
  TempDir dir{"view"};

  Env() {
    // A pattern of dots instead of blanks, so that a window that is not fully taken away shows up
    // when the screens are compared.
    for (int r = 0; r < fp.video.Rows(); ++r)
      for (int c = 0; c < fp.video.Cols(); ++c) fp.video.Put(c, r, '.', 0x07);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    dir.Write(name, bytes);
    return dir.File(name);
  }
  // At the next wait for a key: remember the screen, then press key.
  void AtPrompt(std::string& screen, std::uint8_t key) {
    // The step runs later, inside the viewer, and writes through the reference, so the string must
    // outlive that call. The key is copied.
    idle.steps.push_back([this, &screen, key] {
      screen = fp.video.Dump();
      fp.keyboard.Type(key);
    });
  }
};

std::string StoredZip(int entries) {
  std::string zip;
  for (int i = 1; i <= entries; ++i) {
    const std::string name = "FILE" + std::to_string(i) + ".TXT";
    // A header of 30 bytes in which only the mark and the name length are set. The zeros mean
    // method 0 and no data, so the next header follows right behind the name.
    std::string h = std::string("PK\x03\x04", 4) + std::string(26, '\0');
    h[26] = static_cast<char>(name.size());
    zip += h + name;
  }
  return zip + "PK\x05\x06";
}

// Stored entries whose names (129 bytes) are too long to show.
std::string LongNameZip(int entries) {
  std::string zip;
  for (int i = 0; i < entries; ++i) {
    std::string h = std::string("PK\x03\x04", 4) + std::string(26, '\0');
    // 129 does not fit a signed char, hence the cast; the byte holds 81h, and with the zero behind
    // it the length is still 129.
    h[26] = static_cast<char>(129);
    zip += h + std::string(129, 'n');
  }
  return zip + "PK\x05\x06";
}

// The viewer's looks between entries (waits of 0 ms) are counted, and answer a stop when
// asked to; the waits for a key go to the scripted steps.
struct PollingEnv : Env {
  struct PollIdle final : Idle {
    explicit PollIdle(StepIdle& keys) : keys(keys) {}
    void Wait(int maxMs) override {
      // A positive time is a wait for a key and goes to the steps. A time of 0 is a look between
      // entries: it is counted, and answered with StopUnwind when stop is set.
      if (maxMs > 0) return keys.Wait(maxMs);
      ++polls;
      if (stop) throw StopUnwind{};
    }
    StepIdle& keys;
    int polls = 0;
    bool stop = false;
  } pollIdle{idle};
  // The same fakes as in Env, with pollIdle in the place of idle. Only calls made through pwm
  // reach it; a test that passed wm would count no polls. pollIdle, pp and pwm depend on each
  // other in this order.
  Platform pp{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
              pollIdle, fp.speaker, fp.child,   fp.dos};
  WindowManager pwm{pp, setup};
};

bool Has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

TEST(ArchiveViewer, PagesAnArchiveAndPutsTheScreenBack) {
  Env e;
  const std::string path = e.Write("t.zip", StoredZip(20));
  const std::string before = e.fp.video.Dump();
  std::string page1, page2;
  e.AtPrompt(page1, 13);
  e.AtPrompt(page2, 13);
  ShowArchiveContents(e.wm, path);
  EXPECT_TRUE(Has(page1, "(Contents)"));
  EXPECT_TRUE(Has(page1, "File: t.zip        : ZIP"));
  EXPECT_TRUE(Has(page1, " Name            CompSize RealSize CRC      Time     Date        Meth."));
  // A page holds 16 entries, so 20 of them give 1 to 16 and then 17 to 20. Only the first prompt
  // offers [S]top, as nothing is left to stop after the second.
  EXPECT_TRUE(Has(page1, "    FILE1.TXT")) << page1;
  EXPECT_TRUE(Has(page1, "    FILE16.TXT"));
  EXPECT_FALSE(Has(page1, "FILE17.TXT"));
  EXPECT_TRUE(Has(page1, " Press [ENTER] to continue or [S]top to quit."));
  EXPECT_TRUE(Has(page2, "    FILE17.TXT")) << page2;
  EXPECT_TRUE(Has(page2, "    FILE20.TXT"));
  EXPECT_FALSE(Has(page2, "FILE16.TXT"));
  EXPECT_TRUE(Has(page2, " Press [ENTER] to continue.."));
  EXPECT_EQ(e.fp.video.Dump(), before);
}

TEST(ArchiveViewer, StopEndsTheListing) {
  Env e;
  const std::string path = e.Write("t.zip", StoredZip(40));
  std::string page1, end;
  e.AtPrompt(page1, 'S');
  // Stopping still leads to the closing prompt, so a second key is needed.
  e.AtPrompt(end, 13);
  ShowArchiveContents(e.wm, path);
  EXPECT_TRUE(Has(page1, "FILE16.TXT"));
  EXPECT_FALSE(Has(end, "FILE"));
  EXPECT_TRUE(Has(end, " Press [ENTER] to continue.."));
}

// Entries that show no line do not keep the viewer from its prompt: a page ends after
// 256 entries read, and the keyboard and stop request are looked at on the way.
TEST(ArchiveViewer, EntriesWithoutLinesStillComeToThePrompt) {
  PollingEnv e;
  const std::string path = e.Write("long.zip", LongNameZip(600));
  std::string page1, page2, end;
  // 600 entries that show nothing, at 256 to a page, make prompts after 256 and 512 and a closing
  // one after the remaining 88: three steps.
  e.AtPrompt(page1, 13);
  e.AtPrompt(page2, 13);
  e.AtPrompt(end, 13);
  ShowArchiveContents(e.pwm, path);
  EXPECT_TRUE(Has(page1, " Press [ENTER] to continue or [S]top to quit.")) << page1;
  EXPECT_FALSE(Has(page1, "nnnn"));
  EXPECT_TRUE(Has(page2, " Press [ENTER] to continue or [S]top to quit.")) << page2;
  EXPECT_TRUE(Has(end, " Press [ENTER] to continue..")) << end;
  // At least one look for every 32 entries; the integer division gives 18.
  EXPECT_GE(e.pollIdle.polls, 600 / 32);
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
}

// Esc or S typed while the entries are read ends the listing; other keys wait for the
// prompt.
TEST(ArchiveViewer, EscTypedDuringTheListingEndsIt) {
  for (const std::uint8_t k : {std::uint8_t{27}, std::uint8_t{'s'}}) {
    PollingEnv e;
    const std::string path = e.Write("long.zip", LongNameZip(600));
    // The key is waiting before the viewer starts, so it is read between entries. Only the closing
    // prompt remains, hence a single step, and nothing may be left in the keyboard.
    e.fp.keyboard.Type(k);
    std::string end;
    e.AtPrompt(end, 13);
    ShowArchiveContents(e.pwm, path);
    EXPECT_TRUE(Has(end, " Press [ENTER] to continue..")) << end;
    EXPECT_FALSE(Has(end, "[S]top")) << end;
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
  }
}

TEST(ArchiveViewer, AStopRequestIsAnsweredBetweenEntries) {
  PollingEnv e;
  const std::string path = e.Write("long.zip", LongNameZip(600));
  // No step is queued: the first look between entries throws, before a prompt is reached, and the
  // viewer must let the exception through.
  e.pollIdle.stop = true;
  EXPECT_THROW(ShowArchiveContents(e.pwm, path), StopUnwind);
}

TEST(ArchiveViewer, NoticesReachTheScreen) {
  Env e;
  std::string broken = StoredZip(1);
  broken[18] = '\x7F';  // the packed size points past the end
  std::string textPage, brokenPage;
  e.AtPrompt(textPage, 13);
  ShowArchiveContents(e.wm, e.Write("notes.txt", "Just text.\r\n"));
  e.AtPrompt(brokenPage, 13);
  // The last four bytes are the end mark. Without them the file is a single header of 39 bytes
  // whose packed size of 127 reaches past the end.
  ShowArchiveContents(e.wm, e.Write("broken.zip", broken.substr(0, broken.size() - 4)));
  EXPECT_TRUE(Has(textPage, "File: notes.txt    : ASCII"));
  EXPECT_TRUE(Has(textPage, " Sorry, no more info."));
  EXPECT_TRUE(Has(brokenPage, " * Error in file *"));
}

TEST(ArchiveViewer, MissingFileShowsNothing) {
  Env e;
  const std::string before = e.fp.video.Dump();
  // No step is queued, so the viewer must return without asking for a key.
  ShowArchiveContents(e.wm, e.dir.File("gone.zip"));
  EXPECT_EQ(e.fp.video.Dump(), before);
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
}

TEST(ArchiveViewer, MacintoshLayout) {
  Env e;
  std::string b(128, '\0');
  b.replace(65, 8, "SITDSIT!");
  b += "SIT!" + std::string(18, '\0');
  std::string file(112, '\0');
  file[0] = 2;
  file[1] = 13;
  file[2] = 7;
  file.replace(3, 7, "Read Me");
  file.replace(66, 8, "TEXTttxt");
  // Sizes are four bytes with the high byte first, so a small value goes into the last one: 91 for
  // the field at 88, 99 for the field at 96. The resource sizes stay 0.
  file[91] = 100;  // data length (big-endian, low byte)
  file[99] = 60;   // packed data length
  b += file + std::string(60, 'd') + std::string(112, '\0');
  std::string page;
  e.AtPrompt(page, 13);
  ShowArchiveContents(e.wm, e.Write("mac.sit", b));
  EXPECT_TRUE(Has(page, "Extra info: Macintosh: Bin.version 0  Type: SITD  Creator: SIT!"));
  EXPECT_TRUE(Has(page, " Read Me")) << page;
  // The reader joins type and creator with a comma, but the screen shows a blank, so this checks
  // the viewer's own layout of the line.
  EXPECT_TRUE(Has(page, "TEXT ttxt"));
  EXPECT_TRUE(Has(page, "       Data:      100       60 13       Rsrc:        0        0  2"));
}

}  // namespace
}  // namespace quillon
