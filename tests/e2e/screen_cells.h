// Screens as cells with their colours, read from tmux's capture-pane -e, and how those
// colours read as PC attributes: for Quillon's own pane (what its display drew) and for a
// reference terminal (what a program asked of an "ansi" terminal, shown as the ANSI
// emulation shows it). Used to compare a program seen through Quillon with the same
// program in a reference terminal, cell by cell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon::e2e {

struct ShownCell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // 0-15 as tmux holds them (30-37 0-7, 90-97 8-15); -1 default
  bool bold = false, underline = false, blink = false, reverse = false;
};
using CellRows = std::vector<std::vector<ShownCell>>;

// The first `rows` rows of `cols` cells; missing cells are blank.
CellRows ParseCells(const std::string& capture, int rows, int cols = 80);

// The PC attribute Quillon drew a cell of its pane in (curses colours, bright as 90-97
// or as bold where the terminal has only eight colours, blink).
std::uint8_t QuillonAttribute(const ShownCell& c);
// The PC attribute the ANSI emulation shows for a cell that a program drew on an ansi
// terminal: the rules of its SGR (reverse is black on light grey, underline blue, bold
// the bright foreground), applied in the order curses and vim send them (the attributes,
// then the colours).
std::uint8_t AnsiAttribute(const ShownCell& c);

// How two cells at (row, col), both 0-based, are compared: Full (text and colours),
// Colours (the text may differ: a clock, a count) or Skip.
enum class CellCheck { Full, Colours, Skip };
using CellMask = std::function<CellCheck(int row, int col)>;

// "" when the screens agree under the mask; else the differing cells, at most a few,
// and both screens as text.
std::string CompareScreens(const CellRows& quillon, const CellRows& reference,
                           const CellMask& mask = {});

// A screen's text, one row per line, trailing blanks removed (for messages).
std::string CellText(const CellRows& rows);

}  // namespace quillon::e2e
