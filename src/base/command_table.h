// The command table: every action the menus and key definitions can ask for, one record
// each. A record is its command code (it converts to it, so `case cmd::Quit:` and
// `code == cmd::Quit` read as the number) together with what a menu shows for it.
// Codes are grouped by hundreds; key files name them by number ("#110"), so a code never
// changes. A menu item carries its command's code as its value.
//
// A new menu command: one record here, one line in its menu (config/menu_bar.cpp), and
// its case in Commands::DispatchCommand (core/commands.cpp).
#pragma once

#include <cstdint>

namespace quillon {

struct Command {
  std::uint16_t code;
  const char* text;  // the menu item, "~" before the hot letter; a name for key-only codes
  char hotKey;       // 0 for key-only codes
  constexpr operator std::uint16_t() const { return code; }
};

namespace cmd {

// The about menu.
inline constexpr Command About{1, "~About", 'A'};
inline constexpr Command Credits{2, "~Vantorix", 'V'};

// General.
inline constexpr Command Help{101, "~Help", 'H'};
inline constexpr Command IemsiInfo{102, "~IEMSI info", 'I'};
inline constexpr Command GeneralInfo{103, "~General info", 'G'};
inline constexpr Command SelectTerminal{104, "Select ~Terminal", 'T'};
inline constexpr Command SelectSpeed{105, "Select ~Speed", 'S'};
inline constexpr Command SelectLineSet{106, "Select ~Line set", 'L'};
inline constexpr Command SelectKeyboard{107, "Select ~Keyboard", 'K'};
inline constexpr Command SelectBackspace{108, "Select ~Backspace", 'B'};
inline constexpr Command StripBit8{109, "Strip bit ~8", '8'};
inline constexpr Command Quit{110, "~Quit", 'Q'};

// Dial.
inline constexpr Command Phonebook{201, "~Phonebook", 'P'};
inline constexpr Command ManualDial{202, "~Manual dial", 'M'};

// Transfers: the protocol slot follows the base (301-315 download, 316-330 upload). The
// sixteenth slot does not fit in 15 codes per direction; it gets codes of its own so that
// a download never turns into an upload of slot 1.
inline constexpr std::uint16_t DownloadBase = 300;
inline constexpr std::uint16_t UploadBase = 315;
inline constexpr std::uint16_t DownloadSlot16 = 331;
inline constexpr std::uint16_t UploadSlot16 = 332;

// Utils.
inline constexpr Command Hangup{401, "~Hangup call", 'H'};
inline constexpr Command Chat{402, "~Chat mode", 'C'};
inline constexpr Command WipeScreen{403, "~Wipe screen", 'W'};
inline constexpr Command Directory{404, "~Directory", 'D'};
inline constexpr Command ReinitModem{405, "~Re-init modem", 'R'};
inline constexpr Command Scrollback{406, "~Scrollback", 'S'};
inline constexpr Command SwitchCharset{407, "~UTF-8 / CP437", 'U'};  // the current call's

// Options: the setup dialogs (setupdialog:: numbers are the codes less 500).
inline constexpr std::uint16_t SetupBase = 500;
inline constexpr Command SetupPaths{501, "~Paths and files", 'P'};
inline constexpr Command SetupToggles{502, "~Toggles", 'T'};
inline constexpr Command SetupExternalTerminal{503, "~External terminal", 'E'};
inline constexpr Command SetupTermDefaults{504, "term. ~Defaults", 'D'};
inline constexpr Command SetupModemStrings{505, "modem ~Strings", 'S'};
inline constexpr Command SetupResultStrings{506, "~Result strings", 'R'};
inline constexpr Command SetupIemsiRecords{507, "~IEMSI records", 'I'};
inline constexpr Command SetupProtocolList{508, "trans~Fer options", 'F'};

// Key definitions only.
inline constexpr Command SwitchLines{901, "25/50 lines", 0};
inline constexpr Command Editor{902, "editor", 0};
inline constexpr Command Shell{903, "shell", 0};
inline constexpr Command EditCapture{904, "edit the capture file", 0};
inline constexpr Command DelAsBackspaceOff{905, "DEL as DEL", 0};
inline constexpr Command DelAsBackspaceOn{906, "DEL as backspace", 0};
inline constexpr Command StripBit8Off{907, "keep bit 8", 0};
inline constexpr Command StripBit8On{908, "strip bit 8", 0};
inline constexpr Command SendBreak{909, "send a break", 0};
inline constexpr Command SplitScreen{910, "split-screen debugging", 0};
inline constexpr Command KeyboardReset{911, "keyboard reset", 0};

}  // namespace cmd

}  // namespace quillon
