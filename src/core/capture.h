// The capture file ("scrollback buffer"): the clean text of everything received, written
// in blocks of 256 bytes. Errors wait in the record until the main loop fetches them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace quillon {

class CaptureFile {
 public:
  static constexpr int kBufferSize = 256;
  static constexpr std::int16_t kWriteError = -1;
  static constexpr std::int16_t kDeleteError = -2;

  explicit CaptureFile(const Dos& dos) : dos_(dos) {}
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // Starts capturing into `name` (a host path); with `clean` an old file is deleted first.
  // A file that cannot be opened is a write error at once: capturing stays off. An empty
  // name captures nothing, without an error.
  void CaptureOpen(const std::string& name, bool clean);
  // Appends text (of any length: a byte's or a whole block's); a backspace removes the
  // character before it within this text.
  void CaptureAdd(std::string_view text) {
    // The usual case, once per received byte: one plain character with room behind it.
    if (text.size() == 1 && active_ && text[0] != '\b' && count_ < kBufferSize - 1) {
      buffer_[count_++] = text[0];
      return;
    }
    AddText(text);
  }
  // Writes what is buffered and closes the file (before child programs and at shutdown).
  void CapturePause();
  // Reopens the file for appending after a pause.
  void CaptureResume();
  // 0, kWriteError or kDeleteError; the call clears it.
  std::int16_t CaptureTakeError() {
    const std::int16_t e = error_;
    error_ = 0;
    return e;
  }

  // The file and the system's reason behind the last error, for the log.
  const std::string& errorText() const { return errorText_; }

  bool active() const { return active_; }
  const std::string& name() const { return name_; }

 private:
  void AddText(std::string_view text);
  void OpenFile();
  void CloseFile();
  // Into the buffer, writing it whenever it is full (whole blocks of a long text straight);
  // a failed write stops capturing.
  void Append(const char* s, std::size_t n);
  bool Write(const char* s, std::size_t n);
  bool Flush();
  void SetError(std::int16_t code, int err);

  const Dos& dos_;
  char buffer_[kBufferSize];
  int count_ = 0;
  std::string name_;
  std::int16_t error_ = 0;
  bool active_ = false;
  std::FILE* file_ = nullptr;
  int openErrno_ = 0;  // why file_ could not be opened
  std::string errorText_;
};

}  // namespace quillon
