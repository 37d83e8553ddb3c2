#include "core/quillon.h"

#include "serial/modem_strings.h"

namespace quillon {

Quillon::Quillon(Platform& platform, CommandLine commandLine, std::string programDir)
    : p_(platform),
      cmd_(std::move(commandLine)),
      programDir_(std::move(programDir)),
      log_(platform.clock, platform.console),
      screen_(platform.video, platform.console) {
  log_.SetDir(programDir_);
}

void Quillon::TerminalArea() {
  p_.console.SetWindow(1, 1, p_.video.Cols(), p_.video.Rows() - 1);
}

int Quillon::Startup() {
  offlineStart_ = cmd_.HasOption("O");
  quietStart_ = cmd_.HasOption("QUIET");

  // Text mode, white on black, cleared.
  screen_.SetTextMode(false);
  p_.console.SetTextAttr(15);
  p_.console.ClrScr();
  screen_.SetDefaultColours();
  TerminalArea();
  const std::string colours = p_.dos.ResolveCase(programDir_ + "Quillon.Col");
  if (FileExists(p_.dos, colours)) screen_.LoadColours(colours);

  session_.port = 1;
  if (cmd_.HasOption("PORT:")) session_.port = (StrToIntDef0(cmd_.GetOption("PORT:")) - 1) & 0xFF;

  if (p_.fossil.Init(session_.port) != kFossilSignature) {
    p_.console.WriteLn(kNoFossil);
    return 1;
  }
  p_.fossil.SetDtr(session_.port, true);

  session_.splitX = session_.splitY = 1;
  session_.splitScreen = session_.stripBit8 = session_.delAsBackspace = session_.doorway = false;
  session_.quit = false;
  session_.realSpeed = session_.speed;
  session_.carrier = false;
  session_.lastResult.clear();
  session_.onlineStart = SecondsSinceMidnight(p_.clock);
  CountdownStart(p_.clock, 10, session_.statusCountdown);
  return -1;
}

void Quillon::Send(std::string_view s) { SendModemString(p_, session_.port, s); }

void Quillon::CarrierStep() {
  const bool now = p_.fossil.Carrier(session_.port);
  if (now == session_.carrier) return;
  if (session_.carrier) {
    log_.WriteLog("STOP: " + LogStamp(p_.clock));
    log_.WriteLog("ONLINE TIME: " + ElapsedText(p_.clock, session_.onlineStart));
    log_.WriteLog("");
  } else {
    p_.console.ClrScr();
    session_.onlineStart = SecondsSinceMidnight(p_.clock);
  }
  session_.carrier = p_.fossil.Carrier(session_.port);
  if (!session_.carrier) p_.fossil.PurgeInput(session_.port);
}

bool Quillon::ReceiveStep() {
  if (!p_.fossil.CharReady(session_.port)) return false;
  std::uint8_t ch = p_.fossil.Receive(session_.port);
  if (session_.stripBit8) ch &= 0x7F;
  p_.console.Write(ch);
  return true;
}

void Quillon::DoorwayKey() {
  const std::uint16_t word = p_.keyboard.ReadKeyWord();
  if (word == 0x8300) {
    session_.doorway = false;
    return;
  }
  if (word == 0) return;
  const char bytes[2] = {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
  // Raw bytes: a "~" here is a key, not a pause.
  p_.fossil.Send(session_.port, static_cast<std::uint8_t>(bytes[0]));
  p_.fossil.Send(session_.port, static_cast<std::uint8_t>(bytes[1]));
}

void Quillon::NormalKey() {
  const std::uint16_t word = p_.keyboard.ReadKeyWord();
  std::uint8_t ch = static_cast<std::uint8_t>(word & 0xFF);
  const std::uint8_t scan = static_cast<std::uint8_t>(word >> 8);
  if (ch == 0 || (ch == 0xE0 && scan != 0)) {
    if (scan == 0x83) session_.doorway = true;
    return;
  }
  if (ch == 8 && session_.delAsBackspace) ch = 127;
  Send(std::string(1, static_cast<char>(ch)));
}

bool Quillon::KeyboardStep() {
  if (!p_.keyboard.KeyPressed()) return false;
  if (session_.doorway)
    DoorwayKey();
  else
    NormalKey();
  return true;
}

bool Quillon::Turn() {
  CarrierStep();
  if (CountdownExpired(p_.clock, session_.statusCountdown))
    CountdownStart(p_.clock, 10, session_.statusCountdown);
  const bool received = ReceiveStep();
  const bool typed = KeyboardStep();
  return received || typed;
}

int Quillon::IdleBudgetMs() {
  const int ms = CountdownRemainingMs(p_.clock, session_.statusCountdown);
  return ms < 1 ? 1 : (ms > 1000 ? 1000 : ms);
}

void Quillon::Run() {
  while (!session_.quit) {
    if (stopRequested && stopRequested()) break;
    if (!Turn()) p_.idle.Wait(IdleBudgetMs());
  }
}

int Quillon::Shutdown(std::string& farewell) {
  p_.fossil.Deinit(session_.port);
  p_.console.SetWindow(1, 1, p_.video.Cols(), p_.video.Rows());
  screen_.SetTextMode(false);
  p_.console.SetTextAttr(15);
  p_.console.ClrScr();
  farewell = std::string(kFarewell) + "\n";
  return 0;
}

}  // namespace quillon
