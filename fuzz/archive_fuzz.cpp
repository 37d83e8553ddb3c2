// Random files through archive detection and the listers: no read outside a buffer, and
// a listing that ends within a bound of calls for the file's size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browse/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One scratch file for the whole run, removed when the fuzzer exits.
  struct Scratch {
    std::string path;
    Scratch() {
      char name[] = "/tmp/quillon-archive-fuzz-XXXXXX";
      const int fd = mkstemp(name);
      if (fd >= 0) close(fd);
      path = name;
    }
    ~Scratch() { unlink(path.c_str()); }
  };
  static const Scratch scratch;
  const std::string& path = scratch.path;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  quillon::ArchiveReader reader;
  if (quillon::DetectArchive(path, reader) != 0) return 0;
  const std::size_t bound = size / 10 + 4;
  std::size_t calls = 0;
  std::string line;
  while (!reader.atEnd) {
    quillon::NextArchiveLine(reader, line);
    if (++calls > bound) std::abort();  // a listing that does not end
  }
  return 0;
}
