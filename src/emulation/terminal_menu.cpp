/*
 * Builds one popup menu of terminal types and reuses it for each run: the wanted type is marked,
 * the menu runs, and the command number it returns is turned back into a type.
 */
#include "emulation/terminal_menu.h"

#include "emulation/emulations.h"

namespace quillon {

namespace {
// Items 0 and 1 are the title and the separator.
constexpr int kFirstTypeItem = 2;
}  // namespace

TerminalMenu::TerminalMenu() {
  MenuInit(13, 4, true, kTerminalMenuBase, nullptr, 1, menu_);
  MenuAdd("Terminaltypes", 0, 0, menukind::Title, nullptr, menu_);
  MenuAdd("\xC4", 0, 0, menukind::Title, nullptr, menu_);
  for (TerminalType t = terminal::Debug; t <= terminal::External; ++t)
    MenuAdd(TerminalInfo(t).label, static_cast<std::uint8_t>(TerminalInfo(t).hotKey), t,
            menukind::Command, nullptr, menu_);
  MenuFinish(menu_);
}

void TerminalMenu::Mark(std::uint8_t type) {
  if (type < terminal::Debug || type > terminal::External) return;
  // The menu outlives each run, so the previous mark has to go first.
  MenuResetHighlights(menu_);
  // Types count from 1 and items from 0: type 3 is item 4.
  menu_.Current = static_cast<std::uint8_t>(kFirstTypeItem + type - 1);
  menu_.Items[menu_.Current].Highlighted = true;
}

std::uint8_t RunTerminalMenu(WindowManager& wm, Emulations& emulations, std::string& typeAhead,
                             std::uint8_t highlight) {
  TerminalMenu& tm = emulations.terminalMenu();
  tm.Mark(highlight != 0 ? highlight : emulations.current());
  PopupMenu& m = tm.menu();
  m.X = 13;
  m.Y = 4;
  const std::uint16_t chosen = MenuRun(wm, 1, 1, typeAhead, m);
  // With base 900, 903 gives type 3; a result outside the range, 900 itself included, counts as no
  // choice.
  if (chosen > kTerminalMenuBase && chosen <= kTerminalMenuBase + terminal::External)
    return static_cast<std::uint8_t>(chosen - kTerminalMenuBase);
  return 0;
}

}  // namespace quillon
