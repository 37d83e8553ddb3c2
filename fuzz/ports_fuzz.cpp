// Quillon.ports as the program reads it from the program directory, and every COM port
// looked up in it: whatever the lines hold, a lookup gives a known kind of port, and an
// exec port runs in the program directory.
// Fuzz budget: runs=5000
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "platform/port_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const FuzzDir& dir = TheFuzzDir();
  dir.Write("Quillon.ports", AsText(data, size));
  const PortMap map(dir.path(), [](const char*) -> const char* { return nullptr; });
  for (int port : {-1, 0, 1, 2, 7, 254, 255, 256}) {
    const PortSpec spec = map.Lookup(port);
    if (spec.kind == PortKind::Exec && spec.workDir != dir.path()) std::abort();
    if ((port < 0 || port > 254) && spec.kind != PortKind::None) std::abort();
  }
  for (const auto& [com, text] : ParsePortsFile(AsText(data, size))) ParsePortSpec(text);
  return 0;
}
