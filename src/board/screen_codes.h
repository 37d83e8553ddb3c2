// What the board sends to draw: colours, cursor moves and clears in ANSI or in AVATAR/0+
// codes, and the welcome art in either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::board {

class ScreenCodes {
 public:
  explicit ScreenCodes(bool avatar) : avatar_(avatar) {}
  bool avatar() const { return avatar_; }

  // Each appends to out.
  void Clear(std::string& out);                    // whole screen, cursor home, attribute 7
  void Attr(std::string& out, std::uint8_t attr);  // PC attribute, no blink
  void Goto(std::string& out, int row, int col);   // 1-based
  void ClearEol(std::string& out);
  void Repeat(std::string& out, std::uint8_t ch, int count);

 private:
  bool avatar_;
};

// The welcome screen: the screen cleared, every row placed, colours as the art has them.
// The last cell of the bottom row is left alone so that no terminal scrolls.
std::string RenderWelcome(const ScreenCodes& codes);

}  // namespace quillon::board
