// Dialing lists come from outside: any bytes must give entries the modem can dial safely
// (a number never longer than its field, no option for ssh) and never touch an entry in use.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serial/phonebook_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  PhonebookImage image{};
  image.entries[3].Name = "kept";
  PhonebookEntry defaults{};
  defaults.Prefix = 1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ImportResult r = ImportDialingList(text, image, defaults, "");
  if (image.entries[3].Name.str() != "kept" || !image.entries[3].Number.empty()) std::abort();
  for (const PhonebookEntry& e : image.entries) {
    const std::string n = e.Number.str();
    if (n.find(' ') != std::string::npos || n.find("ssh:-") == 0) std::abort();
  }
  if (r.added + r.present + r.unsupported + r.noAddress + r.unusable + r.notAdded !=
      static_cast<int>(r.lines.size()))
    std::abort();
  return 0;
}
