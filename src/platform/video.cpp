/*
 * Resizes, blanks and reads back the text screen.
 */
#include "platform/video.h"

namespace quillon {

void Video::SetRows(int rows) {
  rows_ = rows == 50 ? 50 : 25;
  // A cursor on row 40 moves to row 24 when the screen shrinks to 25.
  if (cursorY_ >= rows_) cursorY_ = rows_ - 1;
  ++generation_;
}

void Video::Clear(std::uint8_t attr) {
  // Covers the hidden rows too, so a later switch to 50 rows shows nothing from before.
  for (auto& row : cells_)
    for (auto& c : row) c = Cell{' ', attr};
  ++generation_;
}

std::string Video::RowText(int row) const {
  std::string s;
  s.reserve(kCols);
  for (int c = 0; c < kCols; ++c) s.push_back(static_cast<char>(row_[row][c].ch));
  return s;
}

std::string Video::Dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace quillon
