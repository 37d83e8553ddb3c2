// The text-console layer over Video: an output window (viewport) with a cursor and a
// current attribute; writing wraps and scrolls inside the viewport. Coordinates given to
// callers are 1-based and relative to the viewport, as on the PC's text console.
// Write() interprets BEL (beep), BS (cursor left, not destructive), LF (down, scrolling at
// the bottom) and CR (column 1); every other byte is drawn as its CP437 glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/scrollback.h"
#include "platform/video.h"

namespace quillon {

// Viewport corners, 1-based screen columns and rows, inclusive.
struct Viewport {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
  bool operator==(const Viewport&) const = default;
};

class TextConsole {
 public:
  explicit TextConsole(Video& video);

  Video& video() { return video_; }

  // Sets the viewport (ignored when the corners are off screen or crossed) and homes the cursor.
  void SetWindow(int x1, int y1, int x2, int y2);
  void SetViewport(const Viewport& v);  // same, but keeps no cursor: callers restore it
  const Viewport& viewport() const { return view_; }
  int WindowWidth() const { return view_.x2 - view_.x1 + 1; }
  int WindowHeight() const { return view_.y2 - view_.y1 + 1; }

  void GotoXY(int x, int y);  // ignored outside the viewport
  int WhereX() const { return curX_; }
  int WhereY() const { return curY_; }

  std::uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(std::uint8_t a) { attr_ = a; }

  void Write(std::uint8_t ch) {
    // Runs once per received byte: a glyph that does not reach the right edge stays
    // inline. Bytes up to 13 (BEL, BS, LF, CR among them) and the wrap take the long way.
    if (ch > 13 && curX_ < view_.x2 - view_.x1 + 1) {
      const int col = view_.x1 + curX_ - 2, row = view_.y1 + curY_ - 2;
      video_.Row(row)[col] = Cell{ch, attr_};
      ++curX_;
      video_.SetCursor(col + 1, row);  // also tells the display the cell changed
      return;
    }
    WriteSpecial(ch);
  }
  void Write(std::string_view s);
  // The bytes at the front of s (n at most) that are above `above` (13 or more, so all of
  // them glyphs), as Write would write them one by one, a row's worth at a time; returns
  // how many it wrote.
  std::size_t WriteGlyphRun(const std::uint8_t* s, std::size_t n, std::uint8_t above) {
    // Runs once per run of text a board sends: the part before the row's last column
    // (where a glyph wraps the cursor) stays inline.
    const int col = view_.x1 + curX_ - 2, row = view_.y1 + curY_ - 2;
    Cell* cell = video_.Row(row) + col;
    const std::uint8_t attr = attr_;
    const std::size_t room = static_cast<std::size_t>(view_.x2 - view_.x1 + 1 - curX_);
    const std::size_t most = n < room ? n : room;
    std::size_t k = 0;
    while (k < most && s[k] > above) {
      cell[k] = Cell{s[k], attr};
      ++k;
    }
    curX_ += static_cast<int>(k);
    if (k == room && k < n && s[k] > above) return k + WriteGlyphRows(s + k, n - k, above);
    video_.SetCursor(col + static_cast<int>(k), row);  // also tells the display
    return k;
  }
  void WriteLn(std::string_view s = {});
  void ClrScr();
  void ClrEol();
  void InsLine();
  void DelLine();
  // Scrolls the viewport up one line (the bottom line cleared in the current attribute).
  void ScrollUp();

  // Lines that leave the top of `area` go into scrollback: scrolled off, or pushed off by a
  // clear screen. Only while the viewport is exactly that area, so windows and dialogs
  // drawn elsewhere never feed it. nullptr turns it off.
  void AttachScrollback(Scrollback* scrollback, const Viewport& area) {
    scrollback_ = scrollback;
    scrollbackArea_ = area;
  }
  // The terminal area is now the current viewport (after a change of rows or split).
  void MarkScrollbackArea() { scrollbackArea_ = view_; }

  // Switches of the PC's text output; kept as state, output is the same either way.
  bool directVideo = true;
  bool checkSnow = false;

 private:
  void PlaceCursor() { video_.SetCursor(view_.x1 + curX_ - 2, view_.y1 + curY_ - 2); }
  void LineFeed();
  void WriteSpecial(std::uint8_t ch);
  std::size_t WriteGlyphRows(const std::uint8_t* s, std::size_t n, std::uint8_t above);
  // Moves screen rows top..bottom (0-based, inclusive, the viewport's columns only) one row
  // up or down and blanks the row left free in the current attribute.
  void ShiftRows(int top, int bottom, bool up);
  bool FeedsScrollback() const { return scrollback_ != nullptr && view_ == scrollbackArea_; }
  void KeepRow(int row) { scrollback_->Push(video_.Row(row) + view_.x1 - 1, WindowWidth()); }

  Video& video_;
  Viewport view_;
  int curX_ = 1, curY_ = 1;
  std::uint8_t attr_ = 7;
  Scrollback* scrollback_ = nullptr;
  Viewport scrollbackArea_;
};

}  // namespace quillon
