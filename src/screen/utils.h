// Small routines every part of the program shares: text editing on CP437 strings (at most
// 255 characters), numbers, date and time texts, file tests, command-line words and the
// key readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quillon {

inline constexpr std::size_t kMaxString = 255;
extern const char* const kMonthNames[12];  // "Jan", "Feb", ... "Mei" ... "Okt" ...
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Text.
void UpperCase(std::string& s);
void LowerCase(std::string& s);
void TrimRight(std::string& s);
std::string TakeToken(std::string& s, std::string_view delimiters);
void RemoveChars(std::string& s, std::string_view chars);
void ReplaceAll(std::string& s, std::string_view find, std::string_view replacement);
std::string FillString(char ch, int n);
std::string StripTilde(std::string_view s);
// Overwrites the text with zero bytes, then empties it (typed passwords).
void WipeText(std::string& s);
// A control character: codes 0 to 31 and 127.
inline bool IsControlChar(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return b < 32 || b == 127;
}
// text with every control character in caret form: ESC is "^[", CR "^M", DEL "^?". Other
// bytes stay as they are.
std::string CaretControls(std::string_view text);

// Numbers.
// 0 to 15 for a hexadecimal digit in either case; -1 for any other character.
int HexValue(char c);
std::int32_t StrToIntDef0(std::string_view s);
std::string IntToStr(std::int64_t value, int width = 0);
std::string IntToStrZ(std::int64_t value, int width);
std::string Hex4(std::uint16_t word);

// Date and time from the clock.
std::string TimeText(const Clock& clock);
std::string DateTextNumeric(const Clock& clock);
std::string DateTextMonth(const Clock& clock);
std::string LogStamp(const Clock& clock);

// Files and directories (directories end in "/"). FileExists: a search with all
// attributes finds something (directories and wildcards count). NormaliseDir: the full
// path with a "/" at the end, cut to capacity; the case is kept. DeleteFiles: every
// ordinary file matching the mask; false at the first one that cannot be deleted.
bool FileExists(const Dos& dos, const std::string& name);
bool DirExists(const Dos& dos, const std::string& dir);
void NormaliseDir(const Dos& dos, std::string& dir, std::size_t capacity);
bool DeleteFiles(const Dos& dos, const std::string& mask);

// The program's command-line words.
class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {}
  // A word matches when the name (at most 10 characters) starts at its second character,
  // without regard to case; the first character is free ("/PORT:2", "-quiet").
  bool HasOption(std::string_view name) const;
  // The rest of the first matching word (at most 127 characters), in the case it was
  // typed; empty when there is none.
  std::string GetOption(std::string_view name) const;
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
};

// Keyboard. A key read: an ordinary key gives its character and extended == false; an
// extended key gives its scan code and extended == true.
struct Key {
  std::uint8_t code = 0;
  bool extended = false;
};
// Gives up the processor until input may be there, at most maxMs.
inline constexpr int kKeySliceMs = 250;
void GiveTimeSlice(Platform& p, int maxMs = kKeySliceMs);
Key ReadKeyEx(Platform& p);
// After the time has run out: code 0, extended true.
Key ReadKeyTimeout(Platform& p, std::int32_t tenths);

}  // namespace quillon
