// The dialer: dials the phonebook's queue or a typed number, redials after busy and failed
// attempts, waits for the modem's result strings, and on a CONNECT takes over the
// connection's speed and error correction, the entry's terminal type and key file, writes
// the log and sounds the connect alarm.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "config/config_file.h"
#include "config/menu_bar.h"
#include "emulation/emulations.h"
#include "keys/key_table.h"
#include "platform/platform.h"
#include "screen/log.h"
#include "screen/window.h"
#include "serial/modem_control.h"
#include "serial/phonebook.h"

namespace quillon {

// The result states of one attempt; 2 to 5 are the ids of the modem-result set.
namespace dialstate {
inline constexpr std::uint8_t Waiting = 0, Retry = modemresult::Retry,
                              DropDtr = modemresult::DropDtr, Connected = modemresult::Connect,
                              Ringing = modemresult::Ringing, Aborted = 10;
}

// An attempt that brings no result string within this many seconds of the dial string
// ends as a failed call (DTR dropped, redialled at once), so a silent modem cannot hold
// the program. Modems give up on a call after their own wait (S7, 50 s by default on the
// virtual modem), well before.
inline constexpr int kResultWaitSeconds = 90;

struct DialerContext {
  Platform& platform;
  SessionState& session;
  Configuration& config;
  WindowManager& windows;
  Emulations& emulations;
  ModemControl& modem;
  MenuBar& menus;
  KeyTable& keys;
  SessionLog& log;
  Phonebook& phonebook;
  PhonebookEntry& current;  // the session's current entry
};

// The rest of a CONNECT line (" 2400/ARQ/V42BIS") taken apart.
struct ConnectReport {
  std::int32_t speed = 0;  // 0 when the line names none
  bool errorFree = false;  // a word of it occurs within the Error free string
};
ConnectReport ParseConnectLine(std::string rest, const std::string& errorFreeString);

// The command lines that "exec:" in a dial string makes the modem run (each up to the CR
// that ends its command); empty when there is none.
std::vector<std::string> ProgramsInDialString(const std::string& dialString);

class Dialer {
 public:
  explicit Dialer(DialerContext context) : c_(context) {}

  // The whole dialling run; true when a connection was made to an entry whose terminal
  // type is External.
  bool Dial(bool fromPhonebook);
  // Asks for a number and builds the manual entry; true when a number was given. A
  // leading "!" selects Predial 2, "@" Predial 3.
  bool ManualDial(PhonebookEntry& entry);
  // The siren for the given tenths of a second, or until a key.
  void ConnectAlarm(std::int32_t tenths);

  // Clears what the last IEMSI login learnt about the remote side (filled in by the
  // program object once the IEMSI login exists).
  std::function<void()> resetRemoteInfo;
  // Tells the line the terminal type chosen for the call (a telnet board asks for it).
  std::function<void()> terminalChanged;

  // Of the last run, for the caller and for tests.
  std::uint16_t tries = 0;
  bool errorFree = false;
  // Set when a run ends connected: the current entry is the one this call was made for.
  // The program object takes it back when it sees the carrier.
  bool callMade = false;

 private:
  // One attempt, from the modem reset to the result; returns the state.
  std::uint8_t Attempt(bool fromPhonebook, std::string& resultLine);
  std::uint8_t WaitForResult(std::string& resultLine);
  // The rest of the CONNECT line: up to a CR, or what came within 2 seconds.
  std::string ReadConnectLine();
  // Waits without reading keys; the screen stays up to date.
  void Pause(int ms);
  void ShowValue(int row, const std::string& text);
  void Connected(bool fromPhonebook, const Window& w);
  // A number from a phonebook that runs a program on this computer ("exec:") is shown and
  // asked about the first time in a run; false when the user said no.
  bool ProgramAllowed(const std::string& dialString);

  std::set<std::string> allowedPrograms_;  // command lines the user agreed to in this run

  DialerContext c_;
};

}  // namespace quillon
