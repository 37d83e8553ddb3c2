// Pieces every emulation shares: the emulation area, the teletype output, the bell sweep
// and the small fixed buffer that holds one byte's capture text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text_console.h"

namespace quillon {

// All columns and all rows but the last (the status line), 1-based.
struct EmulationArea {
  int cols = 80;
  int rows = 24;
};

inline EmulationArea AreaOf(const Video& video) { return {video.Cols(), video.Rows() - 1}; }

// Writes one byte at the cursor in the current attribute: CR, LF (scrolling), BS (not
// destructive), BEL (the PC beep, rung on the host terminal) and glyphs that wrap.
inline void TeletypeWrite(TextConsole& console, std::uint8_t b) { console.Write(b); }

// Writes a glyph; in the last column of the area it stays there instead of wrapping
// (the VT terminals' margin), control bytes go through TeletypeWrite.
inline void WriteAtMargin(TextConsole& console, const EmulationArea& area, std::uint8_t b) {
  const int x = console.WhereX();
  if (x >= area.cols && b >= 32) {
    const Viewport& v = console.viewport();
    console.video().Put(v.x1 + x - 2, v.y1 + console.WhereY() - 2, b, console.TextAttr());
  } else {
    TeletypeWrite(console, b);
  }
}

// Takes the number that ends at seq[index] (digits going back to a ";" or the "[") off a
// collected escape sequence and moves index before it. Values are taken modulo 256;
// an absent or zero value gives 1 when defaultOne is set.
inline std::uint8_t PopParameter(const std::uint8_t (&seq)[256], std::uint8_t& index,
                                 bool defaultOne) {
  std::uint8_t value = 0, place = 1;
  while (index != 0 && seq[index] != ';' && seq[index] != '[') {
    value = static_cast<std::uint8_t>(value + static_cast<std::uint8_t>(seq[index] - 48) * place);
    place = static_cast<std::uint8_t>(place * 10);
    --index;
  }
  --index;
  return defaultOne && value == 0 ? 1 : value;
}

// A cursor position "row;col" popped off a collected sequence: a lone number is a row
// only when no ";" follows the "[", else it is the column; a missing row is row 1.
inline void PopPosition(const std::uint8_t (&seq)[256], std::uint8_t& index, int& col, int& row) {
  col = PopParameter(seq, index, true);
  row = PopParameter(seq, index, false);
  if (row == 0 && seq[2] != ';') {
    row = col;
    col = 1;
  } else if (row == 0) {
    row = 1;
  }
}

// Blanks whole rows of the output window, from and to 1-based and inclusive.
inline void EraseRows(TextConsole& console, int from, int to) {
  for (int r = from; r <= to; ++r) {
    console.GotoXY(1, r);
    console.ClrEol();
  }
}

// "1K": blanks the row up to the cursor column x, the cursor ending there.
inline void EraseToCursor(TextConsole& console, int x) {
  TeletypeWrite(console, 13);
  for (int i = 1; i < x; ++i) TeletypeWrite(console, ' ');
}

// "2K": blanks the cursor's row; the cursor stays at (x, y).
inline void EraseLine(TextConsole& console, int x, int y) {
  TeletypeWrite(console, 13);
  console.ClrEol();
  console.GotoXY(x, y);
}

// Shifts the cells of the cursor's row from column x to the output window's right edge
// n columns right (insert) or left (delete); the cells left free become blanks in the
// current attribute, cells pushed past the edge are lost. The cursor stays.
inline void ShiftCells(TextConsole& console, int x, int y, int n, bool left) {
  const Viewport& v = console.viewport();
  Cell* row = console.video().Row(v.y1 + y - 2) + v.x1 - 1;
  const int width = console.WindowWidth(), from = x - 1;
  if (n > width - from) n = width - from;
  const Cell blank{' ', console.TextAttr()};
  if (left) {
    for (int c = from; c + n < width; ++c) row[c] = row[c + n];
    for (int c = width - n; c < width; ++c) row[c] = blank;
  } else {
    for (int c = width - 1; c >= from + n; --c) row[c] = row[c - n];
    for (int c = from; c < from + n; ++c) row[c] = blank;
  }
  console.video().Touch();
}

// Blanks n cells of the cursor's row from column x (n kept inside the window).
inline void BlankCells(TextConsole& console, int x, int y, int n) {
  const Viewport& v = console.viewport();
  Cell* row = console.video().Row(v.y1 + y - 2) + v.x1 - 1;
  for (int c = x - 1; c < x - 1 + n && c < console.WindowWidth(); ++c)
    row[c] = Cell{' ', console.TextAttr()};
  console.video().Touch();
}

// The clean text of one received byte for the capture file, at most 255 bytes. Between
// BeginBlock and EndBlock (the block interface) it gathers the texts of several bytes
// instead: NextByte before each byte after the first starts that byte's text behind the
// ones before it, and a backspace in it removes a character of that text only, as the
// capture file does with a text, so the gathered text holds no backspace of its own.
class CaptureBuffer {
 public:
  static constexpr int kMax = 255;
  // What a block's texts may come to; a block stops before a byte that might not fit.
  static constexpr int kBlock = 8192;

  void Set(char c) {
    len_ = mark_;
    raw_ = 0;
    Push(c);
  }
  void SetRepeated(char c, int n) {
    len_ = mark_;
    raw_ = 0;
    AppendRepeated(c, n);
  }
  void AppendRepeated(char c, int n) {
    if (n > kMax - raw_) n = kMax - raw_;
    if (n <= 0) return;
    raw_ += n;
    if (block_ && c == '\b') {  // each removes a character of this byte's text, if any
      len_ -= n < len_ - mark_ ? n : len_ - mark_;
      return;
    }
    std::memset(buf_ + len_, c, static_cast<std::size_t>(n));
    len_ += n;
  }
  // This byte's text gone; in a block the texts of the bytes before it stay.
  void Clear() {
    len_ = mark_;
    raw_ = 0;
  }
  // s before this byte's text (in a block, behind the texts of the bytes before it), the
  // byte's text cut to kMax in all.
  void Prepend(std::string_view s) {
    const int n = static_cast<int>(s.size()) < kMax ? static_cast<int>(s.size()) : kMax;
    const int own = len_ - mark_;
    const int keep = own < kMax - n ? own : kMax - n;
    std::memmove(buf_ + mark_ + n, buf_ + mark_, static_cast<std::size_t>(keep));
    std::memcpy(buf_ + mark_, s.data(), static_cast<std::size_t>(n));
    len_ = mark_ + n + keep;
    raw_ = raw_ + n < kMax ? raw_ + n : kMax;
  }
  bool Empty() const { return len_ == 0; }
  // Returns the text and empties it; the bytes stay readable until the next change.
  std::string_view Take() {
    std::string_view v(buf_, static_cast<std::size_t>(len_));
    len_ = mark_ = raw_ = 0;
    return v;
  }

  void BeginBlock() { block_ = true; }
  void NextByte() {
    mark_ = len_;
    raw_ = 0;
  }
  void EndBlock() {
    block_ = false;
    mark_ = 0;
  }
  // Room for one more byte's text.
  bool Room() const { return len_ <= kBlock - kMax; }
  // Room for this many one-character texts.
  int Left() const { return kBlock - len_; }
  // A run of bytes whose texts are each the byte itself (no backspace among them), the
  // first one Set, the others after a NextByte each. `readable`: how many bytes may be
  // read at s (n or more).
  void SetRun(const std::uint8_t* s, int n, std::size_t readable) {
    len_ = mark_;
    // Runs are short: a fixed 16 bytes copy faster than n, the rest is never read.
    if (n <= 16 && readable >= 16)
      std::memcpy(buf_ + len_, s, 16);
    else
      std::memcpy(buf_ + len_, s, static_cast<std::size_t>(n));
    len_ += n;
    raw_ = 1;
  }

 private:
  void Push(char c) {
    ++raw_;
    if (block_ && c == '\b') {
      if (len_ > mark_) --len_;
      return;
    }
    buf_[len_++] = c;
  }

  char buf_[kBlock + 16];  // room for SetRun's fixed copy
  int len_ = 0;
  int mark_ = 0;  // where the current byte's text begins
  int raw_ = 0;   // characters handed in for the current byte
  bool block_ = false;
};

// A pending answer for the remote side.
struct Reply {
  std::string text;
  bool pending = false;

  void Set(std::string s, std::size_t max = 10) {
    if (s.size() > max) s.resize(max);
    text = std::move(s);
    pending = true;
  }
  std::string Take() {
    pending = false;
    return text;
  }
  void Clear() {
    text.clear();
    pending = false;
  }
};

}  // namespace quillon
