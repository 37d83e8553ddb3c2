// The eight terminal types and the four hooks through which the main loop drives the
// current emulation. One Emulations object holds the state of all of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "emulation/ansi.h"
#include "emulation/avatar.h"
#include "emulation/music.h"
#include "emulation/terminal_menu.h"
#include "emulation/vt100.h"
#include "emulation/vt52.h"
#include "platform/platform.h"

namespace quillon {

using TerminalType = std::uint8_t;

namespace terminal {
inline constexpr TerminalType Debug = 1, Tty = 2, AnsiBbs = 3, Ansi = 4, Avatar = 5, Vt100 = 6,
                              Vt52 = 7, External = 8;
}

// What the program shows and tells for one terminal type.
struct TerminalTypeInfo {
  const char* name;        // 9 characters, blank-padded: status line, information screen
  const char* label;       // the menu item, "~" before the hot letter
  char hotKey;             // the menu's hot key
  const char* telnetName;  // the terminal type a telnet board is told
};

// Indexed by type; entry 0 stands for a value that is no type.
inline constexpr TerminalTypeInfo kTerminalTypes[9] = {
    {"         ", "", 0, "ANSI"},
    {"DEBUG    ", "~Debug", 'D', "DUMB"},
    {"TTY      ", "~TTY", 'T', "DUMB"},
    {"ANSI BBS ", "ANSI ~BBS", 'B', "ANSI"},
    {"ANSI     ", "~ANSI", 'A', "ANSI"},
    {"AVATAR/0+", "a~Vatar/0+", 'V', "ANSI"},
    {"VT100    ", "VT~100", '1', "VT100"},
    {"VT52 (?) ", "VT~52 (!)", '5', "VT52"},
    {"EXTERNAL ", "~External", 'E', "ANSI"},
};
inline constexpr const TerminalTypeInfo& TerminalInfo(std::uint8_t type) {
  return kTerminalTypes[type >= 1 && type <= 8 ? type : 0];
}
inline constexpr std::uint16_t kTerminalMenuBase = 900;  // command number = 900 + type

class Emulations {
 public:
  explicit Emulations(Platform& p);

  // Resets the music player and the target emulation and installs its hooks; types 1, 2
  // and 8 keep some of the hooks installed before. Does not clear the screen.
  void SelectEmulation(TerminalType type);
  // Resets the music player; every remote bell (and ANSI music) on or off.
  void SetRemoteBell(bool enabled);
  TerminalType current() const { return current_; }
  const char* CurrentName() const { return TerminalInfo(current_).name; }
  // The cursor of the terminal area is hidden: the current emulation speaks ANSI and the
  // host hid it.
  bool TerminalCursorHidden() const {
    return (current_ == terminal::Ansi || current_ == terminal::AnsiBbs ||
            current_ == terminal::Avatar) &&
           ansi_.CursorHidden();
  }

  // The hooks.
  void EmuPutChar(std::uint8_t b) {
    if (putChar_ == Unit::Ansi) {  // the most common ones ahead of the rest
      ansi_.PutChar(b);
      return;
    }
    if (putChar_ == Unit::Avatar) {
      avatar_.PutChar(b);
      return;
    }
    switch (putChar_) {
      case Unit::Ansi:
        ansi_.PutChar(b);
        return;
      case Unit::Avatar:
        avatar_.PutChar(b);
        return;
      case Unit::Vt100:
        vt100_.PutChar(b);
        return;
      case Unit::Vt52:
        vt52_.PutChar(b);
        return;
      case Unit::Tty:
        TtyPutChar(b);
        return;
      case Unit::Debug:
        DebugPutChar(b);
        return;
      case Unit::None:
        return;
    }
  }
  // The block interface of the receive step: bytes from the front of `bytes` (not empty)
  // as EmuPutChar takes them one at a time. Returns how many were taken, at least one:
  // all, or fewer where the hooks have something to hand over first (a reply, a capture
  // text that is full, an AVATAR command). EmuCaptureText then holds the text of all the
  // bytes taken, each byte's backspaces already applied within its own text.
  std::size_t EmuPutBlock(std::span<const std::uint8_t> bytes) {
    if (putChar_ == Unit::Ansi) return ansi_.PutBlock(bytes.data(), bytes.size());
    if (putChar_ == Unit::Avatar) return avatar_.PutBlock(bytes.data(), bytes.size());
    EmuPutChar(bytes[0]);
    return 1;
  }
  // The clean text since the last call (at most 255 bytes), readable until the next byte.
  std::string_view EmuCaptureText() {
    if (capture_ == Unit::Ansi) return ansi_.CaptureText();
    if (capture_ == Unit::Avatar) return avatar_.CaptureText();
    switch (capture_) {
      case Unit::Ansi:
        return ansi_.CaptureText();
      case Unit::Avatar:
        return avatar_.CaptureText();
      case Unit::Vt100:
        return vt100_.CaptureText();
      case Unit::Vt52:
        return vt52_.CaptureText();
      default:
        return {};
    }
  }
  bool EmuReplyPending() const {
    if (replyPending_ == Unit::Ansi) return ansi_.ReplyPending();
    if (replyPending_ == Unit::Avatar) return avatar_.ReplyPending();
    switch (replyPending_) {
      case Unit::Ansi:
        return ansi_.ReplyPending();
      case Unit::Avatar:
        return avatar_.ReplyPending();
      case Unit::Vt100:
        return vt100_.ReplyPending();
      case Unit::Vt52:
        return vt52_.ReplyPending();
      default:
        return false;
    }
  }
  std::string EmuTakeReply();
  // What a PC key word sends in the current emulation when that has a keyboard of its own
  // (VT100), else empty: the key file's definition counts. takenByCommand: the key file
  // gives the key one of the program's commands.
  std::string EmuKeySequence(std::uint16_t word, bool takenByCommand) const {
    return current_ == terminal::Vt100 ? vt100_.KeySequence(word, takenByCommand) : std::string();
  }

  AnsiEmulation& ansi() { return ansi_; }
  AvatarEmulation& avatar() { return avatar_; }
  Vt100Emulation& vt100() { return vt100_; }
  Vt52Emulation& vt52() { return vt52_; }
  MusicPlayer& music() { return music_; }
  // Bells and tunes.
  RemoteSound& sound() { return sound_; }
  // Built once; SelectEmulation marks the current type in it.
  TerminalMenu& terminalMenu() { return terminalMenu_; }

  // Shared by Debug and TTY.
  bool ttyBellSilenced = false;

 private:
  enum class Unit : std::uint8_t { None, Debug, Tty, Ansi, Avatar, Vt100, Vt52 };

  void TtyPutChar(std::uint8_t b);
  void DebugPutChar(std::uint8_t b);

  Platform& p_;
  RemoteSound sound_;
  MusicPlayer music_;
  AnsiEmulation ansi_;
  AvatarEmulation avatar_;
  Vt100Emulation vt100_;
  Vt52Emulation vt52_;
  TerminalMenu terminalMenu_;

  TerminalType current_ = terminal::Ansi;
  Unit putChar_ = Unit::Ansi;
  Unit capture_ = Unit::Ansi;
  Unit replyPending_ = Unit::None;
  Unit takeReply_ = Unit::Ansi;
};

}  // namespace quillon
