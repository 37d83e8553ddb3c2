// Random files through archive detection, the listers and the viewer's pages, read from
// disk as the browser's "-" reads them. Byte 0 picks the file's shape (plain, a sparse
// 100 MB or 1 GB tail, a FIFO, a link to /dev/zero; fuzz_files.h), the rest is the file.
// No read outside a buffer; a plain file's listing ends within a bound of calls for its
// size; the viewer, paged through four times and then stopped, comes back with the screen
// as it was, whatever the file holds or however big it is.
//
// Fuzz budget: runs=1500 max_len=4096
#include <cstdint>
#include <cstdlib>
#include <string>

#include "browse/archive.h"
#include "browse/archive_viewer.h"
#include "fake_platform.h"
#include "fuzz_files.h"
#include "screen/screen_setup.h"
#include "screen/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  if (size < 1) return 0;
  const FuzzDir& dir = TheFuzzDir();
  const FuzzDir::Shape shape = ShapeOf(data[0]);
  dir.WriteShaped("file.arc", AsText(data + 1, size - 1), shape);
  const std::string path = dir.path() + "file.arc";

  ArchiveReader reader;
  const int rc = DetectArchive(path, reader);
  if ((rc == 0) != (shape != FuzzDir::Fifo && shape != FuzzDir::DevZero)) std::abort();
  if (rc == 0 && shape == FuzzDir::Plain) {
    const std::size_t bound = size / 10 + 4;
    std::size_t calls = 0;
    std::string line;
    while (!reader.atEnd) {
      NextArchiveLine(reader, line);
      if (++calls > bound) std::abort();  // a listing that does not end
    }
  }

  FakePlatform fp;
  ScreenSetup setup(fp.video, fp.console);
  WindowManager wm(fp.platform, setup);
  const std::string before = fp.video.Dump();
  for (const char* k = "\r\r\r\rS\r"; *k; ++k) fp.keyboard.Type(static_cast<std::uint8_t>(*k));
  ShowArchiveContents(wm, path);
  if (fp.video.Dump() != before) std::abort();
  return 0;
}
