// The transfer window: a protocol driver runs while the program watches it. What the
// driver writes to its standard error (a pseudo-terminal of the program's, never the host
// terminal) is read as progress (DriverProgress) and drawn as CP437 glyphs: the file being
// moved, bytes done of the total, the rate, the time spent and left, a bar, a line per
// file done and the driver's last messages. Where the driver reports no byte figures, the
// bytes it has read (download) or written (upload) stand in for them.
//
// Esc or Ctrl-X stops the transfer: the driver is ended and the line gets eight CAN bytes,
// the cancel of XMODEM, YMODEM and ZMODEM. A download started by autodetection that has
// not begun within kFalseStartSeconds is ended the same way. Every wait answers a stop
// request and the loss of the terminal (the driver is ended then too).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/window.h"
#include "transfer/progress.h"
#include "transfer/run_swapped.h"

namespace quillon {

inline constexpr int kFalseStartSeconds = 5;
inline constexpr int kCancelBytes = 8;
inline constexpr char kTransferAborted[] = "Transfer aborted";
inline constexpr char kStopKeys[] = " Esc or Ctrl-X stops the transfer ";

struct DriverRun {
  std::vector<std::string> argv;  // the driver and its arguments
  ChildOptions options;           // where it runs, and the port whose line it gets
  bool download = true;
  bool autodetected = false;  // started by the board's start string
};

enum class RunEnd { Done, Aborted, FalseStart, Failed, NotStarted };

struct RunOutcome {
  RunEnd end = RunEnd::NotStarted;
  std::string words;  // how it ended, as the window and the log say it
  int exitCode = 0;
};

class TransferWindow {
 public:
  TransferWindow(Platform& p, WindowManager& wm) : p_(p), wm_(wm) {}
  ~TransferWindow() { Close(); }
  TransferWindow(const TransferWindow&) = delete;
  TransferWindow& operator=(const TransferWindow&) = delete;

  // Opens the window, runs the driver until it ends, and says how it ended; the window
  // stays open until Close(). NotStarted: the driver could not be started (nothing said).
  RunOutcome Run(const DriverRun& run);
  void Close();

  const DriverProgress& progress() const { return progress_; }

 private:
  void Draw(bool running);
  void Row(int row, const std::string& text, std::uint8_t attr);
  RunOutcome Outcome(const DriverRun& run, RunEnd stopped, int exitCode) const;

  Platform& p_;
  WindowManager& wm_;
  Window w_;
  DriverProgress progress_;
  std::int64_t startMs_ = 0;
  std::int64_t lineBytes_ = 0;  // what the driver read or wrote, where it reports nothing
};

// "00:01:05" for 65 seconds.
std::string DurationText(std::int64_t seconds);

}  // namespace quillon
