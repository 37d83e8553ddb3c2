// What a protocol driver says on its standard error, read as lrzsz's verbose lines (rz, sz,
// rb, sb, rx, sx with -vv): the file being moved, bytes done of the total, the rate and the
// time left it reports, the files finished, and the other lines it wrote (its messages).
// Lines end at CR or LF; a progress figure that has not been ended yet is read as it stands
// once it is whole. Names and messages keep their bytes (control characters included): the
// window shows them as glyphs. Everything kept is bounded.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct FileDone {
  std::string name;
  std::int64_t bytes = 0;
};

class DriverProgress {
 public:
  static constexpr std::size_t kLineMax = 300;     // a longer line is cut
  static constexpr std::size_t kNameMax = 255;     // a file name, as kept
  static constexpr std::size_t kMessagesKept = 4;  // the newest message lines
  static constexpr std::size_t kFilesKept = 64;    // the newest finished files

  // Bytes as the driver wrote them, in pieces of any size.
  void Feed(std::string_view bytes);

  const std::string& name() const { return name_; }  // empty: none named yet
  std::int64_t done() const { return done_; }        // -1: not reported
  std::int64_t total() const { return total_; }      // -1: not known
  std::int64_t rate() const { return rate_; }        // bytes a second; -1: not reported
  int secondsLeft() const { return secondsLeft_; }   // -1: not reported
  // A file was named or bytes were reported: the transfer has begun.
  bool begun() const { return !name_.empty() || done_ >= 0 || blocks_; }
  const std::vector<FileDone>& files() const { return files_; }
  std::size_t filesDone() const { return filesDone_; }
  const std::deque<std::string>& messages() const { return messages_; }
  // The driver said the disk is full.
  bool diskFull() const { return diskFull_; }

 private:
  void Line(std::string_view line, bool ended);
  bool Figures(std::string_view line, bool ended);
  void Message(std::string_view line);
  void NewFile(std::string_view name);
  void FinishFile();

  std::string pending_;
  std::string name_;
  std::int64_t done_ = -1, total_ = -1, rate_ = -1;
  int secondsLeft_ = -1;
  bool blocks_ = false;
  bool finished_ = false;  // the current file has been counted as done
  std::vector<FileDone> files_;
  std::size_t filesDone_ = 0;
  std::deque<std::string> messages_;
  bool diskFull_ = false;
};

}  // namespace quillon
