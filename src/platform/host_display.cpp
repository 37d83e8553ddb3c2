/*
 * Copies the character cells held by a Video object to the curses screen. Refresh is the gate: it
 * leaves early while the guard is inactive or frames are held, builds the colour tables on first
 * use, takes a new terminal size when the guard asks for a redraw, then draws either the notice or
 * the cells. Both drawing paths share full_, noticeShown_, lastRows_ and lastShape_, through which
 * each learns what the other left on the screen. The constructor already reads COLS and LINES, so
 * curses has to be running by then.
 */
#include "platform/host_display.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <limits>

#include "platform/cp437.h"
#include "platform/terminal_guard.h"

namespace quillon {

namespace {

// PC colour numbers (blue is 1, red 4) to curses ones.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// With 64 pairs pair 0 must serve one combination: the terminal's default, light grey on
// black, is the likeliest to look right with it.
short EightColourPair(int fg, int bg) {
  // Numbers below 56 move up by one to fill the gap left by giving 56 (grey on black) pair 0, so
  // the 64 combinations use pairs 0 to 63 once each: blue on black is 8 and becomes 9, grey on
  // blue stays 57.
  const int n = fg * 8 + bg;
  if (n == 7 * 8) return 0;
  return static_cast<short>(n < 7 * 8 ? n + 1 : n);
}

}  // namespace

// Half the minimum makes the first frame count as long overdue, while subtracting it from the
// clock cannot overflow as the full minimum would.
HostDisplay::HostDisplay(Video& video, const Clock& clock, TerminalGuard& guard)
    : video_(video),
      clock_(clock),
      guard_(guard),
      lastBeeps_(video.Beeps()),
      lastFrameMs_(std::numeric_limits<std::int64_t>::min() / 2) {
  video_.SetHostSize(COLS, LINES);
}

std::string HostDisplay::SizeNotice(int rows, int cols, int lines) {
  return "Quillon needs a terminal of at least 80x" + std::to_string(rows) + " (now " +
         std::to_string(cols) + "x" + std::to_string(lines) + ")";
}

void HostDisplay::SetUpColours() {
  coloursReady_ = true;
  const bool colour = has_colors();
  // The pairs run from 1 to 1 + 15 * 8 + 7 = 128, hence more than 128 are needed with pair 0 left
  // alone.
  const bool sixteen = colour && COLORS >= 16 && COLOR_PAIRS > 128;
  const bool eight = colour && COLOR_PAIRS >= 64;
  if (sixteen) {
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        init_pair(static_cast<short>(1 + fg * 8 + bg),
                  static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
  } else if (eight) {
    for (int fg = 0; fg < 8; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        const short p = EightColourPair(fg, bg);
        if (p != 0) init_pair(p, kCursesColour[fg], kCursesColour[bg]);
      }
  }
  // Attribute 0x1E (foreground 14, background 1) gets pair 114 with sixteen colours; with eight it
  // gets pair 50, from foreground 6, plus bold.
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    if (sixteen) {
      pairOf_[a] = static_cast<short>(1 + fg * 8 + bg);
    } else if (eight) {
      pairOf_[a] = EightColourPair(fg & 7, bg);
      if (fg & 8) attrs |= A_BOLD;
    } else {
      if (fg & 8) attrs |= A_BOLD;
      // Without colours the pair stays 0, and any background but black shows as reverse video.
      if (bg != 0) attrs |= A_REVERSE;
    }
    attrOf_[a] = static_cast<unsigned>(attrs);
  }
}

void HostDisplay::TakeHostSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  video_.SetHostSize(COLS, LINES);
  clearok(curscr, TRUE);  // whatever the terminal shows now, paint it all
}

void HostDisplay::Refresh(bool blocking) {
  if (!guard_.Active() || video_.FramesHeld()) return;
  if (!coloursReady_) SetUpColours();
  if (guard_.TakeRedraw()) {
    TakeHostSize();
    full_ = true;
  }
  const bool rang = video_.Beeps() != lastBeeps_;
  if (!full_ && !rang && video_.Generation() == lastGeneration_) return;
  const std::int64_t now = clock_.MonotonicMs();
  // A frame skipped here records nothing, so the change or bell is still pending at the next call.
  // After a frame at 1000 ms, a non-blocking call at 1010 draws nothing and one at 1016 draws.
  if (!blocking && now - lastFrameMs_ < kFrameMs) return;
  lastFrameMs_ = now;
  lastGeneration_ = video_.Generation();
  if (rang) {
    lastBeeps_ = video_.Beeps();
    beep();  // one ring a frame, however many bells came
  }
  const bool tooSmall = COLS < Video::kCols || LINES < video_.Rows();
  guard_.SetScreenTooSmall(tooSmall);
  if (tooSmall)
    DrawNotice();
  else
    DrawCells();
}

void HostDisplay::DrawNotice() {
  // Drawn again when the screen it speaks of changed its height.
  if (noticeShown_ && !full_ && lastRows_ == video_.Rows()) return;
  lastRows_ = video_.Rows();
  erase();
  attrset(A_NORMAL);
  // Word-wrapped, so it reads even on a very narrow terminal.
  std::string text = SizeNotice(video_.Rows(), COLS, LINES);
  if (!noticeWayOut.empty()) text += ". " + noticeWayOut;
  int row = 0, col = 0;
  std::size_t at = 0;
  while (at < text.size() && row < LINES) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const int len = static_cast<int>(end - at);
    // The 1 is the blank before the word: at 20 columns, "terminal" after the 15 characters of
    // "Quillon needs a" would need 24, so it starts a new row.
    if (col > 0 && col + 1 + len > COLS) ++row, col = 0;
    if (col > 0) ++col;
    mvaddnstr(row, col, text.c_str() + at, COLS - col);
    col += len;
    at = end + 1;
  }
  curs_set(0);
  // No real shape is recorded, so DrawCells sets the cursor again after the notice has hidden it.
  lastShape_ = -1;
  refresh();
  noticeShown_ = true;
  full_ = false;
}

void HostDisplay::DrawCells() {
  const int rows = video_.Rows();
  // After a notice or a change of height, last_ no longer matches the screen, and comparing
  // against it would leave cells undrawn.
  if (noticeShown_ || rows != lastRows_) full_ = true;
  noticeShown_ = false;
  lastRows_ = rows;
  if (full_) {
    erase();          // also blanks what lies beyond 80 x rows
    lastShape_ = -1;  // a child program or a new terminal may have shown the cursor
  }
  for (int r = 0; r < rows; ++r) {
    const Cell* row = video_.Row(r);
    int next = -1;  // where the curses cursor stands after the last cell written
    for (int c = 0; c < Video::kCols; ++c) {
      const Cell cell = row[c];
      if (!full_ && cell == last_[r][c]) continue;
      // Writing a cell advances the curses cursor, so a run of changed neighbours needs only one
      // move.
      if (c != next) move(r, c);
      const wchar_t glyph[2] = {cell.ch == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(cell.ch)),
                                L'\0'};
      cchar_t cc;
      setcchar(&cc, glyph, static_cast<attr_t>(attrOf_[cell.attr]), pairOf_[cell.attr], nullptr);
      add_wch(&cc);
      last_[r][c] = cell;
      next = c + 1;
    }
  }
  full_ = false;
  const int shape = static_cast<int>(video_.Shape());
  if (shape != lastShape_) {
    curs_set(video_.Shape() == CursorShape::Hidden   ? 0
             : video_.Shape() == CursorShape::Insert ? 2
                                                     : 1);
    lastShape_ = shape;
  }
  const int x = video_.CursorX() < 0               ? 0
                : video_.CursorX() >= Video::kCols ? Video::kCols - 1
                                                   : video_.CursorX();
  const int y = video_.CursorY() < 0 ? 0 : video_.CursorY() >= rows ? rows - 1 : video_.CursorY();
  // Writing cells leaves the curses cursor after the last one, so it is placed only now, clamped
  // to the screen.
  move(y, x);
  refresh();
}

}  // namespace quillon
