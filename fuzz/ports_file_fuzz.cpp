// Random ports files through the parser and the writer the port mappings dialog uses: no
// entry may hold a line break, and writing back what was read changes nothing that parses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/port_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto entries = quillon::ParsePortsEntries(text);
  for (const auto& [key, value] : entries) {
    if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
    quillon::ParsePortSpec(value);
  }
  auto it = entries.find("LISTEN");
  const quillon::ModemSettings m =
      quillon::ParseModemSettings(it == entries.end() ? "" : it->second, text);
  if (m.listenPort < 0 || m.listenPort > 65535) std::abort();

  std::map<std::string, std::string> set;
  for (const auto& [key, value] : entries) set[key] = value;
  set["COM1"] = "modem";
  const std::string written = quillon::UpdatePortsFile(text, set);
  auto again = quillon::ParsePortsEntries(written);
  for (const auto& [key, value] : set)
    if (!value.empty() && again[key] != value) std::abort();
  return 0;
}
