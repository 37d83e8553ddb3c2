// The program's receive step as it runs: the program object in a new program directory,
// seeded as a first start seeds it and left with the factory settings (AVATAR/0+, the
// lrzsz protocols with their autodetection strings, capture on, scrollback), on a line
// through the real FOSSIL layer whose call is up and whose board sends a stream; its loop
// turns until the line is drained. Everything a received byte passes is in it: the
// emulation, the capture file, the scrollback, the trigger sets, the reply hook.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/program_dir.h"
#include "core/quillon.h"
#include "fake_platform.h"
#include "platform/io_hub.h"
#include "platform/port_fossil.h"
#include "temp_dir.h"
#include "transfer/default_protocols.h"

namespace quillon {

// The board's side of the call: `stream` from the start at every Rewind(), in the pieces
// a poll brings (at most the FOSSIL buffer's 64 KB); what is sent to it is dropped.
class StreamLine final : public PortBackend {
 public:
  explicit StreamLine(const std::string& stream) : stream_(stream) {}
  void Rewind() { at_ = 0; }
  bool Sent() const { return at_ == stream_.size(); }

  bool Open() override { return true; }
  void Close() override {}
  int AddPollFds(std::vector<pollfd>&) override { return 0; }
  void OnPoll(const pollfd*, int, std::vector<std::uint8_t>&) override {}
  void OnTick(std::vector<std::uint8_t>& in) override {
    constexpr std::size_t kPiece = 64 * 1024;
    if (in.size() >= kPiece) return;
    const std::size_t n = std::min(stream_.size() - at_, kPiece - in.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(stream_.data()) + at_;
    in.insert(in.end(), p, p + n);
    at_ += n;
  }
  void Write(const std::uint8_t*, std::size_t) override {}
  void Flush() override {}
  bool Carrier() override { return true; }
  void SetLine(std::uint8_t) override {}
  void SetDtr(bool) override {}
  void FlowControl(std::uint8_t) override {}
  void Break(bool) override {}
  void PurgeOutput() override {}
  int ChildLineFd() override { return -1; }

 private:
  const std::string& stream_;
  std::size_t at_ = 0;
};

class ReceiveStep {
 public:
  // utf8: the call's character set is UTF-8 (the stream is then UTF-8 too).
  explicit ReceiveStep(const std::string& stream, bool utf8 = false) : stream_(stream) {
    SeedProgramDir(dos_, home_.dir(), FindDataDir(dos_));
    SeedProtocolFile(dos_, home_.dir());
    speaker_.audible = false;
    program_ = std::make_unique<Quillon>(platform_, CommandLine({"/O"}), home_.dir());
    keyboard_.Type(key::Esc);    // leaves the first start's Term. defaults as they are
    keyboard_.Type(key::Enter);  // past the greeting
    program_->Startup();
    program_->session().utf8 = utf8;
  }

  // The whole stream through the loop; the number of bytes.
  std::size_t Feed() {
    if (line_ == nullptr) return 0;
    line_->Rewind();
    const int port = program_->session().port;
    while (!line_->Sent() || fossil_.Buffered(port) > 0) program_->Turn();
    return stream_.size();
  }
  // Protocols with an autodetection string: 1 when the lrzsz protocols were seeded.
  int AutodetectCount() { return program_->autodetectTriggers().Count(); }

 private:
  const std::string& stream_;
  TempDir home_{"bench"};
  Dos dos_;
  SystemClock clock_;
  Video video_;
  TextConsole console_{video_};
  ScriptedKeyboard keyboard_;
  IoHub hub_;
  StreamLine* line_ = nullptr;
  PortFossil fossil_{hub_, PortMap(home_.dir()), [this](const PortSpec&) {
                       auto line = std::make_unique<StreamLine>(stream_);
                       line_ = line.get();
                       return line;
                     }};
  RecordingSpeaker speaker_{clock_};
  RecordingChildRunner child_;
  Platform platform_{clock_, video_, console_, keyboard_, fossil_, hub_, speaker_, child_, dos_};
  std::unique_ptr<Quillon> program_;
};

}  // namespace quillon
