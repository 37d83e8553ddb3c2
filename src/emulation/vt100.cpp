// VT100, as a VT102 behaves: ESC commands 7 8 = > D E H M Z c, ESC ( and ESC ) with the
// sets B (ASCII), 0 (the special graphics, drawn with the CP437 line glyphs), A (British),
// ESC # 8 (screen alignment); control sequences ESC [ with up to 16 parameters ending at
// any final byte (40h..7Eh): A B C D H f J K L M P @ X c g h l m n r act, all others are
// ignored; the modes DECCKM, DECOM, DECAWM (on at reset, with the VT100's pending wrap at
// the right margin), IRM and LNM; the scrolling region; SO and SI; tab stops; the answers
// to ESC Z, ESC [c and ESC [5n, 6n and 15n. C0 controls inside a sequence act without
// ending it; CAN and SUB cancel it.
// Deliberate differences from a real VT100: bold, underline, blink and reverse are PC
// attributes (underline shown as black on green); no double-size lines, VT52 mode, smooth
// scrolling, 132 columns (DECCOLM only clears the screen) or printer; erased cells take the normal
// attribute; FF clears the screen (as boards use it); bytes 80h..FFh are CP437 glyphs; ESC c resets
// but sends nothing; sequences with a private marker other than "?" for h and l are ignored, so our
// own answer ESC [?1;0c coming back is never answered.
#include "emulation/vt100.h"

#include <algorithm>

namespace quillon {

const std::array<Vt100Emulation::Handler, 63> Vt100Emulation::kHandlers = [] {
  std::array<Handler, 63> t{};
  auto on = [&t](char final, Handler h) { t[final - 0x40] = h; };
  on('A', &Vt100Emulation::CursorUp);
  on('B', &Vt100Emulation::CursorDown);
  on('C', &Vt100Emulation::CursorForward);
  on('D', &Vt100Emulation::CursorBackward);
  on('H', &Vt100Emulation::CursorPosition);
  on('f', &Vt100Emulation::CursorPosition);
  on('J', &Vt100Emulation::EraseInDisplay);
  on('K', &Vt100Emulation::EraseInLine);
  on('L', &Vt100Emulation::InsertLine);
  on('M', &Vt100Emulation::DeleteLine);
  on('P', &Vt100Emulation::DeleteCharacter);
  on('@', &Vt100Emulation::InsertCharacter);
  on('X', &Vt100Emulation::EraseCharacter);
  on('g', &Vt100Emulation::TabClear);
  on('c', &Vt100Emulation::DeviceAttributes);
  on('n', &Vt100Emulation::DeviceStatusReport);
  on('h', &Vt100Emulation::SetMode);
  on('l', &Vt100Emulation::ResetMode);
  on('m', &Vt100Emulation::SelectGraphicRendition);
  on('r', &Vt100Emulation::SetScrollingRegion);
  return t;  // i (printer), q (LEDs), x (parameters), y (tests) and the rest: ignored
}();

const std::array<Vt100Emulation::Handler, 79> Vt100Emulation::kCommands = [] {
  std::array<Handler, 79> t{};
  auto on = [&t](char b, Handler h) { t[b - 0x30] = h; };
  on('7', &Vt100Emulation::SaveCursor);
  on('8', &Vt100Emulation::RestoreCursor);
  on('=', &Vt100Emulation::KeypadApplication);
  on('>', &Vt100Emulation::KeypadNumeric);
  on('D', &Vt100Emulation::Index);
  on('E', &Vt100Emulation::NextLine);
  on('H', &Vt100Emulation::TabSet);
  on('M', &Vt100Emulation::ReverseIndex);
  on('Z', &Vt100Emulation::Identify);
  on('c', &Vt100Emulation::ResetToInitialState);
  return t;  // < (leave VT52 mode), N, O and the rest: nothing
}();

Vt100Emulation::Vt100Emulation(Platform& p, RemoteSound& sound)
    : console_(p.console), video_(p.video), sound_(sound) {
  Reset();
}

void Vt100Emulation::Reset() {
  state_ = State::Text;
  count_ = 0;
  for (int c = 0; c < 132; ++c) tabs_[c] = c % 8 == 0;
  rendition_ = 0;
  g0_ = g1_ = Charset::Ascii;
  shifted_ = false;
  top_ = 1;
  bottom_ = 0;
  wrapPending_ = false;
  autowrap_ = true;
  origin_ = insert_ = newLine_ = cursorKeys_ = keypadApplication_ = false;
  saved_ = Saved{};
  renditionShown_ = plain_ = false;
  reply_.Clear();
  capture_.Clear();
  bellSilenced = false;
}

void Vt100Emulation::Print(std::uint8_t b) {
  if (!renditionShown_) {
    // The first glyph after a reset: the text attribute left by whatever drew before
    // is not ours.
    renditionShown_ = true;
    ApplyRendition();
    Replain();
  }
  const Charset set = shifted_ ? g1_ : g0_;
  if (set == Charset::Graphics && b >= 0x5F && b <= 0x7E)
    b = GraphicsGlyph(b);
  else if (set == Charset::British && b == '#')
    b = 0x9C;  // the pound sign
  capture_.Set(static_cast<char>(b));
  if (wrapPending_) {
    wrapPending_ = false;
    TeletypeWrite(console_, 13);
    LineFeed();
  }
  const int x = console_.WhereX(), y = console_.WhereY();
  if (insert_) Normal([&] { ShiftCells(console_, x, y, 1, false); });
  if (x < Cols() && b > 13) {
    console_.Write(b);
    return;
  }
  const Viewport& v = console_.viewport();
  video_.Put(v.x1 + x - 2, v.y1 + y - 2, b, console_.TextAttr());
  if (x < Cols())
    console_.GotoXY(x + 1, y);
  else
    wrapPending_ = autowrap_;
}

// DEC special graphics 5Fh..7Eh as CP437: blank, diamond, checkerboard, the control
// pictures HT FF CR LF (a small square each), degree, plus-minus, NL and VT, the corners,
// the crossing, the scan lines (all the middle line), the tees, the vertical line, less
// and greater or equal, pi, not equal (shown as almost equal), pound, centred dot.
std::uint8_t Vt100Emulation::GraphicsGlyph(std::uint8_t b) {
  static constexpr std::uint8_t kGlyphs[32] = {0x20, 0x04, 0xB1, 0xFE, 0xFE, 0xFE, 0xFE, 0xF8,
                                               0xF1, 0xFE, 0xFE, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
                                               0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4, 0xC1,
                                               0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xF7, 0x9C, 0xFA};
  return kGlyphs[b - 0x5F];
}

void Vt100Emulation::Control(std::uint8_t b) {
  if (b == 27) {
    state_ = State::Escape;
    return;
  }
  if (b == 0x18 || b == 0x1A) {  // CAN, SUB: the sequence is dropped
    state_ = State::Text;
    return;
  }
  if (b < 0x20) {
    C0(b);
    return;
  }
  switch (state_) {
    case State::Text:
      return;  // DEL
    case State::Escape:
      state_ = State::Text;
      if (b == '[') {
        state_ = State::Sequence;
        count_ = 0;
        params_[0] = 0;
        private_ = 0;
        intermediate_ = malformed_ = false;
      } else if (b < 0x30) {
        state_ = State::Intermediate;  // ESC # 8, ESC ( 0 and the like: one more byte
        intermediate_ = false;
        designating_ = b;
      } else if (b <= 0x7E && kCommands[b - 0x30] != nullptr) {
        (this->*kCommands[b - 0x30])();
      }
      return;
    case State::Intermediate:
      if (b < 0x30) {  // a second intermediate: a command of a later terminal
        intermediate_ = true;
        return;
      }
      state_ = State::Text;
      if (!intermediate_) Designate(b);
      return;
    case State::Sequence:
      Collect(b);
      return;
  }
}

// The final byte of ESC # and of ESC ( and ESC ) (the sets of G0 and G1); those of
// later terminals (the sets of G2 and G3) are taken and ignored.
void Vt100Emulation::Designate(std::uint8_t b) {
  if (designating_ == '#') {
    if (b == '8') ScreenAlignment();
    return;  // double height and width: shown single
  }
  if (designating_ != '(' && designating_ != ')') return;
  Charset& set = designating_ == ')' ? g1_ : g0_;
  if (b == '0' || b == '2')
    set = Charset::Graphics;
  else if (b == 'A')
    set = Charset::British;
  else if (b == 'B' || b == '1')
    set = Charset::Ascii;
  Replain();
}

void Vt100Emulation::C0(std::uint8_t b) {
  switch (b) {
    case 7:
      if (!bellSilenced) sound_.Bell();
      return;
    case 8: {
      wrapPending_ = false;
      const int x = console_.WhereX();
      if (x > 1) console_.GotoXY(x - 1, console_.WhereY());
      capture_.Set('\b');
      return;
    }
    case 9: {
      const int x = console_.WhereX();
      int to = x + 1;
      while (to < Cols() && !tabs_[to - 1]) ++to;
      if (to > Cols()) to = Cols();
      if (to > x) {
        console_.GotoXY(to, console_.WhereY());
        capture_.AppendRepeated(' ', to - x);
      }
      return;
    }
    case 10:
    case 11:
      if (newLine_) TeletypeWrite(console_, 13);
      LineFeed();
      capture_.Set('\n');
      return;
    case 12:
      wrapPending_ = false;
      console_.ClrScr();
      return;
    case 13:
      wrapPending_ = false;
      TeletypeWrite(console_, 13);
      capture_.Set('\r');
      return;
    case 14:
      shifted_ = true;
      Replain();
      return;
    case 15:
      shifted_ = false;
      Replain();
      return;
    default:
      return;  // NUL and the rest
  }
}

void Vt100Emulation::Collect(std::uint8_t b) {
  if (b == 0x7F) return;
  if (b >= '0' && b <= '9') {
    if (count_ == 0) count_ = 1;
    if (count_ <= kMaxParams) {
      std::uint16_t& p = params_[count_ - 1];
      p = static_cast<std::uint16_t>(std::min(p * 10 + (b - '0'), 9999));
    }
    return;
  }
  if (b == ';') {
    if (count_ == 0) count_ = 1;
    if (count_ <= kMaxParams && ++count_ <= kMaxParams) params_[count_ - 1] = 0;
    return;
  }
  if (b >= 0x3C && b <= 0x3F) {  // a private marker counts only in front
    if (count_ == 0 && private_ == 0)
      private_ = b;
    else
      malformed_ = true;
    return;
  }
  if (b == ':') {
    malformed_ = true;
    return;
  }
  if (b < 0x40) {
    intermediate_ = true;
    return;
  }
  state_ = State::Text;
  if (count_ > kMaxParams) count_ = kMaxParams;
  if (!malformed_ && !intermediate_) Execute(b);
}

void Vt100Emulation::Execute(std::uint8_t final) {
  if (final > 0x7E) return;
  const Handler h = kHandlers[final - 0x40];
  if (h == nullptr) return;
  // A private marker: only "?" with h and l (the DEC modes) is one of ours.
  if (private_ != 0 && !(private_ == '?' && (final == 'h' || final == 'l'))) return;
  (this->*h)();
}

void Vt100Emulation::MoveTo(int x, int y) {
  wrapPending_ = false;
  console_.GotoXY(std::clamp(x, 1, Cols()), std::clamp(y, 1, Rows()));
}

void Vt100Emulation::LineFeed() {
  wrapPending_ = false;
  const int y = console_.WhereY();
  if (y == Bottom()) {
    if (Top() == 1 && Bottom() == Rows()) {
      // The whole screen scrolls: the top row goes into the scrollback.
      Normal([&] { console_.ScrollUp(); });
    } else {
      ShiftRows(Top(), Bottom(), 1, true);
    }
  } else if (y < Rows()) {
    console_.GotoXY(console_.WhereX(), y + 1);
  }
}

void Vt100Emulation::ShiftRows(int top, int bottom, int n, bool up) {
  if (top > bottom) return;
  n = std::min(n, bottom - top + 1);
  const Viewport& v = console_.viewport();
  const int left = v.x1 - 1, width = Cols(), base = v.y1 - 2;
  if (up) {
    for (int r = top; r + n <= bottom; ++r)
      std::copy_n(video_.Row(base + r + n) + left, width, video_.Row(base + r) + left);
    for (int r = bottom - n + 1; r <= bottom; ++r)
      std::fill_n(video_.Row(base + r) + left, width, Cell{' ', 7});
  } else {
    for (int r = bottom; r - n >= top; --r)
      std::copy_n(video_.Row(base + r - n) + left, width, video_.Row(base + r) + left);
    for (int r = top; r < top + n; ++r)
      std::fill_n(video_.Row(base + r) + left, width, Cell{' ', 7});
  }
  video_.Touch();
}

void Vt100Emulation::Blank(int y, int from, int to) {
  if (from <= to) Normal([&] { BlankCells(console_, from, y, to - from + 1); });
}

// ESC commands.

void Vt100Emulation::SaveCursor() {
  saved_ = Saved{console_.WhereX(), console_.WhereY(), rendition_,  g0_, g1_,
                 shifted_,          origin_,           wrapPending_};
}

void Vt100Emulation::RestoreCursor() {
  rendition_ = saved_.rendition;
  renditionShown_ = true;
  ApplyRendition();
  g0_ = saved_.g0;
  g1_ = saved_.g1;
  shifted_ = saved_.shifted;
  Replain();
  origin_ = saved_.origin;
  MoveTo(saved_.x, saved_.y);
  wrapPending_ = saved_.wrapPending && autowrap_;
}

void Vt100Emulation::Index() {
  LineFeed();
  capture_.Set('\n');
}

void Vt100Emulation::NextLine() {
  TeletypeWrite(console_, 13);
  Index();
}

void Vt100Emulation::TabSet() {
  const int x = console_.WhereX();
  if (x <= 132) tabs_[x - 1] = true;
}

void Vt100Emulation::ReverseIndex() {
  wrapPending_ = false;
  const int y = console_.WhereY();
  if (y == Top())
    ShiftRows(Top(), Bottom(), 1, false);
  else if (y > 1)
    console_.GotoXY(console_.WhereX(), y - 1);
}

void Vt100Emulation::Identify() { reply_.Set("\x1b[?1;0c"); }

void Vt100Emulation::ResetToInitialState() {
  Reset();
  console_.SetTextAttr(7);
  console_.ClrScr();
}

void Vt100Emulation::ScreenAlignment() {
  top_ = 1;
  bottom_ = 0;
  origin_ = false;
  for (int y = 1; y <= Rows(); ++y) {
    const Viewport& v = console_.viewport();
    std::fill_n(video_.Row(v.y1 + y - 2) + v.x1 - 1, Cols(), Cell{'E', 7});
  }
  video_.Touch();
  MoveTo(1, 1);
}

// Control sequences.

void Vt100Emulation::CursorUp() {
  const int y = console_.WhereY();
  const int limit = y >= Top() ? Top() : 1;
  MoveTo(console_.WhereX(), std::max(y - Param(0, 1), limit));
}

void Vt100Emulation::CursorDown() {
  const int y = console_.WhereY();
  const int limit = y <= Bottom() ? Bottom() : Rows();
  MoveTo(console_.WhereX(), std::min(y + Param(0, 1), limit));
}

void Vt100Emulation::CursorForward() {
  const int x = console_.WhereX();
  const int to = std::min(x + Param(0, 1), Cols());
  MoveTo(to, console_.WhereY());
  capture_.AppendRepeated(' ', to - x);
}

void Vt100Emulation::CursorBackward() {
  MoveTo(console_.WhereX() - Param(0, 1), console_.WhereY());
}

// A position off the screen (or, in origin mode, off the region) goes to its edge.
void Vt100Emulation::CursorPosition() {
  const int y = Param(0, 1);
  MoveTo(Param(1, 1), origin_ ? std::min(y + Top() - 1, Bottom()) : y);
}

// What a clear screen pushes off goes into the scrollback.
void Vt100Emulation::ClearScreen() {
  Normal([&] { console_.ClrScr(); });
}

void Vt100Emulation::EraseInDisplay() {
  const int x = console_.WhereX(), y = console_.WhereY();
  const int mode = Param(0, 0);
  if (mode == 2 || (mode == 0 && x == 1 && y == 1)) {
    ClearScreen();
    console_.GotoXY(x, y);
  } else if (mode == 0) {
    Blank(y, x, Cols());
    for (int r = y + 1; r <= Rows(); ++r) Blank(r, 1, Cols());
  } else if (mode == 1) {
    for (int r = 1; r < y; ++r) Blank(r, 1, Cols());
    Blank(y, 1, x);
  }
}

void Vt100Emulation::EraseInLine() {
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (Param(0, 0)) {
    case 0:
      Blank(y, x, Cols());
      break;
    case 1:
      Blank(y, 1, x);
      break;
    case 2:
      Blank(y, 1, Cols());
      break;
    default:
      break;
  }
}

void Vt100Emulation::InsertLine() {
  const int y = console_.WhereY();
  if (y < Top() || y > Bottom()) return;
  ShiftRows(y, Bottom(), Param(0, 1), false);
  MoveTo(1, y);
}

void Vt100Emulation::DeleteLine() {
  const int y = console_.WhereY();
  if (y < Top() || y > Bottom()) return;
  ShiftRows(y, Bottom(), Param(0, 1), true);
  MoveTo(1, y);
}

void Vt100Emulation::DeleteCharacter() {
  wrapPending_ = false;
  Normal([&] { ShiftCells(console_, console_.WhereX(), console_.WhereY(), Param(0, 1), true); });
}

void Vt100Emulation::InsertCharacter() {
  wrapPending_ = false;
  Normal([&] { ShiftCells(console_, console_.WhereX(), console_.WhereY(), Param(0, 1), false); });
}

void Vt100Emulation::EraseCharacter() {
  const int x = console_.WhereX();
  Blank(console_.WhereY(), x, std::min(x + Param(0, 1) - 1, Cols()));
}

void Vt100Emulation::TabClear() {
  switch (Param(0, 0)) {
    case 0:
      if (console_.WhereX() <= 132) tabs_[console_.WhereX() - 1] = false;
      break;
    case 3:
      for (auto& t : tabs_) t = false;
      break;
    default:
      break;
  }
}

void Vt100Emulation::DeviceAttributes() {
  if (Param(0, 0) == 0) reply_.Set("\x1b[?1;0c");
}

void Vt100Emulation::DeviceStatusReport() {
  switch (Param(0, 0)) {
    case 5:
      reply_.Set("\x1b[0n");
      break;
    case 6: {
      const int y = console_.WhereY() - (origin_ ? Top() - 1 : 0);
      reply_.Set("\x1b[" + std::to_string(y) + ";" + std::to_string(console_.WhereX()) + "R");
      break;
    }
    case 15:
      reply_.Set("\x1b[?10n");
      break;
    default:
      break;
  }
}

void Vt100Emulation::SetMode() { SetModes(true); }
void Vt100Emulation::ResetMode() { SetModes(false); }

void Vt100Emulation::SetModes(bool on) {
  for (int i = 0; i < std::max(count_, 1); ++i) {
    const int mode = Param(i, 0);
    if (private_ == '?') {
      if (mode == 1) cursorKeys_ = on;
      if (mode == 7) autowrap_ = on;
      if (mode == 3) {  // 80 or 132 columns: the screen clears, the width stays
        ClearScreen();
        MoveTo(1, origin_ ? Top() : 1);
      }
      if (mode == 6) {
        origin_ = on;
        MoveTo(1, on ? Top() : 1);
      }
    } else {
      if (mode == 4) insert_ = on;
      if (mode == 20) newLine_ = on;
    }
  }
  if (!autowrap_) wrapPending_ = false;
  Replain();
}

void Vt100Emulation::SelectGraphicRendition() {
  renditionShown_ = true;
  for (int i = 0; i < std::max(count_, 1); ++i) {
    switch (Param(i, 0)) {
      case 0:
        rendition_ = 0;
        break;
      case 1:
        rendition_ |= kBold;
        break;
      case 4:
        rendition_ |= kUnderline;
        break;
      case 5:
        rendition_ |= kBlink;
        break;
      case 7:
        rendition_ |= kReverse;
        break;
      case 22:
        rendition_ &= ~kBold;
        break;
      case 24:
        rendition_ &= ~kUnderline;
        break;
      case 25:
        rendition_ &= ~kBlink;
        break;
      case 27:
        rendition_ &= ~kReverse;
        break;
      case 38:
      case 48:  // a colour of a later terminal: its own parameters are not renditions
        i += Param(i + 1, 0) == 5 ? 2 : Param(i + 1, 0) == 2 ? 4 : 0;
        break;
      default:
        break;  // colours: a VT100 has none
    }
  }
  ApplyRendition();
  Replain();
}

// Normal is light grey on black; underline shows as black on green; reverse swaps the
// two colours; bold brightens the foreground; blink is the blink bit.
std::uint8_t Vt100Emulation::AttributeOf(std::uint8_t rendition) {
  int fg = 7, bg = 0;
  if (rendition & kUnderline) {
    fg = 0;
    bg = 2;
  }
  if (rendition & kReverse) std::swap(fg, bg);
  if (rendition & kBold) fg |= 8;
  return static_cast<std::uint8_t>(fg | bg << 4 | (rendition & kBlink ? 0x80 : 0));
}

void Vt100Emulation::SetScrollingRegion() {
  const int top = Param(0, 1), bottom = Param(1, Rows());
  if (top >= bottom || bottom > Rows()) return;
  top_ = top;
  bottom_ = bottom == Rows() ? 0 : bottom;
  MoveTo(1, origin_ ? Top() : 1);
}

// Keys.

std::string Vt100Emulation::KeySequence(std::uint16_t word, bool takenByCommand) const {
  const std::uint8_t ch = word & 0xFF, scan = word >> 8;
  if (ch != 0 && ch != 0xE0) {
    // The keypad in application mode, where the host terminal tells its keys apart.
    if (!keypadApplication_) return {};
    struct Pad {
      std::uint8_t scan, ch, final;
    };
    static constexpr Pad kPad[] = {
        {0x52, '0', 'p'}, {0x4F, '1', 'q'}, {0x50, '2', 'r'}, {0x51, '3', 's'}, {0x4B, '4', 't'},
        {0x4C, '5', 'u'}, {0x4D, '6', 'v'}, {0x47, '7', 'w'}, {0x48, '8', 'x'}, {0x49, '9', 'y'},
        {0x4A, '-', 'm'}, {0x4E, '+', 'l'}, {0x53, '.', 'n'}};
    for (const Pad& p : kPad)
      if (p.scan == scan && p.ch == ch) return std::string("\x1bO") + static_cast<char>(p.final);
    return {};
  }
  if (scan >= 59 && scan <= 62) return std::string("\x1bO") + static_cast<char>('P' + scan - 59);
  if (takenByCommand) return {};
  switch (scan) {
    case 72:
      return cursorKeys_ ? "\x1bOA" : "\x1b[A";
    case 80:
      return cursorKeys_ ? "\x1bOB" : "\x1b[B";
    case 77:
      return cursorKeys_ ? "\x1bOC" : "\x1b[C";
    case 75:
      return cursorKeys_ ? "\x1bOD" : "\x1b[D";
    case 71:
      return "\x1b[1~";
    case 82:
      return "\x1b[2~";
    case 83:
      return "\x1b[3~";
    case 79:
      return "\x1b[4~";
    case 73:
      return "\x1b[5~";
    case 81:
      return "\x1b[6~";
    default:
      return {};
  }
}

}  // namespace quillon
