// Bracketed macros ("[BAUD]", "[DOWNDIR]" ...) replaced by session values. Two uses:
// text for the line (a key definition), expanded in place; and command lines of child
// programs, expanded straight into arguments, so that a value with blanks or quotes (a
// path, a name received from a board) is always one argument and never read as syntax.
// Values are inserted once and never searched again for macros.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/session.h"
#include "config/config_record.h"
#include "platform/dos.h"

namespace quillon {

struct Macro {
  std::string name;  // with its brackets, upper case: "[BAUD]"
  std::string value;
};
using MacroList = std::vector<Macro>;

// Every character from a "[" up to and including the next "]" in upper case.
void NormaliseBrackets(std::string& text);

// Each macro of the list replaced, without regard to case, in one pass over the text; the
// first name in the list that matches at a place wins. Text outside macros is kept as it
// is. The result is cut at 255 characters.
std::string ReplaceMacros(std::string_view text, const MacroList& macros);

// Splits a command line into arguments at blanks and tabs, double quotes grouping (and
// removed), with no shell. A macro (found without regard to case) is replaced by its
// value as literal text of the argument it stands in: blanks and quotes in a value do not
// split or group. An unquoted word that becomes empty is left out; "" gives an empty
// argument.
std::vector<std::string> SplitArguments(std::string_view commandLine, const MacroList& macros = {});

// The values of the macros outside a transfer, read from the session's records when asked.
class MacroSet {
 public:
  MacroSet(const SessionState& session, const ConfigRecord& config, const Dos& dos)
      : session_(session), config_(config), dos_(dos) {}

  // The password of the current phonebook entry; unset gives an empty value.
  std::function<std::string()> password;
  // The name of the capture file; unset gives an empty value.
  std::function<std::string()> captureName;

  // The full set in its fixed order: [BAUD] [REALBAUD] [FOSS] [COM] [DOWNDIR] [UPDIR]
  // [PASSWORD] [COMMSPEC] [EDITOR] [CAPTURE].
  MacroList FullSet() const;
  // The part of the full set a transfer command line gets: [BAUD] [REALBAUD] [FOSS] [COM]
  // [DOWNDIR]. The transfer adds its own ([ASKNAME], [UPFILE]) behind these.
  MacroList TransferSet() const;

  // A key definition for the line: bracket normalisation, then the full set (255 at most).
  void ExpandMacros(std::string& text) const;
  // A "$" key definition: the full set, split into program and arguments.
  std::vector<std::string> ExpandCommand(std::string_view commandLine) const;

 private:
  const SessionState& session_;
  const ConfigRecord& config_;
  const Dos& dos_;
};

}  // namespace quillon
