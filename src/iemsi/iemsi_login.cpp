// The login exchange: our ICI goes out, the board answers with NAK (we send again), with
// EMSI_REQ (its mailer front end wants two ESC) or with its ISI, which we check, take
// apart and acknowledge. Each wait lasts 20 s; when one runs out the packet goes out again
// while the 60 s are not over. The 60 s bound the whole exchange, a board that refuses
// every packet at once included, and at most kMaxPackets packets (each with the password)
// go out in one login. When the board hangs up, the login stops reading at once: what is
// left (its last words, the modem's NO CARRIER) is the terminal's to show.
#include <algorithm>

#include "base/day_clock.h"
#include "iemsi/iemsi.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::int32_t kOverallTenths = 600;
constexpr std::int32_t kWaitTenths = 200;
constexpr int kMaxPackets = 4;  // ICI packets in one login, resends for NAKs included
constexpr std::uint8_t kAltH = 35;

// Board text for the log: control characters become blanks, so a board cannot break or
// forge log lines.
std::string LogSafe(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (static_cast<std::uint8_t>(c) < 32 || c == 127) c = ' ';
  return s;
}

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

// Packets and EMSI lines go out byte for byte: a "~" in a field is a character of the
// packet (and of its CRC), not a pause.
void Iemsi::Send(std::string_view s) {
  for (char c : s) p_.fossil.Send(session_.port, static_cast<std::uint8_t>(c));
}

void Iemsi::IdleFor(int maxMs) { GiveTimeSlice(p_, std::clamp(maxMs, 1, kKeySliceMs)); }

// One exchange in progress: the countdowns, the packets sent and what is being read.
struct LoginExchange {
  std::string packet;
  Countdown overall, wait, isiTime;
  int sends = 0;
  bool aborted = false, done = false, refused = false;
  bool readingIsi = false;
  std::string isi;  // the rest of the ISI line read so far

  // The wait that runs now: the rest of an ISI has its own.
  const Countdown& Deadline() const { return readingIsi ? isiTime : wait; }
  // Another packet may go out: fewer than kMaxPackets have, and the 60 s are not over.
  bool MaySendAgain(const Clock& clock) const {
    return sends < kMaxPackets && !CountdownExpired(clock, overall);
  }
};

void Iemsi::SendPacket(LoginExchange& x) {
  Send(x.packet);
  ++x.sends;
  CountdownStart(p_.clock, kWaitTenths, x.wait);
}

void Iemsi::LoginByte(std::uint8_t ch, LoginExchange& x) {
  if (x.readingIsi) {
    x.isi.push_back(static_cast<char>(ch));
    if (ch == '\r') {
      x.readingIsi = false;
      if (IsiPacketValid(x.isi)) {
        Send(kEmsiAck);
        Send(kEmsiAck);
        ParseIsiPacket(x.isi, remote);
        x.done = true;
      } else {
        log_.WriteLog("IEMSI: ISI packet refused.");
        Send(kEmsiNak);
      }
    } else if (x.isi.size() >= kMaxIsiLine) {
      x.readingIsi = false;  // no line end in sight: dropped
    }
    return;
  }
  switch (emsi_.TriggerFeed(ch)) {
    case emsi::Req:  // the board's mailer front end: let it pass
      IdleSleep(p_.idle, p_.clock, 200);
      Send("\x1b");
      IdleSleep(p_.idle, p_.clock, 200);
      Send("\x1b");
      break;
    case emsi::Nak:
      // The last packet allowed was refused, or the time is up: the login has failed.
      if (!x.MaySendAgain(p_.clock)) {
        x.refused = true;
        break;
      }
      log_.WriteLog("IEMSI: Retry " + IntToStr(x.sends + 1));
      SendPacket(x);
      break;
    case emsi::Isi:
      x.readingIsi = true;
      x.isi.clear();
      CountdownStart(p_.clock, kIsiTenths, x.isiTime);
      break;
    default:
      break;
  }
}

void Iemsi::LoginKey(LoginExchange& x) {
  const Key k = ReadKeyEx(p_);
  if (k.extended && k.code == kAltH) {
    log_.WriteLog("IEMSI: operator did hangup.");
    modem_.HangUp();  // the carrier goes, and the loops end with it
  } else if (!k.extended && k.code == key::Esc) {
    x.aborted = true;
  }
}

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

  LoginExchange x;
  const int lines = session_.splitScreen ? 25 : p_.video.Rows();
  x.packet = BuildIciPacket(record, entry, entry.Terminal, lines, p_.video.Cols());
  const int port = session_.port;
  CountdownStart(p_.clock, kOverallTenths, x.overall);
  // Goes on while the board may still answer: the call is up and not ending.
  const auto lineOpen = [&] {
    return !x.done && !x.aborted && !x.refused && p_.fossil.Carrier(port) &&
           !p_.fossil.CallEnding(port);
  };
  do {
    SendPacket(x);
    while (lineOpen() && !CountdownExpired(p_.clock, x.overall) &&
           !CountdownExpired(p_.clock, x.Deadline())) {
      bool busy = false;
      if (p_.fossil.CharReady(port)) {
        busy = true;
        LoginByte(p_.fossil.Receive(port), x);
      }
      if (p_.keyboard.KeyPressed()) {
        busy = true;
        LoginKey(x);
      }
      // A busy line never reaches an idle wait: look for a stop here too.
      if (Stopping()) throw StopUnwind{};
      if (!busy)
        IdleFor(std::min(CountdownRemainingMs(p_.clock, x.Deadline()),
                         CountdownRemainingMs(p_.clock, x.overall)));
    }
    // An ISI cut off by its time limit is dropped.
    if (x.readingIsi && CountdownExpired(p_.clock, x.isiTime)) x.readingIsi = false;
  } while (lineOpen() && x.MaySendAgain(p_.clock));

  p_.console.ClrScr();
  p_.console.WriteLn();
  LoginResult result;
  if (x.done) {
    p_.console.Write("    Gocha!!");
    log_.WriteLog("IEMSI: Handshake ok.");
    log_.WriteLog("IEMSI: " + LogSafe(remote.Name.str()) + " (" + LogSafe(remote.Operator.str()) +
                  ")");
    result = LoginResult::Ok;
  } else {
    remote = IemsiRemoteInfo{};
    if (x.aborted) {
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
