// The definitions of the extended keys, read from plain-text key files (".KEY") in the
// program directory: a base file ("QUILLON") and an extra file laid over it. Directives in
// the files become command codes in pendingCommands for the dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace quillon {

struct KeyName {
  const char* name;
  std::uint8_t scan;
};

inline constexpr int kKeyCount = 98;
// Index order matters: lookups by scan code and by definition take the first key found.
extern const std::array<KeyName, kKeyCount> kKeyNames;

class KeyTable {
 public:
  explicit KeyTable(const Dos& dos) : dos_(dos) {}

  // All keys undefined, directory set (ending in "/"), no current file.
  void KeyTableInit(std::string directory);
  // Frees the table and loads name (cut to 8) with its INCL file; nothing when name is the
  // file loaded last.
  void LoadBaseKeyFile(std::string_view name);
  // Lays name (cut to 8) over the table; nothing when it is the file loaded last.
  void LoadExtraKeyFile(std::string_view name);
  // Every key undefined. The table then holds no file, so the next load reads its file.
  void FreeKeyDefinitions();

  // The definition of the first key with that scan code; empty when there is none.
  std::string KeyDefinitionFor(std::uint8_t scan) const;
  // The name of the first key defined exactly as text; empty when none.
  std::string KeyNameWithDefinition(std::string_view text) const;

  const std::string& directory() const { return directory_; }
  const std::string& currentFile() const { return currentFile_; }
  // 0, or -1 when the last key file loaded did not open.
  int error() const { return error_; }

  // Command codes from directives, each followed by a blank; the caller runs and empties it.
  std::string pendingCommands;

 private:
  bool ReadKeyFile(bool base, std::string& include);
  void AddPendingCommand(int code);
  void ProcessLine(std::string line, bool base, std::string& include);

  const Dos& dos_;
  std::array<std::string, kKeyCount> definitions_;  // empty = undefined
  std::string directory_;
  std::string currentFile_;
  int error_ = 0;
};

}  // namespace quillon
