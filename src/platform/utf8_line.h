// A call whose character set is UTF-8: what the line brings is decoded into the CP437
// cells the emulations draw, and what goes out is encoded back (Cp437ToUtf8). A character
// code page 437 has becomes its byte; any other becomes one replacement glyph per column
// it takes on a terminal (two for a wide character, none for a combining mark), so the
// host's idea of the columns and ours stay the same. A malformed sequence is one
// replacement glyph per broken piece and never takes the bytes after it with it; a
// sequence split between two blocks decodes as if it had come whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A call's character set, as the phonebook entry keeps it.
namespace charset {
inline constexpr std::uint8_t Cp437 = 0;  // what every older entry holds
inline constexpr std::uint8_t Utf8 = 1;
}  // namespace charset

// The cell drawn for a character that code page 437 has no glyph for (a small square).
inline constexpr std::uint8_t kReplacementGlyph = 0xFE;

// Columns a character takes on a Unix terminal: 0 (combining marks, zero-width and C1
// control characters), 2 (wide East Asian characters, emoji) or 1.
int CharColumns(char32_t c);

// One received character: the cells it is drawn as and the bytes that brought it.
struct LineChar {
  std::uint32_t rawEnd = 0;    // bytes of the block up to the end of this character
  std::uint8_t cells[2] = {};  // what the emulation gets
  std::uint8_t cellCount = 0;  // 0 to 2
  std::uint8_t bytes[4] = {};  // the character as it came (a broken piece: its bytes)
  std::uint8_t byteCount = 0;  // 1 to 4
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(bytes), byteCount}; }
};

class Utf8LineDecoder {
 public:
  // Decodes one block of received bytes. The first character may complete a sequence
  // the block before ended in; a sequence cut off at the end waits for the next block.
  std::span<const LineChar> Decode(std::span<const std::uint8_t> raw);
  // Only the first `chars` characters of the last block were taken (a key or an action
  // stopped the loop): returns how many of its bytes that is. The rest of the block stays
  // on the line and comes again whole in the next one.
  std::size_t Taken(std::size_t chars);
  // Forgets a sequence begun: a new call, or the line read by someone else meanwhile.
  void Reset() { pendingCount_ = 0; }

 private:
  void Emit(std::uint32_t rawEnd, char32_t c, const std::uint8_t* bytes, int count);
  void EmitBroken(std::uint32_t rawEnd, const std::uint8_t* bytes, int count);

  std::vector<LineChar> chars_;
  std::uint8_t pending_[4] = {};  // the beginning of a sequence from an earlier block
  int pendingCount_ = 0;
  std::uint8_t pendingBefore_[4] = {};  // as it was before the last block
  int pendingBeforeCount_ = 0;
  std::size_t blockSize_ = 0;
};

// The text the capture file gets for a cell of a UTF-8 call: `shown` is what the
// emulation captured for it. A cell captured as itself stands for the character that
// came (its bytes at its last cell, nothing at the first cell of a wide one); other
// captured text (line ends, text an emulation repeats) is written in UTF-8.
std::string CaptureAsReceived(std::string_view shown, std::uint8_t cell, const LineChar& c,
                              bool lastCell);

}  // namespace quillon
