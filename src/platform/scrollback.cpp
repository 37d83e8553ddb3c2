#include "platform/scrollback.h"

#include <algorithm>

namespace quillon {

void Scrollback::Push(const Cell* row, int width) {
  std::size_t slot;
  if (size_ < capacity_) {
    slot = (first_ + size_++) % capacity_;
  } else {
    slot = first_;
    first_ = (first_ + 1) % capacity_;
  }
  Cell* dst = &cells_[slot * Video::kCols];
  const int n = std::clamp(width, 0, Video::kCols);
  std::copy_n(row, n, dst);
  std::fill(dst + n, dst + Video::kCols, Cell{});
  ++pushed_;
}

}  // namespace quillon
