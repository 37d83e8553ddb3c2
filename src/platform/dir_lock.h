// One Quillon at a time on a program directory: an exclusive flock() on the lock file in
// it, taken at start-up (and by an import) and held while the process lives. The system
// drops it when the process ends, however it ends, so a crash leaves nothing to clean up.
#pragma once

#include <string>

namespace quillon {

inline constexpr const char* kLockFileName = "Quillon.lck";

class DirLock {
 public:
  enum class Result {
    Locked,  // ours until the object goes
    InUse,   // another process holds it
    NoLock,  // the directory takes no lock file (read-only, say): nothing is held
  };

  DirLock() = default;
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

  // dir ends in '/'. Never waits.
  Result Acquire(const std::string& dir);

 private:
  int fd_ = -1;
};

}  // namespace quillon
