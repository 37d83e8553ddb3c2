// Reading a whole small file the safe way: opened without blocking (a FIFO or a device
// cannot hold the program on a blank screen), taken only when it is a regular file, and
// read up to a limit (a file that never ends, such as /dev/zero behind a link, cannot
// fill the memory). Header-only, so Defdump, which links nothing else of the program,
// uses it too. Also a regular file kept open for reads at any offset (the archive
// viewer), and the opening of the files the program appends to (log, capture), which
// must not block either.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace quillon {

struct FileRead {
  bool ok = false;   // a regular file, opened and read
  int error = 0;     // errno when !ok; EINVAL for something that is no regular file
  std::string data;  // at most the limit
  bool cut = false;  // the file holds more than the limit
  // The system's reason for a failure, for the log.
  std::string Reason() const {
    if (ok) return {};
    if (error == EINVAL) return "not a regular file";
    return std::strerror(error);
  }
};

// Opens path for reading when it is a regular file: the descriptor, or -1 with error set
// (EINVAL for something that is no regular file). The open never waits.
inline int OpenRegularFile(const std::string& path, int& error, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    return -1;
  }
  return fd;
}

inline FileRead ReadRegularFile(const std::string& path, std::size_t limit) {
  FileRead r;
  struct stat st {};
  const int fd = OpenRegularFile(path, r.error, st);
  if (fd < 0) return r;
  const std::size_t want =
      st.st_size > 0 && static_cast<std::size_t>(st.st_size) < limit ? st.st_size : limit;
  r.data.resize(want);
  std::size_t got = 0;
  while (got < r.data.size()) {
    const ssize_t n = ::read(fd, r.data.data() + got, r.data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = errno;
      ::close(fd);
      r.data.clear();
      return r;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  r.data.resize(got);
  // A file that grew while we read, or a size the system does not know: one byte more
  // tells whether anything lies beyond the limit.
  char more;
  r.cut = got == limit && ::read(fd, &more, 1) == 1;
  ::close(fd);
  r.ok = true;
  return r;
}

// A regular file held open for reads at given offsets, so a reader that walks a file
// entry by entry opens it once. Only a regular file opens (as ReadRegularFile).
class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile() { Close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // 0, or the errno of the failure (EINVAL for something that is no regular file).
  int Open(const std::string& path) {
    Close();
    int error = 0;
    struct stat st {};
    fd_ = OpenRegularFile(path, error, st);
    size_ = fd_ < 0 ? 0 : static_cast<std::int64_t>(st.st_size);
    return fd_ < 0 ? error : 0;
  }
  bool IsOpen() const { return fd_ >= 0; }
  // The size when it was opened.
  std::int64_t Size() const { return size_; }
  // Up to n bytes from offset pos into buf: the count read, 0 past the end or on an error.
  std::size_t ReadAt(std::int64_t pos, void* buf, std::size_t n) const {
    std::size_t got = 0;
    while (fd_ >= 0 && pos >= 0 && got < n) {
      const ssize_t r = ::pread(fd_, static_cast<char*>(buf) + got, n - got,
                                static_cast<off_t>(pos + static_cast<std::int64_t>(got)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
  }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// Opens (or creates) path for appending, as fopen "ab" does, but without blocking: a FIFO
// with no reader fails (ENXIO) instead of holding the program. Null on failure, errno set.
inline std::FILE* OpenForAppend(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // Writes wait as usual once the file is open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "ab");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

}  // namespace quillon
