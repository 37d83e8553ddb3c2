// The demo board's welcome screen, drawn for Quillon: 80 x 24 cells of CP437 blocks, lines
// and text with their PC colours. Header-only so that the tests can compare what a terminal
// draws with the art itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::board {

inline constexpr int kArtCols = 80;
inline constexpr int kArtRows = 24;

// Each row is written in UTF-8 for legibility and holds exactly 80 characters.
inline constexpr std::string_view kWelcomeRows[kArtRows] = {
    "░▒▓█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀[ Quillon demo board ]▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█▓▒░",
    "▌                                                                              ▐",
    "▌            ██████  ██    ██ ██ ██      ██       ██████  ███    ██            ▐",
    "▌           ██    ██ ██    ██ ██ ██      ██      ██    ██ ████   ██            ▐",
    "▌           ██    ██ ██    ██ ██ ██      ██      ██    ██ ██ ██  ██            ▐",
    "▌           ██ ▄▄ ██ ██    ██ ██ ██      ██      ██    ██ ██  ██ ██            ▐",
    "▌            ██████   ██████  ██ ███████ ███████  ██████  ██   ████            ▐",
    "▌                ▀▀                                                            ▐",
    "▌     Welcome to the demo board that comes with Quillon. It runs on your own   ▐",
    "▌     machine: no network, no set-up. Every corner shows a part of Quillon.    ▐",
    "▌                                                                              ▐",
    "▌            ╔═══════════════════ What to try ═══════════════════╗             ▐",
    "▌            ║  M  Messages: colours and cursor movement         ║             ▐",
    "▌            ║  F  Files: ZMODEM download and upload             ║             ▐",
    "▌            ║  C  Chat with the sysop on a split screen         ║             ▐",
    "▌            ║  T  A short tune in ANSI music                    ║             ▐",
    "▌            ║  G  Goodbye: the board hangs up                   ║             ▐",
    "▌            ╚═══════════════════════════════════════════════════╝             ▐",
    "▌                                                                              ▐",
    "▌   ░░░░▒▒▒▒▓▓▓▓████████████████████████████████████████████████▓▓▓▓▒▒▒▒░░░░   ▐",
    "▌                                                                              ▐",
    "▌                  Drawn for Quillon in code page 437 colours                  ▐",
    "░▒▓█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█▓▒░",
    "                         Press any key to continue...",
};

// The glyphs the art uses and their CP437 bytes; anything else in a row is ASCII.
struct ArtGlyph {
  std::string_view utf8;
  std::uint8_t cp437;
};
inline constexpr ArtGlyph kArtGlyphs[] = {
    {"░", 0xB0}, {"▒", 0xB1}, {"▓", 0xB2}, {"█", 0xDB}, {"▀", 0xDF}, {"▄", 0xDC}, {"▌", 0xDD},
    {"▐", 0xDE}, {"═", 0xCD}, {"║", 0xBA}, {"╔", 0xC9}, {"╗", 0xBB}, {"╚", 0xC8}, {"╝", 0xBC},
};

struct ArtCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  std::string_view utf8 = " ";  // the same glyph in UTF-8, as a host terminal shows it
};

// One row of the art as cells: CP437 byte, PC attribute (background * 16 + foreground).
inline void ArtRow(int row, ArtCell (&out)[kArtCols]) {
  const std::string_view s = kWelcomeRows[row];
  std::size_t i = 0;
  for (int col = 0; col < kArtCols; ++col) {
    ArtCell c;
    if (i < s.size()) {
      c.ch = static_cast<std::uint8_t>(s[i]);
      c.utf8 = s.substr(i, 1);
      for (const ArtGlyph& g : kArtGlyphs) {
        if (s.substr(i, g.utf8.size()) == g.utf8) {
          c.ch = g.cp437;
          c.utf8 = g.utf8;
          break;
        }
      }
      i += c.utf8.size();
    }
    // Colours by what a cell shows and where it is.
    const bool edge = row == 0 || row == 22;
    const bool logo = row >= 2 && row <= 7 && col > 0 && col < 79;
    const bool box = row >= 11 && row <= 17 && col >= 13 && col <= 65;
    if (c.ch == ' ') {
      c.attr = row == 0 && col > 28 && col < 49 ? 0x1E : 0x07;  // the title's background
    } else if (edge) {
      c.attr = c.ch == 0xB0 || c.ch == 0xB1 ? 0x01 : c.ch >= 0xB0 ? 0x09 : 0x1E;
      if (c.ch == '[' || c.ch == ']') c.attr = 0x1B;
    } else if (c.ch == 0xDD || c.ch == 0xDE) {
      c.attr = 0x09;
    } else if (logo) {
      static constexpr std::uint8_t kLogo[6] = {0x0C, 0x0C, 0x0E, 0x0E, 0x0A, 0x0A};
      c.attr = kLogo[row - 2];
    } else if (box) {
      const bool keyLetter = row >= 12 && row <= 16 && col == 16;
      c.attr = c.ch >= 0xB0 ? 0x0B : keyLetter ? 0x0E : 0x0F;
      if (row == 11 && c.ch < 0xB0) c.attr = 0x0E;
    } else if (row == 19) {
      c.attr = c.ch == 0xDB ? 0x02 : 0x0A;
    } else if (row == 23) {
      c.attr = 0x0F;
    } else if (row == 21) {
      c.attr = 0x03;
    } else {
      c.attr = 0x07;
    }
    out[col] = c;
  }
  // A blank or two between words of one colour is written in that colour too.
  for (int col = 1; col + 1 < kArtCols; ++col) {
    if (out[col].ch != ' ') continue;
    int end = col;
    while (end < kArtCols && out[end].ch == ' ') ++end;
    if (end < kArtCols && end - col <= 2 && out[col - 1].attr == out[end].attr &&
        (out[col - 1].attr & 0xF0) == (out[col].attr & 0xF0))
      for (int k = col; k < end; ++k) out[k].attr = out[col - 1].attr;
    col = end;
  }
}

}  // namespace quillon::board
