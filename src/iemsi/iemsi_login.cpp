// The login exchange: our ICI goes out, the board answers with NAK (we send again), with
// EMSI_REQ (its mailer front end wants two ESC) or with its ISI, which we check, take
// apart and acknowledge. Each wait lasts 20 s; when one runs out the packet goes out again
// while the 60 s are not over and fewer than four packets have been sent.
#include <algorithm>

#include "base/day_clock.h"
#include "iemsi/iemsi.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::int32_t kOverallTenths = 600;
constexpr std::int32_t kWaitTenths = 200;
constexpr int kMaxSends = 3;  // the outer loop goes on while at most this many went out
constexpr std::uint8_t kAltH = 35;

}  // namespace

void FillEmsiTriggers(TriggerSet& set) {
  set.TriggerReset();
  set.TriggerAdd("**EMSI_IRQ", emsi::Irq);
  set.TriggerAdd("**EMSI_REQ", emsi::Req);
  set.TriggerAdd("**EMSI_NAK", emsi::Nak);
  set.TriggerAdd("**EMSI_ACK", emsi::Ack);
  set.TriggerAdd("**EMSI_ISI", emsi::Isi);
  set.TriggerAdd("**EMSI_CHTF5D4", emsi::Chat);
  set.TriggerAdd("**EMSI_TCH3C60", emsi::EndChat);
}

std::string LogSafe(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (static_cast<std::uint8_t>(c) < 32 || c == 127) c = ' ';
  return s;
}

// Packets and EMSI lines go out byte for byte: a "~" in a field is a character of the
// packet (and of its CRC), not a pause.
void Iemsi::Send(std::string_view s) {
  for (char c : s) p_.fossil.Send(session_.port, static_cast<std::uint8_t>(c));
}

void Iemsi::Idle(int maxMs) { GiveTimeSlice(p_, std::clamp(maxMs, 1, kKeySliceMs)); }

LoginResult Iemsi::IemsiLogin(const PhonebookEntry& entry) {
  const int n = entry.IemsiNumber.get();
  if (n < 1 || n > 15) return LoginResult::NotTried;
  const IemsiRecord& record = config_.iemsi[n - 1];
  if (record.UserName.empty()) {
    log_.WriteLog("IEMSI: Selected IEMSI record not filled!");
    return LoginResult::NotTried;
  }

  windows_.setup().CursorHide();
  log_.WriteLog("IEMSI: Sending record " + StripTilde(record.MenuName.str()));
  Window w;
  windows_.OpenWindow(30, 10, 15, 3, "(IEMSI)", 1, w);
  p_.console.WriteLn();
  p_.console.Write(" Shaking Hands");

  const int lines = session_.splitScreen ? 25 : p_.video.Rows();
  const std::string packet = BuildIciPacket(record, entry, entry.Terminal, lines, p_.video.Cols());
  const int port = session_.port;

  Countdown overall, wait, isiTime;
  CountdownStart(p_.clock, kOverallTenths, overall);
  int sends = 0;
  bool aborted = false, done = false;
  bool readingIsi = false;
  std::string isi;

  do {
    Send(packet);
    ++sends;
    CountdownStart(p_.clock, kWaitTenths, wait);
    while (!done && !aborted && p_.fossil.Carrier(port) &&
           !CountdownExpired(p_.clock, readingIsi ? isiTime : wait)) {
      bool busy = false;
      if (p_.fossil.CharReady(port)) {
        busy = true;
        const std::uint8_t ch = p_.fossil.Receive(port);
        if (readingIsi) {
          isi.push_back(static_cast<char>(ch));
          if (ch == '\r') {
            readingIsi = false;
            if (IsiPacketValid(isi)) {
              Send(kEmsiAck);
              Send(kEmsiAck);
              ParseIsiPacket(isi, remote);
              done = true;
            } else {
              log_.WriteLog("IEMSI: ISI packet refused.");
              Send(kEmsiNak);
            }
          } else if (isi.size() >= kMaxIsiLine) {
            readingIsi = false;  // no line end in sight: dropped
          }
        } else {
          switch (emsi_.TriggerFeed(ch)) {
            case emsi::Req:
              IdleSleep(p_.idle, p_.clock, 200);
              Send("\x1b");
              IdleSleep(p_.idle, p_.clock, 200);
              Send("\x1b");
              break;
            case emsi::Nak:
              log_.WriteLog("IEMSI: Retry " + IntToStr(sends + 1));
              Send(packet);
              CountdownStart(p_.clock, kWaitTenths, wait);
              ++sends;
              break;
            case emsi::Isi:
              readingIsi = true;
              isi.clear();
              CountdownStart(p_.clock, kIsiTenths, isiTime);
              break;
            default:
              break;
          }
        }
      }
      if (p_.keyboard.KeyPressed()) {
        busy = true;
        const Key k = ReadKeyEx(p_);
        if (k.extended && k.code == kAltH) {
          log_.WriteLog("IEMSI: operator did hangup.");
          modem_.HangUp();
        } else if (!k.extended && k.code == key::Esc) {
          aborted = true;
        }
      }
      // A busy line never reaches an idle wait: look for a stop here too.
      if (Stopping()) throw StopUnwind{};
      if (!busy && !done && !aborted)
        Idle(CountdownRemainingMs(p_.clock, readingIsi ? isiTime : wait));
    }
    // An ISI cut off by its time limit is dropped.
    if (readingIsi && CountdownExpired(p_.clock, isiTime)) readingIsi = false;
  } while (!done && !aborted && !CountdownExpired(p_.clock, overall) && sends <= kMaxSends &&
           p_.fossil.Carrier(port));

  p_.console.ClrScr();
  p_.console.WriteLn();
  LoginResult result;
  if (done) {
    p_.console.Write("    Gocha!!");
    log_.WriteLog("IEMSI: Handshake ok.");
    log_.WriteLog("IEMSI: " + LogSafe(remote.Name.str()) + " (" + LogSafe(remote.Operator.str()) +
                  ")");
    result = LoginResult::Ok;
  } else {
    remote = IemsiRemoteInfo{};
    if (aborted) {
      p_.console.Write("   Aborted");
      log_.WriteLog("IEMSI: Sequence aborted by operator");
      result = LoginResult::Aborted;
    } else {
      p_.console.Write("   Failed!");
      log_.WriteLog("IEMSI: Handshake failed.");
      result = LoginResult::Failed;
    }
  }
  IdleSleep(p_.idle, p_.clock, 1000);
  windows_.CloseWindow(w);
  windows_.setup().CursorNormal();
  return result;
}

}  // namespace quillon
