// Pop-up menus: up to 20 items, either one below the other in a window (drop-downs, pick
// lists) or side by side on one line (the menu bar). Items can open submenus; a bar whose
// items are submenus is the menu bar with its drop-downs. A menu can be driven by a
// type-ahead text, so key macros and parent menus can feed it keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace quillon {

struct PopupMenu;

namespace menukind {
inline constexpr std::uint8_t Command = 0, Submenu = 1, Title = 3, Greyed = 4;
}

// Results besides the chosen value: Left and Right pressed in a vertical menu.
inline constexpr std::uint16_t kMenuLeft = 0xFF01, kMenuRight = 0xFF02;
inline constexpr std::size_t kMenuItems = 20;
inline constexpr std::size_t kTypeAheadMax = 20;

// Called instead of returning when a command item is chosen: it either acts itself (the
// menu stays open) or writes a command such as "#201" into the type-ahead.
using MenuCallback = std::function<void(std::uint16_t value, std::string& typeAhead)>;

struct MenuItem {
  std::string Text;  // at most 40 characters; "~" marks the hot letter
  std::uint8_t HotKey = 0;
  std::uint16_t Value = 0;
  std::uint8_t Kind = menukind::Command;
  std::uint8_t X = 0, Y = 0;  // 1-based, inside the menu's window or line
  bool Highlighted = false;
  PopupMenu* Submenu = nullptr;  // must outlive the parent's runs
};

struct PopupMenu {
  std::array<MenuItem, kMenuItems> Items;
  std::uint8_t SelectableCount = 0;
  std::uint8_t Count = 0;
  std::uint8_t Current = 0;
  std::uint8_t X = 1, Y = 1;
  std::uint8_t Width = 1, Height = 0;
  bool Vertical = true;
  std::uint16_t ValueBase = 0;
  quillon::Window Window;  // while a vertical menu is shown
  LineSave Line;           // while a bar is shown
  MenuCallback Callback;
  std::uint8_t ColourSet = 0;
};

void MenuInit(int x, int y, bool vertical, std::uint16_t valueBase, MenuCallback callback,
              int colourSet, PopupMenu& menu);
void MenuClear(PopupMenu& menu);
void MenuSetCallback(MenuCallback callback, PopupMenu& menu);
void MenuAdd(std::string_view text, std::uint8_t hotKey, std::uint16_t value, std::uint8_t kind,
             PopupMenu* submenu, PopupMenu& menu);
void MenuFinish(PopupMenu& menu);
void MenuResetHighlights(PopupMenu& menu);

// Runs the menu at offsets (ox, oy). Returns the chosen Value + ValueBase, 0 for Esc,
// kMenuLeft/kMenuRight, or the number after "#" in the type-ahead.
std::uint16_t MenuRun(WindowManager& wm, int ox, int oy, std::string& typeAhead, PopupMenu& menu);

}  // namespace quillon
