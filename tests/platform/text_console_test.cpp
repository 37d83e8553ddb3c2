/*
 * Compares TextConsole with a deliberately simple model of the same rules. ReferenceConsole copies
 * the screen cell by cell, then both receive the same bytes and edits, and ExpectSame() compares
 * cells, cursor and beeps. A table covers the known edge cases, seeded random runs cover mixtures
 * of them, and a few literal checks do not depend on the model. The last test compares two
 * consoles instead: one fed byte by byte, the other in glyph runs.
 */
#include "platform/text_console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace {

// Every cell different, so a cell moved to the wrong place shows.
void FillPattern(Video& v) {
  // The character changes from column to column and the attribute from row to row: column 3 of row
  // 2, counted from 0, gets 'f' with attribute 2.
  for (int r = 0; r < v.Rows(); ++r)
    for (int c = 0; c < v.Cols(); ++c)
      v.Put(c, r, static_cast<std::uint8_t>('a' + (r + c) % 26), static_cast<std::uint8_t>(r));
}

// The console's rules written out cell by cell, as plainly as possible: the yardstick
// for the fast paths.
struct ReferenceConsole {
  // Indexed by row, then column, both from 0 and over the whole screen, so a write outside the
  // viewport shows up too. The cursor x and y count from 1 inside the viewport.
  std::vector<std::vector<Cell>> cells;
  Viewport view;
  int x = 1, y = 1;
  std::uint8_t attr = 7;
  int beeps = 0;

  explicit ReferenceConsole(const Video& v) : cells(v.Rows(), std::vector<Cell>(v.Cols())) {
    for (int r = 0; r < v.Rows(); ++r)
      for (int c = 0; c < v.Cols(); ++c) cells[r][c] = v.At(c, r);
  }
  int W() const { return view.x2 - view.x1 + 1; }
  int H() const { return view.y2 - view.y1 + 1; }
  // Two 1-based numbers are added to give a 0-based index, hence the 2: in a viewport starting at
  // row 3, its row 1 is 3 + 1 - 2 = 2, the third row of the screen.
  Cell& At(int cx, int cy) { return cells[view.y1 + cy - 2][view.x1 + cx - 2]; }
  void Blank(int cy) {
    for (int cx = 1; cx <= W(); ++cx) At(cx, cy) = Cell{' ', attr};
  }
  void Up(int from) {  // rows from..H move up one, H blanked
    // Runs downwards so that each row is read before it is overwritten. With from equal to H()
    // nothing moves and only the blanking is left. Up(1) is a scroll, Up(y) a deleted line.
    for (int cy = from; cy < H(); ++cy)
      for (int cx = 1; cx <= W(); ++cx) At(cx, cy) = At(cx, cy + 1);
    Blank(H());
  }
  void Down(int from) {
    // Runs from the bottom up for the same reason; the other direction would copy row from into
    // all the rows below it.
    for (int cy = H(); cy > from; --cy)
      for (int cx = 1; cx <= W(); ++cx) At(cx, cy) = At(cx, cy - 1);
    Blank(from);
  }
  void LineFeed() {
    if (y < H())
      ++y;
    else
      Up(1);
  }
  void Write(std::uint8_t ch) {
    if (ch == 7) {
      ++beeps;
    } else if (ch == 8) {
      if (x > 1) --x;
    } else if (ch == 10) {
      LineFeed();
    } else if (ch == 13) {
      x = 1;
    } else {
      // The wrap happens at once and not with the next glyph: in a viewport 10 wide, the tenth
      // glyph already puts the cursor in column 1 of the next row, scrolling if it was on the last
      // one.
      At(x, y) = Cell{ch, attr};
      if (++x > W()) {
        x = 1;
        LineFeed();
      }
    }
  }
  void ClrEol() {
    for (int cx = x; cx <= W(); ++cx) At(cx, y) = Cell{' ', attr};
  }
};

void ExpectSame(const ReferenceConsole& ref, const TextConsole& con, const Video& v,
                const std::string& what) {
  // A failed ASSERT here leaves only this function, so the calling test goes on with its next
  // case; what tells the cases apart in the output.
  for (int r = 0; r < v.Rows(); ++r)
    for (int c = 0; c < v.Cols(); ++c)
      ASSERT_EQ(v.At(c, r), ref.cells[r][c]) << what << " at column " << c + 1 << " row " << r + 1;
  ASSERT_EQ(con.WhereX(), ref.x) << what;
  ASSERT_EQ(con.WhereY(), ref.y) << what;
  ASSERT_EQ(static_cast<int>(v.Beeps()), ref.beeps) << what;
  // The hardware cursor follows the text cursor.
  ASSERT_EQ(v.CursorX(), ref.view.x1 + ref.x - 2) << what;
  ASSERT_EQ(v.CursorY(), ref.view.y1 + ref.y - 2) << what;
}

struct Op {
  const char* name;
  Viewport view;
  int x, y;           // cursor before
  std::string bytes;  // written first
  char call;          // then: 'E' ClrEol, 'I' InsLine, 'D' DelLine, 'S' ScrollUp, 0 none
};

TEST(TextConsoleTest, WritesWrapsScrollsAndEditsInsideTheViewport) {
  // The small viewport is 10 columns by 4 rows and touches no screen edge, so stray writes on each
  // side of it land on patterned cells.
  const Viewport small{11, 3, 20, 6}, screen{1, 1, 80, 25}, rightEdge{71, 20, 80, 25};
  // The control glyph row gives its length, 7, because its bytes include a NUL that would
  // otherwise end the string. Codes such as 9 and 27 are drawn like letters there: only 7, 8, 10
  // and 13 act as controls.
  const Op ops[] = {
      {"text inside a row", small, 2, 2, "abc", 0},
      {"wrap at the right edge", small, 1, 1, "ABCDEFGHIJK", 0},
      {"exactly to the edge wraps at once", small, 1, 2, "ABCDEFGHIJ", 0},
      {"wrap on the last row scrolls", small, 8, 4, "XYZW", 0},
      {"LF on the last row scrolls", small, 5, 4, "\n", 0},
      {"LF keeps the column", small, 5, 1, "\nQ", 0},
      {"CR", small, 7, 3, "\rR", 0},
      {"BS moves left, erases nothing", small, 5, 2, "\b\bB", 0},
      {"BS in column 1 stays", small, 1, 3, "\b\bB", 0},
      {"BEL only beeps", small, 4, 2, "\a\a", 0},
      {"control glyphs", small, 1, 1, std::string("\x01\x09\x0b\x0c\x1b\x00\xff", 7), 0},
      {"ClrEol from the middle", small, 4, 2, "", 'E'},
      {"ClrEol from column 1", small, 1, 4, "", 'E'},
      {"InsLine", small, 1, 2, "", 'I'},
      {"InsLine on the last row", small, 3, 4, "", 'I'},
      {"DelLine", small, 6, 2, "", 'D'},
      {"DelLine on the first row", small, 1, 1, "", 'D'},
      {"DelLine on the last row", small, 1, 4, "", 'D'},
      {"ScrollUp", small, 2, 3, "", 'S'},
      {"whole screen wrap and scroll", screen, 79, 25, "wxyz", 0},
      {"whole screen InsLine", screen, 1, 10, "", 'I'},
      {"right-edge viewport", rightEdge, 9, 6, "abcd\r\n\b", 'D'},
  };
  for (const Op& op : ops) {
    Video v;
    FillPattern(v);
    TextConsole con(v);
    con.SetWindow(op.view.x1, op.view.y1, op.view.x2, op.view.y2);
    con.GotoXY(op.x, op.y);
    con.SetTextAttr(0x1e);
    // The model is copied after the pattern is drawn and before the first byte is written, so both
    // sides start from equal screens.
    ReferenceConsole ref(v);
    ref.view = op.view;
    ref.x = op.x;
    ref.y = op.y;
    ref.attr = 0x1e;
    // Taken after the setup calls, so that only the bytes and the edit under test can account for
    // a new generation.
    const std::uint64_t gen = v.Generation();
    for (char c : op.bytes) {
      con.Write(static_cast<std::uint8_t>(c));
      ref.Write(static_cast<std::uint8_t>(c));
    }
    switch (op.call) {
      case 'E':
        con.ClrEol();
        ref.ClrEol();
        break;
      case 'I':
        con.InsLine();
        ref.Down(ref.y);
        break;
      case 'D':
        con.DelLine();
        ref.Up(ref.y);
        break;
      case 'S':
        con.ScrollUp();
        ref.Up(1);
        break;
      default:
        break;
    }
    ExpectSame(ref, con, v, op.name);
    // Rows that only beep are left out, since they change neither a cell nor the cursor.
    if (op.call != 0 || op.bytes.find_first_not_of('\a') != std::string::npos) {
      EXPECT_NE(v.Generation(), gen) << op.name << ": the display must see the change";
    }
  }
}

TEST(TextConsoleTest, SpotChecks) {
  Video v;
  TextConsole con(v);
  con.SetWindow(11, 3, 20, 6);
  con.Write(std::string_view("0123456789AB"));
  EXPECT_EQ(v.RowText(2).substr(10, 10), "0123456789");
  EXPECT_EQ(v.RowText(3).substr(10, 2), "AB");
  EXPECT_EQ(v.RowText(2).substr(20, 1), " ");  // nothing past the right edge
  EXPECT_EQ(con.WhereX(), 3);
  EXPECT_EQ(con.WhereY(), 2);
  con.GotoXY(1, 4);
  // Ten of the eleven characters fill row 4 of the viewport. The wrap then scrolls that row up to
  // screen row 4, counted from 0, and the x lands on row 5.
  con.Write(std::string_view("last row!!x"));   // fills the row, wraps and scrolls
  EXPECT_EQ(v.RowText(3).substr(10, 2), "  ");  // the first row scrolled away
  EXPECT_EQ(v.RowText(4).substr(10, 10), "last row!!");
  EXPECT_EQ(v.RowText(5).substr(10, 2), "x ");
  EXPECT_EQ(con.WhereY(), 4);
}

// Random bytes and edits in random viewports against the plain rules.
TEST(TextConsoleTest, AgreesWithThePlainRulesOnRandomInput) {
  // The seed is fixed and the generator's output is defined by the standard, so a failing round
  // comes back on the next run.
  std::mt19937 rng(12345);
  const std::uint8_t alphabet[] = {'a', 'Z', ' ', 7, 8, 10, 13, 0, 9, 27, 0xdb, 0xc4};
  for (int round = 0; round < 200; ++round) {
    Video v;
    FillPattern(v);
    TextConsole con(v);
    const int x1 = 1 + rng() % 80, y1 = 1 + rng() % 25;
    // x2 runs from x1 to 80: with x1 at 80 the remainder is taken by 1 and gives 0, a viewport one
    // column wide. Rows work alike, so single-cell viewports can occur as well.
    const int x2 = x1 + static_cast<int>(rng() % (81 - x1)),
              y2 = y1 + static_cast<int>(rng() % (26 - y1));
    con.SetWindow(x1, y1, x2, y2);
    ReferenceConsole ref(v);
    ref.view = Viewport{x1, y1, x2, y2};
    for (int step = 0; step < 300; ++step) {
      // Of 100 steps about 90 write a byte, 3 clear to the line end, 2 insert a line, 2 delete
      // one, 1 changes the attribute and 2 move the cursor.
      const unsigned k = rng() % 100;
      if (k < 90) {
        // Most bytes come from the first three entries, which are plain glyphs, so that rows fill
        // up and wrap; the rest draw on the whole table with its controls.
        const std::uint8_t b = k < 60 ? alphabet[rng() % 3] : alphabet[rng() % 12];
        con.Write(b);
        ref.Write(b);
      } else if (k < 93) {
        con.ClrEol();
        ref.ClrEol();
      } else if (k < 95) {
        con.InsLine();
        ref.Down(ref.y);
      } else if (k < 97) {
        con.DelLine();
        ref.Up(ref.y);
      } else if (k < 98) {
        const std::uint8_t a = static_cast<std::uint8_t>(rng());
        con.SetTextAttr(a);
        ref.attr = a;
      } else {
        const int gx = 1 + rng() % ref.W(), gy = 1 + rng() % ref.H();
        con.GotoXY(gx, gy);
        ref.x = gx;
        ref.y = gy;
      }
    }
    ExpectSame(ref, con, v, "round " + std::to_string(round));
  }
}

// The terminal area is as wide as the screen: its scrolls move whole rows round, many
// times over, and the rows below it (the status line) stay as they are.
TEST(TextConsoleTest, FullWidthScrollsAgreeWithThePlainRules) {
  std::mt19937 rng(4242);
  const std::uint8_t alphabet[] = {'a', 'Z', ' ', 10, 13, 0xdb};
  // With 24 the last screen row lies outside the window and must keep its pattern; with 25 the
  // window is the whole screen.
  for (const int bottom : {24, 25}) {
    Video v;
    FillPattern(v);
    TextConsole con(v);
    con.SetWindow(1, 1, 80, bottom);
    ReferenceConsole ref(v);
    ref.view = Viewport{1, 1, 80, bottom};
    for (int step = 0; step < 20000; ++step) {
      const std::uint8_t b = alphabet[rng() % std::size(alphabet)];
      con.Write(b);
      ref.Write(b);
      // Now and then a line is deleted at whatever row the cursor has reached, so an edit also
      // meets rows that earlier scrolls have moved.
      if (step % 997 == 0) {
        con.DelLine();
        ref.Up(ref.y);
      }
    }
    ExpectSame(ref, con, v, "rows 1 to " + std::to_string(bottom));
  }
}

// A run of glyphs in one call lands as the same bytes written one by one: rows filled up
// to the edge, the wrap, the scroll at the bottom, in any viewport; the run ends before
// the first byte that is not above the limit.
TEST(TextConsoleTest, GlyphRunsAsByteByByte) {
  std::mt19937 rng(777);
  const std::uint8_t glyphs[] = {'a', 'Z', ' ', 0xdb, 0xc4, 28, 27, 14};
  for (int round = 0; round < 200; ++round) {
    Video one, run;
    FillPattern(one);
    FillPattern(run);
    TextConsole byByte(one), inRuns(run);
    const int x1 = 1 + rng() % 80, y1 = 1 + rng() % 25;
    const int x2 = x1 + static_cast<int>(rng() % (81 - x1)),
              y2 = y1 + static_cast<int>(rng() % (26 - y1));
    byByte.SetWindow(x1, y1, x2, y2);
    inRuns.SetWindow(x1, y1, x2, y2);
    for (int step = 0; step < 20; ++step) {
      // Both positions are drawn even when the jump is skipped. Without a jump the next run goes
      // on where the last one stopped, often in the middle of a row.
      const int gx = 1 + static_cast<int>(rng() % static_cast<unsigned>(byByte.WindowWidth()));
      const int gy = 1 + static_cast<int>(rng() % static_cast<unsigned>(byByte.WindowHeight()));
      if (rng() % 2) {
        byByte.GotoXY(gx, gy);
        inRuns.GotoXY(gx, gy);
      }
      std::vector<std::uint8_t> bytes(rng() % 300);
      // Seven times in eight the last two entries, 27 and 14, are excluded, so each turns up about
      // once in 64 bytes and runs grow long enough to wrap.
      for (std::uint8_t& b : bytes) b = glyphs[rng() % (std::size(glyphs) - (rng() % 8 ? 2 : 0))];
      // With a limit of 27 both 27 and 14 end the run while 28 passes. With 13 nothing in the
      // table ends it, and the whole buffer is written.
      const std::uint8_t above = rng() % 2 ? 27 : 13;
      // This count hides the Video named run until the end of the loop body; the comparison after
      // the loop means the Video again.
      std::size_t run = 0;
      while (run < bytes.size() && bytes[run] > above) byByte.Write(bytes[run++]);
      // The returned count must match as well, including 0 for an empty buffer or a first byte not
      // above the limit.
      ASSERT_EQ(inRuns.WriteGlyphRun(bytes.data(), bytes.size(), above), run) << round;
    }
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) ASSERT_EQ(run.At(c, r), one.At(c, r)) << "round " << round;
    ASSERT_EQ(inRuns.WhereX(), byByte.WhereX()) << round;
    ASSERT_EQ(inRuns.WhereY(), byByte.WhereY()) << round;
    ASSERT_EQ(run.CursorX(), one.CursorX()) << round;
    ASSERT_EQ(run.CursorY(), one.CursorY()) << round;
  }
}

}  // namespace
}  // namespace quillon
