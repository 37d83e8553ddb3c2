#include "transfer/progress.h"

namespace quillon {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool TakePrefix(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// A decimal number at the front (blanks before it skipped); -1 when there is none.
std::int64_t TakeNumber(std::string_view& s) {
  SkipBlanks(s);
  std::int64_t n = -1;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    if (n < 0) n = 0;
    if (n < (INT64_MAX - 9) / 10) n = n * 10 + (s.front() - '0');
    s.remove_prefix(1);
  }
  return n;
}

}  // namespace

void DriverProgress::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      Line(pending_, true);
      pending_.clear();
    } else if (pending_.size() < kLineMax) {
      pending_ += c;
    }
  }
  // lrzsz starts each new figure with CR: the newest one stands unended.
  if (!pending_.empty()) Figures(Trim(pending_), false);
}

void DriverProgress::Line(std::string_view line, bool ended) {
  line = Trim(line);
  if (line.empty() || Figures(line, ended)) return;
  std::string_view rest = line;
  if (TakePrefix(rest, "Receiving: ") || TakePrefix(rest, "Sending: ") ||
      TakePrefix(rest, "rx: ready to receive ")) {
    if (!rest.empty()) NewFile(rest);
    return;
  }
  if (TakePrefix(rest, "Sending ")) {  // sx: "Sending NAME, 39 blocks: Give your ..."
    const std::size_t comma = rest.rfind(", ");
    if (comma != std::string_view::npos && rest.find(" blocks:", comma) != std::string_view::npos) {
      NewFile(rest.substr(0, comma));
      return;
    }
  }
  if (TakePrefix(rest, "Blocks received:")) {
    blocks_ = true;
    return;
  }
  if (TakePrefix(rest, "Xmodem sectors/kbytes sent:") ||
      TakePrefix(rest, "Ymodem sectors/kbytes sent:")) {
    blocks_ = true;
    TakeNumber(rest);
    if (TakePrefix(rest, "/")) {
      const std::int64_t k = TakeNumber(rest);
      if (k >= 0) done_ = k * 1024;
    }
    return;
  }
  Message(line);
}

void DriverProgress::Message(std::string_view line) {
  if (line.find("No space left on device") != std::string_view::npos) diskFull_ = true;
  messages_.emplace_back(line);
  if (messages_.size() > kMessagesKept) messages_.pop_front();
}

// "Bytes received: 1024/ 300000   BPS:849143 ETA 00:00" (rz, rb), "Bytes Sent: 1024/ 300000
// BPS:1738149 ETA 00:00" (sz); the last figure of a file has no time left ("Bytes Sent:
// 300000   BPS:21223728", "Bytes received: 300000/ 300000   BPS:22946443").
bool DriverProgress::Figures(std::string_view line, bool ended) {
  std::string_view s = line;
  if (!TakePrefix(s, "Bytes received:") && !TakePrefix(s, "Bytes Sent:")) return false;
  const std::int64_t done = TakeNumber(s);
  if (done < 0) return ended;
  std::int64_t total = -1;
  SkipBlanks(s);
  if (TakePrefix(s, "/")) total = TakeNumber(s);
  SkipBlanks(s);
  std::int64_t rate = -1;
  if (TakePrefix(s, "BPS:")) {
    rate = TakeNumber(s);
    // Unended, a figure counts only once its rate is whole.
    if (!ended && (s.empty() || s.front() != ' ')) return false;
  } else if (!ended) {
    return false;
  }
  SkipBlanks(s);
  int left = -1;
  const bool eta = TakePrefix(s, "ETA ");
  if (eta) {
    const std::int64_t m = TakeNumber(s);
    const std::int64_t sec = TakePrefix(s, ":") ? TakeNumber(s) : -1;
    if (m >= 0 && sec >= 0 && m < 100000) left = static_cast<int>(m * 60 + sec);
  }
  // A message written straight after a figure (an error in mid-file) follows it on its line.
  SkipBlanks(s);
  if (ended && !s.empty()) Message(s);
  done_ = done;
  if (total >= 0) total_ = total;
  if (rate >= 0) rate_ = rate;
  secondsLeft_ = left;
  if (ended && !eta) FinishFile();
  return true;
}

void DriverProgress::NewFile(std::string_view name) {
  if (!finished_ && done_ > 0) FinishFile();
  name_ = std::string(name.substr(0, kNameMax));
  done_ = total_ = rate_ = -1;
  secondsLeft_ = -1;
  finished_ = false;
}

void DriverProgress::FinishFile() {
  if (finished_) return;
  finished_ = true;
  // A file sent whole before any figure with a total (a small one) came to what it moved.
  if (total_ < 0 && done_ >= 0) total_ = done_;
  ++filesDone_;
  files_.push_back({name_, done_ < 0 ? 0 : done_});
  if (files_.size() > kFilesKept) files_.erase(files_.begin());
}

}  // namespace quillon
