#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace quillon {

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a save replaces: a symbolic link is followed (through at most 40 links) to its
// target, so the link stays and the target gets the new contents. Empty for a loop.
std::string SaveTarget(const std::string& path) {
  std::string p = path;
  for (int links = 0; links <= 40; ++links) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return p;
    target.resize(static_cast<std::size_t>(n));
    p = target[0] == '/' ? target : p.substr(0, p.rfind('/') + 1) + target;
  }
  return {};
}

}  // namespace

bool ReplaceFile(const std::string& linkOrFile, const void* data, std::size_t size,
                 std::string& error) {
  const std::string path = SaveTarget(linkOrFile);
  if (path.empty()) {
    error = linkOrFile + ": " + std::strerror(ELOOP);
    return false;
  }
  const std::string temp = path + ".tmp";
  // A leftover from an interrupted save is removed; whatever else stands there (a link, a
  // directory) is never written through.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = temp + ": " + std::strerror(errno);
    return false;
  }
  // The new file keeps the permissions the user gave the old one.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  errno = 0;
  int err = 0;
  if (!WriteAll(fd, data, size) || ::fsync(fd) != 0) err = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    error = path + ": " + std::strerror(err);
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; failing to sync the directory loses nothing written.
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace quillon
