// The text screen: 80 columns x 25 or 50 rows of (character, attribute) cells, CP437.
// Everything that draws (emulations, windows, menus) writes here; HostDisplay shows it.
#pragma once

#include <cstdint>
#include <string>

namespace quillon {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : std::uint8_t { Normal, Hidden, Insert };

class Video {
 public:
  static constexpr int kCols = 80;
  static constexpr int kMaxRows = 50;

  Video() {
    for (int r = 0; r < kMaxRows; ++r) row_[r] = cells_[r];
    Clear(7);
  }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  int Cols() const { return kCols; }
  int Rows() const { return rows_; }
  // 25 or 50; anything else is taken as 25. The cells keep their contents.
  void SetRows(int rows);

  // 0-based cell access; callers keep inside Cols() x Rows().
  const Cell& At(int col, int row) const { return row_[row][col]; }
  void Put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    row_[row][col] = Cell{ch, attr};
    ++generation_;
  }
  void PutCell(int col, int row, Cell c) {
    row_[row][col] = c;
    ++generation_;
  }
  // Row pointer for block moves within the row; call Touch() after writing through it.
  Cell* Row(int row) { return row_[row]; }
  const Cell* Row(int row) const { return row_[row]; }
  // Whole rows top..bottom (0-based, inclusive) move up one and the top row's cells come
  // round as row bottom, to be blanked by the caller: a scroll that copies no cell.
  void RotateRowsUp(int top, int bottom) {
    Cell* first = row_[top];
    for (int r = top; r < bottom; ++r) row_[r] = row_[r + 1];
    row_[bottom] = first;
    ++generation_;
  }
  void Touch() { ++generation_; }
  void Clear(std::uint8_t attr);

  // Hardware cursor, 0-based.
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  void SetCursor(int col, int row) {
    cursorX_ = col;
    cursorY_ = row;
    ++generation_;
  }
  CursorShape Shape() const { return shape_; }
  void SetShape(CursorShape s) {
    shape_ = s;
    ++generation_;
  }

  // The PC's beep: counted here, rung on the host terminal by HostDisplay.
  void Beep() { ++beeps_; }
  std::uint64_t Beeps() const { return beeps_; }

  // While held, the display shows no new frame: a screen that is being put together from
  // two layers (the scrollback viewer over the live screen) is never shown half done.
  void HoldFrames(bool hold) { held_ = hold; }
  bool FramesHeld() const { return held_; }

  // The host terminal's size as the display last found it; 0 while it is not known (no
  // host terminal, as in tests), and then any screen counts as fitting.
  void SetHostSize(int cols, int rows) {
    hostCols_ = cols;
    hostRows_ = rows;
  }
  int HostCols() const { return hostCols_; }
  int HostRows() const { return hostRows_; }

  // Changes with every write; lets the display skip unchanged frames cheaply.
  std::uint64_t Generation() const { return generation_; }

  // For tests: a row's characters as bytes, and the whole screen one row per line
  // with trailing blanks removed.
  std::string RowText(int row) const;
  std::string Dump() const;

 private:
  Cell cells_[kMaxRows][kCols];
  Cell* row_[kMaxRows];  // where each screen row's cells are
  int rows_ = 25;
  int cursorX_ = 0, cursorY_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  std::uint64_t generation_ = 0;
  std::uint64_t beeps_ = 0;
  bool held_ = false;
  int hostCols_ = 0, hostRows_ = 0;
};

}  // namespace quillon
