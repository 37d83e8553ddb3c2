// What an ATD dial string names: a telnet board, a raw TCP port, or an ssh login; phone
// numbers are looked up in the alias file.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {

struct DialTarget {
  enum class Kind { kTelnet, kRaw, kSsh };
  Kind kind = Kind::kTelnet;
  std::string host;
  int port = 23;  // ssh: 0 means ssh's own default
  std::string user;
};

inline constexpr const char* kAliasFileName = "Quillon.alias";

// The dial string after D without the tone/pulse letter, blanks, commas and a final ";".
std::string CleanDialString(const std::string& s);
// Only digits and the modifiers of a telephone number ("555-1234", "1 (800) 555 W 12").
bool IsPhoneNumber(const std::string& s);
// Looks `number` up in the text of an alias file: lines "number target", "#" or ";" start
// comments. Phone numbers match by their digits. Empty when there is no such line.
std::string LookupAlias(const std::string& aliasText, const std::string& number);

// The lines of an alias file taken apart once, for many look-ups (LookupAlias reads the
// whole text each time). The first line of a number counts, as in LookupAlias.
class AliasTable {
 public:
  AliasTable() = default;
  explicit AliasTable(const std::string& aliasText);
  std::string Lookup(const std::string& number) const;
  // A line added to the file after the text given to the constructor.
  void Add(const std::string& number, const std::string& target);

 private:
  std::unordered_map<std::string, std::string> byName_;    // numbers in lower case
  std::unordered_map<std::string, std::string> byDigits_;  // phone numbers by their digits
};
// "host", "host:port", "[v6]:port", "raw:host:port", "telnet:host", "ssh:user@host[:port]".
bool ParseDialTarget(const std::string& s, DialTarget& out);

// A local program as the far end of a call: "demo" runs the demo board at boardPath,
// "exec:COMMAND" runs COMMAND split into arguments at blanks (double quotes group them),
// never through a shell. dialString: the rest of the line after D, as typed. False when
// it names neither; argv is then empty.
bool ParseProgramTarget(const std::string& dialString, const std::string& boardPath,
                        std::vector<std::string>& argv);
// The demo board installed beside the running program ("quillon-board").
std::string DemoBoardPath();
// True when argv[0] is a program that can be started: a path to an executable file, or a
// name found on PATH.
bool ProgramExists(const std::string& program);

// Reads the alias file of the program directory, found without regard to case, up to
// kAliasFileLimit bytes (a text of that size may have been cut: never write it back).
inline constexpr std::size_t kAliasFileLimit = 1 << 20;
std::string ReadAliasFile(const std::string& programDir);

}  // namespace quillon
