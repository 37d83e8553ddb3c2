/*
 * Turns a captured tmux screen into a grid of cells and compares two such grids by the PC
 * attribute each cell stands for. ParseCells walks the capture once, letting ApplySgr change a
 * running state that is copied into each printed cell. CompareScreens reads one grid through
 * QuillonAttribute and the other through AnsiAttribute, so cells with different raw colours can
 * still agree. Differences are reported as text, with both screens rendered by CellText.
 */
#include <cstdio>
#include <sstream>

#include "screen_cells.h"

namespace quillon::e2e {

namespace {

// ANSI colour number (curses order) to PC colour number.
constexpr std::uint8_t kPcOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// One SGR sequence's parameters applied to the running state.
void ApplySgr(const std::vector<int>& p, ShownCell& s) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) {
      s = ShownCell{};
    } else if (n == 1) {
      s.bold = true;
    } else if (n == 22) {
      s.bold = false;
    } else if (n == 4) {
      s.underline = true;
    } else if (n == 24) {
      s.underline = false;
    } else if (n == 5 || n == 6) {
      s.blink = true;
    } else if (n == 25) {
      s.blink = false;
    } else if (n == 7) {
      s.reverse = true;
    } else if (n == 27) {
      s.reverse = false;
    } else if (n >= 30 && n <= 37) {
      s.fg = n - 30;
    } else if (n >= 90 && n <= 97) {
      // Bright colours sit eight above their dark ones (31 gives 1, 91 gives 9), so masking with 7
      // later recovers the hue.
      s.fg = n - 90 + 8;
    } else if (n == 39) {
      s.fg = -1;
    } else if (n >= 40 && n <= 47) {
      s.bg = n - 40;
    } else if (n >= 100 && n <= 107) {
      s.bg = n - 100 + 8;
    } else if (n == 49) {
      s.bg = -1;
    } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (n == 38 ? s.fg : s.bg) = p[i + 2];
      // Steps over the 5 and the index; otherwise 38;5;1 would also be taken as blink and bold.
      i += 2;
    }
  }
}

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

CellRows ParseCells(const std::string& capture, int rows, int cols) {
  // The full grid exists from the start, so short or missing lines leave default blank cells.
  CellRows out(static_cast<std::size_t>(rows),
               std::vector<ShownCell>(static_cast<std::size_t>(cols)));
  ShownCell state;  // the attributes carry on from row to row
  int row = 0, col = 0;
  for (std::size_t i = 0; i < capture.size() && row < rows;) {
    const unsigned char b = static_cast<unsigned char>(capture[i]);
    if (b == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    if (b == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t j = i + 2;
      std::vector<int> params;
      int value = 0;
      bool any = false;
      for (; j < capture.size() && capture[j] != 'm'; ++j) {
        const char c = capture[j];
        if (c >= '0' && c <= '9') {
          value = value * 10 + (c - '0');
          any = true;
        } else if (c == ';' || c == ':') {
          params.push_back(value);
          value = 0;
          any = false;
        } else {
          break;  // not an SGR: ignored whole
        }
      }
      if (j < capture.size() && capture[j] == 'm') {
        // An empty last parameter counts as 0: ESC[m gives {0}, a reset, and ESC[1; m without the
        // space gives {1, 0}.
        if (any || params.empty() || capture[j - 1] == ';') params.push_back(value);
        ApplySgr(params, state);
      }
      i = j + 1;
      continue;
    }
    if (b == 0x1b) {  // another escape (a character set): skip it and its final byte
      i += 2;
      continue;
    }
    char32_t ch = b;
    int len = 1;
    if (b >= 0xF0) {
      ch = b & 0x07;
      len = 4;
    } else if (b >= 0xE0) {
      ch = b & 0x0F;
      len = 3;
    } else if (b >= 0xC0) {
      ch = b & 0x1F;
      len = 2;
    }
    // Each continuation byte adds six bits: E2 94 82 goes 0x02, 0x94, 0x2502. The size check keeps
    // a sequence cut off at the end of the capture from reading past it.
    for (int k = 1; k < len && i + k < capture.size(); ++k)
      ch = (ch << 6) | (static_cast<unsigned char>(capture[i + k]) & 0x3F);
    i += static_cast<std::size_t>(len);
    if (col < cols) {
      // Only the copy receives the character; the running state keeps its blank.
      ShownCell cell = state;
      cell.ch = ch;
      out[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = cell;
    }
    // Counts on beyond the last column, so the excess of a long row is dropped rather than
    // wrapped.
    ++col;
  }
  return out;
}

std::uint8_t QuillonAttribute(const ShownCell& c) {
  // Defaults read as light grey on black, 0x07. Bright blue (12) on the default background gives 1
  // from the table plus 8, so 0x09.
  const int fg = c.fg < 0 ? 7 : c.fg, bg = c.bg < 0 ? 0 : c.bg;
  const int bright = (fg >= 8 || c.bold) ? 8 : 0;
  return static_cast<std::uint8_t>((c.blink ? 0x80 : 0) | kPcOf[bg & 7] << 4 | kPcOf[fg & 7] |
                                   bright);
}

std::uint8_t AnsiAttribute(const ShownCell& c) {
  int attr = c.reverse ? 0x70 : 0x07;
  // Underline replaces the foreground only, so underline with reverse gives 0x71.
  if (c.underline) attr = (attr & 0xF0) | 1;
  if (c.blink) attr |= 0x80;
  // This also overrides the underline blue: bold with underline ends as 0x0F.
  if (c.bold) attr = (attr & 0x70) | 15;  // the bright foreground; blink is cleared
  if (c.fg >= 0) {
    attr = (attr & 0x70) | kPcOf[c.fg & 7] | (c.bold || c.fg >= 8 ? 8 : 0);
    // The mask above dropped blink, so a coloured cell gets it back: blink, bold and red give
    // 0x8C, while blink and bold without a colour stay 0x0F.
    if (c.blink) attr |= 0x80;
  }
  // Replaces the background bits alone; blink and the foreground survive.
  if (c.bg >= 0) attr = (attr & 0x8F) | kPcOf[c.bg & 7] << 4;
  return static_cast<std::uint8_t>(attr);
}

std::string CellText(const CellRows& rows) {
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (const ShownCell& c : row) line += Utf8(c.ch);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string CompareScreens(const CellRows& quillon, const CellRows& reference,
                           const CellMask& mask) {
  std::ostringstream diff;
  int shown = 0;
  for (std::size_t r = 0; r < reference.size() && r < quillon.size(); ++r)
    for (std::size_t c = 0; c < reference[r].size() && c < quillon[r].size(); ++c) {
      // An empty mask must not be called, as an empty std::function throws; it means Full
      // everywhere.
      const CellCheck check =
          mask ? mask(static_cast<int>(r), static_cast<int>(c)) : CellCheck::Full;
      if (check == CellCheck::Skip) continue;
      const ShownCell &q = quillon[r][c], &ref = reference[r][c];
      const bool textDiffers = check == CellCheck::Full && q.ch != ref.ch;
      const std::uint8_t qa = QuillonAttribute(q), ra = AnsiAttribute(ref);
      // A blank shows no foreground.
      const bool colourDiffers =
          ref.ch == U' ' && q.ch == U' ' ? (qa & 0x70) != (ra & 0x70) : qa != ra;
      if (!textDiffers && !colourDiffers) continue;
      // Counting goes on after the twelfth difference, so the total below covers them all though
      // only twelve are listed.
      if (shown++ < 12) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "row %zu col %zu: quillon '%s' %02X, reference '%s' %02X\n", r + 1, c + 1,
                      Utf8(q.ch).c_str(), qa, Utf8(ref.ch).c_str(), ra);
        diff << line;
      }
    }
  if (shown == 0) return "";
  diff << shown << " cells differ\n--- quillon\n"
       << CellText(quillon) << "--- reference\n"
       << CellText(reference);
  return diff.str();
}

}  // namespace quillon::e2e
