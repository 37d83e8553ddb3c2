// For fuzz targets that read files: one temporary program directory per process, and the
// input written into a file there, so the reader opens it exactly as the program does,
// also in the shapes a hostile file takes (huge, endless, never opening).
#pragma once

#include <sys/stat.h>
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

  // Writes name in a shape the program may meet in place of a file: the bytes as they
  // are; the bytes and then a hole up to 100 MB or 1 GB (a sparse file: nothing more is
  // written, reads give NUL bytes, so a run stays fast); a FIFO nobody writes to; a link
  // to /dev/zero.
  enum Shape { Plain, Sparse100M, Sparse1G, Fifo, DevZero };
  void WriteShaped(const std::string& name, std::string_view bytes, Shape shape) const {
    Remove(name);
    const std::string file = path_ + name;
    switch (shape) {
      case Fifo:
        if (::mkfifo(file.c_str(), 0600) != 0) std::abort();
        return;
      case DevZero:
        if (::symlink("/dev/zero", file.c_str()) != 0) std::abort();
        return;
      default:
        Write(name, bytes);
        if (shape == Sparse100M && ::truncate(file.c_str(), 100LL << 20) != 0) std::abort();
        if (shape == Sparse1G && ::truncate(file.c_str(), 1LL << 30) != 0) std::abort();
    }
  }

 private:
  std::string path_;
};

// The same directory for every run of the process.
inline const FuzzDir& TheFuzzDir() {
  static const FuzzDir dir;
  return dir;
}

// The shape a byte picks: half the values plain bytes, the rest one each of the others.
inline FuzzDir::Shape ShapeOf(std::uint8_t b) {
  static constexpr FuzzDir::Shape kShapes[8] = {
      FuzzDir::Plain,      FuzzDir::Plain,    FuzzDir::Plain, FuzzDir::Plain,
      FuzzDir::Sparse100M, FuzzDir::Sparse1G, FuzzDir::Fifo,  FuzzDir::DevZero};
  return kShapes[b & 7];
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace quillon
