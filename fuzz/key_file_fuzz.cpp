// A key file as the program reads it: the input up to its first NUL is QUILLON.KEY, the
// rest EXTRA.KEY (which "%INCL EXTRA" in the first, or an extra load, brings in). The
// table keeps its limits: definitions of at most 200 characters, a menu key name of at
// most 6, pending commands of at most 255 characters made of whole codes.
// Fuzz budget: runs=3000
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "keys/key_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const FuzzDir& dir = TheFuzzDir();
  const std::string_view text = AsText(data, size);
  const std::size_t nul = text.find('\0');
  dir.Write("QUILLON.KEY", text.substr(0, nul));
  dir.Write("EXTRA.KEY", nul == std::string_view::npos ? "" : text.substr(nul + 1));
  const Dos dos;
  KeyTable keys(dos);
  keys.KeyTableInit(dir.path());
  keys.LoadBaseKeyFile("QUILLON");
  keys.LoadExtraKeyFile("EXTRA");
  for (int scan = 0; scan < 256; ++scan)
    if (keys.KeyDefinitionFor(static_cast<std::uint8_t>(scan)).size() > 200) std::abort();
  if (keys.KeyNameWithDefinition("@@").size() > 6) std::abort();
  const std::string& pending = keys.pendingCommands;
  if (pending.size() > 255 || pending.size() % 4 != 0) std::abort();
  for (std::size_t i = 0; i < pending.size(); i += 4)
    if (pending[i + 3] != ' ' || pending[i] != '9') std::abort();
  return 0;
}
