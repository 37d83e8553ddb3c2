#include "platform/scrollback.h"

#include <algorithm>

namespace quillon {

void Scrollback::Push(const Cell* row, int width) {
  // Runs once per line a board scrolls: wraps by comparison, not division.
  std::size_t slot;
  if (size_ < capacity_) {
    slot = first_ + size_++;
    if (slot >= capacity_) slot -= capacity_;
  } else {
    slot = first_;
    if (++first_ == capacity_) first_ = 0;
  }
  Cell* dst = &cells_[slot * Video::kCols];
  const int n = std::clamp(width, 0, Video::kCols);
  std::copy_n(row, n, dst);
  std::fill(dst + n, dst + Video::kCols, Cell{});
  ++pushed_;
}

}  // namespace quillon
