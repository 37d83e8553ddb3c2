// The program object: owns one instance of every subsystem's state for the whole run and
// carries out start-up, the terminal loop and the shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/pending_features.h"
#include "base/session.h"
#include "base/trigger_set.h"
#include "config/config_file.h"
#include "config/menu_bar.h"
#include "config/setup_dialogs.h"
#include "core/capture.h"
#include "core/commands.h"
#include "emulation/emulations.h"
#include "iemsi/iemsi.h"
#include "keys/key_table.h"
#include "platform/platform.h"
#include "platform/scrollback.h"
#include "platform/utf8_line.h"
#include "screen/field.h"
#include "screen/log.h"
#include "screen/screen_setup.h"
#include "screen/utils.h"
#include "screen/window.h"
#include "serial/dialer.h"
#include "serial/modem_control.h"
#include "serial/phonebook.h"
#include "serial/phonebook_entry.h"
#include "transfer/macros.h"
#include "transfer/run_swapped.h"
#include "transfer/transfer.h"

namespace quillon {

inline constexpr const char* kVersion = "2.0";
inline constexpr const char* kFarewell = "Thanks for using Quillon 2.0!";
inline constexpr const char* kNoFossil = "The program couldn't find a fossil driver!";

class Quillon {
 public:
  Quillon(Platform& platform, CommandLine commandLine, std::string programDir);
  ~Quillon();
  Quillon(const Quillon&) = delete;
  Quillon& operator=(const Quillon&) = delete;

  // The whole run: start-up, the loop, the shutdown. A stop request that arrives in any
  // wait (StopUnwind) ends up here too: the line is hung up and the program shuts down in
  // order with exit code 0. Returns the exit code; `farewell` as for Shutdown.
  int Main(std::string& farewell);

  // Start-up in its fixed order. Returns -1 to go on, or the exit code of a fatal stop.
  int Startup();
  // The terminal loop until Quit (or a stop request from outside).
  void Run();
  // One turn of the loop; true when it handled a received byte or a key.
  bool Turn();
  // The orderly end. Returns the exit code; `farewell` gets the lines to print once the
  // host terminal is restored.
  int Shutdown(std::string& farewell);

  // Brings the session in line with the configuration; false when the line could not be
  // opened (the program then ends with exit code 1).
  [[nodiscard]] bool ApplyConfiguration(bool firstTime);

  // Asked once a turn, so a busy line cannot hold a stop off: a signal from outside
  // (SIGTERM, SIGHUP, SIGINT) or the loss of the terminal ends the program. Every wait
  // answers it through Idle::Wait.
  std::function<bool()> stopRequested;
  // Set once a stop request ended the run.
  bool stopped = false;
  // Set when a fatal stop happened inside a turn (no FOSSIL driver after a port change).
  int fatalExit = -1;

  SessionState& session() { return session_; }
  SessionLog& log() { return log_; }
  ScreenSetup& screen() { return screen_; }
  Configuration& config() { return config_; }
  Emulations& emulations() { return emu_; }
  CaptureFile& capture() { return capture_; }
  KeyTable& keys() { return keys_; }
  WindowManager& windows() { return windows_; }
  ModemControl& modem() { return modem_; }
  TriggerSet& emsiTriggers() { return emsi_; }
  TriggerSet& autodetectTriggers() { return autodetect_; }
  Iemsi& iemsi() { return iemsi_; }
  MenuBar& menus() { return menus_; }
  Commands& commands() { return commands_; }
  SetupDialogs& setupDialogs() { return setup_; }
  // Entry points of features that are filled in as they are built.
  PendingFeatures& pending() { return pending_; }
  // The phonebook entry dialled last (all zero before the first dial, and again when a
  // call comes up that the dialer did not make): its name, password, IEMSI record and
  // terminal type for the IEMSI login, the key macros and the transfers.
  PhonebookEntry& currentEntry() { return currentEntry_; }
  const PhonebookEntry& currentEntry() const { return currentEntry_; }
  Phonebook& phonebook() { return phonebook_; }
  Dialer& dialer() { return dialer_; }

 private:
  // What a received byte asks for beyond the screen: run after the byte is taken.
  struct ByteAction {
    bool captureError = false;
    std::uint8_t emsi = 0;      // id of a completed EMSI pattern
    std::uint8_t download = 0;  // protocol slot whose start string came in
    bool Any() const { return captureError || emsi != 0 || download != 0; }
  };
  static constexpr std::size_t kBurst = 8192;

  // The fatal message of a missing driver; a stop during its wait just ends the wait.
  // Afterwards the log and the farewell say which port was asked for and where from.
  void NoFossilBox(bool fromCommandLine);
  // An error box about a file: the message stays as it is, the log gets the file and the
  // system's reason beside it.
  void FileErrorBox(const char* message, const std::string& detail);
  void CarrierStep();
  // Shows, captures and watches one byte; true when action_ asks for something.
  bool TakeByte(std::uint8_t ch);
  // The one way received bytes take through the program: the emulation, the capture
  // file, the split-screen view and the reply hook, then the EMSI and protocol-autodetect
  // trigger sets, in this order for every byte. Takes the bytes up to the first one that
  // asks for an action (a completed trigger string, a capture error), leaving the action
  // in action_; returns how many it took.
  std::size_t TakeBlock(std::span<const std::uint8_t> bytes);
  // The part of TakeBlock before the trigger sets; stops after a capture error. Returns
  // how many bytes were shown.
  std::size_t ShowBlock(std::span<const std::uint8_t> bytes);
  // Shows, captures and watches a cell of a UTF-8 call, a cell at a time: the capture
  // file gets the character as it came.
  bool TakeCell(std::uint8_t ch, const LineChar& c, bool lastCell);
  // What TakeCell does once the cell is shown and captured: the split-screen view, the
  // reply hook and the trigger sets.
  bool WatchByte(std::uint8_t ch);
  // A block received on a UTF-8 call, decoded; it stops, like a burst, only between
  // characters. fromLine: the block is still on the line, and what was taken of it is
  // consumed there; otherwise it was taken already and goes through whole.
  bool ReceiveUtf8(std::span<const std::uint8_t> block, bool fromLine, bool& action);
  void RunByteAction();
  // The terminal area's cursor shown or hidden as its emulation has it.
  void TerminalCursor();
  void StatusTick();
  // The host terminal grew or shrank past 50 rows: the screen takes the lines that fit.
  void FitScreenToHost();
  bool ReceiveStep();
  // Takes what the line holds, up to a byte that asks for an action (action is then set
  // and the action left in action_) or a key; false when nothing was waiting.
  bool ReceiveBurst(bool& action);
  // The scrollback viewer, with the line still read underneath it.
  void ViewScrollback();
  bool KeyboardStep();
  void DoorwayKey();
  void NormalKey();
  void ExtendedKey(std::uint8_t scan);
  void SplitScreenShow(std::uint8_t ch);
  void Send(std::string_view s);
  void SendKeySequence(std::string_view s);
  void TerminalArea();
  // The entry the IEMSI login uses: the current one, or before any dial the default
  // IEMSI record with the session's terminal type.
  PhonebookEntry LoginEntry() const;
  int PortFromCommandLine() const;
  // Tells the line what a telnet board may ask: the terminal type and the window size.
  void TellLineAboutTerminal();
  // Points the feature hooks at the transfers, the browser and the external terminal.
  void AttachTransfers();
  int IdleBudgetMs();
  // Writes the phonebook when it changed; a failure leaves the old file and is logged.
  void SavePhonebook();

  Platform& p_;
  CommandLine cmd_;
  std::string programDir_;
  SessionState session_;
  SessionLog log_;
  ScreenSetup screen_;
  WindowManager windows_;
  Configuration config_;
  Emulations emu_;
  CaptureFile capture_;
  ModemControl modem_;
  KeyTable keys_;
  TriggerSet emsi_;
  TriggerSet autodetect_;
  Iemsi iemsi_;
  Swapper swapper_;
  MacroSet macros_;
  Transfers transfers_;
  PendingFeatures pending_;
  PhonebookEntry currentEntry_{};
  Scrollback scrollback_;
  ByteAction action_;      // of the last byte taken
  std::string fatalNote_;  // printed after a fatal stop, once the terminal is restored
  int turnsSinceClock_ = 0;
  bool quietTurn_ = true;
  MenuBar menus_;
  Commands commands_;
  FieldEditor fields_;
  SetupDialogs setup_;
  bool lineOpen_ = false;  // after the FOSSIL test of the start-up
  Phonebook phonebook_;
  Dialer dialer_;
  // A UTF-8 call's received bytes, and the character set the line was last told.
  Utf8LineDecoder utf8In_;
  bool lineUtf8_ = false;
};

}  // namespace quillon
