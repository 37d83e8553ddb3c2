// The lines that left the top of the terminal area, kept as screen cells with their
// attributes so that they can be looked at again. A ring of fixed size: when it is full,
// each new line takes the place of the oldest, so memory stays bounded (10,000 lines of
// 80 cells, 1.6 MB, by default) however much a board sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace quillon {

class Scrollback {
 public:
  static constexpr std::size_t kDefaultLines = 10000;

  explicit Scrollback(std::size_t capacity = kDefaultLines)
      : capacity_(capacity ? capacity : 1), cells_(capacity_ * Video::kCols) {}

  // Adds one line of up to 80 cells (missing cells are blank).
  void Push(const Cell* row, int width);
  void Clear() { size_ = 0; }

  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  // Lines ever added; the difference between two readings minus the growth of Size()
  // tells how many old lines were dropped meanwhile.
  std::uint64_t Pushed() const { return pushed_; }
  // Line i, 0 being the oldest kept; 80 cells.
  const Cell* Line(std::size_t i) const {
    return &cells_[((first_ + i) % capacity_) * Video::kCols];
  }

 private:
  std::size_t capacity_;
  std::vector<Cell> cells_;
  std::size_t first_ = 0, size_ = 0;
  std::uint64_t pushed_ = 0;
};

}  // namespace quillon
