// Key scripts for the scripted keyboard: characters as they are, other keys by name in
// angle brackets: "abc<End><F3><Enter>". The names are the keys' own: <Enter> <Esc> <BS>
// <Tab> <^Y>, and the extended keys <Up> <Down> <Left> <Right> <PgUp> <PgDn> <Home> <End>
// <Ins> <Del> <F1> <F3> <F10> <^Left> <^Right> <^End>. An unknown name throws.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "scripted_keyboard.h"

namespace quillon {

inline void TypeKeys(ScriptedKeyboard& kb, std::string_view keys) {
  static const struct {
    std::string_view name;
    bool extended;
    std::uint8_t code;
  } kNames[] = {
      {"Enter", false, key::Enter},
      {"Esc", false, key::Esc},
      {"BS", false, key::Backspace},
      {"Tab", false, key::Tab},
      {"^Y", false, 25},
      {"Up", true, scan::Up},
      {"Down", true, scan::Down},
      {"PgUp", true, scan::PgUp},
      {"PgDn", true, scan::PgDn},
      {"Left", true, scan::Left},
      {"Right", true, scan::Right},
      {"Home", true, scan::Home},
      {"End", true, scan::End},
      {"Ins", true, scan::Ins},
      {"Del", true, scan::Del},
      {"F1", true, scan::F1},
      {"F3", true, scan::F3},
      {"F10", true, scan::F10},
      {"^Left", true, scan::CtrlLeft},
      {"^Right", true, scan::CtrlRight},
      {"^End", true, scan::CtrlEnd},
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '<') {
      kb.Type(static_cast<std::uint8_t>(keys[i]));
      continue;
    }
    const std::size_t end = keys.find('>', i);
    if (end == std::string_view::npos) throw std::invalid_argument(std::string(keys.substr(i)));
    const std::string_view name = keys.substr(i + 1, end - i - 1);
    bool found = false;
    for (const auto& n : kNames) {
      if (name != n.name) continue;
      n.extended ? kb.Extended(n.code) : kb.Type(n.code);
      found = true;
    }
    if (!found) throw std::invalid_argument(std::string(name));
    i = end;
  }
}

}  // namespace quillon
