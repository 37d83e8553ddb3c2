// The VT52 emulation of terminal type 7.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emulation/common.h"
#include "emulation/remote_sound.h"
#include "platform/platform.h"

namespace quillon {

class Vt52Emulation {
 public:
  Vt52Emulation(Platform& p, RemoteSound& sound);

  void Reset();
  void PutChar(std::uint8_t b);

  bool ReplyPending() const { return reply_.pending; }
  std::string TakeReply() { return reply_.Take(); }
  std::string_view CaptureText() { return capture_.Take(); }

  bool bellSilenced = false;

 private:
  bool EscCommand(std::uint8_t b);

  TextConsole& console_;
  Video& video_;
  RemoteSound& sound_;

  std::uint8_t prev_ = 0;
  Reply reply_;
  CaptureBuffer capture_;
  EmulationArea area_;
};

}  // namespace quillon
