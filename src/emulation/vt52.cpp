// VT52: the two-byte ESC commands A B C D (cursor moves), H (home), I (reverse line feed),
// J and K (erase), Z (identify, answered ESC / Z); F G V W X Y ] ^ _ are accepted and do
// nothing. Deliberate differences from a real VT52: ESC Y does no cursor addressing (its
// two coordinate bytes show as text); after an ESC command the next byte from the
// command list is taken as another command (ESC K followed by "KO" erases twice, shows O);
// J erases whole rows; text does not wrap but overwrites the last column.
#include "emulation/vt52.h"

namespace quillon {

Vt52Emulation::Vt52Emulation(Platform& p, RemoteSound& sound)
    : console_(p.console), video_(p.video), sound_(sound) {
  Reset();
}

void Vt52Emulation::Reset() {
  prev_ = 0;
  reply_.Clear();
  capture_.Clear();
  bellSilenced = false;
  area_ = AreaOf(video_);
}

bool Vt52Emulation::EscCommand(std::uint8_t b) {
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (b) {
    case 'A':
      if (y > 1) console_.GotoXY(x, y - 1);
      return true;
    case 'B':
      if (y < area_.rows) console_.GotoXY(x, y + 1);
      return true;
    case 'C':
      if (x < area_.cols) {
        console_.GotoXY(x + 1, y);
        capture_.Set(' ');
      }
      return true;
    case 'D':
      if (x > 1) console_.GotoXY(x - 1, y);
      return true;
    case 'H':
      console_.GotoXY(1, 1);
      return true;
    case 'I':
      if (y == 1)
        console_.InsLine();
      else
        console_.GotoXY(x, y - 1);
      return true;
    case 'J':
      for (int r = y; r <= area_.rows; ++r) {
        console_.GotoXY(1, r);
        console_.ClrEol();
      }
      console_.GotoXY(x, y);
      return true;
    case 'K':
      console_.ClrEol();
      return true;
    case 'Z':
      reply_.Set("\x1b/Z");
      return true;
    case 'F':
    case 'G':
    case 'V':
    case 'W':
    case 'X':
    case 'Y':
    case ']':
    case '^':
    case '_':
      return true;
    default:
      return false;
  }
}

void Vt52Emulation::PutChar(std::uint8_t b) {
  area_ = AreaOf(video_);
  if (prev_ == 27 && EscCommand(b)) return;
  prev_ = b;
  switch (b) {
    case 0:
    case 27:
      return;
    case 7:
      if (!bellSilenced) sound_.Bell();
      return;
    case 8:
      TeletypeWrite(console_, 8);
      capture_.Set('\b');
      return;
    case 9:
      for (int i = 0; i < 8; ++i) TeletypeWrite(console_, ' ');
      capture_.SetRepeated(' ', 8);
      return;
    case 12:
      console_.ClrScr();
      return;
    default:
      WriteAtMargin(console_, area_, b);
      capture_.Set(static_cast<char>(b));
      return;
  }
}

}  // namespace quillon
