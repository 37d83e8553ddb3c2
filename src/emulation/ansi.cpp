// ANSI as boards send it: ESC [ parameters and a final byte (40h..7Eh); the final letters
// A B C D H J K f m n s u do something, every other one ends a sequence that is ignored.
// ESC [M opens a tune for the music player that the next control character ends.
// Deliberate differences from ANSI X3.64 as other terminals read it: parameters are taken
// from the end and wrap modulo 256 (every byte but ";" counts as a digit); J erases whole
// rows; SGR 1 and 4 replace the foreground (clearing blink); only cursor position reports
// are answered (6n), and never one with a private marker ("ESC [?6n"); private-marker
// sequences are ignored; an m with more than 16 parameters applies the first 16.
#include "emulation/ansi.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

constexpr std::uint8_t kNormalFg[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kBrightFg[8] = {8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::uint8_t kBackground[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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
  bold_ = blink_ = false;
  fgIndex_ = 7;
  savedX_ = savedY_ = 0;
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
      // Any other byte drops the ESC and is handled as it is (ESC ESC [ still opens).
      state_ = State::Text;
      PutChar(b);
      return;
    case State::Sequence:
      Collect(b);
      return;
    case State::Music:
      if (b < 32) {
        state_ = State::Text;
        index_ = 0;
        sound_.speaker().Silence();
      } else if (!bellSilenced) {
        music_.Feed(b);
      }
      return;
  }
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
  // A private marker (< = > ?) after the "[" makes it a private sequence: ours are not.
  if (h == nullptr || (seq_[2] >= 0x3C && seq_[2] <= 0x3F)) return;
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
    if (n == 0) {
      console_.SetTextAttr(7);
      bold_ = blink_ = false;
      fgIndex_ = 7;
    } else if (n == 1) {
      SetForeground(kBrightFg[fgIndex_]);
      bold_ = true;
    } else if (n == 4) {
      SetForeground(bold_ ? 9 : 1);
    } else if (n == 5) {
      console_.SetTextAttr(console_.TextAttr() | 0x80);
      blink_ = true;
    } else if (n == 7) {
      console_.SetTextAttr(0x70);
    } else if (n >= 30 && n <= 37) {
      fgIndex_ = n - 30;
      SetForeground(bold_ ? kBrightFg[fgIndex_] : kNormalFg[fgIndex_]);
      if (blink_) console_.SetTextAttr(console_.TextAttr() | 0x80);
    } else if (n >= 40 && n <= 47) {
      SetBackground(kBackground[n - 40]);
      if (blink_) console_.SetTextAttr(console_.TextAttr() | 0x80);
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

}  // namespace quillon
