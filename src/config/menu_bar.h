// The menu bar on the top screen line with its drop-downs, the two protocol menus with the
// protocol-autodetect trigger set, the IEMSI records menu and the terminal-type pick list.
// All menus are built once and live as long as this object; submenus point at members, so
// it is neither copied nor moved.
#pragma once

#include <cstdint>
#include <string>

#include "base/command_table.h"
#include "base/pending_features.h"
#include "base/trigger_set.h"
#include "config/config_file.h"
#include "screen/menu.h"
#include "screen/window.h"

namespace quillon {

// The value of "Don't use IEMSI" in the IEMSI records menu.
inline constexpr std::uint16_t kNoIemsi = 16;

class MenuBar {
 public:
  // autodetect: the protocol-autodetect set the main loop feeds; filled here.
  MenuBar(WindowManager& windows, Configuration& config, TriggerSet& autodetect,
          PendingFeatures& pending)
      : windows_(windows), config_(config), autodetect_(autodetect), pending_(pending) {}
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  // Every menu, empty protocol and IEMSI menus included; "~General" highlighted.
  void BuildMenus();
  // The bar with the type-ahead (cut to 20); the command code, 0 when nothing was chosen.
  std::uint16_t RunMenuBar(std::string typeAhead);
  // Both protocol menus and the autodetect set from the 16 slots. Protocols marked
  // ErrorFreeOnly are greyed and not detected unless the connection is error-free.
  void BuildProtocolMenus(bool errorFree);
  void BuildIemsiMenu();
  // A setup dialog, then the menus it feeds are rebuilt.
  void RunSetupDialog(int dialog);

  // Its ids are protocol slots.
  TriggerSet& autodetect() { return autodetect_; }

  PopupMenu bar, about, general, dial, transfer, utils, options;
  PopupMenu download, upload, iemsi;

 private:
  void OptionsAction(std::uint16_t code);

  WindowManager& windows_;
  Configuration& config_;
  TriggerSet& autodetect_;
  PendingFeatures& pending_;
};

}  // namespace quillon
