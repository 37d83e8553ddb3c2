// Random description lists, as a board's driver may leave them, through the import: it
// ends, removes the list, and every line it writes names a file of the directory itself
// with a description of at most 40 characters.
// Fuzz budget: runs=5000 max_len=2048
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browse/descriptions.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One scratch directory for the whole run, removed when the fuzzer exits.
  struct Scratch {
    std::string dir;
    Scratch() {
      char name[] = "/tmp/quillon-descriptions-fuzz-XXXXXX";
      dir = std::string(mkdtemp(name)) + "/";
      fs::create_directory(dir + "dl");
      for (const char* f : {"dl/A", "dl/b.zip", "dl/long name.txt", "outside"})
        std::ofstream(dir + f) << "x";
    }
    ~Scratch() { fs::remove_all(dir); }
  };
  static const Scratch scratch;
  const std::string dl = scratch.dir + "dl/";
  fs::remove(dl + quillon::kDescriptionFile);
  std::ofstream(dl + "0000ABCD.I01", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const quillon::Dos dos;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (quillon::CleanDescription(text).size() > size) std::abort();
  if (quillon::ImportDescriptions(dos, dl, "0000ABCD.I01", nullptr) != 0) std::abort();
  if (fs::exists(dl + "0000ABCD.I01")) std::abort();

  std::ifstream in(dl + quillon::kDescriptionFile, std::ios::binary);
  std::string line, name, description;
  while (std::getline(in, line)) {
    if (line.empty() || line.back() != '\r') std::abort();
    line.pop_back();
    if (!quillon::SplitDescriptionLine(line, name, description)) std::abort();
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) std::abort();
    if (description.size() > quillon::kDescriptionMax) std::abort();
  }
  return 0;
}
