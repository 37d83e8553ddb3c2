/*
 * Checks window drawing, saving and restoring on a simulated text screen that tests can read cell
 * by cell. Each test builds its own Env, whose background pattern makes a wrongly restored cell
 * show up, then opens windows or saves areas through e.wm and compares cells, viewport, cursor and
 * attribute. OpenWindow takes a 1-based corner and the inner size, Window reports 0-based frame
 * edges, and the console viewport is 1-based again, so expected numbers shift by one between them.
 * Keys for the prompts are queued before the call that reads them.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "screen/utils.h"
#include "screen_env.h"

namespace quillon {
namespace {

struct Env : ScreenEnv {
  // Column 3 of row 2, for example, holds 'F' (2 + 3 = 5 letters after 'A') in attribute 11h (2 *
  // 7 + 3 = 17), so neighbouring cells differ in both character and colour.
  Env() {
    // A busy background, so that every restored cell is checked.
    for (int r = 0; r < fp.video.Rows(); ++r)
      for (int c = 0; c < fp.video.Cols(); ++c)
        fp.video.Put(c, r, static_cast<std::uint8_t>('A' + (r + c) % 26),
                     static_cast<std::uint8_t>((r * 7 + c) & 0xFF));
  }
  // Cells are stored row by row, so on the 80-column screen column c of row r is element r * 80 +
  // c; the tests index snapshots that way.
  std::vector<Cell> Snapshot() const {
    std::vector<Cell> cells;
    for (int r = 0; r < fp.video.Rows(); ++r)
      for (int c = 0; c < fp.video.Cols(); ++c) cells.push_back(fp.video.At(c, r));
    return cells;
  }
};

TEST(WindowTest, FullWidthWindowSpansAllColumns) {
  Env e;
  Window w;
  // The frame adds one cell on each side: x 1 gives Left 0, and 78 inner columns plus two make
  // Right 79. Downwards, y 9 gives Top 8 and 8 + 7 + 1 gives Bottom 16. This is the widest window
  // that fits.
  ASSERT_TRUE(e.wm.OpenWindow(1, 9, 78, 7, "(Toggles)", 1, w));
  EXPECT_EQ(w.Left, 0);
  EXPECT_EQ(w.Top, 8);
  EXPECT_EQ(w.Right, 79);
  EXPECT_EQ(w.Bottom, 16);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{2, 10, 79, 16}));
  EXPECT_EQ(e.fp.video.At(0, 8).ch, 0xC9);
  EXPECT_EQ(e.fp.video.At(79, 8).ch, 0xBB);
  EXPECT_EQ(e.fp.video.At(0, 16).ch, 0xC8);
  EXPECT_EQ(e.fp.video.At(79, 16).ch, 0xBC);
  EXPECT_EQ(e.fp.video.At(40, 16).ch, 0xCD);
  EXPECT_EQ(e.fp.video.At(0, 12).ch, 0xBA);
  EXPECT_EQ(e.fp.video.RowText(8).substr(0, 12), "\xC9\xCD(Toggles)\xCD");
  EXPECT_EQ(e.fp.video.At(2, 8).attr, 0x1B);
  // Inner area cleared in the text attribute.
  EXPECT_EQ(e.fp.video.At(1, 9), (Cell{' ', 0x1B}));
  EXPECT_EQ(e.fp.video.At(78, 15), (Cell{' ', 0x1B}));
  EXPECT_EQ(e.fp.console.TextAttr(), 0x1B);
}

TEST(WindowTest, NestedWindowsRestoreEveryCell) {
  Env e;
  e.fp.console.GotoXY(7, 5);
  e.fp.console.SetTextAttr(0x07);
  // Cursor, attribute and cells are given known values first, because closing the outer window has
  // to bring back all three and the viewport too.
  const auto before = e.Snapshot();
  Window outer, inner;
  ASSERT_TRUE(e.wm.OpenWindow(5, 4, 40, 10, "(Outer)", 1, outer));
  e.fp.console.Write("text in the outer window");
  // Taken after the text is written, so closing the inner window must bring back the outer
  // window's contents and not just its empty area.
  const auto middle = e.Snapshot();
  ASSERT_TRUE(e.wm.OpenWindow(20, 8, 30, 8, "(Inner)", 0, inner));
  // The inner window's shadow falls on the outer window.
  EXPECT_EQ(e.fp.video.At(inner.Right + 1, inner.Top + 1).attr,
            ShadowAttr(middle[(inner.Top + 1) * 80 + inner.Right + 1].attr));
  e.fp.console.Write("inner");
  e.wm.CloseWindow(inner);
  EXPECT_EQ(e.Snapshot(), middle);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{6, 5, 45, 14}));
  e.wm.CloseWindow(outer);
  EXPECT_EQ(e.Snapshot(), before);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 25}));
  EXPECT_EQ(e.fp.console.WhereX(), 7);
  EXPECT_EQ(e.fp.console.WhereY(), 5);
  EXPECT_EQ(e.fp.console.TextAttr(), 0x07);
  // A second close restores nothing more.
  e.fp.video.Put(10, 10, 'Z', 1);
  // The changed cell lies inside the closed window's area; if the saved cells were still held,
  // this call would overwrite the 'Z'.
  e.wm.CloseWindow(outer);
  EXPECT_EQ(e.fp.video.At(10, 10).ch, 'Z');
}

TEST(WindowTest, ShadowColours) {
  // The background goes black and the blink bit stays: 9Eh keeps 80h, loses background 1, and its
  // foreground E becomes 8, giving 88h. Foregrounds 9, C and D drop to 1, 4 and 5, F turns to 8, 8
  // stays, and the dark colours tried become black.
  struct Case {
    std::uint8_t in, out;
  } cases[] = {{0x1F, 0x08}, {0x19, 0x01}, {0x1D, 0x05}, {0x9E, 0x88}, {0x71, 0x00},
               {0x47, 0x00}, {0x1C, 0x04}, {0x08, 0x08}, {0xF0, 0x80}};
  for (const Case& c : cases) EXPECT_EQ(ShadowAttr(c.in), c.out) << std::hex << int(c.in);
}

TEST(WindowTest, ShadowedWindowAtTheEdgesStaysOnScreen) {
  Env e;
  const auto before = e.Snapshot();
  Window w;
  // Asked for past the bottom-right corner: moved so the frame ends on the last cells.
  ASSERT_TRUE(e.wm.OpenWindow(75, 22, 10, 5, "", 0, w));
  // The frame is 10 + 2 columns by 5 + 2 rows, so ending at column 79 and row 24 puts its corner
  // at 79 - 11 = 68 and 24 - 6 = 18.
  EXPECT_EQ(w.Right, 79);
  EXPECT_EQ(w.Bottom, 24);
  EXPECT_EQ(w.Left, 68);
  EXPECT_EQ(w.Top, 18);
  // Nothing outside the frame changed: the shadow would lie off screen.
  const auto after = e.Snapshot();
  // Comparing only cells left of or above the frame is enough here, since the frame reaches the
  // last column and row.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      if (c < w.Left || r < w.Top) {
        ASSERT_EQ(after[r * 80 + c], before[r * 80 + c]) << c << "," << r;
      }
  e.wm.CloseWindow(w);
  EXPECT_EQ(e.Snapshot(), before);
}

TEST(WindowTest, ShadowOneColumnFromTheEdgeIsCut) {
  Env e;
  const auto before = e.Snapshot();
  Window w;
  // The frame covers columns 68 to 77 and rows 1 to 5. The shadow is looked for in columns 78 and
  // 79 from row 3 and in row 6 below the frame, starting one column in: 69 is shaded, while 68 and
  // the cell beside the top row are not.
  ASSERT_TRUE(e.wm.OpenWindow(69, 2, 8, 3, "", 0, w));
  EXPECT_EQ(w.Right, 77);
  EXPECT_EQ(e.fp.video.At(78, 3).attr, ShadowAttr(before[3 * 80 + 78].attr));
  EXPECT_EQ(e.fp.video.At(79, 3).attr, ShadowAttr(before[3 * 80 + 79].attr));
  EXPECT_EQ(e.fp.video.At(79, 6).attr, ShadowAttr(before[6 * 80 + 79].attr));
  EXPECT_EQ(e.fp.video.At(69, 6).attr, ShadowAttr(before[6 * 80 + 69].attr));
  EXPECT_EQ(e.fp.video.At(68, 6), before[6 * 80 + 68]);
  EXPECT_EQ(e.fp.video.At(78, 1), before[1 * 80 + 78]);
  e.wm.CloseWindow(w);
  EXPECT_EQ(e.Snapshot(), before);
}

TEST(WindowTest, WideWindowMovesToColumnZero) {
  Env e;
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(10, 3, 78, 4, "", 1, w));
  EXPECT_EQ(w.Left, 0);
  EXPECT_EQ(w.Right, 79);
  // x = 0 counts as past the right edge.
  Window z;
  ASSERT_TRUE(e.wm.OpenWindow(0, 5, 20, 2, "", 1, z));
  EXPECT_EQ(z.Right, 79);
  // The two windows overlap, so the later one closes first; in the other order its saved cells
  // would put part of the first window back on the screen.
  e.wm.CloseWindow(z);
  e.wm.CloseWindow(w);
}

TEST(WindowTest, TooWideWindowIsRefused) {
  // 78 inner columns plus the frame fill the screen, so 79 is the smallest width that must be
  // refused.
  for (int width : {79, 80}) {
    Env e;
    e.fp.console.SetWindow(1, 1, 80, 24);
    e.fp.console.GotoXY(1, 3);
    Window w;
    EXPECT_FALSE(e.wm.OpenWindow(1, 1, width, 4, "(Big)", 1, w));
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(e.fp.video.RowText(2).substr(0, 29), "Invalid window length value! ");
    EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 24}));
    EXPECT_EQ(e.fp.console.WhereY(), 4);
    const auto before = e.Snapshot();
    // Closing a window that was refused must be harmless, so callers need not test IsOpen first.
    e.wm.CloseWindow(w);
    EXPECT_EQ(e.Snapshot(), before);
    EXPECT_EQ(e.fp.console.WhereY(), 4);
  }
}

TEST(WindowTest, FramelessSetWithoutTitleOnlyClears) {
  Env e;
  const auto before = e.Snapshot();
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(11, 6, 20, 3, "", 3, w));
  const auto after = e.Snapshot();
  const std::uint8_t text = e.setup.Set(3).textAttr;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      // These are the 20 by 3 inner cells. The ring where a frame would stand, columns 10 and 31
      // and rows 5 and 9, has to keep the background.
      const bool inner = c >= 11 && c <= 30 && r >= 6 && r <= 8;
      const Cell want = inner ? Cell{' ', text} : before[r * 80 + c];
      ASSERT_EQ(after[r * 80 + c], want) << c << "," << r;
    }
  e.wm.CloseWindow(w);
  EXPECT_EQ(e.Snapshot(), before);
}

TEST(WindowTest, FramelessSetWithTitleFillsTheTopRow) {
  Env e;
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(11, 6, 20, 3, "(Bar)", 3, w));
  const std::uint8_t a = e.setup.Set(3).frameAttr;
  // The title row covers the 20 inner columns only: six characters of title and 14 blanks.
  EXPECT_EQ(e.fp.video.RowText(5).substr(11, 20), " (Bar)" + std::string(14, ' '));
  EXPECT_EQ(e.fp.video.At(11, 5).attr, a);
  EXPECT_EQ(e.fp.video.At(12, 5).attr, a);
}

TEST(WindowTest, PromptEnterOrStopKeys) {
  // A key word has its character in the low byte. 1C00h carries Enter's scan code but no
  // character, so it is skipped like the arrow key 4800h, and the prompt reads on to the 'S'.
  struct Case {
    std::vector<std::uint16_t> keys;
    bool stop;
    std::size_t left;  // keys not consumed
  } cases[] = {
      {{'\r'}, false, 0},
      {{27}, true, 0},
      {{'s'}, true, 0},
      {{'S'}, true, 0},
      {{'x', ' ', 0x4800, 0x1F00, '\r', 27}, false, 1},  // Alt-S (scan 1Fh) is not S
      {{'q', 0x1C00, 'S', '\r'}, true, 1},
  };
  for (const Case& c : cases) {
    Env e;
    for (auto k : c.keys) e.fp.keyboard.PushWord(k);
    Window w;
    ASSERT_TRUE(e.wm.OpenWindow(10, 5, 50, 6, "(List)", 1, w));
    EXPECT_EQ(e.wm.PromptEnterOrStop(w), c.stop);
    EXPECT_EQ(e.fp.keyboard.Pending(), c.left);
    // The prompt takes the last inner row, just above the bottom frame line, and its attribute
    // runs to the last inner column, 59.
    EXPECT_EQ(e.fp.video.RowText(w.Bottom - 1).substr(10, 47),
              " Press [ENTER] to continue or [S]top to quit.  ");
    EXPECT_EQ(e.fp.video.At(11, w.Bottom - 1).attr, 0x70);
    EXPECT_EQ(e.fp.video.At(59, w.Bottom - 1).attr, 0x70);
    e.wm.CloseWindow(w);
  }
}

TEST(WindowTest, PromptEnterIgnoresOtherKeysAndAnyKeyTakesOne) {
  Env e;
  e.fp.keyboard.Type("ab");
  e.fp.keyboard.Extended(scan::F3);
  e.fp.keyboard.Type("\r");
  e.fp.keyboard.Extended(scan::Up);
  e.fp.keyboard.Type("z");
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(10, 5, 40, 4, "", 1, w));
  e.wm.PromptEnter(w);
  // PromptEnter drops "ab" and F3 and stops at Enter, leaving Up and 'z'. PromptAnyKey then
  // accepts the extended key Up and leaves 'z'.
  EXPECT_EQ(e.fp.keyboard.Pending(), 2u);
  e.wm.PromptAnyKey(w);
  EXPECT_EQ(e.fp.keyboard.Pending(), 1u);
  EXPECT_EQ(e.fp.video.RowText(w.Bottom - 1).substr(10, 32), " Press [ANY KEY] to continue..  ");
  e.wm.CloseWindow(w);
}

TEST(WindowTest, NarrowWindowPromptIsCutWithoutScrolling) {
  Env e;
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(10, 5, 20, 3, "", 1, w));
  e.fp.console.WriteLn("first line");
  // The text is longer than the 20 inner columns and goes to the window's last row, where running
  // past the last cell could scroll; "first line" staying on row 5 proves it did not.
  e.wm.WindowStatus(" Press [ESC] to leave window.", w);
  EXPECT_EQ(e.fp.video.RowText(5).substr(10, 20), "first line          ");
  EXPECT_EQ(e.fp.video.RowText(7).substr(10, 20), " Press [ESC] to leav");
  e.wm.CloseWindow(w);
}

TEST(WindowTest, FrameInactiveAndActive) {
  Env e;
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(10, 5, 20, 3, "(T)", 0, w));
  // Set 0 casts a shadow. Redrawing the frame must leave it as it is, because shading a shaded
  // cell again could darken it further.
  const Cell shadow = e.fp.video.At(w.Right + 1, w.Top + 2);
  e.wm.FrameInactive(w);
  EXPECT_EQ(e.fp.video.At(w.Left, w.Top).ch, 0xDA);
  EXPECT_EQ(e.fp.video.At(w.Right, w.Bottom).ch, 0xD9);
  EXPECT_EQ(e.fp.video.RowText(w.Top).substr(w.Left, 6), "\xDA\xC4(T)\xC4");
  EXPECT_EQ(e.fp.video.At(w.Right + 1, w.Top + 2), shadow);
  e.wm.FrameActive(w);
  EXPECT_EQ(e.fp.video.At(w.Left, w.Top).ch, 0xC9);
  // Here 3 draws a frame with double horizontal and single vertical lines, whereas opening a
  // window with set 3 draws none.
  e.wm.RedrawFrame(3, w);
  EXPECT_EQ(e.fp.video.At(w.Left, w.Top).ch, 0xD5);
  EXPECT_EQ(e.fp.video.At(w.Left, w.Top + 1).ch, 0xB3);
  e.wm.CloseWindow(w);
}

TEST(WindowTest, LineSaveKeepsAndRestoresTheRow) {
  Env e;
  e.fp.console.GotoXY(30, 12);
  e.fp.console.SetTextAttr(0x07);
  const auto before = e.Snapshot();
  LineSave l;
  e.wm.LineSaveOpen(1, 3, l);
  EXPECT_EQ(e.fp.video.RowText(0), std::string(80, ' '));
  EXPECT_EQ(e.fp.video.At(79, 0).attr, e.setup.Set(3).lineAttr);
  EXPECT_EQ(e.fp.console.WhereX(), 1);
  EXPECT_EQ(e.fp.console.WhereY(), 1);
  EXPECT_EQ(e.fp.console.TextAttr(), e.setup.Set(3).lineAttr);
  e.wm.LineSaveClose(l);
  EXPECT_EQ(e.Snapshot(), before);
  EXPECT_EQ(e.fp.console.WhereX(), 30);
  EXPECT_EQ(e.fp.console.WhereY(), 12);
  EXPECT_EQ(e.fp.console.TextAttr(), 0x07);
}

TEST(WindowTest, SaveRectClipsAndRestores) {
  Env e;
  const auto before = e.Snapshot();
  SavedRect r;
  e.wm.SaveRect(70, 20, 90, 30, r);
  EXPECT_EQ(r.X2, 79);
  EXPECT_EQ(r.Y2, 24);
  // Columns 70 to 79 and rows 20 to 24 remain after clipping, 50 cells.
  EXPECT_EQ(r.Buffer.size(), 10u * 5u);
  // The run starts ten columns left of the saved area, so column 65 can show that restoring leaves
  // cells outside it alone.
  for (int c = 60; c < 80; ++c) e.wm.PutCell(c, 22, '#', 0x4F);
  e.wm.PutCell(80, 22, '#', 0x4F);  // off screen: ignored
  e.wm.RestoreRect(r);
  EXPECT_TRUE(r.Buffer.empty());
  auto after = e.Snapshot();
  for (int c = 70; c < 80; ++c) EXPECT_EQ(after[22 * 80 + c], before[22 * 80 + c]);
  EXPECT_EQ(after[22 * 80 + 65], (Cell{'#', 0x4F}));
}

TEST(WindowTest, FiftyLineScreen) {
  Env e;
  e.fp.video.SetRows(50);
  Window w;
  // Limits follow the current row count: Bottom is 49 and Top 49 - 21 = 28. Below, 49 inner rows
  // plus the frame need 51 and are refused.
  ASSERT_TRUE(e.wm.OpenWindow(1, 45, 30, 20, "", 1, w));
  EXPECT_EQ(w.Bottom, 49);
  EXPECT_EQ(w.Top, 28);
  e.wm.CloseWindow(w);
  Window big;
  EXPECT_FALSE(e.wm.OpenWindow(1, 1, 30, 49, "", 1, big));
}

}  // namespace
}  // namespace quillon
