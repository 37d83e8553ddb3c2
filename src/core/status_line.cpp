#include "core/status_line.h"

#include <string>

#include "core/screen_layout.h"
#include "emulation/emulations.h"
#include "screen/utils.h"

namespace quillon {

namespace {
constexpr char kBar = '\xB3';
}  // namespace

std::string_view StatusTerminalName(std::uint8_t terminalType) {
  return TerminalInfo(terminalType).name;  // blanks for a value that is no type
}

void DrawStatusLine(WindowManager& wm, const SessionState& s, std::string_view entryName) {
  Platform& p = wm.platform();
  TextConsole& con = p.console;
  const int x = con.WhereX(), y = con.WhereY();
  const std::uint8_t attr = con.TextAttr();
  wm.setup().CursorHide();

  std::string line;
  if (s.doorway)
    line += std::string(" Doorway mode ") + kBar;
  else
    line += " Menu: " + s.menuKeyName + " " + kBar;
  if (s.carrier)
    line += " C: " + ElapsedText(p.clock, s.onlineStart) + " " + kBar + " ";
  else
    line += std::string(" * OffLine * ") + kBar + " ";
  line += IntToStr(s.speed, 5);
  line += s.eightN1 ? " 8N1 " : " 7E1 ";
  line += std::string(1, kBar) + " ";
  line += std::string(StatusTerminalName(s.terminalType)) + " " + kBar + " ";
  if (s.utf8) line += std::string("UTF-8 ") + kBar + " ";
  if (s.carrier) line += entryName;

  // Written cell by cell: text reaching the last column must not scroll the screen.
  const int cols = p.video.Cols(), row = p.video.Rows() - 1;
  // Why 25 lines show when 50 are set, at the right end where the line has room for it.
  const std::string note = wm.setup().LinesNote();
  if (!note.empty() && line.size() + note.size() + 1 < static_cast<std::size_t>(cols))
    line += std::string(static_cast<std::size_t>(cols) - line.size() - note.size() - 1, ' ') + note;
  line.resize(static_cast<std::size_t>(cols), ' ');
  for (int c = 0; c < cols; ++c)
    wm.PutCell(c, row, static_cast<std::uint8_t>(line[c]), kStatusAttr);

  con.SetViewport(TerminalViewport(p.video, s));
  con.GotoXY(x, y);
  con.SetTextAttr(attr);
  wm.setup().CursorNormal();
}

}  // namespace quillon
