#include "transfer/transfer_window.h"

#include <algorithm>
#include <memory>

#include "screen/utils.h"
#include "transfer/transfer.h"

namespace quillon {

namespace {

constexpr int kWidth = 74, kHeight = 15;
constexpr int kBarCells = 60;
constexpr int kFileRows = 4, kMessageRows = 2;
constexpr int kRowFile = 1, kRowBytes = 2, kRowRate = 3, kRowTime = 4, kRowBar = 5,
              kRowFilesTitle = 7, kRowFiles = 8, kRowMessages = 12, kRowEnd = 15;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kBarDone = 0xDB, kBarLeft = 0xB0;
// Without byte figures from the driver, a download that has read this much has begun (its
// own start reads far less).
constexpr std::uint64_t kBegunReadBytes = 16384;
constexpr std::int64_t kCountEveryMs = 500;

std::string Label(const char* label, const std::string& value) {
  std::string s = " ";
  s += label;
  s.resize(12, ' ');
  return s + value;
}

std::string Plural(std::size_t n, const char* word) {
  return IntToStr(static_cast<std::int64_t>(n)) + " " + word + (n == 1 ? "" : "s");
}

// The size of the file named exactly name in dir; -1 when there is none. (The name is the
// board's: a "?" in it is no wildcard here.)
std::int64_t SizeOf(const Dos& dos, const std::string& dir, const std::string& name) {
  DosSearch s;
  for (int r = dos.FindFirst(dir + "*.*", dosattr::AnyFile, s); r == 0; r = dos.FindNext(s))
    if (s.name == name && (s.attr & dosattr::Directory) == 0) return s.size;
  return -1;
}

}  // namespace

std::string DurationText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  return IntToStrZ(seconds / 3600, 2) + ":" + IntToStrZ(seconds / 60 % 60, 2) + ":" +
         IntToStrZ(seconds % 60, 2);
}

void TransferWindow::Close() {
  if (w_.IsOpen()) wm_.CloseWindow(w_);
}

void TransferWindow::Row(int row, const std::string& text, std::uint8_t attr) {
  // Every byte is drawn as its glyph: a control character in a name or a message shows
  // as a sign and never acts.
  std::string cells = text.substr(0, kWidth);
  cells.resize(kWidth, ' ');
  wm_.WriteAt(1, row, cells, attr);
}

void TransferWindow::Draw(bool running) {
  const ColourSet& cs = wm_.Colours(w_.ColourSet);
  const std::uint8_t text = cs.textAttr, hot = cs.hotAttr;
  const DriverProgress& g = progress_;
  const std::int64_t spent = (p_.clock.MonotonicMs() - startMs_) / 1000;
  const bool figures = g.done() >= 0;
  const std::int64_t done = figures ? g.done() : lineBytes_;
  const std::int64_t total = figures ? g.total() : -1;

  Row(kRowFile, Label("File:", g.name().empty() ? std::string("-") : g.name()), hot);
  std::string bytes = IntToStr(done);
  if (total >= 0) bytes += " of " + IntToStr(total);
  bytes += figures ? " bytes" : " bytes (counted on the line)";
  Row(kRowBytes, Label("Bytes:", bytes), text);
  std::int64_t rate = g.rate();
  if (rate < 0 && spent > 0) rate = done / spent;
  Row(kRowRate, Label("Rate:", rate >= 0 ? IntToStr(rate) + " bytes/s" : std::string("-")), text);
  std::int64_t left = g.secondsLeft();
  if (left <= 0 && total > done && rate > 0) left = (total - done) / rate;
  std::string time = DurationText(spent) + " spent";
  if (total >= 0 && left >= 0) time += ", " + DurationText(left) + " left";
  Row(kRowTime, Label("Time:", time), text);

  std::string bar = " ";
  int cells = 0, percent = -1;
  if (total > 0) {
    const std::int64_t part = std::min(done, total);
    cells = static_cast<int>(part * kBarCells / total);
    percent = static_cast<int>(part * 100 / total);
  } else if (total == 0 && figures) {
    cells = kBarCells;
    percent = 100;
  }
  bar.append(static_cast<std::size_t>(cells), static_cast<char>(kBarDone));
  bar.append(static_cast<std::size_t>(kBarCells - cells), static_cast<char>(kBarLeft));
  if (percent >= 0) bar += " " + IntToStr(percent, 3) + "%";
  Row(kRowBar, bar, text);

  Row(kRowFilesTitle, " Files done: " + IntToStr(static_cast<std::int64_t>(g.filesDone())), text);
  const std::vector<FileDone>& files = g.files();
  const std::size_t first = files.size() > kFileRows ? files.size() - kFileRows : 0;
  for (int i = 0; i < kFileRows; ++i) {
    const std::size_t at = first + static_cast<std::size_t>(i);
    std::string line;
    if (at < files.size()) {
      line = "   " + IntToStr(files[at].bytes, 10) + " bytes  " + files[at].name;
    }
    Row(kRowFiles + i, line, text);
  }
  const std::deque<std::string>& said = g.messages();
  const std::size_t from = said.size() > kMessageRows ? said.size() - kMessageRows : 0;
  for (int i = 0; i < kMessageRows; ++i) {
    const std::size_t at = from + static_cast<std::size_t>(i);
    Row(kRowMessages + i, at < said.size() ? " " + said[at] : std::string(), text);
  }
  if (running) wm_.WindowStatus(kStopKeys, w_);
}

RunOutcome TransferWindow::Outcome(const DriverRun& run, RunEnd stopped, int exitCode) const {
  RunOutcome o;
  o.exitCode = exitCode;
  const DriverProgress& g = progress_;
  if (stopped == RunEnd::Aborted) {
    o.end = RunEnd::Aborted;
    o.words = kTransferAborted;
  } else if (stopped == RunEnd::FalseStart) {
    o.end = RunEnd::FalseStart;
    o.words = std::string(kTransferAborted) + ": nothing followed the start within " +
              IntToStr(kFalseStartSeconds) + " seconds";
  } else if (g.diskFull()) {
    o.end = RunEnd::Failed;
    o.words = "Failed: the disk is full";
    if (!g.name().empty()) {
      const std::int64_t kept = run.download ? SizeOf(p_.dos, run.options.workDir, g.name()) : -1;
      if (kept >= 0)
        o.words += "; " + g.name() + ": " + IntToStr(kept) + " bytes kept";
      else if (run.download)
        o.words += "; " + g.name() + " was not kept";
    }
  } else if (exitCode == 0) {
    o.end = RunEnd::Done;
    o.words = "Done: " + Plural(g.filesDone(), "file") + (run.download ? " received" : " sent");
  } else {
    o.end = RunEnd::Failed;
    // The reason is the driver's own last complaint ("rz: ...: reason") where it made one.
    std::string reason = DriverEndText(exitCode);
    for (const std::string& m : g.messages())
      if (m.find(": ") != std::string::npos) reason = m;
    o.words = "Failed: " + reason;
  }
  return o;
}

RunOutcome TransferWindow::Run(const DriverRun& run) {
  progress_ = DriverProgress{};
  lineBytes_ = 0;
  Close();
  if (!wm_.OpenWindow(3, 4, kWidth, kHeight, run.download ? "(Download)" : "(Upload)", 1, w_))
    return {};

  Fossil& fossil = p_.fossil;
  const int port = run.options.linePort;
  ChildRequest request{run.argv, run.options.workDir, -1};
  if (port >= 0) request.lineFd = fossil.ChildLineFd(port);
  // The line goes back once the driver has gone (the child is destroyed first).
  struct LineLoan {
    Fossil& fossil;
    int port, fd;
    void End() {
      if (fd >= 0) fossil.EndChildLine(port);
      fd = -1;
    }
    ~LineLoan() { End(); }
  } loan{fossil, port, request.lineFd};
  ChildResult started;
  std::unique_ptr<WatchedChild> child = p_.child.Start(request, started);
  if (!child) {
    RunOutcome o;
    o.exitCode = started.dosError;
    return o;
  }

  startMs_ = p_.clock.MonotonicMs();
  RunEnd stopped = RunEnd::Done;
  Draw(true);
  std::int64_t countedAt = -kCountEveryMs;
  while (child->Running()) {
    progress_.Feed(child->TakeOutput());
    // The system's count stands in only while the driver reports no figures, and is
    // looked at a few times a second.
    const std::int64_t now = p_.clock.MonotonicMs();
    if (progress_.done() < 0 && now - countedAt >= kCountEveryMs) {
      countedAt = now;
      lineBytes_ =
          static_cast<std::int64_t>(run.download ? child->BytesRead() : child->BytesWritten());
    }
    while (p_.keyboard.KeyPressed()) {
      const Key k = ReadKeyEx(p_);
      if (!k.extended && (k.code == key::Esc || k.code == kCan) && stopped == RunEnd::Done) {
        stopped = RunEnd::Aborted;
        child->Stop();
      }
    }
    const std::int64_t elapsed = p_.clock.MonotonicMs() - startMs_;
    if (run.autodetected && stopped == RunEnd::Done && elapsed >= kFalseStartSeconds * 1000 &&
        !progress_.begun() && static_cast<std::uint64_t>(lineBytes_) < kBegunReadBytes) {
      stopped = RunEnd::FalseStart;
      child->Stop();
    }
    Draw(true);
    // Output, a key or the driver's end wake the wait; otherwise the clock on the window
    // moves once a second.
    p_.idle.Wait(static_cast<int>(1000 - elapsed % 1000));
  }
  progress_.Feed(child->TakeOutput());
  const int exitCode = child->Result().exitCode;
  child.reset();
  if (stopped != RunEnd::Done && port >= 0) {
    // The line is ours again once the loan ends; the cancel goes out after it.
    loan.End();
    for (int i = 0; i < kCancelBytes; ++i) fossil.Send(port, kCan);
  }
  RunOutcome o = Outcome(run, stopped, exitCode);
  Draw(false);
  wm_.WindowStatus("", w_);
  Row(kRowEnd, " " + o.words, wm_.Colours(w_.ColourSet).hotAttr);
  return o;
}

}  // namespace quillon
