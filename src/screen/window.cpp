/*
 * Draws text windows with a frame, title and shadow directly in the screen cells, and puts back
 * what was underneath when they close. OpenWindow saves the console state and the covered cells
 * before drawing and then narrows the console to the inside; CloseWindow undoes this from the
 * Window record. LineSaveOpen and LineSaveClose do the same for a single row. Drawing goes through
 * PutCell in 0-based screen positions, while WriteAt and the prompts take 1-based positions inside
 * the current viewport. Overlapping windows must be closed in the reverse order of opening, since
 * each holds the cells it covered.
 */
#include "screen/window.h"

#include <algorithm>

#include "screen/utils.h"

namespace quillon {

namespace {

// Top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
constexpr std::uint8_t kFrames[4][6] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
};

// Indexed by the low four bits of an attribute, the foreground colour.
constexpr std::uint8_t kShadowMask[16] = {0xF0, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8,
                                          0xF8, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xF8};

constexpr std::size_t kMaxTitle = 40;

}  // namespace

// The mask changes the foreground according to its present colour. The 8Fh then clears bits 4 to
// 6, which makes the background black and keeps bit 7.
std::uint8_t ShadowAttr(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & kShadowMask[attr & 0x0F]) & 0x8F);
}

// Drops positions outside the screen, so the drawing routines may run past an edge without
// checking.
void WindowManager::PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  Video& v = p_.video;
  if (col < 0 || row < 0 || col >= v.Cols() || row >= v.Rows()) return;
  v.Put(col, row, ch, attr);
}

// Corners are 0-based and inclusive, and are clipped to the screen first, so a shadow that sticks
// out saves just its visible part. The clipped corners are stored because RestoreRect derives the
// row width from them. If nothing is left, the buffer stays empty, which RestoreRect takes as
// nothing to do.
void WindowManager::SaveRect(int x1, int y1, int x2, int y2, SavedRect& r) {
  Video& v = p_.video;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, v.Cols() - 1);
  y2 = std::min(y2, v.Rows() - 1);
  r.Buffer.clear();
  if (x1 > x2 || y1 > y2) return;
  r.X1 = static_cast<std::uint8_t>(x1);
  r.Y1 = static_cast<std::uint8_t>(y1);
  r.X2 = static_cast<std::uint8_t>(x2);
  r.Y2 = static_cast<std::uint8_t>(y2);
  r.Buffer.reserve(static_cast<std::size_t>((x2 - x1 + 1) * (y2 - y1 + 1)));
  for (int row = y1; row <= y2; ++row) {
    const Cell* cells = v.Row(row);
    r.Buffer.insert(r.Buffer.end(), cells + x1, cells + x2 + 1);
  }
}

void WindowManager::RestoreRect(SavedRect& r) {
  if (r.Buffer.empty()) return;
  Video& v = p_.video;
  const int width = r.X2 - r.X1 + 1;
  auto src = r.Buffer.begin();
  // The screen may have shrunk (50 to 25 lines) since the save.
  for (int row = r.Y1; row <= r.Y2; ++row, src += width) {
    if (row >= v.Rows()) break;
    std::copy(src, src + width, v.Row(row) + r.X1);
  }
  v.Touch();
  // Emptying the buffer makes a second restore do nothing, so old cells cannot overwrite newer
  // screen contents.
  r.Buffer.clear();
  r.Buffer.shrink_to_fit();
}

// x and y are the 1-based outer corner, while width and height are the inside without the frame,
// hence the 2 extra columns and rows in the size test. The console state is stored first and
// Background is emptied, so a refused window holds no saved cells.
bool WindowManager::OpenWindow(int x, int y, int width, int height, std::string_view title,
                               int colourSet, Window& w) {
  TextConsole& con = p_.console;
  const int cols = p_.video.Cols(), rows = p_.video.Rows();
  w.Title = std::string(title.substr(0, kMaxTitle));
  w.SavedCursorX = static_cast<std::uint8_t>(con.WhereX());
  w.SavedCursorY = static_cast<std::uint8_t>(con.WhereY());
  w.SavedViewport = con.viewport();
  w.SavedAttr = con.TextAttr();
  w.ColourSet = static_cast<std::uint8_t>(colourSet & 3);
  w.Background.Buffer.clear();

  if (width < 0 || height < 0 || width + 2 > cols || height + 2 > rows) {
    con.WriteLn("Invalid window length value! ");
    return false;
  }
  int left = x - 1, top = y - 1;
  // A window that does not fit at x moves to the right edge. On 80 columns, x 60 and width 30
  // would end at column 90, so left becomes 48 and the right side lands on column 79. An x below 1
  // goes there as well; rows work the same way towards the bottom.
  if (left < 0 || left + width + 1 > cols - 1) left = cols - width - 2;
  if (top < 0 || top + height + 1 > rows - 1) top = rows - height - 2;
  w.Left = static_cast<std::uint8_t>(left);
  w.Top = static_cast<std::uint8_t>(top);
  w.Right = static_cast<std::uint8_t>(left + width + 1);
  w.Bottom = static_cast<std::uint8_t>(top + height + 1);

  const ColourSet& cs = Colours(w.ColourSet);
  // The shadow takes two columns on the right and one row below. These must be saved too, and
  // before any drawing, or closing would leave them darkened.
  if (cs.shadow)
    SaveRect(w.Left, w.Top, w.Right + 2, w.Bottom + 1, w.Background);
  else
    SaveRect(w.Left, w.Top, w.Right, w.Bottom, w.Background);

  if (cs.activeFrame < kNoFrame) {
    DrawFrame(cs.activeFrame, w);
    if (cs.shadow) DrawShadow(w);
  } else if (!w.Title.empty()) {
    for (int c = w.Left + 1; c < w.Right; ++c) PutCell(c, w.Top, ' ', cs.frameAttr);
  }
  DrawTitle(w);

  // Converts the 0-based frame to the 1-based inside: Left 10 and Right 51 give columns 12 to 51,
  // which are 40 wide.
  con.SetWindow(w.Left + 2, w.Top + 2, w.Right, w.Bottom);
  con.SetTextAttr(cs.textAttr);
  con.ClrScr();
  return true;
}

void WindowManager::CloseWindow(Window& w) {
  if (!w.IsOpen()) return;
  RestoreRect(w.Background);
  TextConsole& con = p_.console;
  // The viewport goes back before the cursor, because the saved cursor position is relative to it.
  con.SetViewport(w.SavedViewport);
  con.GotoXY(w.SavedCursorX, w.SavedCursorY);
  con.SetTextAttr(w.SavedAttr);
}

void WindowManager::DrawFrame(int style, const Window& w) {
  // Also keeps the index within kFrames.
  if (style < 0 || style >= kNoFrame) return;
  const std::uint8_t* f = kFrames[style];
  const std::uint8_t a = Colours(w.ColourSet).frameAttr;
  PutCell(w.Left, w.Top, f[0], a);
  PutCell(w.Right, w.Top, f[1], a);
  PutCell(w.Left, w.Bottom, f[2], a);
  PutCell(w.Right, w.Bottom, f[3], a);
  // The edges leave out the corners already drawn, and the inside of the window is not touched.
  for (int c = w.Left + 1; c < w.Right; ++c) {
    PutCell(c, w.Top, f[4], a);
    PutCell(c, w.Bottom, f[4], a);
  }
  for (int r = w.Top + 1; r < w.Bottom; ++r) {
    PutCell(w.Left, r, f[5], a);
    PutCell(w.Right, r, f[5], a);
  }
}

void WindowManager::DrawShadow(const Window& w) {
  Video& v = p_.video;
  auto shade = [&](int col, int row) {
    if (col >= v.Cols() || row >= v.Rows()) return;
    const Cell c = v.At(col, row);
    v.Put(col, row, c.ch, ShadowAttr(c.attr));
  };
  // Each shadow cell is shaded once: shading twice would darken the corner further.
  for (int r = w.Top + 1; r <= w.Bottom; ++r) {
    shade(w.Right + 1, r);
    shade(w.Right + 2, r);
  }
  // This row takes the corner under the side shadow; the loop above stops at Bottom, so the two do
  // not overlap.
  for (int c = w.Left + 1; c <= w.Right + 2; ++c) shade(c, w.Bottom + 1);
}

// The title starts two columns right of the frame's left side and may run up to Right - 1. With
// Left 0 and Right 11 there is room for 9 characters, in columns 2 to 10.
void WindowManager::DrawTitle(const Window& w) {
  if (w.Title.empty()) return;
  // Cut so that the top-right corner stays visible.
  const int room = std::max(0, w.Right - w.Left - 2);
  const std::uint8_t a = Colours(w.ColourSet).frameAttr;
  const std::string_view t = std::string_view(w.Title).substr(0, static_cast<std::size_t>(room));
  for (std::size_t i = 0; i < t.size(); ++i)
    PutCell(w.Left + 2 + static_cast<int>(i), w.Top, static_cast<std::uint8_t>(t[i]), a);
}

void WindowManager::RedrawFrame(int style, const Window& w) {
  if (!w.IsOpen() || style >= kNoFrame) return;
  DrawFrame(style, w);
  // The frame's top edge has just overwritten the title, so it must be drawn again.
  DrawTitle(w);
}

void WindowManager::WriteAt(int x, int y, std::string_view text, std::uint8_t attr) {
  const Viewport& vp = p_.console.viewport();
  // Two 1-based values are added to get a 0-based row, hence the minus 2: viewport top 5 and y 1
  // give screen row 4.
  const int row = vp.y1 + y - 2;
  if (y < 1 || row > vp.y2 - 1) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int col = vp.x1 + x - 2 + static_cast<int>(i);
    if (col > vp.x2 - 1) break;
    // Characters left of the viewport are skipped, not shifted, so the rest of the text keeps its
    // columns.
    if (col >= vp.x1 - 1) PutCell(col, row, static_cast<std::uint8_t>(text[i]), attr);
  }
}

void WindowManager::ClearToEol(int x, int y, std::uint8_t attr) {
  const int width = p_.console.WindowWidth();
  // Past the right edge there is nothing to clear, and the length below would become negative.
  if (x > width) return;
  WriteAt(x, y, std::string(static_cast<std::size_t>(width - x + 1), ' '), attr);
}

// Uses the last inside row and blanks what is left of it, so a shorter prompt leaves nothing of a
// longer one. The cursor goes behind the text, or on the last column when the text fills the row.
void WindowManager::ShowPrompt(std::string_view text, const Window& w) {
  if (!w.IsOpen()) return;
  const int row = w.InnerHeight();
  const std::uint8_t a = Colours(w.ColourSet).promptAttr;
  WriteAt(1, row, text, a);
  const int end = static_cast<int>(text.size()) + 1;
  ClearToEol(end, row, a);
  p_.console.GotoXY(std::min(end, p_.console.WindowWidth()), row);
}

void WindowManager::WindowStatus(std::string_view text, const Window& w) { ShowPrompt(text, w); }

void WindowManager::PromptEnter(const Window& w) {
  ShowPrompt(" Press [ENTER] to continue..", w);
  for (;;) {
    const Key k = ReadKeyEx(p_);
    if (!k.extended && k.code == key::Enter) return;
  }
}

// Returns true for stop (S or Esc) and false for Enter; other keys are ignored.
bool WindowManager::PromptEnterOrStop(const Window& w) {
  ShowPrompt(" Press [ENTER] to continue or [S]top to quit.", w);
  for (;;) {
    const Key k = ReadKeyEx(p_);
    if (k.extended) continue;
    if (k.code == key::Enter) return false;
    if (k.code == key::Esc || k.code == 's' || k.code == 'S') return true;
  }
}

void WindowManager::PromptAnyKey(const Window& w) {
  ShowPrompt(" Press [ANY KEY] to continue..", w);
  // Extended keys count too. The wait happens even if ShowPrompt drew nothing because the window
  // was not open.
  ReadKeyEx(p_);
}

// row is relative to the current viewport, and the saved strip is just as wide as that viewport.
// The cells, cursor and colour must be saved before the row is cleared.
void WindowManager::LineSaveOpen(int row, int colourSet, LineSave& l) {
  TextConsole& con = p_.console;
  const Viewport& vp = con.viewport();
  l.Row = static_cast<std::uint8_t>(row);
  l.ColourSet = static_cast<std::uint8_t>(colourSet & 3);
  l.SavedCursorX = static_cast<std::uint8_t>(con.WhereX());
  l.SavedCursorY = static_cast<std::uint8_t>(con.WhereY());
  l.SavedAttr = con.TextAttr();
  const int screenRow = vp.y1 + row - 2;
  SaveRect(vp.x1 - 1, screenRow, vp.x2 - 1, screenRow, l.Line);
  con.GotoXY(1, row);
  const std::uint8_t a = Colours(l.ColourSet).lineAttr;
  con.SetTextAttr(a);
  ClearToEol(1, row, a);
}

// The cursor position was saved relative to the viewport, so the viewport from LineSaveOpen must
// be in effect again when this is called.
void WindowManager::LineSaveClose(LineSave& l) {
  RestoreRect(l.Line);
  TextConsole& con = p_.console;
  con.GotoXY(l.SavedCursorX, l.SavedCursorY);
  con.SetTextAttr(l.SavedAttr);
}

}  // namespace quillon
