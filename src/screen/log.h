// The session log "Quillon.log" in the program directory: one line "> HH:MM:SS  text"
// per event, the file opened and closed for every line so it is complete at any stop.
// Texts often carry what a board or a file sent (names, descriptions, packets): every
// control character in them is written in caret form ("^[" for ESC), so no line can hold
// a raw escape sequence or break into two, whoever the caller.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/text_console.h"

namespace quillon {

class SessionLog {
 public:
  SessionLog(const Clock& clock, TextConsole& console, const Dos& dos)
      : clock_(clock), console_(console), dos_(dos) {}
  // With the program's own Dos services.
  SessionLog(const Clock& clock, TextConsole& console)
      : clock_(clock), console_(console), dos_(ownDos_) {}
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  void SetDir(std::string programDir) { dir_ = std::move(programDir); }
  const std::string& dir() const { return dir_; }
  // The log file: an existing one of another case is used.
  std::string FileName() const { return dos_.ResolveCase(dir_ + "Quillon.log"); }

  // Appends one line, its control characters in caret form, cut to 255 characters; an
  // empty text writes an empty line. On a failure shows
  // "\xFE Can't LOG anymore !!!" once and turns logging off.
  void WriteLog(std::string_view text);

  bool LogEnabled = true;

 private:
  const Clock& clock_;
  TextConsole& console_;
  Dos ownDos_;
  const Dos& dos_;
  std::string dir_;
};

}  // namespace quillon
