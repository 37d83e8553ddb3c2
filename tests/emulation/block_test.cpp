// The block interface (EmuPutBlock) against the hooks a byte at a time: the same screen,
// cursor, attribute, capture file text, replies and tones, wherever the blocks end.
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "emu_fixture.h"
#include "kept_text.h"
#include "temp_dir.h"

namespace quillon {
namespace {

using emutest::Terminal;

struct Outcome {
  std::vector<Cell> cells;
  int x = 0, y = 0, attr = 0;
  std::string capture, replies;
  std::size_t sounds = 0;
};

Outcome Of(Terminal& t, std::string capture, std::string replies) {
  Outcome o;
  for (int r = 0; r < t.fp.video.Rows(); ++r)
    for (int c = 0; c < t.fp.video.Cols(); ++c) o.cells.push_back(t.fp.video.At(c, r));
  o.x = t.X();
  o.y = t.Y();
  o.attr = t.Attr();
  o.capture = std::move(capture);
  o.replies = std::move(replies);
  o.sounds = t.fp.speaker.events.size();
  return o;
}

Outcome ByteAtATime(TerminalType type, std::string_view stream) {
  Terminal t(type);
  std::string capture, replies;
  for (char c : stream) {
    t.emu->EmuPutChar(static_cast<std::uint8_t>(c));
    capture += KeptText(t.emu->EmuCaptureText());
    replies += t.Reply();
  }
  return Of(t, capture, replies);
}

// The blocks' sizes come from `sizes`, over and over.
Outcome InBlocks(TerminalType type, std::string_view stream,
                 const std::vector<std::size_t>& sizes) {
  Terminal t(type);
  std::string capture, replies;
  const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
  for (std::size_t at = 0, k = 0; at < stream.size(); ++k) {
    std::span<const std::uint8_t> block(data + at,
                                        std::min(sizes[k % sizes.size()], stream.size() - at));
    at += block.size();
    while (!block.empty()) {
      const std::size_t taken = t.emu->EmuPutBlock(block);
      EXPECT_GE(taken, 1u);
      EXPECT_LE(taken, block.size());
      block = block.subspan(taken);
      capture += KeptText(t.emu->EmuCaptureText());
      replies += t.Reply();
    }
  }
  return Of(t, capture, replies);
}

void ExpectSame(const Outcome& a, const Outcome& b) {
  EXPECT_TRUE(a.cells == b.cells);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.attr, b.attr);
  EXPECT_EQ(a.capture, b.capture);
  EXPECT_EQ(a.replies, b.replies);
  EXPECT_EQ(a.sounds, b.sounds);
}

// Board output with everything that leaves the usual runs: control bytes, backspaces and
// cursor moves in the capture text, requests that are answered, a sequence longer than
// the collector, a tune, AVATAR commands (a pattern whose tab and text fill both capture
// texts in one byte, the identification request), long lines that wrap.
std::string Mixed(unsigned seed) {
  static const char* const kPieces[] = {"Hello, caller! ",
                                        "\r\n",
                                        "\b",
                                        "ab\bc",
                                        "\t",
                                        "\x1b[1;33m",
                                        "\x1b[0m",
                                        "\x1b[5C",
                                        "\x1b[3D",
                                        "\x1b[12;40H",
                                        "\x1b[K",
                                        "\x1b[2J",
                                        "\x1b[6n",
                                        "\x1b[?6n",
                                        "\x1b[s",
                                        "\x1b[u",
                                        "\x1b[MT200L64CDE\x01",
                                        "\x07",
                                        "\x0c",
                                        "\x16\x01\x1e",
                                        "\x19x\x05",
                                        "\x16\x06",
                                        "\x16\x19\x03"
                                        "ab\t\x02",
                                        "\x16\x11\x11",
                                        "\x16\x07",
                                        "\x1b\x1b[31m",
                                        "\x1b"
                                        "x",
                                        "\0",
                                        "\xc4\xc4\xc4\xc4\xdb\xdb"};
  std::string s;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 800; ++i) {
    const unsigned k = next() % (std::size(kPieces) + 3);
    if (k < std::size(kPieces))
      s += std::string(kPieces[k], kPieces[k][0] == '\0' ? 1 : std::strlen(kPieces[k]));
    else if (k == std::size(kPieces))
      s += std::string(100 + next() % 200, static_cast<char>('A' + next() % 26));
    else if (k == std::size(kPieces) + 1)
      s += "\x1b[" + std::string(300, '7') + "m";
    else
      s += "\x1b[" + std::to_string(next() % 30) + ";" + std::to_string(next() % 90) + "H";
  }
  return s;
}

TEST(EmuPutBlock, SameAsAByteAtATime) {
  const std::vector<std::vector<std::size_t>> splits = {{4096}, {1}, {7, 300, 13, 1, 64}};
  struct Stream {
    std::string name, bytes;
  };
  std::vector<Stream> streams = {{"mixed 1", Mixed(1)}, {"mixed 2", Mixed(2)}};
  for (const char* name : {"file.ans", "fseditor2.ans", "zv_iniq-top.ans"}) {
    streams.push_back(
        {name, ReadFile(std::string(QUILLON_SOURCE_DIR) + "/tests/emulation/art/" + name)});
    ASSERT_FALSE(streams.back().bytes.empty()) << name;
  }
  // The other types take a byte at a time anyway.
  for (TerminalType type : {terminal::AnsiBbs, terminal::Ansi, terminal::Avatar}) {
    for (const Stream& s : streams) {
      const Outcome one = ByteAtATime(type, s.bytes);
      for (const auto& sizes : splits) {
        SCOPED_TRACE(s.name + ", type " + std::to_string(type) + ", blocks of " +
                     std::to_string(sizes[0]));
        ExpectSame(InBlocks(type, s.bytes, sizes), one);
      }
    }
  }
}

// A block stops where the hooks have something to hand over: after the byte that asks
// for a reply, so each request gets its own answer.
TEST(EmuPutBlock, StopsAfterAByteThatMakesAReply) {
  Terminal t(terminal::AnsiBbs);
  const std::string s = "ab\x1b[6ncd\x1b[6n";
  std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  EXPECT_EQ(t.emu->EmuPutBlock(block), 6u);
  EXPECT_EQ(t.emu->EmuCaptureText(), "ab");
  EXPECT_EQ(t.Reply(), "\x1b[1;3R");
  EXPECT_EQ(t.emu->EmuPutBlock(block.subspan(6)), 6u);
  EXPECT_EQ(t.emu->EmuCaptureText(), "cd");
  EXPECT_EQ(t.Reply(), "\x1b[1;5R");
}

}  // namespace
}  // namespace quillon
