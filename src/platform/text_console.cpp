/*
 * Puts bytes into cells of the shared screen, inside a window that wraps and scrolls. The cursor
 * is 1-based and relative to the window; adding the window corner and subtracting 2 gives the
 * 0-based screen cell. A line feed or wrap on the bottom line and inserted or deleted lines all
 * come down to one row shift, which also hands lines leaving the top to the scrollback. Cells
 * written through a row pointer need Touch() or a cursor update afterwards, or the display may
 * take the frame as unchanged.
 */
#include "platform/text_console.h"

#include <algorithm>

namespace quillon {

TextConsole::TextConsole(Video& video) : video_(video) {
  view_ = Viewport{1, 1, video.Cols(), video.Rows()};
  PlaceCursor();
}

void TextConsole::SetViewport(const Viewport& v) {
  if (v.x1 < 1 || v.y1 < 1 || v.x1 > v.x2 || v.y1 > v.y2 || v.x2 > video_.Cols() ||
      v.y2 > video_.Rows())
    return;
  view_ = v;
  // A smaller window pulls the cursor in; the hardware cursor stays put until something calls
  // PlaceCursor().
  if (curX_ > WindowWidth()) curX_ = WindowWidth();
  if (curY_ > WindowHeight()) curY_ = WindowHeight();
}

void TextConsole::SetWindow(int x1, int y1, int x2, int y2) {
  SetViewport(Viewport{x1, y1, x2, y2});
  // SetViewport() returns nothing, so a refusal shows as a view other than the one asked for.
  if (!(view_ == Viewport{x1, y1, x2, y2})) return;
  curX_ = curY_ = 1;
  PlaceCursor();
}

void TextConsole::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  curX_ = x;
  curY_ = y;
  PlaceCursor();
}

void TextConsole::ShiftRows(int top, int bottom, bool up) {
  const int left = view_.x1 - 1, width = WindowWidth();
  // Row by row in the order that never reads a row already overwritten.
  if (up) {
    // Must come before the move, which overwrites or recycles this row. A DelLine() below the
    // window's top line keeps nothing.
    if (top == view_.y1 - 1 && FeedsScrollback()) KeepRow(top);
    if (width == Video::kCols) {
      video_.RotateRowsUp(top, bottom);  // whole rows: they change places, no cell moves
    } else {
      for (int r = top; r < bottom; ++r)
        std::copy_n(video_.Row(r + 1) + left, width, video_.Row(r) + left);
    }
    // After a rotation this row holds the old top row's cells, so it has to be blanked here.
    std::fill_n(video_.Row(bottom) + left, width, Cell{' ', attr_});
  } else {
    for (int r = bottom; r > top; --r)
      std::copy_n(video_.Row(r - 1) + left, width, video_.Row(r) + left);
    std::fill_n(video_.Row(top) + left, width, Cell{' ', attr_});
  }
  video_.Touch();
}

void TextConsole::ScrollUp() { ShiftRows(view_.y1 - 1, view_.y2 - 1, true); }

void TextConsole::LineFeed() {
  if (curY_ < WindowHeight())
    ++curY_;
  else
    ScrollUp();
}

void TextConsole::WriteSpecial(std::uint8_t ch) {
  switch (ch) {
    case 7:
      video_.Beep();
      return;
    case 8:
      if (curX_ > 1) --curX_;
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      curX_ = 1;
      break;
    default:
      video_.Put(view_.x1 + curX_ - 2, view_.y1 + curY_ - 2, ch, attr_);
      // In an 80-column window a glyph in column 80 makes curX_ 81, so the cursor wraps at once,
      // not at the next glyph.
      if (++curX_ > WindowWidth()) {
        curX_ = 1;
        LineFeed();
      }
  }
  PlaceCursor();
}

void TextConsole::Write(std::string_view s) {
  for (char c : s) Write(static_cast<std::uint8_t>(c));
}

std::size_t TextConsole::WriteGlyphRows(const std::uint8_t* s, std::size_t n, std::uint8_t above) {
  std::size_t done = 0;
  while (done < n && s[done] > above) {
    const int width = WindowWidth();
    if (curX_ >= width) {
      WriteSpecial(s[done++]);  // the last column: the cursor wraps
      continue;
    }
    Cell* cell = video_.Row(view_.y1 + curY_ - 2) + view_.x1 + curX_ - 2;
    // The last column is left out: at column 78 of 80 at most 2 cells are filled and curX_ ends at
    // 80, where WriteSpecial() takes over.
    const std::size_t most = std::min(n - done, static_cast<std::size_t>(width - curX_));
    std::size_t k = 0;
    for (; k < most && s[done + k] > above; ++k) cell[k] = Cell{s[done + k], attr_};
    curX_ += static_cast<int>(k);
    done += k;
  }
  PlaceCursor();
  return done;
}

void TextConsole::WriteLn(std::string_view s) {
  Write(s);
  Write(13);
  Write(10);
}

void TextConsole::ClrScr() {
  if (FeedsScrollback()) {
    // Everything down to the last row that shows anything; a blank screen adds nothing.
    int last = view_.y2 - 1;
    // Colour does not count: a row of coloured blanks is blank too.
    const auto blank = [&](int r) {
      return std::all_of(video_.Row(r) + view_.x1 - 1, video_.Row(r) + view_.x2,
                         [](const Cell& c) { return c.ch == ' ' || c.ch == 0; });
    };
    while (last >= view_.y1 - 1 && blank(last)) --last;
    for (int r = view_.y1 - 1; r <= last; ++r) KeepRow(r);
  }
  for (int r = view_.y1 - 1; r < view_.y2; ++r)
    std::fill(video_.Row(r) + view_.x1 - 1, video_.Row(r) + view_.x2, Cell{' ', attr_});
  video_.Touch();
  curX_ = curY_ = 1;
  PlaceCursor();
}

void TextConsole::ClrEol() {
  Cell* row = video_.Row(view_.y1 + curY_ - 2);
  std::fill(row + view_.x1 + curX_ - 2, row + view_.x2, Cell{' ', attr_});
  video_.Touch();
}

void TextConsole::InsLine() { ShiftRows(view_.y1 + curY_ - 2, view_.y2 - 1, false); }

// On the window's top line the deleted line goes to the scrollback, just as when scrolling.
void TextConsole::DelLine() { ShiftRows(view_.y1 + curY_ - 2, view_.y2 - 1, true); }

}  // namespace quillon
