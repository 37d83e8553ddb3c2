// The session log "Quillon.log" in the program directory: one line "> HH:MM:SS  text"
// per event, the file opened and closed for every line so it is complete at any stop.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text_console.h"

namespace quillon {

class SessionLog {
 public:
  SessionLog(const Clock& clock, TextConsole& console) : clock_(clock), console_(console) {}

  void SetDir(std::string programDir) { dir_ = std::move(programDir); }
  const std::string& dir() const { return dir_; }
  std::string FileName() const { return dir_ + "Quillon.log"; }

  // Appends one line; an empty text writes an empty line. On a failure shows
  // "\xFE Can't LOG anymore !!!" once and turns logging off.
  void WriteLog(std::string_view text);

  bool LogEnabled = true;

 private:
  const Clock& clock_;
  TextConsole& console_;
  std::string dir_;
};

}  // namespace quillon
