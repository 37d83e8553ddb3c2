// Emulator selection and the two simplest emulations. TTY shows every byte through the
// teletype output (escape sequences appear raw) except NUL, BEL, TAB (eight blanks, no tab
// stops) and FF (clear); Debug shows control codes as "#" and their decimal value in dark
// grey and every other byte in bright white, so the stream never breaks into lines.
#include "emulation/emulations.h"

namespace quillon {

Emulations::Emulations(Platform& p)
    : p_(p),
      sound_(p),
      music_(sound_),
      ansi_(p, music_, sound_),
      avatar_(p, ansi_, sound_),
      vt100_(p, sound_),
      vt52_(p, sound_) {
  SelectEmulation(terminal::Ansi);
  ttyBellSilenced = false;
}

void Emulations::SelectEmulation(TerminalType type) {
  music_.Reset();
  replyPending_ = Unit::None;
  switch (type) {
    case terminal::Debug:
      putChar_ = Unit::Debug;
      break;
    case terminal::Tty:
      putChar_ = Unit::Tty;
      break;
    case terminal::AnsiBbs:
    case terminal::Ansi:
      ansi_.Reset();
      ansi_.bbs = type == terminal::AnsiBbs;
      putChar_ = capture_ = replyPending_ = takeReply_ = Unit::Ansi;
      break;
    case terminal::Avatar:
      ansi_.Reset();
      avatar_.Reset();
      ansi_.bbs = true;
      putChar_ = capture_ = replyPending_ = takeReply_ = Unit::Avatar;
      break;
    case terminal::Vt100:
      vt100_.Reset();
      putChar_ = capture_ = replyPending_ = takeReply_ = Unit::Vt100;
      break;
    case terminal::Vt52:
      vt52_.Reset();
      putChar_ = capture_ = replyPending_ = takeReply_ = Unit::Vt52;
      break;
    case terminal::External:
      break;
    default:  // not a terminal type: keep the current one
      return;
  }
  current_ = type;
  terminalMenu_.Mark(type);
}

void Emulations::SetRemoteBell(bool enabled) {
  music_.Reset();
  ttyBellSilenced = ansi_.bellSilenced = avatar_.bellSilenced = vt100_.bellSilenced =
      vt52_.bellSilenced = !enabled;
}

std::string Emulations::EmuTakeReply() {
  switch (takeReply_) {
    case Unit::Ansi:
      return ansi_.TakeReply();
    case Unit::Avatar:
      return avatar_.TakeReply();
    case Unit::Vt100:
      return vt100_.TakeReply();
    case Unit::Vt52:
      return vt52_.TakeReply();
    default:
      return {};
  }
}

void Emulations::TtyPutChar(std::uint8_t b) {
  switch (b) {
    case 0:
      return;
    case 7:
      if (!ttyBellSilenced) sound_.Bell();
      return;
    case 9:
      for (int i = 0; i < 8; ++i) TeletypeWrite(p_.console, ' ');
      return;
    case 12:
      p_.console.ClrScr();
      return;
    default:
      TeletypeWrite(p_.console, b);
      return;
  }
}

void Emulations::DebugPutChar(std::uint8_t b) {
  if (b >= 32) {
    p_.console.SetTextAttr(15);
    TeletypeWrite(p_.console, b);
    return;
  }
  if (b == 7) {
    if (!ttyBellSilenced) sound_.Bell();
    return;
  }
  p_.console.SetTextAttr(8);
  TeletypeWrite(p_.console, '#');
  if (b >= 10) TeletypeWrite(p_.console, static_cast<std::uint8_t>('0' + b / 10));
  TeletypeWrite(p_.console, static_cast<std::uint8_t>('0' + b % 10));
}

}  // namespace quillon
