/*
 * Finds bracketed names in a string and puts session values in their place. MacroAt does the
 * matching for both expanders: ReplaceMacros builds one string, SplitArguments a list of
 * arguments. MacroSet supplies names and values, collected afresh on each call, so a changed
 * setting shows at the next expansion.
 */
#include "transfer/macros.h"

#include "screen/utils.h"
#include "transfer/run_swapped.h"

namespace quillon {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The macro whose name stands at text[pos], compared without regard to case.
const Macro* MacroAt(std::string_view text, std::size_t pos, const MacroList& macros) {
  if (text[pos] != '[') return nullptr;
  for (const Macro& m : macros) {
    // Keeps the comparison below from reading past the end of the text.
    if (text.size() - pos < m.name.size()) continue;
    std::size_t i = 0;
    while (i < m.name.size() && Upper(text[pos + i]) == m.name[i]) ++i;
    if (i == m.name.size()) return &m;
  }
  return nullptr;
}

}  // namespace

// A "[" that is never closed upper-cases everything after it: "a[bc" becomes "a[BC".
void NormaliseBrackets(std::string& text) {
  bool inside = false;
  for (char& c : text) {
    if (c == '[') inside = true;
    if (inside) c = Upper(c);
    if (c == ']') inside = false;
  }
}

std::string ReplaceMacros(std::string_view text, const MacroList& macros) {
  text = text.substr(0, kMaxString);
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < kMaxString;) {
    if (const Macro* m = MacroAt(text, i, macros)) {
      out += m->value;
      i += m->name.size();
    } else {
      out += text[i++];
    }
  }
  // The loop checks the length only between steps, so the last value may run past the limit.
  if (out.size() > kMaxString) out.resize(kMaxString);
  return out;
}

std::vector<std::string> SplitArguments(std::string_view commandLine, const MacroList& macros) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (std::size_t i = 0; i < commandLine.size();) {
    if (const Macro* m = MacroAt(commandLine, i, macros)) {
      arg += m->value;
      // An empty value starts no argument by itself; inside quotes the opening quote has already
      // started one, and it stays as an empty argument.
      inArg = inArg || !m->value.empty();
      i += m->name.size();
      continue;
    }
    const char c = commandLine[i++];
    if (c == '"') {
      // Quotes may open in mid-word: -d"a b"c gives the single argument -da bc.
      quoted = !quoted;
      inArg = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

// [FOSS] counts ports from 0 and [COM] from 1, so port 0 gives "0" and "1".
MacroList MacroSet::FullSet() const {
  return {
      {"[BAUD]", IntToStr(session_.speed)},
      {"[REALBAUD]", IntToStr(session_.realSpeed)},
      {"[FOSS]", IntToStr(session_.port)},
      {"[COM]", IntToStr(session_.port + 1)},
      {"[DOWNDIR]", config_.DownloadDir.str()},
      {"[UPDIR]", config_.UploadDir.str()},
      {"[PASSWORD]", password ? password() : std::string()},
      // The command interpreter, as the shell command runs it.
      {"[COMMSPEC]", ShellProgram(dos_)},
      {"[EDITOR]", config_.EditorPath.str()},
      {"[CAPTURE]", captureName ? captureName() : std::string()},
  };
}

MacroList MacroSet::TransferSet() const {
  MacroList set = FullSet();
  // Depends on the order in FullSet: a macro inserted among the first five would push [DOWNDIR]
  // out.
  set.resize(5);
  return set;
}

void MacroSet::ExpandMacros(std::string& text) const {
  NormaliseBrackets(text);
  text = ReplaceMacros(text, FullSet());
}

std::vector<std::string> MacroSet::ExpandCommand(std::string_view commandLine) const {
  // No bracket normalisation here: host file names are case-sensitive, so only the macro
  // names themselves are matched without regard to case.
  return SplitArguments(commandLine, FullSet());
}

}  // namespace quillon
