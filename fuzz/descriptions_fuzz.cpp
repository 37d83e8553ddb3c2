// Description lists, as a board's driver may leave them, and the description file beside
// them, read from disk as the program reads them after a download and in the browser.
// Input: byte 0 the list's shape, byte 1 the description file's (plain, a sparse 100 MB or
// 1 GB tail, a FIFO, a link to /dev/zero; fuzz_files.h), byte 2 where the rest splits
// into the description file's bytes and the list's. The import ends; it refuses files that
// are not regular and removes a list it took; every line it adds names a file of the
// directory itself, holds no control character and a description of at most 40
// characters, and there are at most 1000 of them.
//
// Fuzz budget: runs=3000 max_len=2048
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browse/descriptions.h"
#include "fuzz_files.h"

namespace fs = std::filesystem;

namespace {

struct NoWait final : quillon::Idle {
  void Wait(int) override {}
};

bool Regular(quillon::FuzzDir::Shape s) {
  return s != quillon::FuzzDir::Fifo && s != quillon::FuzzDir::DevZero;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  if (size < 3) return 0;
  const FuzzDir& dir = TheFuzzDir();
  const std::string dl = dir.path() + "dl/";
  static const bool made = [&] {
    fs::create_directory(dl);
    for (const char* f : {"dl/A", "dl/b.zip", "dl/long name.txt", "outside"}) dir.Write(f, "x");
    return true;
  }();
  (void)made;
  const FuzzDir::Shape listShape = ShapeOf(data[0]), fileShape = ShapeOf(data[1] >> 1);
  const bool haveFile = data[1] & 1;
  const std::string_view rest = AsText(data + 3, size - 3);
  const std::size_t split = std::min<std::size_t>(data[2], rest.size());
  dir.Remove("dl/" + std::string(kDescriptionFile));
  if (haveFile) dir.WriteShaped("dl/DESCRIPT.ION", rest.substr(0, split), fileShape);
  dir.WriteShaped("dl/0000ABCD.I01", rest.substr(split), listShape);

  const Dos dos;
  NoWait idle;
  std::error_code ec;
  const std::uintmax_t before =
      haveFile && Regular(fileShape) ? fs::file_size(dl + kDescriptionFile, ec) : 0;
  const int rc = ImportDescriptions(dos, idle, dl, "0000ABCD.I01", nullptr);
  const bool fine = Regular(listShape) && (!haveFile || Regular(fileShape));
  if ((rc == 0) != fine) std::abort();
  if (fine == fs::exists(dl + "0000ABCD.I01")) std::abort();

  // The browser's reading: bounded, whatever the file is.
  for (const auto& [name, description] : ReadDescriptions(dos, dl))
    if (name.size() + description.size() > 80) std::abort();
  if (!fine) return 0;

  std::ifstream in(dl + kDescriptionFile, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(before));
  std::string line, name, description;
  std::size_t added = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line.back() != '\r') std::abort();
    line.pop_back();
    if (++added > kListLinesMax) std::abort();
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<std::uint8_t>(c) < 32 || c == 127; }))
      std::abort();
    if (!SplitDescriptionLine(line, name, description)) std::abort();
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) std::abort();
    if (description.size() > kDescriptionMax) std::abort();
  }
  return 0;
}
