#include "core/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_read.h"
#include "screen/utils.h"

namespace quillon {

CaptureFile::~CaptureFile() {
  if (count_ > 0) Flush();
  CloseFile();
}

void CaptureFile::OpenFile() {
  CloseFile();
  // Append mode creates a missing file but never truncates one we merely failed to open.
  file_ = OpenForAppend(dos_.ResolveCase(name_));
  openErrno_ = file_ ? 0 : errno;
  // Our own buffer makes the blocks; stdio must not hold back bytes we count as written.
  if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

void CaptureFile::CloseFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void CaptureFile::CaptureOpen(const std::string& name, bool clean) {
  count_ = 0;
  name_ = name;
  active_ = true;
  error_ = 0;
  if (clean && FileExists(dos_, name) && !DeleteFiles(dos_, name)) SetError(kDeleteError, errno);
  OpenFile();
  // A file that cannot be opened (a read-only directory) is reported now, as a write
  // error would be, and not at some later byte. No name at all asks for no capture.
  if (name.empty()) {
    active_ = false;
  } else if (!file_) {
    SetError(kWriteError, openErrno_);
    active_ = false;
  }
}

void CaptureFile::SetError(std::int16_t code, int err) {
  error_ = code;
  errorText_ = name_ + ": " + std::strerror(err != 0 ? err : EIO);
}

bool CaptureFile::Write(const char* s, std::size_t n) {
  errno = file_ ? 0 : openErrno_;
  return file_ && std::fwrite(s, 1, n, file_) == n;
}

bool CaptureFile::Flush() {
  const int n = count_;
  count_ = 0;
  return Write(buffer_, static_cast<std::size_t>(n));
}

void CaptureFile::Append(const char* s, std::size_t n) {
  while (n > 0) {
    bool written = true;
    if (count_ == 0 && n >= kBufferSize) {
      // Whole blocks straight from the text, in one write.
      const std::size_t whole = n - n % kBufferSize;
      written = Write(s, whole);
      s += whole;
      n -= whole;
    } else {
      const std::size_t k = std::min(n, static_cast<std::size_t>(kBufferSize - count_));
      std::memcpy(buffer_ + count_, s, k);
      count_ += static_cast<int>(k);
      s += k;
      n -= k;
      if (count_ == kBufferSize) written = Flush();
    }
    if (written) continue;
    // Whatever reached the disk before stays; capturing stops until the next resume.
    SetError(kWriteError, errno);
    active_ = false;
    CloseFile();
    return;
  }
}

void CaptureFile::AddText(std::string_view text) {
  if (!active_ || text.empty()) return;
  if (text.find('\b') == std::string_view::npos) {
    Append(text.data(), text.size());
    return;
  }
  // A byte's text is short and cleaned on the stack; a block's text comes cleaned.
  char small[256];
  std::string large;
  char* clean = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    clean = large.data();
  }
  std::size_t n = 0;
  for (char c : text) {
    if (c != '\b')
      clean[n++] = c;
    else if (n > 0)
      --n;
  }
  Append(clean, n);
}

void CaptureFile::CapturePause() {
  if (count_ > 0 && !Flush()) SetError(kWriteError, errno);
  CloseFile();
  count_ = 0;
  active_ = false;
}

void CaptureFile::CaptureResume() {
  if (name_.empty()) return;
  active_ = true;
  OpenFile();
}

}  // namespace quillon
