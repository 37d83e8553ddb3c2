// ANSI as boards send it: ESC [ parameters and one of the final letters A B C D H J K f m
// n s u; ESC [M opens a tune for the music player that the next control character ends.
// Deliberate differences from ANSI X3.64 as other terminals read it: parameters are taken
// from the end and wrap modulo 256 (every byte but ";" counts as a digit); a sequence with
// another final letter stays open until one of ours arrives; J erases whole rows; SGR 1
// and 4 replace the foreground (clearing blink) and SGR 0 keeps the colour index; only
// cursor position reports are answered (6n); an m with more than 16 parameters applies
// the first 16.
#include "emulation/ansi.h"

namespace quillon {
namespace {

constexpr std::uint8_t kNormalFg[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kBrightFg[8] = {8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::uint8_t kBackground[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr bool IsFinal(std::uint8_t b) {
  switch (b) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'm':
    case 'n':
    case 's':
    case 'u':
      return true;
    default:
      return false;
  }
}

}  // namespace

AnsiEmulation::AnsiEmulation(Platform& p, MusicPlayer& music)
    : console_(p.console), speaker_(p.speaker), clock_(p.clock), music_(music) {
  Reset();
}

void AnsiEmulation::Reset() {
  state_ = State::Text;
  prev_ = 0;
  for (auto& b : seq_) b = 0;
  index_ = 0;
  bellSilenced = false;
  reply_.Clear();
  bold_ = blink_ = false;
  fgIndex_ = 7;
  savedX_ = savedY_ = 0;
  capture_.Clear();
  area_ = AreaOf(console_.video());
  music_.Reset();
}

void AnsiEmulation::PutSpecial(std::uint8_t b) {
  switch (state_) {
    case State::Text:
      if (b == '[' && prev_ == 27) {
        index_ = 1;
        seq_[1] = '[';
        state_ = State::Sequence;
        return;
      }
      prev_ = b;
      switch (b) {
        case 0:
        case 27:
          return;
        case 7:
          if (!bellSilenced) BellSweep(speaker_, clock_);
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
    case State::Sequence:
      if (b == 'M') {
        state_ = State::Music;
        return;
      }
      seq_[++index_] = b;
      if (IsFinal(b)) {
        Execute(b);
        index_ = 0;
        state_ = State::Text;
        prev_ = 0;
      }
      return;
    case State::Music:
      if (b < 32) {
        state_ = State::Text;
        prev_ = 0;
        index_ = 0;
        speaker_.Silence();
      } else if (!bellSilenced) {
        music_.Feed(b);
      }
      return;
  }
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

void AnsiEmulation::Rendition() {
  std::uint8_t values[256];
  int count = 0;
  do {
    values[count++] = Pop(false);
  } while (index_ != 0 && count < 256);
  // Popped last first; apply in the order sent, the first 16 only.
  const int last = count > 16 ? count - 16 : 0;
  for (int i = count - 1; i >= last; --i) {
    const std::uint8_t n = values[i];
    if (n == 0) {
      console_.SetTextAttr(7);
      bold_ = blink_ = false;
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

void AnsiEmulation::Execute(std::uint8_t letter) {
  --index_;  // off the final letter
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (letter) {
    case 'A': {
      const int n = Pop(true);
      if (y > 1) console_.GotoXY(x, y - n < 1 ? 1 : y - n);
      break;
    }
    case 'B': {
      const int n = Pop(true);
      if (y < area_.rows) Goto(x, y + n > area_.rows ? area_.rows : y + n);
      break;
    }
    case 'C': {
      const int n = Pop(true);
      if (x < area_.cols) Goto(x + n > area_.cols ? area_.cols : x + n, y);
      capture_.AppendRepeated(' ', n);
      break;
    }
    case 'D': {
      const int n = Pop(true);
      const int moved = n < x - 1 ? n : x - 1;
      console_.GotoXY(x - moved, y);
      capture_.AppendRepeated('\b', moved);
      break;
    }
    case 'H':
    case 'f': {
      if (seq_[index_] == '[') {
        console_.GotoXY(1, 1);
        break;
      }
      int col, row;
      PopPosition(seq_, index_, col, row);
      Goto(col, row);
      break;
    }
    case 'J':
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
      break;
    case 'K':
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
      break;
    case 'm':
      Rendition();
      break;
    case 'n':
      if (Pop(false) == 6) reply_.Set("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "R");
      break;
    case 's':
      savedX_ = x;
      savedY_ = y;
      break;
    case 'u':
      Goto(savedX_, savedY_);
      break;
    default:
      break;
  }
}

}  // namespace quillon
