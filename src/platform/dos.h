// The DOS file services the program relies on, over POSIX: directory search with DOS
// wildcards and attribute masks, lookup of existing files without regard to case,
// attributes mapped to permissions, free space, environment, full paths.
// Paths are host paths ("/" separates); directories given with a trailing "/".
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

namespace dosattr {
inline constexpr std::uint8_t ReadOnly = 0x01, Hidden = 0x02, SysFile = 0x04, VolumeId = 0x08,
                              Directory = 0x10, Archive = 0x20, AnyFile = 0x3F;
}

namespace doserr {
inline constexpr int Ok = 0, FileNotFound = 2, PathNotFound = 3, AccessDenied = 5, NoMoreFiles = 18;
}

// DOS packed date (high word) and time (low word) of a Unix time, in local time; dates
// before 1980 give 1 Jan 1980.
std::uint32_t PackDosTime(std::time_t t);

struct DosSearch {
  // Result of the last successful FindFirst/FindNext.
  std::string name;  // host file name, whole
  std::uint8_t attr = 0;
  std::int64_t size = 0;
  std::uint32_t dosTime = 0;  // packed DOS date (high word) and time (low word)

  // Search state.
  std::vector<std::string> pending;
  std::string dir;
  std::string mask;
  std::uint8_t wanted = 0;
};

class Dos {
 public:
  // 0, or doserr::FileNotFound / PathNotFound / NoMoreFiles.
  int FindFirst(const std::string& pattern, std::uint8_t attr, DosSearch& s) const;
  int FindNext(DosSearch& s) const;

  // DOS wildcard match of a name against a mask ("*.*", "*.I??", "QUILLON.KEY"),
  // without regard to case; "*.*" matches names without a dot too.
  static bool WildcardMatch(const std::string& mask, const std::string& name);

  // The existing file or directory whose name equals path's last part without regard to
  // case (the directory part is taken as it is); path itself when none exists.
  std::string ResolveCase(const std::string& path) const;
  bool Exists(const std::string& path) const;

  int GetAttr(const std::string& path, std::uint8_t& attr) const;
  int SetAttr(const std::string& path, std::uint8_t attr) const;
  // Deletes a file; a read-only one is refused with AccessDenied, as on DOS.
  int Delete(const std::string& path) const;
  std::int64_t FreeSpace(const std::string& dir) const;  // bytes; -1 when unknown
  std::string GetEnv(const std::string& name) const;
  std::string FullPath(const std::string& path) const;  // absolute, "." and ".." removed
};

}  // namespace quillon
