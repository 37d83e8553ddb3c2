// The macro language of key definitions and child command lines. The input's first line
// is the text; the lines after it are macros, "[NAME]value". Replacing keeps the text
// within 255 characters; bracket normalisation changes no length; splitting a command
// line gives no more arguments than it has characters, and a value with no blank or
// quote in it never splits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transfer/macros.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = text.find('\n');
  const std::string line(text.substr(0, eol));
  MacroList macros;
  std::string_view rest = eol == std::string_view::npos ? "" : text.substr(eol + 1);
  while (!rest.empty() && macros.size() < 12) {
    const std::size_t end = rest.find('\n');
    const std::string_view m = rest.substr(0, end);
    const std::size_t close = m.find(']');
    if (close != std::string_view::npos && m[0] == '[') {
      std::string name(m.substr(0, close + 1));
      NormaliseBrackets(name);
      macros.push_back({name, std::string(m.substr(close + 1))});
    }
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
  }

  std::string normal = line;
  NormaliseBrackets(normal);
  if (normal.size() != line.size()) std::abort();
  if (ReplaceMacros(line, macros).size() > 255) std::abort();
  if (ReplaceMacros(normal, macros).size() > 255) std::abort();

  const std::vector<std::string> args = SplitArguments(line, macros);
  if (args.size() > line.size() + 1) std::abort();
  const std::vector<std::string> plain = SplitArguments(line);
  if (plain.size() > line.size()) std::abort();
  for (const std::string& a : plain)
    if (a.find('"') != std::string::npos) std::abort();  // quotes group and are removed
  return 0;
}
