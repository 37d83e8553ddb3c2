// Defdump's reader: the input is the protocol file it is given (any length), the listing
// goes to a file. The listing is the heading and every whole record in file order; an
// incomplete last record is left out.
// Fuzz budget: runs=3000 max_len=8192
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "defdump/defdump.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const FuzzDir& dir = TheFuzzDir();
  dir.Write("Quillon.Pro", AsText(data, size));
  std::ostringstream messages;
  defdump::RunDefdump({dir.path() + "Quillon.Pro", dir.path() + "LIST.TXT"}, messages);
  const std::string listing = ReadRegularFile(dir.path() + "LIST.TXT", 1 << 24).data;
  if (listing.rfind(defdump::Heading(), 0) != 0) std::abort();
  std::string want = defdump::Heading();
  for (std::size_t at = 0; at + sizeof(ProtocolDef) <= size; at += sizeof(ProtocolDef)) {
    ProtocolDef p;
    std::memcpy(static_cast<void*>(&p), data + at, sizeof p);
    want += defdump::ListProtocol(p);
  }
  if (listing != want) std::abort();
  return 0;
}
