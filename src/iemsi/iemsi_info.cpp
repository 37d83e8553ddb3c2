// The IEMSI information screen: what the board said about itself in its last ISI. Each
// field is cut at the window's edge and drawn cell by cell, so control characters in it
// show as their glyphs.
#include "iemsi/iemsi.h"

namespace quillon {

void Iemsi::ShowIemsiInfo() {
  windows_.setup().CursorHide();
  Window w;
  if (windows_.OpenWindow(1, 8, 78, 9, "(IEMSI info)", 1, w)) {
    const std::uint8_t attr = p_.console.TextAttr();
    windows_.WriteAt(1, 2, " ID       : " + remote.ID.str(), attr);
    windows_.WriteAt(1, 3, " Name     : " + remote.Name.str(), attr);
    windows_.WriteAt(1, 4, " Location : " + remote.Location.str(), attr);
    windows_.WriteAt(1, 5, " Operator : " + remote.Operator.str(), attr);
    windows_.WriteAt(1, 7, " " + remote.Notice.str(), attr);
    p_.console.SetTextAttr(15);
    windows_.PromptAnyKey(w);
    windows_.CloseWindow(w);
  }
  windows_.setup().CursorNormal();
}

}  // namespace quillon
