// For fuzz targets that read files: one temporary program directory per process, and the
// input written into a file there, so the reader opens it exactly as the program does.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quillon {

class FuzzDir {
 public:
  // In memory where the system has it: saves and syncs then cost next to nothing.
  FuzzDir() {
    std::string tmpl = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/quillon-fuzz-XXXXXX"
                                                                 : "/tmp/quillon-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl + "/";
  }
  ~FuzzDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path_ + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void Remove(const std::string& name) const { ::unlink((path_ + name).c_str()); }

 private:
  std::string path_;
};

// The same directory for every run of the process.
inline const FuzzDir& TheFuzzDir() {
  static const FuzzDir dir;
  return dir;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace quillon
