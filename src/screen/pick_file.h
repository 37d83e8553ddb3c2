// The file pick list: the files matching a mask in a small scrolling window.
#pragma once

#include <string>

#include "screen/window.h"

namespace quillon {

inline constexpr std::size_t kPickFileMax = 512;

// mask: a host path with DOS wildcards ("/home/u/.quillon/*.Key"). Returns the chosen
// file name (without directory), empty after Esc or when nothing matched. current: the
// name to highlight first, compared without regard to case.
std::string PickFile(WindowManager& windows, int column, int row, const std::string& mask,
                     const std::string& current);

}  // namespace quillon
