// What a protocol driver writes to its standard error, read as progress (a board's file
// names are in it): fed whole and in two pieces, the two readings agree, and what is kept
// stays within its bounds.
// Fuzz budget: runs=20000
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "transfer/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text = AsText(data, size);
  DriverProgress whole, split;
  whole.Feed(text);
  split.Feed(text.substr(0, size / 2));
  split.Feed(text.substr(size / 2));
  if (whole.name() != split.name() || whole.filesDone() != split.filesDone() ||
      whole.diskFull() != split.diskFull())
    std::abort();
  if (whole.name().size() > DriverProgress::kNameMax ||
      whole.messages().size() > DriverProgress::kMessagesKept ||
      whole.files().size() > DriverProgress::kFilesKept)
    std::abort();
  for (const std::string& m : whole.messages())
    if (m.size() > DriverProgress::kLineMax) std::abort();
  return 0;
}
