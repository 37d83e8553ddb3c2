// The alias file as the virtual modem reads it from the program directory: the input's
// first line is the number dialled, the rest the file. A found address is a word of the
// file; an empty number finds nothing.
// Fuzz budget: runs=5000
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "platform/modem/dial_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const FuzzDir& dir = TheFuzzDir();
  const std::string_view text = AsText(data, size);
  const std::size_t eol = text.find('\n');
  const std::string number(text.substr(0, eol));
  dir.Write(kAliasFileName, eol == std::string_view::npos ? "" : text.substr(eol + 1));
  const std::string file = ReadAliasFile(dir.path());
  const std::string found = LookupAlias(file, number);
  if (!found.empty() && file.find(found) == std::string::npos) std::abort();
  if (number.empty() && !found.empty()) std::abort();
  DialTarget target;
  if (!found.empty()) ParseDialTarget(found, target);
  return 0;
}
