// VT100: ESC commands D E H M Z 7 8 = > N O, ESC # ( ) with one ignored argument byte, and
// ESC [ (or ESC c) sequences, which end at any final byte (40h..7Eh); A B C D H J K c f g
// m n do something, h i l r y and every other final are ignored; tab stops; the answers
// to ESC Z, ESC [c and ESC [5n, 6n and 15n. Deliberate differences from a real VT100: no
// colours beyond bold, underline, blink and reverse as PC attributes (m uses the last
// parameter only); no scrolling regions, modes or character sets; text does not wrap but
// overwrites the last column; parameters are read from the end and wrap modulo 256;
// ESC c opens a sequence instead of resetting; after an ESC command the next byte from
// the command list is taken as another command; K 0 also blanks the character left of
// the cursor; J erases whole rows; a sequence with a private marker (such as our own
// answer ESC [?1;0c coming back) is ignored and never answered.
#include "emulation/vt100.h"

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
  on('m', &Vt100Emulation::SelectGraphicRendition);
  on('g', &Vt100Emulation::TabClear);
  on('c', &Vt100Emulation::DeviceAttributes);
  on('n', &Vt100Emulation::DeviceStatusReport);
  return t;  // h i l r y: modes, regions and tests are not supported
}();

Vt100Emulation::Vt100Emulation(Platform& p, RemoteSound& sound)
    : console_(p.console), video_(p.video), sound_(sound) {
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
      if (b >= 0x40 && b <= 0x7E) {
        Execute(b);
        index_ = 0;
        state_ = State::Text;
        prev_ = 0;
      }
      return;
  }
}

const std::array<Vt100Emulation::Command, 96> Vt100Emulation::kCommands = [] {
  std::array<Command, 96> t{};
  auto on = [&t](char b, Command c) { t[b - 0x20] = c; };
  on('N', &Vt100Emulation::EndCommand);
  on('O', &Vt100Emulation::EndCommand);
  on('#', &Vt100Emulation::SkipArgument);  // line size
  on('(', &Vt100Emulation::SkipArgument);  // character sets
  on(')', &Vt100Emulation::SkipArgument);
  for (char b : {'=', '>', '7', '8'}) on(b, &Vt100Emulation::Accepted);  // keypad, cursor save
  on('Z', &Vt100Emulation::Identify);
  on('D', &Vt100Emulation::Index);
  on('E', &Vt100Emulation::NextLine);
  on('H', &Vt100Emulation::TabSet);
  on('M', &Vt100Emulation::ReverseIndex);
  on('[', &Vt100Emulation::OpenSequence);
  on('c', &Vt100Emulation::OpenSequence);
  return t;
}();

// True when b was an ESC command.
bool Vt100Emulation::EscCommand(std::uint8_t b) {
  if (b < 0x20 || b > 0x7F) return false;
  const Command c = kCommands[b - 0x20];
  if (c == nullptr) return false;
  (this->*c)(b, console_.WhereX(), console_.WhereY());
  return true;
}

void Vt100Emulation::EndCommand(std::uint8_t, int, int) {
  index_ = 0;
  prev_ = 0;
}

void Vt100Emulation::SkipArgument(std::uint8_t, int, int) { state_ = State::Skip; }

void Vt100Emulation::Accepted(std::uint8_t, int, int) {}

void Vt100Emulation::Identify(std::uint8_t, int, int) { reply_.Set("\x1b[?1;0c"); }

void Vt100Emulation::Index(std::uint8_t, int x, int) {
  TeletypeWrite(console_, 13);
  TeletypeWrite(console_, 10);
  console_.GotoXY(x, console_.WhereY());
}

void Vt100Emulation::NextLine(std::uint8_t, int, int) {
  TeletypeWrite(console_, 13);
  TeletypeWrite(console_, 10);
}

void Vt100Emulation::TabSet(std::uint8_t, int x, int) {
  if (x < 132) tabs_[x] = true;
}

void Vt100Emulation::ReverseIndex(std::uint8_t, int x, int y) {
  if (y == 1)
    console_.InsLine();
  else
    console_.GotoXY(x, y - 1);
}

void Vt100Emulation::OpenSequence(std::uint8_t b, int, int) {
  index_ = 1;
  seq_[1] = b;
  state_ = State::Sequence;
}

void Vt100Emulation::Text(std::uint8_t b) {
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

void Vt100Emulation::Execute(std::uint8_t final) {
  const Handler h = kHandlers[final - 0x40];
  // A private marker (< = > ?) after the "[": not one of ours, and never a request.
  if (h == nullptr || (seq_[2] >= 0x3C && seq_[2] <= 0x3F)) return;
  --index_;  // off the final byte
  (this->*h)(console_.WhereX(), console_.WhereY());
}

void Vt100Emulation::CursorUp(int x, int y) {
  const int n = Pop(true);
  console_.GotoXY(x, y - n < 1 ? 1 : y - n);
}

void Vt100Emulation::CursorDown(int x, int y) {
  const int n = Pop(true);
  if (y < area_.rows) Goto(x, y + n > area_.rows ? area_.rows : y + n);
}

void Vt100Emulation::CursorForward(int x, int y) {
  const int n = Pop(true);
  const int to = x + n > area_.cols ? area_.cols : x + n;
  if (to > x) {
    console_.GotoXY(to, y);
    capture_.AppendRepeated(' ', to - x);
  }
}

void Vt100Emulation::CursorBackward(int x, int y) {
  const int n = Pop(true);
  console_.GotoXY(x - n < 1 ? 1 : x - n, y);
}

void Vt100Emulation::CursorPosition(int, int) {
  int col, row;
  PopPosition(seq_, index_, col, row);
  Goto(col, row);
}

void Vt100Emulation::EraseInDisplay(int x, int y) {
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
}

void Vt100Emulation::EraseInLine(int x, int y) {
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
}

void Vt100Emulation::SelectGraphicRendition(int, int) {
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
}

void Vt100Emulation::TabClear(int x, int) {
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
}

void Vt100Emulation::DeviceAttributes(int, int) {
  if (Pop(false) == 0) reply_.Set("\x1b[?1;0c");
}

void Vt100Emulation::DeviceStatusReport(int x, int y) {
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
}

}  // namespace quillon
