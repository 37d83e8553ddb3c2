// Test double for the line: a scripted remote peer. What the program sends is kept in
// sent(); what the peer "says" is queued with Say(). An optional responder answers each
// sent byte (a modem that answers "OK" to a command, say).
#pragma once

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/fossil.h"

namespace quillon {

class ScriptedFossil final : public Fossil {
 public:
  std::uint16_t Init(int port) override {
    ++inits;
    return present && port == existingPort ? kFossilSignature : 0;
  }
  void Deinit(int) override { ++deinits; }
  void SetLine(int, std::uint8_t b) override { lineByte = b; }
  void SetTerminalInfo(int, const std::string& name, int rows) override {
    terminalName = name;
    terminalRows = rows;
  }
  void SetUtf8(int, bool on) override { utf8 = on; }
  void Send(int, std::uint8_t b) override {
    sent_.push_back(static_cast<char>(b));
    if (responder) responder(*this, b);
  }
  std::uint8_t Receive(int) override {
    if (pos_ >= in_.size()) return 0;
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  bool CharReady(int) override { return pos_ < in_.size(); }
  std::span<const std::uint8_t> Peek(int) override {
    return {reinterpret_cast<const std::uint8_t*>(in_.data()) + pos_, in_.size() - pos_};
  }
  void Consume(int, std::size_t n) override { pos_ = std::min(in_.size(), pos_ + n); }
  bool Carrier(int) override { return carrier; }
  bool CallEnding(int) override { return callEnding; }
  void SetDtr(int, bool raise) override {
    dtr = raise;
    if (!raise && dtrDropHangsUp) carrier = false;
    ++dtrChanges;
  }
  void PurgeOutput(int) override { ++outputPurges; }
  void PurgeInput(int) override {
    in_.clear();
    pos_ = 0;
    ++inputPurges;
  }
  void FlowControl(int, std::uint8_t b) override { flowByte = b; }
  void Break(int, bool on) override { breaking = on; }
  bool OutputEmpty(int) override { return outputEmpty; }
  int ChildLineFd(int port) override { return port == existingPort ? childLineFd : -1; }
  void EndChildLine(int port) override { childLinesEnded.push_back(port); }

  void Say(const std::string& s) {
    in_.erase(0, pos_);
    pos_ = 0;
    in_ += s;
  }
  std::size_t Unread() const { return in_.size() - pos_; }
  const std::string& sent() const { return sent_; }
  std::string TakeSent() {
    std::string s;
    s.swap(sent_);
    return s;
  }

  bool present = true;
  int existingPort = 1;
  bool carrier = false;
  bool callEnding = false;  // the far side has hung up; what is unread are its last words
  bool dtr = false;
  bool dtrDropHangsUp = true;
  bool breaking = false;
  bool outputEmpty = true;  // false: a line that never takes what was sent
  std::uint8_t lineByte = 0, flowByte = 0;
  std::string terminalName;  // what a telnet line would tell the board
  int terminalRows = 0;
  bool utf8 = false;  // the character set the line was told
  int inits = 0, deinits = 0, dtrChanges = 0, inputPurges = 0, outputPurges = 0;
  int childLineFd = -1;              // what the line hands a child program
  std::vector<int> childLinesEnded;  // the ports whose line was taken back, in order
  std::function<void(ScriptedFossil&, std::uint8_t)> responder;

 private:
  std::string in_;  // received bytes; those before pos_ are taken
  std::size_t pos_ = 0;
  std::string sent_;
};

}  // namespace quillon
