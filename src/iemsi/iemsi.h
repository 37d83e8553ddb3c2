// The IEMSI login, the board information screen and the split-screen IEMSI chat, with the
// EMSI trigger set that recognises the board's control strings.
//
// The login and the chat read the line themselves while they run. Everything they read is
// bounded: the rest of an ISI line may be at most kMaxIsiLine bytes long and must arrive
// within kIsiTenths; a longer or slower one is dropped and the login goes on waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/session.h"
#include "base/trigger_set.h"
#include "config/config_record.h"
#include "iemsi/iemsi_packets.h"
#include "platform/platform.h"
#include "platform/utf8_line.h"
#include "screen/log.h"
#include "screen/utils.h"
#include "screen/window.h"
#include "serial/modem_control.h"
#include "serial/phonebook_entry.h"

namespace quillon {

// Ids of the EMSI trigger set, in the order they are added.
namespace emsi {
inline constexpr std::uint8_t Irq = 1;      // "**EMSI_IRQ": the board asks for a login
inline constexpr std::uint8_t Req = 2;      // "**EMSI_REQ": a mailer asks for EMSI
inline constexpr std::uint8_t Nak = 3;      // the board refused our last packet
inline constexpr std::uint8_t Ack = 4;      // an acknowledgement
inline constexpr std::uint8_t Isi = 5;      // the board's information packet follows
inline constexpr std::uint8_t Chat = 6;     // the board starts a chat
inline constexpr std::uint8_t EndChat = 7;  // the board ends the chat
}  // namespace emsi

void FillEmsiTriggers(TriggerSet& set);

inline constexpr std::size_t kMaxIsiLine = 2048;
inline constexpr std::int32_t kIsiTenths = 200;

enum class LoginResult { NotTried, Ok, Failed, Aborted };
struct LoginExchange;

class Iemsi {
 public:
  Iemsi(Platform& p, SessionState& session, const ConfigBlock& config, WindowManager& windows,
        SessionLog& log, ModemControl& modem, TriggerSet& emsi)
      : p_(p),
        session_(session),
        config_(config),
        windows_(windows),
        log_(log),
        modem_(modem),
        emsi_(emsi) {
    ResetRemoteInfo(remote);
  }

  // Logs in with the entry's IEMSI record (1..15; any other number does nothing), its
  // password and terminal type. Esc aborts, Alt-H hangs up.
  LoginResult IemsiLogin(const PhonebookEntry& entry);
  // The board's ID, name, location, operator and notice; waits for a key.
  void ShowIemsiInfo();
  // Until Esc or the board's end of chat; remoteStarted: the board asked for it.
  void IemsiChat(bool remoteStarted);

  IemsiRemoteInfo remote;
  // Once a second while the chat runs: the status line.
  std::function<void()> statusTick;
  // Asked while the line is busy (idle waits answer a stop by themselves): a stop from
  // outside unwinds the login and the chat (StopUnwind).
  std::function<bool()> stopRequested;

 private:
  void Send(std::string_view s);
  void SendPacket(LoginExchange& x);
  void LoginByte(std::uint8_t ch, LoginExchange& x);
  void LoginKey(LoginExchange& x);
  void SendAndShow(std::string_view s);
  bool ChatKey(const Key& k, bool remoteStarted, std::string& line);
  bool Stopping() const { return stopRequested && stopRequested(); }
  // An idle wait of at most maxMs (and at most a key slice).
  void IdleFor(int maxMs);

  Platform& p_;
  SessionState& session_;
  const ConfigBlock& config_;
  WindowManager& windows_;
  SessionLog& log_;
  ModemControl& modem_;
  TriggerSet& emsi_;
  Utf8LineDecoder chatIn_;  // what the board types in the chat of a UTF-8 call
};

}  // namespace quillon
