/*
 * Tests the colour table and the text mode that a ScreenSetup manages for the Video and
 * TextConsole it is built on. The colour tests compare the whole table, byte by byte, with the
 * defaults or with a loaded file. The mode tests switch between 25 and 50 lines and check the
 * rows, the viewport, the console's two output switches and the limit set by the host terminal's
 * size.
 */
#include "screen/screen_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace quillon {
namespace {

// Copies the raw object, so a comparison covers the order and size of the fields as well as their
// values. The expected table is 44 bytes, four sets of 11.
std::vector<std::uint8_t> Bytes(const ColourTable& t) {
  std::vector<std::uint8_t> b(sizeof t);
  std::memcpy(b.data(), &t, sizeof t);
  return b;
}

TEST(Colours, DefaultTable) {
  Video video;
  TextConsole console(video);
  ScreenSetup setup(video, console);
  const std::vector<std::uint8_t> set0 = {0x01, 0x00, 0x1B, 0x70, 0x1F, 0x1B,
                                          0x1B, 0x1C, 0x1F, 0x4F, 0x01};
  std::vector<std::uint8_t> want = set0;
  // The second set repeats the first. Counting from 0, the third has 4Fh in bytes 2, 4 and 6, and
  // the last has 04h in bytes 0 and 1.
  want.insert(want.end(), set0.begin(), set0.end());
  want.insert(want.end(), {0x01, 0x00, 0x4F, 0x70, 0x4F, 0x1B, 0x4F, 0x1C, 0x1F, 0x4F, 0x01});
  want.insert(want.end(), {0x04, 0x04, 0x1B, 0x70, 0x1F, 0x1B, 0x1B, 0x1C, 0x1F, 0x4F, 0x01});
  EXPECT_EQ(Bytes(setup.colours), want);
  EXPECT_EQ(setup.Set(2).textAttr, 0x4F);
}

TEST(Colours, LoadTakesExactly44Bytes) {
  TempDir tmp{"col"};
  const std::string dir = tmp.dir();
  Video video;
  TextConsole console(video);
  ScreenSetup setup(video, console);
  const std::vector<std::uint8_t> defaults = Bytes(setup.colours);

  std::string file(44, '\0');
  for (int i = 0; i < 44; ++i) file[static_cast<std::size_t>(i)] = static_cast<char>(0x80 + i);

  struct Case {
    std::size_t length;
    int result;
  };
  for (const Case& c : std::vector<Case>{{43, 100}, {0, 100}, {44, 0}}) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before LoadColours reads it. Each open also truncates what the previous case wrote.
    std::ofstream(dir + "Quillon.Col", std::ios::binary) << file.substr(0, c.length);
    setup.SetDefaultColours();
    EXPECT_EQ(setup.LoadColours(dir + "Quillon.Col"), c.result) << c.length;
    if (c.result == 0)
      EXPECT_EQ(Bytes(setup.colours), std::vector<std::uint8_t>(file.begin(), file.end()));
    else
      EXPECT_EQ(Bytes(setup.colours), defaults) << c.length;
  }
  // The 44-byte case ran last and left its own bytes in the table.
  setup.SetDefaultColours();
  EXPECT_EQ(setup.LoadColours(dir + "missing.col"), 2);
  EXPECT_EQ(Bytes(setup.colours), defaults);
}

TEST(TextMode, FiftyLinesAndBackKeepTheSwitches) {
  Video video;
  TextConsole console(video);
  ScreenSetup setup(video, console);
  console.directVideo = false;
  console.checkSnow = true;
  // A small window, so that the full-screen viewport expected below can only come from the mode
  // change.
  console.SetWindow(10, 5, 20, 8);
  setup.SetTextMode(true);
  EXPECT_TRUE(setup.FiftyLines());
  EXPECT_EQ(video.Rows(), 50);
  EXPECT_EQ(console.viewport(), (Viewport{1, 1, 80, 50}));
  EXPECT_FALSE(console.directVideo);
  EXPECT_TRUE(console.checkSnow);
  setup.SetTextMode(false);
  EXPECT_EQ(video.Rows(), 25);
  EXPECT_EQ(console.viewport(), (Viewport{1, 1, 80, 25}));
  EXPECT_FALSE(console.directVideo);
  EXPECT_TRUE(console.checkSnow);
}

TEST(TextMode, ApplyScreenSettings) {
  Video video;
  TextConsole console(video);
  ScreenSetup setup(video, console);
  console.WriteLn("kept");
  setup.ApplyScreenSettings(false, false, true);  // lines unchanged: no mode set
  EXPECT_EQ(video.RowText(0).substr(0, 4), "kept");
  EXPECT_FALSE(console.directVideo);
  EXPECT_TRUE(console.checkSnow);
  setup.ApplyScreenSettings(true, true, false);
  EXPECT_EQ(video.Rows(), 50);
  EXPECT_TRUE(console.directVideo);
  EXPECT_FALSE(console.checkSnow);
}

// 50 lines on a host terminal of fewer rows would show only the notice: 25 are used and
// the reason is there for the status line. A host that grows gets the 50 lines.
TEST(TextMode, FiftyLinesNeedFiftyHostRows) {
  Video video;
  TextConsole console(video);
  ScreenSetup setup(video, console);
  video.SetHostSize(80, 25);
  setup.SetTextMode(true);
  EXPECT_EQ(video.Rows(), 25);
  EXPECT_TRUE(setup.WantsFiftyLines());
  EXPECT_EQ(setup.LinesNote(), "50 lines need 50 rows");
  EXPECT_FALSE(setup.FitToHost());  // nothing changed
  video.SetHostSize(100, 60);
  EXPECT_TRUE(setup.FitToHost());
  EXPECT_EQ(video.Rows(), 50);
  EXPECT_EQ(setup.LinesNote(), "");
  // One row short of 50, so the screen falls back to 25 lines although 50 are still wanted.
  video.SetHostSize(80, 49);
  EXPECT_TRUE(setup.FitToHost());
  EXPECT_EQ(video.Rows(), 25);
  setup.SetTextMode(false);
  EXPECT_EQ(setup.LinesNote(), "");
  EXPECT_FALSE(setup.FitToHost());
  // Without a host terminal (tests, no display) every size fits.
  Video bare;
  TextConsole bareConsole(bare);
  ScreenSetup bareSetup(bare, bareConsole);
  bareSetup.SetTextMode(true);
  EXPECT_EQ(bare.Rows(), 50);
}

}  // namespace
}  // namespace quillon
