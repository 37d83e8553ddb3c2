// Phonebook entries as end-to-end tests put them into a home, as files or typed into the
// entry editor.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

#include "serial/phonebook_entry.h"
#include "tmux_harness.h"

namespace quillon::e2e {

// An entry in use with the usual settings: 2400 8N1, Predial 1, IEMSI record 1, ANSI BBS.
inline PhonebookEntry TestEntry(const std::string& name, const std::string& number) {
  PhonebookEntry e{};
  e.Name = name;
  e.Number = number;
  e.Speed = 2400;
  e.Is8N1 = true;
  e.Prefix = 1;
  e.IemsiNumber = 1;
  e.Terminal = 3;
  return e;
}

// A record image written as a file (Quillon.DIR, Quillon.EMS).
inline void WriteImageFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), size);
}

// A phonebook image written as the home's Quillon.DIR.
inline void WritePhonebook(const std::string& home, const PhonebookImage& image) {
  WriteImageFile(home + "Quillon.DIR", &image, sizeof image);
}

// In a running program: the phonebook (Alt-D), then E on the entry at the cursor. False when
// the editor did not open.
inline bool OpenEntryEditor(TmuxSession& s) {
  s.Key("M-d");
  if (!s.WaitFor("(Phonebook)")) return false;
  s.Type("e");
  return s.WaitFor("Press [ESC] to leave..");
}

// In a running program: the entry editor opened on the entry at the cursor, its name and
// number typed, each ended with Enter; the editor stays open. False when it did not open.
inline bool TypeNewEntry(TmuxSession& s, const std::string& name, const std::string& number) {
  if (!OpenEntryEditor(s)) return false;
  s.Key("Enter");
  s.Type(name);
  s.Key("Enter");
  s.Key("Enter");
  s.Type(number);
  s.Key("Enter");
  return true;
}

// In a running program: the phonebook (Alt-D), once it shows `row`, Enter on the first entry,
// up to "Connection. Press a key to continue.." (the key not yet pressed). False when a step
// does not show in time.
inline bool DialFirstEntry(TmuxSession& s, const std::string& row, int timeoutMs = 10000) {
  s.Key("M-d");
  if (!s.WaitFor(row)) return false;
  s.Key("Enter");
  return s.WaitFor("Connection. Press a key to continue..", timeoutMs);
}

}  // namespace quillon::e2e
