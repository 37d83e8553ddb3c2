/*
 * Runs ViewScrollback against a scripted keyboard and a fake screen whose scrollback and live text
 * are known line by line. A test queues steps, and each wait of the viewer runs the next one,
 * which may keep the screen and then press keys. After the viewer returns, the test compares the
 * kept screens with the lines expected. The cases cover moving, searching, receiving text while
 * the view is open, leaving, and saving to a file.
 */
#include "screen/scrollback_viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "screen/utils.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

struct Env : ScreenEnv {
  Scrollback sb{1000};
  std::vector<std::string> screens;
  std::function<ReceiveResult()> receive;

  // 100 lines in the scrollback ("needle" in lines 30 and 70), "live N" on the screen,
  // a status line under the area.
  Env() {
    fp.console.SetWindow(1, 1, 80, 24);
    fp.console.AttachScrollback(&sb, fp.console.viewport());
    for (int i = 1; i <= 100; ++i)
      fp.console.WriteLn("line " + std::to_string(i) + (i % 40 == 30 ? " needle" : ""));
    // With 24 rows, 100 line ends scroll off 77 lines. The other 23 are still on the screen here,
    // and the total of 124 lines expected later counts them as part of the scrollback.
    fp.console.ClrScr();
    while (sb.Size() > 100) sb.Clear();
    for (int i = 1; i <= 24; ++i) {
      fp.console.GotoXY(1, i);
      // Each row gets its own attribute, so comparing cells also catches a row put back in the
      // wrong colours.
      fp.console.SetTextAttr(static_cast<std::uint8_t>(i));
      fp.console.Write("live " + std::to_string(i));
    }
    // Video counts rows from 0 and the console from 1, so row 24 is the 25th, just below the
    // window.
    for (int c = 0; c < 80; ++c) fp.video.Put(c, 24, 'S', 0x70);
    fp.console.GotoXY(5, 24);
  }
  // Presses keys once the viewer waits, after keeping the screen as it was then.
  void Then(std::function<void(ScriptedKeyboard&)> keys) {
    // The screen is kept before the keys are pressed, so screens[0] is the view as it opened and
    // screens[n] shows the effect of step n-1. The keys are captured by value because the step
    // runs after Then has returned.
    idle.steps.push_back([this, keys] {
      screens.push_back(fp.video.Dump());
      keys(fp.keyboard);
    });
  }
  void Run() { ViewScrollback({wm, sb, fp.console.viewport(), receive, "/nonexistent/", nullptr}); }
  std::string Row(int i) const { return fp.video.RowText(i).substr(0, 20); }
};

std::vector<Cell> Cells(const Video& v) {
  std::vector<Cell> all;
  for (int r = 0; r < v.Rows(); ++r)
    for (int c = 0; c < v.Cols(); ++c) all.push_back(v.At(c, r));
  return all;
}

std::string Line(const std::string& dump, int row) {
  std::stringstream in(dump);
  std::string line;
  for (int i = 0; i <= row && std::getline(in, line);) ++i;
  return line;
}

TEST(ScrollbackViewer, HomeEndPagesAndEscPutTheScreenBack) {
  Env e;
  const std::vector<Cell> before = Cells(e.fp.video);
  const int cx = e.fp.video.CursorX(), cy = e.fp.video.CursorY();
  e.Then([](ScriptedKeyboard& k) { k.Extended(scan::Home); });
  e.Then([](ScriptedKeyboard& k) { k.Extended(scan::PgDn), k.Extended(scan::Down); });
  e.Then([](ScriptedKeyboard& k) { k.Extended(scan::End); });
  e.Then([](ScriptedKeyboard& k) { k.Extended(scan::PgUp); });
  e.Then([](ScriptedKeyboard& k) { k.Type(key::Esc); });
  e.Run();
  ASSERT_EQ(e.screens.size(), 5u);
  EXPECT_EQ(Line(e.screens[0], 0), "live 1") << "opens on the live screen";
  EXPECT_NE(Line(e.screens[0], 24).find("lines 101-124 of 124 (live screen)"), std::string::npos)
      << Line(e.screens[0], 24);
  EXPECT_EQ(Line(e.screens[1], 0), "line 1") << "Home: the oldest line";
  EXPECT_EQ(Line(e.screens[2], 0), "line 26");
  EXPECT_EQ(Line(e.screens[3], 23), "live 24") << "End: the live screen";
  EXPECT_EQ(Line(e.screens[4], 0), "line 77");
  EXPECT_TRUE(Cells(e.fp.video) == before) << "Esc restores every cell";
  EXPECT_EQ(e.fp.video.CursorX(), cx);
  EXPECT_EQ(e.fp.video.CursorY(), cy);
}

TEST(ScrollbackViewer, SearchFindsOlderMatchesOneAfterTheOther) {
  Env e;
  e.Then([](ScriptedKeyboard& k) {
    k.Type('F');
    k.Type("needle");
    k.Type(key::Enter);
  });
  e.Then([](ScriptedKeyboard& k) { k.Type('f'), k.Type(key::Enter); });  // again, the same key
  e.Then([](ScriptedKeyboard& k) { k.Type('N'); });
  e.Then([](ScriptedKeyboard& k) { k.Type(key::Esc); });
  e.Run();
  ASSERT_EQ(e.screens.size(), 4u);
  auto shows = [](const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
  };
  EXPECT_TRUE(shows(e.screens[1], "line 70 needle"));
  EXPECT_TRUE(shows(e.screens[2], "line 30 needle")) << e.screens[2];
  EXPECT_FALSE(shows(e.screens[2], "line 70 needle"));
  EXPECT_TRUE(shows(e.screens[3], "Not found: needle"));
}

TEST(ScrollbackViewer, MatchIsHighlighted) {
  Env e;
  std::vector<Cell> atMatch;
  e.Then([](ScriptedKeyboard& k) {
    k.Type('/');
    k.Type("needle");
    k.Type(key::Enter);
  });
  // Pushed directly instead of through Then, because a dump holds text and this test needs the
  // attributes.
  e.idle.steps.push_back([&] {
    atMatch = Cells(e.fp.video);
    e.fp.keyboard.Type(key::Esc);
  });
  e.Run();
  const std::uint8_t edit = e.wm.Colours(1).editAttr;
  int highlighted = 0;
  // Counts over the whole screen, status line included: the six letters of the match must be the
  // only cells in the edit colour.
  for (const Cell& c : atMatch) highlighted += c.attr == edit;
  EXPECT_EQ(highlighted, 6);
}

TEST(ScrollbackViewer, LineIsReadWhileOpen) {
  Env e;
  int calls = 0;
  e.receive = [&] {
    if (++calls != 2) return ReceiveResult::Nothing;
    // The live cursor is on row 24, so each of the two line ends scrolls the live screen once.
    // That puts "marker" on the 23rd row, index 22, and takes the scrollback from 100 to 102
    // lines.
    e.fp.console.WriteLn("arrived while viewing");
    e.fp.console.WriteLn("marker");
    return ReceiveResult::Received;
  };
  e.Then([](ScriptedKeyboard& k) { k.Extended(scan::Home); });
  e.Then([](ScriptedKeyboard& k) { k.Type(key::Esc); });
  e.Run();
  ASSERT_EQ(e.screens.size(), 2u);
  EXPECT_NE(e.screens[1].find("* New text *"), std::string::npos);
  EXPECT_EQ(Line(e.screens[1], 0), "line 1") << "the view stays where the user put it";
  // The bytes went to the live screen underneath, which is back after Esc.
  EXPECT_EQ(e.fp.video.RowText(22).substr(0, 6), "marker");
  EXPECT_EQ(e.sb.Size(), 102u);
}

TEST(ScrollbackViewer, LeavesWhenTheLineNeedsTheScreen) {
  Env e;
  // No key is scripted, so Leave alone has to end the viewer.
  e.receive = [] { return ReceiveResult::Leave; };
  const std::vector<Cell> before = Cells(e.fp.video);
  e.Run();
  EXPECT_TRUE(Cells(e.fp.video) == before);
}

TEST(ScrollbackViewer, WritesUtf8TextFile) {
  Env e;
  TempDir tmp("sb");
  const std::string dir = tmp.dir();
  e.fp.video.Put(0, 0, 0xDB, 7);  // a full block on the live screen
  std::string status;
  e.Then([](ScriptedKeyboard& k) { k.Type('W'); });
  e.idle.steps.push_back([&] {
    // The row is 80 cells wide and must hold "Saved as " and the whole path, so a long temporary
    // directory would make this check fail.
    status = e.fp.video.RowText(24);
    e.fp.keyboard.Type(key::Esc);
  });
  ViewScrollback({e.wm, e.sb, e.fp.console.viewport(), nullptr, dir,
                  [] { return std::string("19930505-210744"); }});
  const std::string path = dir + "scrollback-19930505-210744.txt";
  EXPECT_NE(status.find("Saved as " + path), std::string::npos) << status;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_EQ(s.substr(0, 7), "line 1\n");
  EXPECT_NE(s.find("line 70 needle\n"), std::string::npos);
  // The block replaced the "l" of "live 1". The escape \x88 ends before "ive" because "i" is not a
  // hex digit.
  EXPECT_NE(s.find("\xE2\x96\x88ive 1\n"), std::string::npos) << "CP437 DBh as U+2588";
}

}  // namespace
}  // namespace quillon
