// The program object: owns one instance of every subsystem's state for the whole run and
// carries out start-up, the terminal loop and the shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/session.h"
#include "platform/platform.h"
#include "screen/log.h"
#include "screen/screen_setup.h"
#include "screen/utils.h"

namespace quillon {

inline constexpr const char* kVersion = "2.0";
inline constexpr const char* kFarewell = "Thanks for using Quillon 2.0!";
inline constexpr const char* kNoFossil = "The program couldn't find a fossil driver!";

class Quillon {
 public:
  Quillon(Platform& platform, CommandLine commandLine, std::string programDir);

  // Start-up in its fixed order. Returns -1 to go on, or the exit code of a fatal stop.
  int Startup();
  // The terminal loop until Quit (or a stop request from outside).
  void Run();
  // One turn of the loop; true when it handled a received byte or a key.
  bool Turn();
  // The orderly end. Returns the exit code; `farewell` gets the lines to print once the
  // host terminal is restored.
  int Shutdown(std::string& farewell);

  // Asked once a turn: a signal from outside (SIGTERM, SIGHUP, SIGINT) ends the program.
  std::function<bool()> stopRequested;

  SessionState& session() { return session_; }
  SessionLog& log() { return log_; }
  ScreenSetup& screen() { return screen_; }

 private:
  void CarrierStep();
  bool ReceiveStep();
  bool KeyboardStep();
  void DoorwayKey();
  void NormalKey();
  void Send(std::string_view s);
  void TerminalArea();
  int IdleBudgetMs();

  Platform& p_;
  CommandLine cmd_;
  std::string programDir_;
  SessionState session_;
  SessionLog log_;
  ScreenSetup screen_;
  bool offlineStart_ = false;
  bool quietStart_ = false;
};

}  // namespace quillon
