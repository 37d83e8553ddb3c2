// Driving the modem and the line: commands that wait for the modem's OK, the trigger set
// of the modem's result strings, opening and setting the line, DTR hang-up, break, and
// the speed and word-format pick lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/session.h"
#include "base/trigger_set.h"
#include "config/config_record.h"
#include "platform/platform.h"
#include "screen/window.h"

namespace quillon {

// What each modem result string means to the dialer (the ids in the result set).
namespace modemresult {
inline constexpr std::uint8_t Retry = 2;    // BUSY, OK, NO ANSWER, ERROR: wait, redial
inline constexpr std::uint8_t DropDtr = 3;  // VOICE, NO DIALTONE, NO CARRIER: redial now
inline constexpr std::uint8_t Connect = 4;  // CONNECT
inline constexpr std::uint8_t Ringing = 5;  // RINGING: keep waiting
}  // namespace modemresult

class ModemControl {
 public:
  ModemControl(Platform& p, SessionState& session, const ConfigRecord& config,
               WindowManager& windows)
      : p_(p), session_(session), config_(config), windows_(windows) {}

  // The modem-result set: built by LoadModemResults, fed by the dialer.
  TriggerSet& results() { return results_; }

  // Builds the result set from the configuration's result strings as they are now;
  // later edits take effect at the next start.
  void LoadModemResults();

  // Sends s (modem string language) and waits up to 2 seconds for the OK string; three
  // attempts at most. The line's input is purged afterwards.
  void ModemCommand(int port, std::string_view s);

  // Initialises the driver for port; false when no FOSSIL driver answers (the caller
  // reports "The program couldn't find a fossil driver!" and ends with exit code 1).
  // Then sets the line, raises DTR, purges both buffers and applies the flow control.
  [[nodiscard]] bool OpenLine(int port, std::int32_t speed, int dataBits, char parity,
                              int stopBits);
  // The line byte and the flow control on the session's port.
  void SetLineParameters(std::int32_t speed, int dataBits, char parity, int stopBits);
  // The session's word format as line parameters.
  void SetLineParameters(std::int32_t speed, bool eightN1) {
    SetLineParameters(speed, eightN1 ? 8 : 7, eightN1 ? 'N' : 'E', 1);
  }

  // DTR low for 200 ms.
  void DropDtr(int port);
  // Pulses DTR until the carrier is gone. A modem that ignores DTR gets the configured
  // Hangup string after three pulses; Esc gives up.
  void HangUp();
  // A break of 150 ms.
  void SendBreak(int port);

  // The speed pick list (its frame at column x, row y); the current speed when left
  // without a choice.
  std::int32_t ChooseSpeed(std::int32_t current, int x = 21, int y = 3);
  // The word-format pick list: true for 8N1. Leaving it with Esc gives 7E1.
  bool ChooseLineSetting(bool current8N1);

 private:
  void ApplyFlow(int port);

  Platform& p_;
  SessionState& session_;
  const ConfigRecord& config_;
  WindowManager& windows_;
  TriggerSet results_;
  std::string ok_;  // the OK string the result set was built with
};

}  // namespace quillon
