// The block interface of the emulations against the hooks a byte at a time: the input's
// first byte picks the terminal type (ANSI BBS, ANSI or AVATAR/0+) and the block sizes,
// the rest is the received stream. Screen, cursor, attribute, capture file text (each
// text's backspaces applied within it), replies and tones must come out the same.
// Fuzz budget: runs=5000 max_len=2048
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "emulation_fuzz.h"
#include "kept_text.h"

namespace {

using namespace quillon;

struct Side {
  FakePlatform fp;
  CountingSpeaker speaker;
  Platform p{fp.clock, fp.video, fp.console, fp.keyboard, fp.fossil,
             fp.idle,  speaker,  fp.child,   fp.dos};
  Emulations emu{p};
  std::string capture, replies;

  explicit Side(TerminalType type) {
    fp.console.SetWindow(1, 1, 80, 24);
    emu.SelectEmulation(type);
  }
  void AfterBytes() {
    capture += KeptText(emu.EmuCaptureText());
    if (emu.EmuReplyPending()) replies += emu.EmuTakeReply();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TerminalType types[] = {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar};
  const TerminalType type = types[data[0] % 3];
  const std::size_t blockSize = 1 + (data[0] >> 2) * 8;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  Side one(type), blocks(type);
  for (std::uint8_t b : stream) {
    one.emu.EmuPutChar(b);
    one.AfterBytes();
  }
  for (std::size_t at = 0; at < stream.size();) {
    std::span<const std::uint8_t> block =
        stream.subspan(at, std::min(blockSize, stream.size() - at));
    at += block.size();
    while (!block.empty()) {
      const std::size_t taken = blocks.emu.EmuPutBlock(block);
      if (taken < 1 || taken > block.size()) std::abort();
      block = block.subspan(taken);
      blocks.AfterBytes();
    }
  }
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      if (!(one.fp.video.At(c, r) == blocks.fp.video.At(c, r))) std::abort();
  if (one.fp.console.WhereX() != blocks.fp.console.WhereX() ||
      one.fp.console.WhereY() != blocks.fp.console.WhereY() ||
      one.fp.console.TextAttr() != blocks.fp.console.TextAttr())
    std::abort();
  if (one.capture != blocks.capture || one.replies != blocks.replies) std::abort();
  if (one.speaker.tones != blocks.speaker.tones) std::abort();
  return 0;
}
