/*
 * Talks to the modem and sets up the serial line, and offers the pick lists for speed and word
 * format. LoadModemResults has to run before ModemCommand can recognise an OK, because both the
 * trigger set and the saved OK string come from it. The dialer feeds the same set, so text from a
 * command stays in its history until it is cleared. Line changes go through LineByte and are
 * followed by the flow control setting.
 */
#include "serial/modem_control.h"

#include <algorithm>

#include "base/day_clock.h"
#include "screen/menu.h"
#include "screen/utils.h"
#include "serial/fossil_ops.h"
#include "serial/modem_strings.h"

namespace quillon {

namespace {
constexpr int kCommandAttempts = 3;
constexpr std::int32_t kCommandWaitTenths = 20;
constexpr int kDtrDropMs = 200;
constexpr int kBreakMs = 150;
constexpr int kPulsesBeforeHangupString = 3;
constexpr std::int32_t kPulseWaitTenths = 10;
// A serial line's carrier is looked at this often while a hang-up waits.
constexpr int kCarrierSliceMs = 50;
constexpr int kColourSet = 1;

struct SpeedItem {
  const char* text;
  std::uint8_t hotKey;
  std::uint16_t hundreds;
};
// The tilde stands before the hot key's character, and the hot keys must differ from each other.
// The hundreds double as the menu's command numbers.
constexpr SpeedItem kSpeeds[] = {{"~300", '3', 3},   {"1~200", '2', 12},   {"2~400", '4', 24},
                                 {"9~600", '6', 96}, {"1~9200", '9', 192}, {"3~8400", '8', 384}};
constexpr int kFirstSpeedItem = 2;  // after the title and the separator

constexpr std::uint16_t k8N1 = 1, k7E1 = 2;
}  // namespace

// The set is emptied first, so loading again does not add to the old strings. The OK string is
// saved with it, so that ModemCommand compares against the text the set was built from.
void ModemControl::LoadModemResults() {
  const ConfigRecord& c = config_;
  results_.TriggerReset();
  results_.TriggerAdd(c.ResultBusy.str(), modemresult::Retry);
  results_.TriggerAdd(c.ResultOk.str(), modemresult::Retry);
  results_.TriggerAdd(c.ResultNoAnswer.str(), modemresult::Retry);
  results_.TriggerAdd(c.ResultError.str(), modemresult::Retry);
  results_.TriggerAdd(c.ResultVoice.str(), modemresult::DropDtr);
  results_.TriggerAdd(c.ResultNoDial.str(), modemresult::DropDtr);
  results_.TriggerAdd(c.ResultNoCarrier.str(), modemresult::DropDtr);
  results_.TriggerAdd(c.ResultConnect.str(), modemresult::Connect);
  results_.TriggerAdd(c.ResultRinging.str(), modemresult::Ringing);
  ok_ = c.ResultOk.str();
}

// Sends the command again after each 2 seconds without an OK, so a silent modem costs about 6
// seconds. The caller is not told whether the OK came.
void ModemControl::ModemCommand(int port, std::string_view s) {
  const std::string command = TranslateModemString(s);
  bool acknowledged = false;
  for (int attempt = 0; attempt < kCommandAttempts && !acknowledged; ++attempt) {
    SendModemString(p_, port, command);
    Countdown countdown;
    CountdownStart(p_.clock, kCommandWaitTenths, countdown);
    while (!acknowledged && !CountdownExpired(p_.clock, countdown)) {
      if (!p_.fossil.CharReady(port)) {
        GiveTimeSlice(p_, std::max(1, CountdownRemainingMs(p_.clock, countdown)));
        continue;
      }
      // Other results share OK's id: only a match that ends with the OK string counts.
      if (results_.TriggerFeed(p_.fossil.Receive(port)) != 0 && results_.HistoryEndsWith(ok_))
        acknowledged = true;
    }
  }
  p_.fossil.PurgeInput(port);
}

void ModemControl::ApplyFlow(int port) {
  ApplyFlowControl(p_.fossil, port, config_.CtsRts.get(), config_.XonXoffSend.get(),
                   config_.XonXoffRecv.get());
}

// Nothing is sent to the port unless Init answers with the signature. The buffers are purged after
// the line is set and DTR is up, so leftovers from before are gone when the caller starts.
bool ModemControl::OpenLine(int port, std::int32_t speed, int dataBits, char parity, int stopBits) {
  if (p_.fossil.Init(port) != kFossilSignature) return false;
  p_.fossil.SetLine(port, LineByte(speed, dataBits, parity, stopBits));
  p_.fossil.SetDtr(port, true);
  p_.fossil.PurgeOutput(port);
  p_.fossil.PurgeInput(port);
  ApplyFlow(port);
  return true;
}

void ModemControl::SetLineParameters(std::int32_t speed, int dataBits, char parity, int stopBits) {
  p_.fossil.SetLine(session_.port, LineByte(speed, dataBits, parity, stopBits));
  ApplyFlow(session_.port);
}

// Blocks for the whole 200 ms and leaves DTR high again, ready for the next command.
void ModemControl::DropDtr(int port) {
  p_.fossil.SetDtr(port, false);
  p_.clock.SleepMs(kDtrDropMs);
  p_.fossil.SetDtr(port, true);
}

// Pulses at least once, even without a carrier. The window is only for show: if it is refused, the
// hang-up goes on without it.
void ModemControl::HangUp() {
  const int port = session_.port;
  windows_.setup().CursorHide();
  Window w;
  const bool shown = windows_.OpenWindow(31, 11, 17, 3, "(HangUp)", 1, w);
  if (shown) {
    p_.console.WriteLn();
    p_.console.Write("  Disconnecting ");
  }
  int pulses = 0;
  bool givenUp = false;
  do {
    DropDtr(port);
    // The equality test sends the string at most once, after the third pulse. With a full second
    // of waiting between pulses, that is about 2.6 seconds after the start.
    if (++pulses == kPulsesBeforeHangupString && p_.fossil.Carrier(port))
      SendModemString(p_, port, TranslateModemString(config_.HangupString.str()));
    // A second between pulses, ended early by the carrier's fall or a key.
    Countdown wait;
    CountdownStart(p_.clock, kPulseWaitTenths, wait);
    while (p_.fossil.Carrier(port) && !CountdownExpired(p_.clock, wait)) {
      if (p_.keyboard.KeyPressed()) {
        const Key key = ReadKeyEx(p_);
        // A key other than Esc only cuts this wait short, so the next pulse comes sooner.
        givenUp = !key.extended && key.code == key::Esc;
        break;
      }
      GiveTimeSlice(p_, std::clamp(CountdownRemainingMs(p_.clock, wait), 1, kCarrierSliceMs));
    }
  } while (!givenUp && p_.fossil.Carrier(port));
  if (shown) windows_.CloseWindow(w);
  windows_.setup().CursorNormal();
}

void ModemControl::SendBreak(int port) {
  p_.fossil.Break(port, true);
  p_.clock.SleepMs(kBreakMs);
  p_.fossil.Break(port, false);
}

// The list works in hundreds: choosing 2400 returns 24 * 100.
std::int32_t ModemControl::ChooseSpeed(std::int32_t current, int x, int y) {
  PopupMenu menu;
  MenuInit(x, y, true, 0, nullptr, kColourSet, menu);
  MenuAdd("Speed", 0, 0, menukind::Title, nullptr, menu);
  MenuAdd("\xC4", 0, 0, menukind::Title, nullptr, menu);
  for (const SpeedItem& item : kSpeeds)
    MenuAdd(item.text, item.hotKey, item.hundreds, menukind::Command, nullptr, menu);
  MenuFinish(menu);
  MenuResetHighlights(menu);
  // For 2400 the match is at index 2, so item 4 is highlighted. A speed not in the list, such as
  // 4800, leaves the highlight where the reset put it.
  for (int i = 0; i < static_cast<int>(std::size(kSpeeds)); ++i)
    if (kSpeeds[i].hundreds == current / 100) menu.Current = kFirstSpeedItem + i;
  std::string typeAhead;
  const std::uint16_t chosen = MenuRun(windows_, 1, 1, typeAhead, menu);
  // Only an offered speed counts: a "#" number typed into the list is no choice.
  for (const SpeedItem& item : kSpeeds)
    if (item.hundreds == chosen) return chosen * 100;
  return current;
}

// Returns the current setting when the window cannot open, so a refused window changes nothing.
bool ModemControl::ChooseLineSetting(bool current8N1) {
  windows_.setup().CursorHide();
  Window w;
  if (!windows_.OpenWindow(22, 11, 34, 1, "(Toggle)", kColourSet, w)) return current8N1;
  PopupMenu menu;
  MenuInit(1, 1, false, 0, nullptr, kColourSet, menu);
  MenuAdd("Line settings:", 0, 0, menukind::Title, nullptr, menu);
  MenuAdd("~8N1", '8', k8N1, menukind::Command, nullptr, menu);
  MenuAdd("~7E1", '7', k7E1, menukind::Command, nullptr, menu);
  MenuFinish(menu);
  MenuResetHighlights(menu);
  // Item 0 is the title, so 8N1 is item 1 and 7E1 is item 2.
  menu.Current = current8N1 ? 1 : 2;
  std::string typeAhead;
  const std::uint16_t chosen = MenuRun(windows_, 1, 1, typeAhead, menu);
  windows_.CloseWindow(w);
  return chosen == k8N1;  // Esc gives 7E1 too
}

}  // namespace quillon
