// VT100: ESC commands D E H M Z 7 8 = > N O, ESC # ( ) with one ignored argument byte, and
// ESC [ (or ESC c) sequences ending in A B C D H J K c f g h i l m n r y; tab stops; the
// answers to ESC Z, ESC [c and ESC [5n, 6n and 15n. Deliberate differences from a real
// VT100: no colours beyond bold, underline, blink and reverse as PC attributes (m uses the
// last parameter only); no scrolling regions, modes or character sets; text does not wrap
// but overwrites the last column; parameters are read from the end and wrap modulo 256;
// ESC c opens a sequence instead of resetting; after an ESC command the next byte from
// the command list is taken as another command; K 0 also blanks the character left of
// the cursor; J erases whole rows.
#include "emulation/vt100.h"

namespace quillon {
namespace {

bool IsFinal(std::uint8_t b) {
  switch (b) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'c':
    case 'f':
    case 'g':
    case 'h':
    case 'i':
    case 'l':
    case 'm':
    case 'n':
    case 'r':
    case 'y':
      return true;
    default:
      return false;
  }
}

}  // namespace

Vt100Emulation::Vt100Emulation(Platform& p)
    : console_(p.console), video_(p.video), speaker_(p.speaker), clock_(p.clock) {
  Reset();
}

void Vt100Emulation::Reset() {
  state_ = State::Text;
  prev_ = 0;
  index_ = 0;
  for (auto& b : seq_) b = 0;
  for (int c = 0; c < 132; ++c) tabs_[c] = c % 8 == 0;
  reply_.Clear();
  capture_.Clear();
  bellSilenced = false;
  area_ = AreaOf(video_);
}

void Vt100Emulation::PutChar(std::uint8_t b) {
  area_ = AreaOf(video_);
  switch (state_) {
    case State::Text:
      if (prev_ == 27 && EscCommand(b)) return;
      prev_ = b;
      Text(b);
      return;
    case State::Skip:
      state_ = State::Text;
      prev_ = 0;
      index_ = 0;
      return;
    case State::Sequence:
      seq_[++index_] = b;
      if (IsFinal(b)) {
        Execute(b);
        index_ = 0;
        state_ = State::Text;
        prev_ = 0;
      }
      return;
  }
}

// True when b was an ESC command.
bool Vt100Emulation::EscCommand(std::uint8_t b) {
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (b) {
    case 'N':
    case 'O':
      index_ = 0;
      prev_ = 0;
      return true;
    case '#':
    case '(':
    case ')':
      state_ = State::Skip;
      return true;
    case '=':
    case '>':
    case '7':
    case '8':
      return true;
    case 'Z':
      reply_.Set("\x1b[?1;0c");
      return true;
    case 'D':
      TeletypeWrite(console_, 13);
      TeletypeWrite(console_, 10);
      console_.GotoXY(x, console_.WhereY());
      return true;
    case 'E':
      TeletypeWrite(console_, 13);
      TeletypeWrite(console_, 10);
      return true;
    case 'H':
      if (x < 132) tabs_[x] = true;
      return true;
    case 'M':
      if (y == 1)
        console_.InsLine();
      else
        console_.GotoXY(x, y - 1);
      return true;
    case '[':
    case 'c':
      index_ = 1;
      seq_[1] = b;
      state_ = State::Sequence;
      return true;
    default:
      return false;
  }
}

void Vt100Emulation::Text(std::uint8_t b) {
  switch (b) {
    case 0:
    case 27:
      return;
    case 7:
      if (!bellSilenced) BellSweep(speaker_, clock_);
      return;
    case 8:
      TeletypeWrite(console_, 8);
      capture_.Set('\b');
      return;
    case 9: {
      for (int c = console_.WhereX(); c < area_.cols && !TabStop(c); ++c) {
        TeletypeWrite(console_, ' ');
        capture_.AppendRepeated(' ', 1);
      }
      return;
    }
    case 12:
      console_.ClrScr();
      return;
    default:
      WriteAtMargin(console_, area_, b);
      capture_.Set(static_cast<char>(b));
      return;
  }
}

std::uint8_t Vt100Emulation::Pop(bool defaultOne) { return PopParameter(seq_, index_, defaultOne); }

void Vt100Emulation::Execute(std::uint8_t letter) {
  --index_;  // off the final letter
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (letter) {
    case 'A': {
      const int n = Pop(true);
      console_.GotoXY(x, y - n < 1 ? 1 : y - n);
      break;
    }
    case 'B': {
      const int n = Pop(true);
      if (y < area_.rows) Goto(x, y + n > area_.rows ? area_.rows : y + n);
      break;
    }
    case 'C': {
      const int n = Pop(true);
      const int to = x + n > area_.cols ? area_.cols : x + n;
      if (to > x) {
        console_.GotoXY(to, y);
        capture_.AppendRepeated(' ', to - x);
      }
      break;
    }
    case 'D': {
      const int n = Pop(true);
      console_.GotoXY(x - n < 1 ? 1 : x - n, y);
      break;
    }
    case 'H':
    case 'f': {
      int col, row;
      PopPosition(seq_, index_, col, row);
      Goto(col, row);
      break;
    }
    case 'J':
      switch (Pop(false)) {
        case 0:
          EraseRows(console_, y, area_.rows);
          break;
        case 1:
          EraseRows(console_, 1, y);
          break;
        case 2:
          console_.ClrScr();
          break;
        default:
          return;
      }
      console_.GotoXY(x, y);
      break;
    case 'K':
      switch (Pop(false)) {
        case 0:
          TeletypeWrite(console_, 8);
          TeletypeWrite(console_, ' ');
          TeletypeWrite(console_, 8);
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
      switch (Pop(false)) {
        case 0:
          console_.SetTextAttr(7);
          break;
        case 1:
          console_.SetTextAttr(15);
          break;
        case 4:
          console_.SetTextAttr(0x20);
          break;
        case 5:
          console_.SetTextAttr(console_.TextAttr() | 0x80);
          break;
        case 7:
          console_.SetTextAttr(0x70);
          break;
        default:
          break;
      }
      break;
    case 'g':
      switch (Pop(false)) {
        case 0:
          if (x < 132) tabs_[x] = false;
          break;
        case 3:
          for (auto& t : tabs_) t = false;
          break;
        default:
          break;
      }
      break;
    case 'c':
      if (Pop(false) == 0) reply_.Set("\x1b[?1;0c");
      break;
    case 'n':
      switch (Pop(false)) {
        case 5:
          reply_.Set("\x1b[0n");
          break;
        case 6:
          reply_.Set("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "R");
          break;
        case 15:
          reply_.Set("\x1b[?10n");
          break;
        default:
          break;
      }
      break;
    default:  // r h l i y: regions, modes and tests are not supported
      break;
  }
}

}  // namespace quillon
