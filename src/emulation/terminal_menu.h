// The terminal-type menu: "Terminaltypes", a separator and the eight types, each with its
// hot key and the command number 900 + type. Built once; the terminal-type command, the
// setup dialog and the phonebook editor all pop up the same menu.
#pragma once

#include <cstdint>
#include <string>

#include "screen/menu.h"

namespace quillon {

class Emulations;

class TerminalMenu {
 public:
  TerminalMenu();

  // Makes the type's item the highlighted one; other values leave the menu as it is.
  void Mark(std::uint8_t type);
  PopupMenu& menu() { return menu_; }

 private:
  PopupMenu menu_;
};

// Pops the menu up at column 13, row 4 with the type highlighted (0: the current type).
// Returns the chosen type, or 0 when the menu is left with Esc. Selects nothing itself.
std::uint8_t RunTerminalMenu(WindowManager& wm, Emulations& emulations, std::string& typeAhead,
                             std::uint8_t highlight = 0);

}  // namespace quillon
