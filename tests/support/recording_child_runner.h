// The child-runner double: nothing runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_runner.h"
#include "platform/clock.h"

namespace quillon {

// A started child as a script on the virtual clock: its standard error output at set
// times, its end at a set time (or soon after Stop()).
struct ChildScript {
  struct Chunk {
    std::int64_t atMs;  // after the start
    std::string text;
  };
  std::vector<Chunk> output;
  std::int64_t endMs = 0;  // after the start; -1: runs until stopped
  int exitCode = 0;
  int exitCodeWhenStopped = 143;
  std::uint64_t bytesRead = 0, bytesWritten = 0;
};

class ScriptedChild final : public WatchedChild {
 public:
  ScriptedChild(const Clock& clock, ChildScript script, bool* stopped)
      : clock_(clock), script_(std::move(script)), start_(clock.MonotonicMs()), stopped_(stopped) {}
  std::string TakeOutput() override {
    std::string out;
    while (next_ < script_.output.size() && script_.output[next_].atMs <= Now())
      out += script_.output[next_++].text;
    return out;
  }
  bool Running() override {
    if (stopAt_ >= 0 && Now() >= stopAt_) return false;
    return script_.endMs < 0 || Now() < script_.endMs;
  }
  void Stop() override {
    if (stopAt_ < 0) stopAt_ = Now() + 50;
    if (stopped_) *stopped_ = true;
  }
  ChildResult Result() const override {
    const bool byStop = stopAt_ >= 0 && (script_.endMs < 0 || stopAt_ < script_.endMs);
    return ChildResult{0, byStop ? script_.exitCodeWhenStopped : script_.exitCode};
  }
  std::uint64_t BytesRead() override { return script_.bytesRead; }
  std::uint64_t BytesWritten() override { return script_.bytesWritten; }

 private:
  std::int64_t Now() const { return clock_.MonotonicMs() - start_; }
  const Clock& clock_;
  ChildScript script_;
  std::int64_t start_;
  std::int64_t stopAt_ = -1;
  std::size_t next_ = 0;
  bool* stopped_;
};

// Keeps every request and answers with a set result; a started child follows `script`
// on `clock` (set clock to start children).
class RecordingChildRunner final : public ChildRunner {
 public:
  ChildResult Run(const ChildRequest& request) override {
    requests.push_back(request);
    return result;
  }
  std::unique_ptr<WatchedChild> Start(const ChildRequest& request, ChildResult& out) override {
    requests.push_back(request);
    started.push_back(request);
    if (onStart) onStart();
    out = result;
    if (result.dosError != 0 || !clock) return nullptr;
    return std::make_unique<ScriptedChild>(*clock, script, &stopped);
  }
  std::vector<ChildRequest> requests;
  std::vector<ChildRequest> started;  // the requests that came through Start
  ChildResult result;
  ChildScript script;
  const Clock* clock = nullptr;
  bool stopped = false;           // Stop() was called on a started child
  std::function<void()> onStart;  // runs as a child is started (a key typed meanwhile)
};

}  // namespace quillon
