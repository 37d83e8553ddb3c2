/*
 * Appends drawing commands to a string the caller owns and sends nothing itself. One flag, fixed
 * at construction, picks AVATAR or ANSI in each method; no cursor or colour is remembered, so
 * RenderWelcome tracks the last attribute itself and sends a new one only on a change.
 */
#include "board/screen_codes.h"

#include "board/welcome_art.h"

namespace quillon::board {

namespace {
// PC colour numbers to the ANSI order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

void ScreenCodes::Clear(std::string& out) {
  if (avatar_) {
    Attr(out, 0x07);
    out += '\x0C';  // clears in the current attribute
  } else {
    out += "\x1b[0m\x1b[2J\x1b[H";
  }
}

void ScreenCodes::Attr(std::string& out, std::uint8_t attr) {
  attr &= 0x7F;
  if (avatar_) {
    out += "\x16\x01";
    out += static_cast<char>(attr);
    return;
  }
  // The leading 0 resets bold left by an earlier attribute, as bold is only ever switched on here.
  // Attribute 0x1E gives ESC[0;1;33;44m: bold, colour 6 mapped to 3, background 1 mapped to 4.
  out += "\x1b[0";
  if (attr & 0x08) out += ";1";
  out += ";3" + std::to_string(kAnsiColour[attr & 7]);
  out += ";4" + std::to_string(kAnsiColour[(attr >> 4) & 7]);
  out += 'm';
}

void ScreenCodes::Goto(std::string& out, int row, int col) {
  if (avatar_) {
    out += "\x16\x08";
    out += static_cast<char>(row);
    out += static_cast<char>(col);
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
}

void ScreenCodes::ClearEol(std::string& out) { out += avatar_ ? "\x16\x07" : "\x1b[K"; }

void ScreenCodes::Repeat(std::string& out, std::uint8_t ch, int count) {
  if (avatar_) {
    // The count travels as one byte, so 600 goes out as 255, 255 and 90.
    while (count > 0) {
      const int n = count > 255 ? 255 : count;
      out += '\x19';
      out += static_cast<char>(ch);
      out += static_cast<char>(n);
      count -= n;
    }
  } else {
    out.append(static_cast<std::size_t>(count), static_cast<char>(ch));
  }
}

std::string RenderWelcome(const ScreenCodes& codes) {
  ScreenCodes c = codes;
  std::string out;
  c.Clear(out);
  // No cell attribute equals -1, so the first cell drawn always sends its colour.
  int attr = -1;
  for (int row = 0; row < kArtRows; ++row) {
    ArtCell cells[kArtCols];
    ArtRow(row, cells);
    int end = kArtCols;  // blanks at the end of a row stay as the clear left them
    while (end > 0 && cells[end - 1].ch == ' ' && cells[end - 1].attr == 0x07) --end;
    if (row == kArtRows - 1 && end == kArtCols) end = kArtCols - 1;
    if (end == 0) continue;
    c.Goto(out, row + 1, 1);
    for (int col = 0; col < end;) {
      const ArtCell& cell = cells[col];
      if (cell.attr != attr) {
        c.Attr(out, cell.attr);
        attr = cell.attr;
      }
      int run = 1;
      while (col + run < end && cells[col + run].ch == cell.ch &&
             cells[col + run].attr == cell.attr)
        ++run;
      // A repeat code takes three bytes, so it saves space only from four equal cells on.
      if (codes.avatar() && run >= 4) {
        c.Repeat(out, cell.ch, run);
      } else {
        out.append(static_cast<std::size_t>(run), static_cast<char>(cell.ch));
      }
      col += run;
    }
  }
  c.Attr(out, 0x07);
  return out;
}

}  // namespace quillon::board
