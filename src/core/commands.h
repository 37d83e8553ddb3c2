// The dispatch of command codes (base/command_table.h). The menu bar and key definitions
// produce codes; DispatchCommand carries them out. Codes no group knows do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/command_table.h"
#include "base/pending_features.h"
#include "base/session.h"
#include "config/config_file.h"
#include "config/menu_bar.h"
#include "core/capture.h"
#include "emulation/emulations.h"
#include "keys/key_table.h"
#include "platform/platform.h"
#include "screen/log.h"
#include "screen/window.h"
#include "serial/modem_control.h"
#include "transfer/run_swapped.h"

namespace quillon {

inline constexpr char kBaseKeyFile[] = "QUILLON";

// What the commands act on; all of it owned by the program object.
struct CommandContext {
  Platform& platform;
  SessionState& session;
  Configuration& config;
  WindowManager& windows;
  Emulations& emulations;
  CaptureFile& capture;
  KeyTable& keys;
  SessionLog& log;
  ModemControl& modem;
  MenuBar& menus;
  Swapper& swapper;
  PendingFeatures& pending;
  const std::string& programDir;  // ends in "/"
};

class Commands {
 public:
  explicit Commands(CommandContext context) : c_(context) {}
  // The menus' handlers point here.
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  void DispatchCommand(std::uint16_t code);
  // Runs the blank-separated codes of list and leaves it empty.
  void RunCommandList(std::string& list);

  // The menu handlers, given the chosen item's code; typeAhead is the open menu's
  // type-ahead text. From a menu the command runs while the menus stay open (a yes to Quit
  // closes them); after the menus, the code goes into the type-ahead, so the bar closes
  // and returns it to the main loop.
  void RunFromMenu(std::uint16_t code, std::string& typeAhead);
  void RunAfterMenus(std::uint16_t code, std::string& typeAhead);
  // General and About run from the menu, Dial and Utils after it.
  void AttachMenuHandlers();

  // The name of the key defined as "@@", padded (or cut) to six characters.
  static std::string MenuKeyName(const KeyTable& keys);

  // The end of a call in the log: the STOP line, the online time since the carrier came
  // up, an empty line. The session then counts as offline, so no one logs it again.
  void LogCallEnd();

 private:
  void Dial(bool usePhonebook);
  void SelectTerminal();
  void SelectKeyboard();
  void AskQuit();
  void WipeScreen();
  void BrowseDirectory();
  void SwitchLines();
  void SplitScreenDebugging();
  void KeyboardReset();
  void Transfer(const std::function<void(int)>& start, int slot);
  void RunChild(const std::vector<std::string>& argv);
  void TerminalArea();
  void RedrawStatusLine();

  CommandContext c_;
};

}  // namespace quillon
