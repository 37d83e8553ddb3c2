// AVATAR/0+: ^V commands (attribute, blink, cursor moves, clear to end of line, position,
// insert mode, scroll area up and down, clear and fill area, delete character, repeat
// pattern) and ^Y (repeat character); every other byte goes to the ANSI emulation, so ANSI
// sequences work as well. Deliberate differences: insert mode is accepted and ignored;
// an unknown ^V command swallows bytes until 255 are gathered; ^V^Q^Q is answered with
// our identification; ^V^Y nesting stops at kMaxNesting levels and the characters one
// received byte may produce are bounded (kWorkPerByte), so a hostile pattern can neither
// exhaust the stack nor stall the program; scroll and clear rectangles are clipped to the
// emulation area (the status line is never touched); the bytes of a SAUCE record after
// the art (which the ANSI layer passes over) are no commands.
#include "emulation/avatar.h"

namespace quillon {

AvatarEmulation::AvatarEmulation(Platform& p, AnsiEmulation& ansi, RemoteSound& sound)
    : console_(p.console), video_(p.video), sound_(sound), ansi_(ansi) {
  Reset();
}

void AvatarEmulation::Reset() {
  collecting_ = false;
  len_ = 0;
  expected_ = 0;
  bellSilenced = false;
  capture_.Clear();
  id_.Clear();
  area_ = AreaOf(video_);
}

std::string AvatarEmulation::TakeReply() {
  if (id_.pending) return id_.Take();
  return ansi_.TakeReply();
}

namespace {

// The bytes AVATAR itself does something with while it collects no command; every other
// byte goes on to ANSI as it is.
constexpr AnsiEmulation::BytesOnTop kAvatarBytes = AnsiEmulation::Leaving({0, 7, 9, 12, 22, 25});

}  // namespace

std::size_t AvatarEmulation::PutBlock(const std::uint8_t* bytes, std::size_t n) {
  if (collecting_ || kAvatarBytes.taken[bytes[0]]) {
    // One at a time, on while they only gather a command: after a byte that may have
    // left a capture text or a reply, the caller looks.
    std::size_t i = 0;
    do {
      PutChar(bytes[i++]);
    } while (i < n && collecting_ && capture_.Empty() && ansi_.CaptureEmpty() && !ReplyPending());
    return i;
  }
  return ansi_.PutBlock(bytes, n, kAvatarBytes);
}

void AvatarEmulation::Put(std::uint8_t b) {
  area_ = AreaOf(video_);
  if (collecting_) {
    Collect(b);
    return;
  }
  if (ansi_.InSauce()) {  // a SAUCE record's bytes are no commands
    ansi_.PutChar(b);
    return;
  }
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
      currentAttr_ = 7;
      console_.SetTextAttr(7);
      console_.ClrScr();
      return;
    case 22:
    case 25:
      collecting_ = true;
      cmd_[0] = b;
      len_ = 1;
      expected_ = 0;
      return;
    default:
      ansi_.PutChar(b);
      return;
  }
}

const std::array<AvatarEmulation::Command, 26> AvatarEmulation::kCommands = [] {
  std::array<Command, 26> t{};
  t[1] = {3, &AvatarEmulation::SetAttribute};
  t[2] = {2, &AvatarEmulation::Blink};
  t[3] = {2, &AvatarEmulation::CursorUp};
  t[4] = {2, &AvatarEmulation::CursorDown};
  t[5] = {2, &AvatarEmulation::CursorLeft};
  t[6] = {2, &AvatarEmulation::CursorRight};
  t[7] = {2, &AvatarEmulation::ClearToEndOfLine};
  t[8] = {4, &AvatarEmulation::CursorPosition};
  t[10] = {7, &AvatarEmulation::ScrollUp};
  t[11] = {7, &AvatarEmulation::ScrollDown};
  t[12] = {5, &AvatarEmulation::ClearArea};
  t[13] = {6, &AvatarEmulation::FillArea};
  t[25] = {0, &AvatarEmulation::RepeatPattern};  // its length is in its third byte
  return t;
}();

void AvatarEmulation::Collect(std::uint8_t b) {
  cmd_[len_++] = b;
  const std::uint8_t code = cmd_[1];
  if (cmd_[0] == 25) {  // ^Y char count
    if (len_ == 3) Execute();
  } else if (code == 25) {  // ^V^Y n pattern count
    if (len_ == 3)
      expected_ = (cmd_[2] + 4) & 0xFF;
    else if (len_ == expected_)
      Execute();
  } else if (code == 9) {  // insert mode: accepted, characters are always written over
    collecting_ = false;
  } else if (code == 14) {  // delete character, done at once
    DeleteChar();
    collecting_ = false;
  } else if (code == 17) {  // ^V^Q^Q: who are you
    if (len_ == 3 && cmd_[2] == 17) {
      id_.Set(std::string(kIdentification), 255);
      collecting_ = false;
    }
  } else if (code < kCommands.size() && kCommands[code].run != nullptr &&
             len_ == kCommands[code].length) {
    Execute();
  }
  // Other codes are gathered until the buffer is full.
  if (len_ >= 255) {
    collecting_ = false;
    len_ = 0;
  }
}

void AvatarEmulation::Execute() {
  collecting_ = false;
  const int x = console_.WhereX(), y = console_.WhereY();
  if (cmd_[0] == 25)
    RepeatCharacter(x, y);
  else
    (this->*kCommands[cmd_[1]].run)(x, y);
  console_.SetTextAttr(currentAttr_);
}

void AvatarEmulation::RepeatCharacter(int, int) {
  for (int i = 0; i < cmd_[2] && Spend(); ++i) ansi_.PutChar(cmd_[1]);
}

void AvatarEmulation::SetAttribute(int, int) { currentAttr_ = cmd_[2]; }

void AvatarEmulation::Blink(int, int) { currentAttr_ |= 0x80; }

void AvatarEmulation::CursorUp(int x, int y) {
  if (y >= 2) console_.GotoXY(x, y - 1);
}

void AvatarEmulation::CursorDown(int x, int y) {
  if (y < area_.rows) console_.GotoXY(x, y + 1);
}

void AvatarEmulation::CursorLeft(int x, int y) {
  if (x >= 2) console_.GotoXY(x - 1, y);
}

void AvatarEmulation::CursorRight(int x, int y) {
  if (x < area_.cols) {
    console_.GotoXY(x + 1, y);
    capture_.Set(' ');
  }
}

void AvatarEmulation::ClearToEndOfLine(int, int) { console_.ClrEol(); }

void AvatarEmulation::CursorPosition(int, int) {
  if (InArea(cmd_[3], cmd_[2])) console_.GotoXY(cmd_[3], cmd_[2]);
}

void AvatarEmulation::ScrollUp(int x, int y) { ScrollArea(true, x, y); }

void AvatarEmulation::ScrollDown(int x, int y) { ScrollArea(false, x, y); }

// A rectangle reaching outside the emulation area is clipped to it (one wholly outside
// scrolls nothing); one that is no rectangle (left right of right, top below bottom)
// leaves the window as it is, so the rows go at the cursor's row of the whole area.
void AvatarEmulation::ScrollArea(bool up, int x, int y) {
  const int lines = cmd_[2];
  const bool rectangle = cmd_[4] <= cmd_[6] && cmd_[3] <= cmd_[5];
  const int top = cmd_[3] < 1 ? 1 : cmd_[3], left = cmd_[4] < 1 ? 1 : cmd_[4];
  const int bottom = cmd_[5] > area_.rows ? area_.rows : cmd_[5];
  const int right = cmd_[6] > area_.cols ? area_.cols : cmd_[6];
  if (rectangle && (left > right || top > bottom)) return;
  const Viewport saved = console_.viewport();
  if (rectangle) console_.SetWindow(left, top, right, bottom);
  // Beyond the window's height every further line changes nothing.
  const int n = lines < console_.WindowHeight() ? lines : console_.WindowHeight();
  for (int i = 0; i < n; ++i) up ? console_.DelLine() : console_.InsLine();
  console_.SetViewport(saved);
  console_.GotoXY(x, y);
}

void AvatarEmulation::ClearArea(int x, int y) {
  const std::uint8_t attr = cmd_[2] & 0x7F;
  const int lines = cmd_[3], cols = cmd_[4];
  const Viewport saved = console_.viewport();
  const int x1 = saved.x1 + x - 1, y1 = saved.y1 + y - 1;
  console_.SetTextAttr(attr);
  // Clipped to the emulation area (the cursor is always inside it).
  const int x2 = x1 + cols > area_.cols ? area_.cols : x1 + cols;
  const int y2 = y1 + lines > area_.rows ? area_.rows : y1 + lines;
  console_.SetWindow(x1, y1, x2, y2);
  console_.ClrScr();
  console_.SetViewport(saved);
  console_.GotoXY(x, y);
  currentAttr_ = attr;
}

void AvatarEmulation::FillArea(int x, int y) {
  const std::uint8_t attr = cmd_[2], ch = cmd_[3];
  const int lines = cmd_[4], cols = cmd_[5];
  if (attr & 0x80) currentAttr_ = attr & 0x7F;
  console_.SetTextAttr(attr);
  for (int r = y; r < y + lines; ++r) {
    console_.GotoXY(x, r);
    for (int i = 0; i < cols && Spend(); ++i) ansi_.PutChar(ch);
  }
  console_.GotoXY(x, y);
}

// The command buffer is copied first: the pattern may hold commands that reuse it.
void AvatarEmulation::RepeatPattern(int, int) {
  if (depth_ >= kMaxNesting) return;
  const int n = cmd_[2];
  std::uint8_t pattern[255];
  for (int i = 0; i < n; ++i) pattern[i] = cmd_[3 + i];
  const int count = cmd_[3 + n];
  ++depth_;
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < n; ++i) {
      if (!Spend()) {
        --depth_;
        return;
      }
      Put(pattern[i]);
    }
  --depth_;
}

void AvatarEmulation::DeleteChar() {
  const Viewport& v = console_.viewport();
  Cell* row = video_.Row(v.y1 + console_.WhereY() - 2);
  const int last = v.x2 - 1;
  for (int c = v.x1 + console_.WhereX() - 2; c < last; ++c) row[c] = row[c + 1];
  row[last].ch = ' ';
  video_.Touch();
}

}  // namespace quillon
