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

const std::array<Vt52Emulation::Handler, 32> Vt52Emulation::kCommands = [] {
  std::array<Handler, 32> t{};
  auto on = [&t](char letter, Handler h) { t[letter - 0x40] = h; };
  on('A', &Vt52Emulation::CursorUp);
  on('B', &Vt52Emulation::CursorDown);
  on('C', &Vt52Emulation::CursorRight);
  on('D', &Vt52Emulation::CursorLeft);
  on('H', &Vt52Emulation::CursorHome);
  on('I', &Vt52Emulation::ReverseLineFeed);
  on('J', &Vt52Emulation::EraseToEndOfScreen);
  on('K', &Vt52Emulation::EraseToEndOfLine);
  on('Z', &Vt52Emulation::Identify);
  for (char letter : {'F', 'G', 'V', 'W', 'X', 'Y', ']', '^', '_'})
    on(letter, &Vt52Emulation::Accepted);  // graphics, addressing, printer
  return t;
}();

// True when b was an ESC command.
bool Vt52Emulation::EscCommand(std::uint8_t b) {
  if (b < 0x40 || b > 0x5F) return false;
  const Handler h = kCommands[b - 0x40];
  if (h == nullptr) return false;
  (this->*h)(console_.WhereX(), console_.WhereY());
  return true;
}

void Vt52Emulation::CursorUp(int x, int y) {
  if (y > 1) console_.GotoXY(x, y - 1);
}

void Vt52Emulation::CursorDown(int x, int y) {
  if (y < area_.rows) console_.GotoXY(x, y + 1);
}

void Vt52Emulation::CursorRight(int x, int y) {
  if (x < area_.cols) {
    console_.GotoXY(x + 1, y);
    capture_.Set(' ');
  }
}

void Vt52Emulation::CursorLeft(int x, int y) {
  if (x > 1) console_.GotoXY(x - 1, y);
}

void Vt52Emulation::CursorHome(int, int) { console_.GotoXY(1, 1); }

void Vt52Emulation::ReverseLineFeed(int x, int y) {
  if (y == 1)
    console_.InsLine();
  else
    console_.GotoXY(x, y - 1);
}

void Vt52Emulation::EraseToEndOfScreen(int x, int y) {
  EraseRows(console_, y, area_.rows);
  console_.GotoXY(x, y);
}

void Vt52Emulation::EraseToEndOfLine(int, int) { console_.ClrEol(); }

void Vt52Emulation::Identify(int, int) { reply_.Set("\x1b/Z"); }

void Vt52Emulation::Accepted(int, int) {}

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
