// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillon {

// A file's contents; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  explicit TempDir(std::string_view tag = "test") {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / ("quillon-" + std::string(tag) + "-XXXXXX"))
            .string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path = tmpl + "/";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a "/" behind it, so that names can be appended.
  std::string dir() const { return path.string(); }
  // The host path of a name in the directory.
  std::string File(std::string_view name) const { return dir() + std::string(name); }
  // Writes a file with the given contents ("x" by default).
  void Write(std::string_view name, std::string_view contents = "x") const {
    std::ofstream(File(name), std::ios::binary) << contents;
  }
  // A file's contents; empty when it cannot be read.
  std::string Read(std::string_view name) const { return ReadFile(File(name)); }
  bool Has(std::string_view name) const { return std::filesystem::exists(File(name)); }

  // Ends in "/" as well: path / "sub" and dir() + "sub" name the same file.
  std::filesystem::path path;
};

}  // namespace quillon
