// Real board art for the benchmarks: every art file (*.ans) of bench/art/, in name order,
// one after the other, as boards send them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillon {

inline const std::string& ArtStream() {
  static const std::string art = [] {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(__FILE__).parent_path() / "art";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".ans") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
    }
    return all;
  }();
  return art;
}

// The art over and over, cut to `size` bytes.
inline std::string ArtFlood(std::size_t size) {
  const std::string& art = ArtStream();
  std::string s;
  s.reserve(size);
  while (s.size() < size) s.append(art, 0, std::min(art.size(), size - s.size()));
  return s;
}

}  // namespace quillon
