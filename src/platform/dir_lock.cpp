/*
 * Holds an exclusive flock() through the open descriptor in fd_; closing it in the destructor
 * gives the lock up.
 */
#include "platform/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

DirLock::~DirLock() {
  if (fd_ >= 0) ::close(fd_);
}

DirLock::Result DirLock::Acquire(const std::string& dir) {
  if (fd_ >= 0) return Result::Locked;
  const std::string path = dir + kLockFileName;
  // Close-on-exec: a program started from Quillon must not keep the lock after it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // A lock file that may not be written can still be locked, as flock() needs no write access.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Result::NoLock;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Read before close(), which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Result::InUse : Result::NoLock;
  }
  fd_ = fd;
  return Result::Locked;
}

}  // namespace quillon
