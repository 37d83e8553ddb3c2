// The "(Contents)" window: what kind of file the highlighted file is and, for the archive
// formats that can be walked, its entries page by page.
#pragma once

#include <string>

#include "screen/window.h"

namespace quillon {

// Shows the viewer window for the file at path and returns when the user leaves it. A
// file that does not exist shows nothing.
void ShowArchiveContents(WindowManager& wm, const std::string& path);

}  // namespace quillon
