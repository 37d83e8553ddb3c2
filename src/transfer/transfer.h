// Transfers through external protocol drivers: the command line of a protocol slot is
// expanded (the transfer macros, a file name asked from the user, the file or tagged files
// picked in the directory browser) straight into the driver's arguments, the driver runs
// with the line as its standard input and output (unless the slot closes the port for
// the driver to open itself) in the download or the upload directory, and afterwards the
// line is opened again, the trigger histories are cleared and, after a download, the
// description lists the driver left are imported.
//
// A value put into the command line (a path, a name) is always one argument and is never
// read as a macro or as shell syntax: a board cannot make the program run anything but
// the configured driver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/session.h"
#include "base/trigger_set.h"
#include "config/config_file.h"
#include "platform/platform.h"
#include "screen/log.h"
#include "screen/window.h"
#include "serial/modem_control.h"
#include "transfer/macros.h"
#include "transfer/run_swapped.h"

namespace quillon {

inline constexpr char kUploadListName[] = "UPLOAD.$T$";
inline constexpr char kCantStart[] =
    "Can't start this protocol due to insufficient or wrong information!";
// What a driver is handed at most, as the command line reads once expanded.
inline constexpr std::size_t kMaxDriverLine = 127;
inline constexpr char kNoDownloadDir[] = "The download directory doesn't exist!";
inline constexpr char kNoUploadDir[] = "The upload directory doesn't exist!";
inline constexpr char kLineTooLong[] = "The command line would be longer than 127 characters!";

struct TransferContext {
  Platform& platform;
  SessionState& session;
  Configuration& config;
  WindowManager& windows;
  SessionLog& log;
  ModemControl& modem;
  Swapper& swapper;
  const MacroSet& macros;
  TriggerSet& emsi;
  TriggerSet& autodetect;
  const std::string& programDir;  // ends in "/"
  // The status line, drawn by the program object.
  std::function<void()> drawStatusLine;
  // The line could not be opened again: the program must end with this exit code.
  std::function<void(int exitCode)> fatalStop;
  // The dialer's connect alarm for the tenths given, or until a key.
  std::function<void(std::int32_t tenths)> connectAlarm;
};

// A command line ready for its program: the text as it reads (shown on the screen) and
// the arguments it stands for.
struct PreparedCommand {
  std::string text;
  std::vector<std::string> args;
};

class Transfers {
 public:
  explicit Transfers(TransferContext context) : c_(std::move(context)) {}

  // Expands the transfer macros, "[ASKNAME]" and "[UPFILE]" of commandLine. False when
  // the user cancelled or the line would be too long (said in the error window).
  bool PrepareTransferCommand(std::string commandLine, bool batch, bool bidirectional,
                              PreparedCommand& out);

  // An existing directory, as a full path ending in "/"; empty after Esc.
  std::string AskDirectory(const std::string& preset, const std::string& title);
  // A file name without blanks; empty after Esc.
  std::string AskFileName(const std::string& title);

  // Slot 1..16.
  void StartDownload(int slot) { Start(slot, true, std::exchange(autodetected_, false)); }
  void StartUpload(int slot) { Start(slot, false, std::exchange(autodetected_, false)); }
  // The next download comes from the board's start string: a start that nothing follows
  // ends by itself.
  void NextFromAutodetection() { autodetected_ = true; }

  // The directory command: the browser on dir, without tagging; the pick is not used.
  void BrowseDirectory(const std::string& dir);

  // Logs a description stored after a download.
  void LogFileDescription(const std::string& name, const std::string& description);

  // The directory a download or an upload runs in: the configured one, or the current
  // directory when none is set.
  std::string DownloadDir() const;
  std::string UploadDir() const;

  TransferContext& context() { return c_; }

  // After a child that had the line: the line opened again as the session has it; false
  // when it cannot be (the program then ends).
  bool ReopenLine();
  void ClearTriggerHistories();

 private:
  void Start(int slot, bool download, bool autodetected);
  // " Ready... Press a key...", with the connect alarm when it is on (3 seconds at most);
  // it waits for the key.
  void ReadyPrompt();

  TransferContext c_;
  bool autodetected_ = false;
};

// What the transfer screen says about a driver that did not end with exit code 0 (a
// code above 128 is a signal that stopped it).
std::string DriverEndText(int exitCode);

// True when the program can be started: a path naming a file, or a name found in PATH.
bool DriverExists(const Dos& dos, const std::string& program);

}  // namespace quillon
