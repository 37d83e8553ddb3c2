// The small information windows: help text, general info, About, credits, birthday.
// Each waits for a key and puts the screen back.
#pragma once

#include <string>

#include "base/session.h"
#include "screen/log.h"
#include "screen/window.h"

namespace quillon {

inline constexpr char kHelpFileName[] = "Quillon.Hlp";

// "Quillon.Hlp" in programDir (which ends in "/"): its first 20 lines. When it cannot be
// read, the log (if given) gets the path and the reason beside the message.
void ShowHelp(WindowManager& wm, const std::string& programDir, SessionLog* log = nullptr);

// What the general info window shows besides the session.
struct GeneralInfo {
  std::string terminalName;  // the active emulation
  std::string keyFile;       // the additional key file, without ".KEY"
  std::string entryName;     // the current phonebook entry
};
void ShowGeneralInfo(WindowManager& wm, const SessionState& session, const GeneralInfo& info);

void ShowAbout(WindowManager& wm);
void ShowCredits(WindowManager& wm);
void ShowBirthday(WindowManager& wm);

}  // namespace quillon
