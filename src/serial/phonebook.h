// The phonebook: the 256 entries of "Quillon.DIR" in memory, the full-screen list with its
// keys, the entry editor, the password prompts, sorting and the dial queue the dialer
// walks (the tagged entries after the cursor, cyclically). An address too long for the
// 20 characters of a number is kept in the alias file under a short name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "config/config_file.h"
#include "config/menu_bar.h"
#include "emulation/emulations.h"
#include "platform/modem/dial_target.h"
#include "screen/window.h"
#include "serial/modem_control.h"
#include "serial/phonebook_entry.h"

namespace quillon {

inline constexpr char kPhonebookFileName[] = "Quillon.DIR";
// The longest address the entry editor takes for a number (kept in the alias file).
inline constexpr int kAddressMax = 79;

// What an unused entry becomes when it is first edited: the configured speed, terminal
// type and line setting, dialling prefix 1, IEMSI record 1.
PhonebookEntry NewEntry(const ConfigRecord& config);

// The typed answer (already in upper case) is the phonebook's password.
bool PhonebookPasswordMatches(const PhonebookHeader& header, const std::string& answer);

// A phonebook without a file: every entry has the new-entry defaults with ANSI BBS.
void FillNewPhonebook(PhonebookImage& image, const ConfigRecord& config);
// The demo board that comes with the program ("demo" on the virtual modem): the program
// puts it first into a phonebook that has no file yet, so a first call needs no set-up.
PhonebookEntry DemoBoardEntry(const ConfigRecord& config);

// A short name for an address too long for the 20 characters of a number: "bbs-" and the
// board's name in letters and digits, with "-2", "-3", ... when the alias file has it.
std::string NewAliasKey(const std::string& name, const AliasTable& aliases);

// Stable bubble sort by name in byte order; unused entries go last. Tags move with their
// entries.
void SortEntries(PhonebookEntry (&entries)[kPhonebookEntries]);

class Phonebook {
 public:
  // programDir (ending in "/") holds the key files the editor offers.
  Phonebook(WindowManager& windows, Configuration& config, MenuBar& menus, Emulations& emulations,
            ModemControl& modem, std::string programDir)
      : wm_(windows),
        config_(config),
        menus_(menus),
        emu_(emulations),
        modem_(modem),
        keysDir_(std::move(programDir)) {}
  Phonebook(const Phonebook&) = delete;
  Phonebook& operator=(const Phonebook&) = delete;

  PhonebookImage image{};
  std::uint16_t cursor = 0;  // the current entry, also the dial queue's position
  std::uint16_t top = 0;     // first entry shown in the list
  std::string fileName;
  bool changed = false;
  bool unlocked = false;

  // Reads the file (a short one leaves the rest empty; a missing one gives every entry
  // the new-entry defaults), clears all tags and asks for the password when there is one.
  void LoadPhonebook(const std::string& name);
  // Writes the image when it was changed, replacing the file as a whole. False when a
  // write failed (the old file is then still whole); saveError then says why.
  bool SavePhonebook();
  std::string saveError;
  // The image overwritten with zero bytes (at shutdown; it holds passwords).
  void WipeImage();

  // The list; true when the user chose an entry with a number, copied into entry.
  bool PhonebookScreen(PhonebookEntry& entry);
  // True when the phonebook is (now) unlocked.
  bool UnlockPhonebook();
  void SetPhonebookPassword();
  void EditEntry(int index);
  void SortPhonebook() { SortEntries(image.entries); }
  void ClearTags();

  // The next tagged entry after the cursor (cyclically; the entry at the cursor when none
  // is tagged) becomes the cursor and is copied into entry.
  void NextQueuedEntry(PhonebookEntry& entry);
  void UntagQueued() { image.entries[cursor].Tagged = false; }
  // The entry at the cursor gets today's "dd-Mon" as its last-called date.
  void StampLastCalled();

 private:
  int ListRows() const;  // entries shown at once
  void DrawList(const Window& w);
  void DrawLine(const Window& w, int index);
  void ShowComment(const Window& w);
  void MoveCursor(int step);
  void Help();
  void RemoveEntry();
  // A masked prompt of up to 20 characters in the open window; false after Esc. The
  // answer comes back in upper case.
  bool AskSecret(int x, int y, const char* label, std::string& answer);
  std::string IemsiName(int number) const;
  // The number, or the address behind it when that is too long for the number field.
  std::string ShownNumber(const PhonebookEntry& e) const;
  // A number typed in the editor; one longer than the field gets an alias.
  void SetNumber(PhonebookEntry& e, const std::string& number);
  // Moves the cursor to the next entry whose name or number holds a typed text.
  void Find();

  WindowManager& wm_;
  Configuration& config_;
  MenuBar& menus_;
  Emulations& emu_;
  ModemControl& modem_;
  std::string keysDir_;
  AliasTable aliases_;  // the alias file, read when the list opens
};

}  // namespace quillon
