// Real board art files, as boards send them, through the emulations that draw ANSI.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::Terminal;

std::string Art(const std::string& name) {
  std::ifstream f(std::string(QUILLON_SOURCE_DIR) + "/tests/emulation/art/" + name,
                  std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct CellCheck {
  int x, y;
  std::uint8_t ch, attr;
};

TEST(RealArt, ColoursAfterResetAndTextAfterPrivateAndColourSequences) {
  struct Case {
    const char* file;
    int row;
    std::string rowText;
    std::vector<CellCheck> cells;
  } cases[] = {
      // ESC[1m after ESC[0m is bright white, the "\_" after ESC[30m dark grey, and the
      // words after the next ESC[0m light grey.
      {"file.ans",
       15,
       "            a\\_area change      l\\_list files       u\\_upload file",
       {{13, 15, 'a', 0x0F}, {14, 15, '\\', 0x08}, {16, 15, 'a', 0x07}, {33, 15, 'l', 0x0F}}},
      // Opens with ESC[?7h: the title right after it is all there.
      {"fseditor2.ans",
       1,
       " iNiQuiTY Full Sceen Editor                   Type / on a blank line for menu!",
       {{2, 1, 'i', 0x0D}, {3, 1, 'N', 0x05}, {4, 1, 'i', 0x08}, {11, 1, 'F', 0x0D}}},
      // A 24-bit colour after every colour change: each is ignored, no block is lost.
      {"zv_iniq-top.ans",
       0,
       "",
       {{1, 1, 0xDB, 0x07},
        {2, 1, 0xB2, 0x77},
        {4, 1, 0xB0, 0x77},
        {5, 1, 0xDB, 0x07},
        {80, 1, 0xDB, 0x07},
        {1, 2, 0xDB, 0x07}}},
  };
  for (TerminalType type : {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as type " + std::to_string(type));
      const std::string art = Art(c.file);
      ASSERT_FALSE(art.empty());
      Terminal t(type);
      t.Feed(art);
      if (c.row > 0) {
        EXPECT_EQ(t.Row(c.row), c.rowText);
      }
      for (const CellCheck& k : c.cells) {
        EXPECT_EQ(t.At(k.x, k.y).ch, k.ch) << k.x << "," << k.y;
        EXPECT_EQ(t.At(k.x, k.y).attr, k.attr) << k.x << "," << k.y;
      }
    }
  }
}

// Real art with a SAUCE record behind it (its fields hold 0Ch and 1Ah among others): the
// screen is the one the art alone draws, in every emulation that shows art.
TEST(RealArt, SauceRecordsAreNotDrawn) {
  for (const char* name : {"ave-cl14.ans", "drm-col1.ans", "drm-schm.ans", "ep_logoff.ans",
                           "ep_welcome.ans", "g1-iniq.ans"}) {
    std::ifstream f(std::string(QUILLON_SOURCE_DIR) + "/bench/art/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string file = s.str();
    const std::size_t sauce = file.rfind("\x1aSAUCE00");
    ASSERT_NE(sauce, std::string::npos) << name;
    ASSERT_EQ(file.size() - sauce, 129u) << name;
    for (TerminalType type : {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar}) {
      SCOPED_TRACE(std::string(name) + " in type " + std::to_string(type));
      Terminal whole(type), art(type);
      whole.Feed(file + "z");
      art.Feed(file.substr(0, sauce) + "z");
      EXPECT_EQ(whole.fp.video.Dump(), art.fp.video.Dump());
      EXPECT_EQ(whole.X(), art.X());
      EXPECT_EQ(whole.Y(), art.Y());
      EXPECT_EQ(whole.Attr(), art.Attr());
      EXPECT_EQ(whole.captured, art.captured);
    }
  }
}

}  // namespace
}  // namespace quillon
