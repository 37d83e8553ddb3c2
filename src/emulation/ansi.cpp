// ANSI as boards send it: ESC [ parameters and a final byte (40h..7Eh); the final letters
// A B C D H J K f m n s u do what boards rely on, and for the hosts that take us for an
// "ansi" terminal @ P X L M (with a parameter) S T G ` d b I Z g and ?25 h/l as the ansi
// terminal description has them; every other final byte ends a sequence that is ignored.
// ESC 7 and ESC 8 save and restore the cursor (the same place as ESC [s and ESC [u), ESC H
// sets a tab stop, ESC ( ) * + and their next byte choose no character set; an ESC before
// any other byte is dropped. ESC [M opens a tune for the music player that the next
// control character ends; ended before any music command it was a delete-line, and that
// control character is handled. A SAUCE record after the art (1Ah, "COMNT" lines,
// "SAUCE00" and its 128 bytes) is not drawn; a 1Ah that starts none shows as before.
// Deliberate differences from ANSI X3.64 as other terminals read it: parameters are taken
// from the end and wrap modulo 256 (every byte but ";" counts as a digit); J erases whole
// rows; 1K leaves the cursor's own column; SGR 1 and 4 replace the foreground (clearing
// blink), 7 is black on light grey whatever the colours; 38 and 48 ("5;n", "2;r;g;b")
// take the nearest of the PC's colours, a background never blinks; a tab byte writes
// eight blanks (I and Z go by the tab stops); only cursor position reports are answered
// (6n), and never one with a private marker ("ESC [?6n"); private-marker sequences other
// than ?25 are ignored; an m with more than 16 parameters applies the first 16.
#include "emulation/ansi.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

constexpr std::uint8_t kNormalFg[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kBrightFg[8] = {8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::uint8_t kBackground[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};
// The PC's sixteen colours as its VGA card shows them, by PC colour number.
constexpr Rgb kPcColours[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The PC colour nearest to c among the first `count` (16, or 8 for a background).
std::uint8_t NearestPcColour(Rgb c, int count) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const long dr = c.r - kPcColours[i].r, dg = c.g - kPcColours[i].g, db = c.b - kPcColours[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Colour n of the 256-colour palette: 16 system colours, a 6x6x6 cube, 24 greys.
Rgb PaletteColour(int n) {
  if (n < 16) {
    const std::uint8_t pc = n < 8 ? kNormalFg[n] : kBrightFg[n - 8];
    return kPcColours[pc];
  }
  if (n < 232) {
    constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return {kLevel[n / 36], kLevel[n / 6 % 6], kLevel[n % 6]};
  }
  const int grey = 8 + 10 * (n - 232);
  return {grey, grey, grey};
}

}  // namespace

const std::array<AnsiEmulation::Handler, 63> AnsiEmulation::kHandlers = [] {
  std::array<Handler, 63> t{};
  auto on = [&t](char final, Handler h) { t[final - 0x40] = h; };
  on('A', &AnsiEmulation::CursorUp);
  on('B', &AnsiEmulation::CursorDown);
  on('C', &AnsiEmulation::CursorForward);
  on('D', &AnsiEmulation::CursorBackward);
  on('H', &AnsiEmulation::CursorPosition);
  on('f', &AnsiEmulation::CursorPosition);
  on('J', &AnsiEmulation::EraseInDisplay);
  on('K', &AnsiEmulation::EraseInLine);
  on('m', &AnsiEmulation::SelectGraphicRendition);
  on('n', &AnsiEmulation::DeviceStatusReport);
  on('s', &AnsiEmulation::SaveCursor);
  on('u', &AnsiEmulation::RestoreCursor);
  on('@', &AnsiEmulation::InsertCharacters);
  on('P', &AnsiEmulation::DeleteCharacters);
  on('X', &AnsiEmulation::EraseCharacters);
  on('L', &AnsiEmulation::InsertLines);
  on('M', &AnsiEmulation::DeleteLines);
  on('S', &AnsiEmulation::ScrollUp);
  on('T', &AnsiEmulation::ScrollDown);
  on('G', &AnsiEmulation::CursorColumn);
  on('`', &AnsiEmulation::CursorColumn);
  on('d', &AnsiEmulation::CursorRow);
  on('b', &AnsiEmulation::Repeat);
  on('I', &AnsiEmulation::ForwardTab);
  on('Z', &AnsiEmulation::BackwardTab);
  on('g', &AnsiEmulation::TabClear);
  on('h', &AnsiEmulation::SetMode);
  on('l', &AnsiEmulation::ResetMode);
  return t;
}();

AnsiEmulation::AnsiEmulation(Platform& p, MusicPlayer& music, RemoteSound& sound)
    : console_(p.console), video_(p.video), sound_(sound), music_(music) {
  Reset();
}

void AnsiEmulation::Reset() {
  state_ = State::Text;
  for (auto& b : seq_) b = 0;
  index_ = 0;
  wrapped_ = false;
  bellSilenced = false;
  reply_.Clear();
  bold_ = blink_ = underline_ = reverse_ = false;
  fgIndex_ = 7;
  reversedBg_ = 0;
  savedX_ = savedY_ = 0;
  tuneHeard_ = false;
  if (cursorHidden_) CursorVisible(true);
  for (int c = 0; c <= Video::kCols; ++c) tabStop_[c] = c > 1 && c % 8 == 1;
  sauce_ = SauceReader{};
  capture_.Clear();
  area_ = AreaOf(video_);
  music_.Reset();
}

const AnsiEmulation::BytesOnTop AnsiEmulation::kNothingOnTop = Leaving({});

// The two states a board's output stays in longest go through in runs: text as glyphs a
// row at a time, a sequence's parameters straight into the collector. ESC and "[" need
// no look at the capture text or the reply, and the final byte goes straight to the
// collector; every other byte takes PutChar's way.
std::size_t AnsiEmulation::PutBlock(const std::uint8_t* bytes, std::size_t n,
                                    const BytesOnTop& onTop) {
  const bool replied = reply_.pending;
  capture_.BeginBlock();
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t b = bytes[i];
    if (state_ == State::Text) {
      if (b > 27) {
        const std::size_t most = std::min(n - i, static_cast<std::size_t>(capture_.Left()));
        if (most == 0) break;
        if (i > 0) capture_.NextByte();
        const std::size_t run = console_.WriteGlyphRun(bytes + i, most, 27);
        capture_.SetRun(bytes + i, static_cast<int>(run), n - i);
        if ((i += run) == n) break;
        b = bytes[i];
      }
      if (b == 27) {
        PutChar(27);
        if (++i == n) break;
        if (bytes[i] != '[') continue;
        PutChar('[');
        if (++i == n) break;
        b = bytes[i];
      }
    }
    if (state_ == State::Sequence) {
      // Parameters: every byte but a final one (40h..7Eh), until the collector is full.
      const std::uint8_t* from = bytes + i;
      std::uint8_t* to = seq_ + index_ + 1;
      const std::size_t most = std::min(n - i, static_cast<std::size_t>(255 - index_));
      std::size_t k = 0;
      if (most >= 16) {
        // Most sequences are short: copy ahead, then count. What lands above index_ is
        // no part of the sequence, as the collector's bytes there never are.
        std::memcpy(to, from, 16);
        while (k < 16 && onTop.parameter[from[k]]) ++k;
      }
      if (k == 16 || most < 16)
        for (; k < most && onTop.parameter[from[k]]; ++k) to[k] = from[k];
      index_ = static_cast<std::uint8_t>(index_ + k);
      if ((i += k) == n) break;
      b = bytes[i];
      if (b >= 0x40 && b <= 0x7E && !onTop.taken[b]) {
        if (!capture_.Room()) break;
        if (i > 0) capture_.NextByte();
        Collect(b);  // the final byte, as PutChar would hand it on
        ++i;
        if (reply_.pending && !replied) break;
        continue;
      }
    }
    if (onTop.taken[b] || !capture_.Room()) break;
    if (i > 0) capture_.NextByte();
    PutChar(b);
    ++i;
    if (reply_.pending && !replied) break;
  }
  capture_.EndBlock();
  return i;
}

void AnsiEmulation::PutSpecial(std::uint8_t b) {
  switch (state_) {
    case State::Text:
      TextControl(b);
      return;
    case State::Escape:  // "[" opens a sequence (PutChar)
      EscapeByte(b);
      return;
    case State::Sequence:
      Collect(b);
      return;
    case State::Music:
      MusicByte(b);
      return;
    case State::Charset:  // the set chosen: we have one
      state_ = State::Text;
      return;
    case State::Sauce:
      SauceByte(b);
      return;
  }
}

void AnsiEmulation::EscapeByte(std::uint8_t b) {
  state_ = State::Text;
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (b) {
    case '7':
      SaveCursor(x, y);
      return;
    case '8':
      area_ = AreaOf(video_);
      RestoreCursor(x, y);
      return;
    case 'H':
      tabStop_[x] = true;
      return;
    case '(':
    case ')':
    case '*':
    case '+':
      state_ = State::Charset;
      return;
    default:
      // Any other byte drops the ESC and is handled as it is (ESC ESC [ still opens).
      PutChar(b);
      return;
  }
}

void AnsiEmulation::MusicByte(std::uint8_t b) {
  if (b >= 32) {
    tuneHeard_ = tuneHeard_ || MusicPlayer::StartsCommand(b);
    if (!bellSilenced) music_.Feed(b);
    return;
  }
  state_ = State::Text;
  index_ = 0;
  sound_.speaker().Silence();
  if (tuneHeard_) return;  // the control character that ends a tune is not shown
  // No tune: ESC [M was a delete-line, and this byte is the next thing sent.
  area_ = AreaOf(video_);
  DeleteLines(1, console_.WhereX(), console_.WhereY());
  PutChar(b);
}

// In a comment line or the record's rest every byte is passed over; at the start of an
// id each byte must match it, or what came is drawn after all.
void AnsiEmulation::SauceByte(std::uint8_t b) {
  constexpr int kLine = 64, kRecord = 128, kMaxLines = 255;
  SauceReader& s = sauce_;
  if (s.word == nullptr) {
    if (--s.skip > 0) return;
    if (s.lines == 0) {  // the record's end
      state_ = State::Text;
      return;
    }
    s.word = "SAUCE00";  // another comment line, or the record
    s.matched = 0;
    return;
  }
  if (s.matched == 0 && s.lines == 0 && b == 'C') s.word = "COMNT";
  if (static_cast<std::uint8_t>(s.word[s.matched]) == b) {
    if (s.word[++s.matched] != '\0') return;
    const bool comment = s.word[0] == 'C';
    s.word = nullptr;
    s.skip = comment ? kLine : kRecord - 7;
    s.lines = comment ? 1 : 0;
    return;
  }
  if (s.lines == 0) {  // right after the 1Ah: no SAUCE
    NotSauce(b);
    return;
  }
  // A comment line that does not start with "SAUCE00".
  s.word = nullptr;
  s.skip = kLine - s.matched - 1;
  if (++s.lines > kMaxLines) state_ = State::Text;
}

// The 1Ah and the bytes of an id that came after it are drawn as they would have been,
// then b is handled; the capture text holds them all.
void AnsiEmulation::NotSauce(std::uint8_t b) {
  state_ = State::Text;
  char held[8];
  int n = 0;
  held[n++] = 0x1A;
  for (int i = 0; i < sauce_.matched; ++i) held[n++] = sauce_.word[i];
  for (int i = 0; i < n; ++i) TeletypeWrite(console_, static_cast<std::uint8_t>(held[i]));
  capture_.Clear();
  PutChar(b);
  capture_.Prepend(std::string_view(held, n));
}

void AnsiEmulation::TextControl(std::uint8_t b) {
  switch (b) {
    case 0:
      return;
    case 7:
      if (!bellSilenced) sound_.Bell();
      return;
    case 9:
      for (int i = 0; i < 8; ++i) TeletypeWrite(console_, ' ');
      capture_.SetRepeated(' ', 8);
      return;
    case 12:
      console_.ClrScr();
      return;
    case 26:  // the DOS end of file: a SAUCE record may follow
      state_ = State::Sauce;
      sauce_ = SauceReader{"SAUCE00", 0, 0, 0};
      return;
    default:  // BS, CR and LF included
      TeletypeWrite(console_, b);
      capture_.Set(static_cast<char>(b));
      return;
  }
}

// Every byte up to the final one (40h..7Eh) is collected, control characters included.
void AnsiEmulation::Collect(std::uint8_t b) {
  if (b == 'M' && index_ == 1 && !wrapped_) {  // right after the "[": a tune
    state_ = State::Music;
    music_.StartTune();
    return;
  }
  seq_[++index_] = b;
  if (index_ == 0) wrapped_ = true;
  if (b < 0x40 || b > 0x7E) return;
  Execute(b);
  index_ = 0;
  state_ = State::Text;
}

void AnsiEmulation::Execute(std::uint8_t final) {
  const Handler h = kHandlers[final - 0x40];
  // A private marker (< = > ?) after the "[" makes it a private sequence: of those only
  // "?" with h and l (the cursor) means something here.
  if (h == nullptr ||
      (seq_[2] >= 0x3C && seq_[2] <= 0x3F && (seq_[2] != '?' || (final != 'h' && final != 'l'))))
    return;
  --index_;                // off the final byte
  area_ = AreaOf(video_);  // 25 or 50 lines may have changed since the last one
  (this->*h)(console_.WhereX(), console_.WhereY());
}

// Read from the start, each value is the same as taken from the end (digits times
// powers of ten, modulo 256); a sequence that overwrote its beginning is read from the
// end, where its bytes are in order.
int AnsiEmulation::Parameters(std::uint8_t* out, int max) {
  if (wrapped_) {
    std::uint8_t popped[256];
    int count = 0;
    do {
      popped[count++] = Pop(false);
    } while (index_ != 0 && count < 256);
    for (int i = 0; i < max && i < count; ++i) out[i] = popped[count - 1 - i];
    return count;
  }
  int count = 0;
  std::uint8_t value = 0;
  for (int i = 2; i <= index_; ++i) {
    const std::uint8_t b = seq_[i];
    if (b == ';') {
      if (count < max) out[count] = value;
      ++count;
      value = 0;
    } else {
      value = static_cast<std::uint8_t>(value * 10 + (b - 48));
    }
  }
  if (count < max) out[count] = value;
  return count + 1;
}

std::uint8_t AnsiEmulation::Pop(bool defaultOne) { return PopParameter(seq_, index_, defaultOne); }

void AnsiEmulation::Goto(int x, int y) {
  if (x >= 1 && y >= 1 && x <= area_.cols && y <= area_.rows) console_.GotoXY(x, y);
}

void AnsiEmulation::SetForeground(std::uint8_t c) {
  console_.SetTextAttr(static_cast<std::uint8_t>((console_.TextAttr() & 0x70) | c));
}

void AnsiEmulation::SetBackground(std::uint8_t c) {
  console_.SetTextAttr(static_cast<std::uint8_t>((console_.TextAttr() & 0x8F) | (c << 4)));
}

std::uint8_t AnsiEmulation::IndexForeground() const {
  return bold_ ? kBrightFg[fgIndex_] : kNormalFg[fgIndex_];
}

void AnsiEmulation::ReplaceForeground(std::uint8_t c) {
  console_.SetTextAttr(static_cast<std::uint8_t>((console_.TextAttr() & 0xF0) | c));
}

std::uint8_t AnsiEmulation::Rendition() const {
  const std::uint8_t fg = underline_ ? (bold_ ? 9 : 1) : IndexForeground();
  // Reverse is light grey behind; another background came after it.
  const int bg = (console_.TextAttr() >> 4 & 7) != 7 ? console_.TextAttr() >> 4 & 7 : reversedBg_;
  return static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | bg << 4 | fg);
}

int AnsiEmulation::ExtendedColour(const std::uint8_t* values, int i, int count) {
  const bool background = values[i] == 48;
  Rgb rgb;
  int used;
  if (i + 2 < count && values[i + 1] == 5) {
    rgb = PaletteColour(values[i + 2]);
    used = 2;
  } else if (i + 4 < count && values[i + 1] == 2) {
    rgb = {values[i + 2], values[i + 3], values[i + 4]};
    used = 4;
  } else {
    return count - i - 1;  // cut short: the rest means nothing
  }
  const std::uint8_t pc = NearestPcColour(rgb, background ? 8 : 16);
  if (background) {
    SetBackground(pc);
  } else {
    fgIndex_ = kNormalFg[pc & 7];  // the map is its own inverse: PC colour to ANSI number
    ReplaceForeground(pc);
  }
  return used;
}

void AnsiEmulation::CursorUp(int x, int y) {
  const int n = Pop(true);
  if (y > 1) console_.GotoXY(x, y - n < 1 ? 1 : y - n);
}

void AnsiEmulation::CursorDown(int x, int y) {
  const int n = Pop(true);
  if (y < area_.rows) Goto(x, y + n > area_.rows ? area_.rows : y + n);
}

void AnsiEmulation::CursorForward(int x, int y) {
  const int n = Pop(true);
  if (x < area_.cols) Goto(x + n > area_.cols ? area_.cols : x + n, y);
  capture_.AppendRepeated(' ', n);
}

void AnsiEmulation::CursorBackward(int x, int y) {
  const int n = Pop(true);
  const int moved = n < x - 1 ? n : x - 1;
  console_.GotoXY(x - moved, y);
  capture_.AppendRepeated('\b', moved);
}

void AnsiEmulation::CursorPosition(int, int) {
  if (seq_[index_] == '[') {
    console_.GotoXY(1, 1);
    return;
  }
  int col, row;
  PopPosition(seq_, index_, col, row);
  Goto(col, row);
}

void AnsiEmulation::EraseInDisplay(int x, int y) {
  switch (Pop(false)) {
    case 0:
      EraseRows(console_, y, area_.rows);
      console_.GotoXY(x, y);
      break;
    case 1:
      EraseRows(console_, 1, y);
      console_.GotoXY(x, y);
      break;
    case 2:
      console_.ClrScr();
      if (!bbs) console_.GotoXY(x, y);
      break;
    default:
      break;
  }
}

void AnsiEmulation::EraseInLine(int x, int y) {
  switch (Pop(false)) {
    case 0:
      console_.ClrEol();
      break;
    case 1:
      EraseToCursor(console_, x);
      break;
    case 2:
      EraseLine(console_, x, y);
      break;
    default:
      break;
  }
}

void AnsiEmulation::SelectGraphicRendition(int, int) {
  std::uint8_t values[16];  // the first 16 apply, in the order sent
  int count = Parameters(values, 16);
  if (count > 16) count = 16;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t n = values[i];
    switch (n) {
      case 0:
        console_.SetTextAttr(7);
        bold_ = blink_ = underline_ = reverse_ = false;
        fgIndex_ = 7;
        break;
      case 1:
        SetForeground(kBrightFg[fgIndex_]);
        bold_ = true;
        break;
      case 4:
        SetForeground(bold_ ? 9 : 1);
        underline_ = true;
        break;
      case 5:
        console_.SetTextAttr(console_.TextAttr() | 0x80);
        blink_ = true;
        break;
      case 7:
        if (!reverse_) reversedBg_ = console_.TextAttr() >> 4 & 7;
        console_.SetTextAttr(0x70);
        reverse_ = true;
        break;
      case 30:
      case 31:
      case 32:
      case 33:
      case 34:
      case 35:
      case 36:
      case 37:
        fgIndex_ = n - 30;
        SetForeground(IndexForeground());
        if (blink_) console_.SetTextAttr(console_.TextAttr() | 0x80);
        break;
      case 40:
      case 41:
      case 42:
      case 43:
      case 44:
      case 45:
      case 46:
      case 47:
        SetBackground(kBackground[n - 40]);
        if (blink_) console_.SetTextAttr(console_.TextAttr() | 0x80);
        break;
      case 8:  // concealed: the background's colour
        ReplaceForeground((console_.TextAttr() >> 4) & 7);
        break;
      case 22:  // neither bold nor faint
        bold_ = false;
        console_.SetTextAttr(console_.TextAttr() & 0xF7);
        break;
      case 24:
        if (!underline_) break;
        underline_ = false;
        ReplaceForeground(IndexForeground());
        break;
      case 25:
        blink_ = false;
        console_.SetTextAttr(console_.TextAttr() & 0x7F);
        break;
      case 27:
        if (!reverse_) break;
        reverse_ = false;
        console_.SetTextAttr(Rendition());
        break;
      case 39:
        fgIndex_ = 7;
        underline_ = false;
        ReplaceForeground(bold_ ? 15 : 7);
        break;
      case 49:
        SetBackground(0);
        break;
      case 38:
      case 48:
        i += ExtendedColour(values, i, count);
        break;
      default:
        break;
    }
  }
}

void AnsiEmulation::DeviceStatusReport(int x, int y) {
  if (Pop(false) == 6) reply_.Set("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "R");
}

void AnsiEmulation::SaveCursor(int x, int y) {
  savedX_ = x;
  savedY_ = y;
}

void AnsiEmulation::RestoreCursor(int, int) { Goto(savedX_, savedY_); }

// "@": blanks pushed in at the cursor, what passes the row's end is lost.
void AnsiEmulation::InsertCharacters(int x, int y) { ShiftCells(console_, x, y, Pop(true), false); }

void AnsiEmulation::DeleteCharacters(int x, int y) { ShiftCells(console_, x, y, Pop(true), true); }

void AnsiEmulation::EraseCharacters(int x, int y) {
  const int n = Pop(true);
  BlankCells(console_, x, y, x + n > area_.cols ? area_.cols - x + 1 : n);
}

// The cursor's row and those below move; the cursor goes to column 1.
void AnsiEmulation::InsertLines(int, int y) {
  const int n = Pop(true), below = area_.rows - y + 1;
  for (int i = 0; i < n && i < below; ++i) console_.InsLine();
  console_.GotoXY(1, y);
}

void AnsiEmulation::DeleteLines(int x, int y) { DeleteLines(Pop(true), x, y); }

void AnsiEmulation::DeleteLines(int n, int, int y) {
  const int below = area_.rows - y + 1;
  for (int i = 0; i < n && i < below; ++i) console_.DelLine();
  console_.GotoXY(1, y);
}

void AnsiEmulation::ScrollUp(int x, int y) {
  const int n = Pop(true);
  for (int i = 0; i < n && i < area_.rows; ++i) console_.ScrollUp();
  console_.GotoXY(x, y);
}

void AnsiEmulation::ScrollDown(int x, int y) {
  const int n = Pop(true);
  console_.GotoXY(x, 1);
  for (int i = 0; i < n && i < area_.rows; ++i) console_.InsLine();
  console_.GotoXY(x, y);
}

void AnsiEmulation::CursorColumn(int, int y) {
  const int n = Pop(true);
  console_.GotoXY(n > area_.cols ? area_.cols : n, y);
}

void AnsiEmulation::CursorRow(int x, int) {
  const int n = Pop(true);
  console_.GotoXY(x, n > area_.rows ? area_.rows : n);
}

// The glyph just written (left of the cursor, or in the last column of the row above
// after a wrap) again n times, as text: it wraps and scrolls.
void AnsiEmulation::Repeat(int x, int y) {
  const int n = Pop(true);
  if (x == 1 && y == 1) return;
  const Viewport& v = console_.viewport();
  const int col = x > 1 ? x - 1 : console_.WindowWidth(), row = x > 1 ? y : y - 1;
  const std::uint8_t glyph = video_.At(v.x1 + col - 2, v.y1 + row - 2).ch;
  for (int i = 0; i < n; ++i) TeletypeWrite(console_, glyph);
  capture_.AppendRepeated(static_cast<char>(glyph), n);
}

void AnsiEmulation::ForwardTab(int x, int y) {
  int n = Pop(true), to = x;
  while (n > 0 && to < area_.cols)
    if (tabStop_[++to]) --n;
  console_.GotoXY(to, y);
  capture_.AppendRepeated(' ', to - x);
}

void AnsiEmulation::BackwardTab(int x, int y) {
  int n = Pop(true), to = x;
  while (n > 0 && to > 1)
    if (tabStop_[--to] || to == 1) --n;
  console_.GotoXY(to, y);
}

void AnsiEmulation::TabClear(int x, int) {
  const int n = Pop(false);
  if (n == 0) tabStop_[x] = false;
  if (n == 3)
    for (bool& stop : tabStop_) stop = false;
}

// Of the modes only the cursor's (?25): h shows it, l hides it.
bool AnsiEmulation::PrivateModeNamed(int mode) const {
  if (seq_[2] != '?' || wrapped_) return false;
  int value = 0;
  for (int i = 3; i <= index_ + 1; ++i) {
    if (i > index_ || seq_[i] == ';') {
      if (value == mode) return true;
      value = 0;
    } else {
      value = (value * 10 + seq_[i] - '0') & 0xFF;
    }
  }
  return false;
}

void AnsiEmulation::SetMode(int, int) {
  if (PrivateModeNamed(25)) CursorVisible(true);
}

void AnsiEmulation::ResetMode(int, int) {
  if (PrivateModeNamed(25)) CursorVisible(false);
}

void AnsiEmulation::CursorVisible(bool visible) {
  cursorHidden_ = !visible;
  video_.SetShape(visible ? CursorShape::Normal : CursorShape::Hidden);
}

}  // namespace quillon
