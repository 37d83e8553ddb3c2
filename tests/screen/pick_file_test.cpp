#include "screen/pick_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "screen/utils.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

class PickFileTest : public ::testing::Test {
 protected:
  ScreenEnv e_;
  TempDir dir_{"pick"};
  PickFileTest() { e_.fp.console.SetWindow(1, 1, 80, 24); }
};

TEST_F(PickFileTest, KeysChooseAName) {
  for (const char* n : {"Z.KEY", "a.key", "B.KEY", "NOTES.TXT"}) dir_.Write(n);
  std::filesystem::create_directory(dir_.File("SUB.KEY"));
  struct Case {
    const char* current;
    std::vector<std::uint16_t> keys;  // key words
    const char* result;
  } cases[] = {
      {"NONE.KEY", {'\r'}, "a.key"},  // not in the list: the first
      {"b.key", {'\r'}, "B.KEY"},
      {"", {'Q', '\r'}, "Z.KEY"},  // nothing at or after Q: the last
      {"", {'b', '\r'}, "B.KEY"},
      {"", {0x5000, 0x5000, 0x5000, 0x5000, '\r'}, "Z.KEY"},  // Down stops at the end
      {"Z.KEY", {0x4800, 0x4800, 0x4800, '\r'}, "a.key"},     // Up stops at the top
      {"B.KEY", {27}, ""},
  };
  for (const Case& c : cases) {
    for (std::uint16_t k : c.keys) e_.fp.keyboard.PushWord(k);
    EXPECT_EQ(PickFile(e_.wm, 21, 3, dir_.File("*.Key"), c.current), c.result) << c.current;
    EXPECT_EQ(e_.fp.keyboard.Pending(), 0u);
  }
}

struct Shown {
  std::vector<std::string> rows;
  int highlightedRow = -1;
};

// Runs the pick list with the scripted keys and copies its ten rows when the keys run out,
// then leaves it with Esc.
Shown Peek(ScreenEnv& e, const std::string& mask, const std::string& current) {
  Shown shown;
  e.idle.onIdle = [&] {
    for (int r = 3; r < 13; ++r) {
      shown.rows.push_back(e.fp.video.RowText(r).substr(21, 14));
      if (e.fp.video.At(21, r).attr == e.setup.Set(1).promptAttr) shown.highlightedRow = r - 3;
      EXPECT_EQ(e.fp.video.At(34, r).attr, e.fp.video.At(21, r).attr);
    }
    EXPECT_NE(e.fp.video.RowText(2).find("(Select)"), std::string::npos);
    e.fp.keyboard.Type(key::Esc);
  };
  EXPECT_EQ(PickFile(e.wm, 21, 3, mask, current), "");
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
  return shown;
}

TEST_F(PickFileTest, WindowAndScrolling) {
  for (char c = 'A'; c <= 'L'; ++c) dir_.Write(std::string(1, c) + ".KEY");  // 12 files
  const std::string mask = dir_.File("*.KEY");

  // G is the 7th name: the list starts one above it.
  Shown s = Peek(e_, mask, "G.KEY");
  ASSERT_EQ(s.rows.size(), 10u);
  EXPECT_EQ(s.rows[0], " F.KEY        ");
  EXPECT_EQ(s.rows[6], " L.KEY        ");
  EXPECT_EQ(s.rows[7], std::string(14, ' '));
  EXPECT_EQ(s.highlightedRow, 1);

  // Ten times Down from A scrolls by one line at the bottom edge.
  for (int i = 0; i < 10; ++i) e_.fp.keyboard.Extended(scan::Down);
  s = Peek(e_, mask, "A.KEY");
  EXPECT_EQ(s.rows[0], " B.KEY        ");
  EXPECT_EQ(s.rows[9], " K.KEY        ");
  EXPECT_EQ(s.highlightedRow, 9);

  // Back up past the top edge; a letter shows the list from its name.
  for (int i = 0; i < 3; ++i) e_.fp.keyboard.Extended(scan::Up);
  s = Peek(e_, mask, "B.KEY");
  EXPECT_EQ(s.rows[0], " A.KEY        ");
  EXPECT_EQ(s.highlightedRow, 0);
  e_.fp.keyboard.Type('d');
  s = Peek(e_, mask, "");
  EXPECT_EQ(s.rows[0], " D.KEY        ");
  EXPECT_EQ(s.highlightedRow, 0);
}

TEST_F(PickFileTest, NoFileShowsTheError) {
  dir_.Write("NOTES.TXT");
  std::string screen;
  e_.idle.onIdle = [&] {
    screen = e_.fp.video.Dump();
    e_.fp.keyboard.Type(' ');  // the error window's key
  };
  EXPECT_EQ(PickFile(e_.wm, 21, 3, dir_.File("*.KEY"), "QUILLON.KEY"), "");
  EXPECT_NE(screen.find("No useable files found..."), std::string::npos);
  EXPECT_EQ(screen.find("(Select)"), std::string::npos);
  EXPECT_EQ(e_.fp.keyboard.Pending(), 0u);
}

}  // namespace
}  // namespace quillon
