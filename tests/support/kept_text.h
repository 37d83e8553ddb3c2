// What the capture file keeps of one text handed to it: a backspace removes the character
// before it within that text (one at the start removes nothing).
#pragma once

#include <string>
#include <string_view>

namespace quillon {

inline std::string KeptText(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != '\b')
      s += c;
    else if (!s.empty())
      s.pop_back();
  }
  return s;
}

}  // namespace quillon
