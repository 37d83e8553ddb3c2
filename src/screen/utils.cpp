/*
 * Shared helpers for strings, numbers, clock texts, file searches, command-line words and keys.
 * The text routines edit their argument in place or return a new string, and several cut their
 * input to a fixed length first. Bad input mostly gives a plain result such as 0, an empty string
 * or false. The date and time texts build on IntToStrZ through Two, and both key readers poll the
 * keyboard, giving up the processor in between, and decode the key with TakeKey.
 */
#include "screen/utils.h"

#include <algorithm>

#include "base/day_clock.h"

namespace quillon {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "Mei", "Jun",
                                     "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Shortens to at most n characters without copying; the result points into the caller's text.
std::string_view Cut(std::string_view s, std::size_t n) {
  return s.substr(0, std::min(n, s.size()));
}

// Position of find in s at or after from, comparing a..z without regard to case.
std::size_t FindNoCase(const std::string& s, std::string_view find, std::size_t from) {
  // An empty find counts as not found, which keeps ReplaceAll from matching at the same place
  // forever.
  if (find.empty() || s.size() < find.size()) return std::string::npos;
  for (std::size_t i = from; i + find.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < find.size() && Upper(s[i + k]) == Upper(find[k])) ++k;
    if (k == find.size()) return i;
  }
  return std::string::npos;
}

// Pads to two digits but never cuts: 7 gives "07" and 123 stays "123".
std::string Two(int v) { return IntToStrZ(v, 2); }

}  // namespace

// ---- Text ----

void UpperCase(std::string& s) {
  for (char& c : s) c = Upper(c);
}

void LowerCase(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

// Removes spaces only, not tabs or line ends; a text of nothing but spaces becomes empty.
void TrimRight(std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
}

// Returns the text before the first delimiter and removes it from s together with that one
// delimiter: "a,b,c" with "," returns "a" and leaves "b,c". Two delimiters in a row therefore give
// an empty token. Without a delimiter the whole text is returned and s becomes empty. The text is
// upper-cased for the comparison, so a letter delimiter must be given in upper case and then
// matches both cases.
std::string TakeToken(std::string& s, std::string_view delimiters) {
  delimiters = Cut(delimiters, 40);
  std::size_t i = 0;
  while (i < s.size() && delimiters.find(Upper(s[i])) == std::string_view::npos) ++i;
  std::string token = s.substr(0, i);
  s.erase(0, std::min(i + 1, s.size()));
  return token;
}

void RemoveChars(std::string& s, std::string_view chars) {
  chars = Cut(chars, 40);
  std::erase_if(s, [chars](char c) { return chars.find(c) != std::string_view::npos; });
}

void ReplaceAll(std::string& s, std::string_view find, std::string_view replacement) {
  if (s.size() > kMaxString) s.resize(kMaxString);
  std::size_t pos = 0;
  // Each insertion is cut at once, so later hits are searched in the cut text.
  while ((pos = FindNoCase(s, find, pos)) != std::string::npos) {
    s.replace(pos, find.size(), replacement);
    if (s.size() > kMaxString) s.resize(kMaxString);
    // Goes on behind the inserted text, so a replacement that contains find is not replaced again:
    // "a" to "aa" ends after one pass.
    pos += replacement.size();
  }
}

// A negative n gives an empty string and anything above kMaxString gives kMaxString characters.
std::string FillString(char ch, int n) {
  return std::string(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(kMaxString))), ch);
}

void WipeText(std::string& s) {
  // Writing through a volatile pointer keeps the compiler from dropping the zeroing as writes that
  // nobody reads.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

std::string CaretControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (IsControlChar(c)) {
      out += '^';
      // Flipping bit 6 gives the caret letter: ESC 1Bh becomes 5Bh "[", and DEL 7Fh becomes 3Fh
      // "?".
      out += static_cast<char>(c ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

// The cut to 20 comes first, so tildes count towards those 20 characters.
std::string StripTilde(std::string_view s) {
  std::string out(Cut(s, 20));
  std::erase(out, '~');
  return out;
}

// ---- Numbers ----

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts leading spaces, one sign and then decimal digits, or "$" and hexadecimal digits.
// Anything else, trailing spaces included, makes the whole result 0, so a caller cannot tell bad
// input from a real zero.
std::int32_t StrToIntDef0(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  if (i >= s.size()) return 0;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    const int d = hex ? HexValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return 0;
    value = value * (hex ? 16 : 10) + d;
    // Out of range counts as no number; hexadecimal may fill all 32 bits ($FFFFFFFF = -1).
    if (value > (hex ? 0xFFFFFFFFLL : 0x80000000LL)) return 0;
  }
  // Reads the 32 bits as a signed number before the sign is applied, so "-$FFFFFFFF" gives 1.
  if (hex) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  if (negative) value = -value;
  // The loop lets 2147483648 through because "-2147483648" is valid; without the minus sign it is
  // rejected here.
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<std::int32_t>(value);
}

// Pads with spaces on the left; a number longer than width is kept whole.
std::string IntToStr(std::int64_t value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

std::string IntToStrZ(std::int64_t value, int width) {
  std::string s = IntToStr(value, width);
  std::replace(s.begin(), s.end(), ' ', '0');
  return s;
}

std::string Hex4(std::uint16_t word) {
  // Fills from the last digit backwards, taking the low four bits each time: 1A2Fh yields F, 2, A
  // and then 1.
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, word = static_cast<std::uint16_t>(word >> 4))
    s[static_cast<std::size_t>(i)] = kHexDigits[word & 15];
  return s;
}

// ---- Date and time ----

std::string TimeText(const Clock& clock) {
  const DateTime t = clock.Now();
  return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second);
}

std::string DateTextNumeric(const Clock& clock) {
  const DateTime t = clock.Now();
  return Two(t.day) + "-" + Two(t.month) + "-" + IntToStrZ(t.year, 4);
}

std::string DateTextMonth(const Clock& clock) {
  const DateTime t = clock.Now();
  // The clamp keeps the index inside the table of twelve names even if the clock gives a month
  // outside 1 to 12.
  return Two(t.day) + "-" + kMonthNames[std::clamp(t.month, 1, 12) - 1] + "-" +
         IntToStrZ(t.year, 4);
}

std::string LogStamp(const Clock& clock) {
  const DateTime t = clock.Now();
  return Two(t.year - 1900) + Two(t.month) + Two(t.day) + Two(t.dayOfWeek) + Two(t.hour) +
         Two(t.minute) + Two(t.second);
}

// ---- Files and directories ----

bool FileExists(const Dos& dos, const std::string& name) {
  if (name.empty()) return false;
  DosSearch s;
  return dos.FindFirst(name, dosattr::AnyFile, s) == doserr::Ok;
}

bool DirExists(const Dos& dos, const std::string& dir) {
  if (dir.empty()) return false;
  DosSearch s;
  const std::string base = dir.back() == '/' ? dir : dir + "/";
  // Only a missing path counts as no directory. A search that finds no file still means that the
  // directory is there.
  return dos.FindFirst(base + "*.*", dosattr::AnyFile, s) != doserr::PathNotFound;
}

void NormaliseDir(const Dos& dos, std::string& dir, std::size_t capacity) {
  dir = dos.FullPath(dir);
  // An empty path becomes "/"; testing for that first also keeps back() from being called on an
  // empty string.
  if (dir.empty() || dir.back() != '/') dir += '/';
  if (dir.size() > capacity) dir.resize(capacity);
}

bool DeleteFiles(const Dos& dos, const std::string& mask) {
  const std::size_t slash = mask.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : mask.substr(0, slash + 1);
  DosSearch s;
  // The names are collected before the first delete, so the directory does not change under a
  // running search. No match at all returns true.
  std::vector<std::string> names;
  for (int rc = dos.FindFirst(mask, 0, s); rc == doserr::Ok; rc = dos.FindNext(s))
    names.push_back(s.name);
  for (const std::string& name : names)
    if (dos.Delete(dir + name) != doserr::Ok) return false;
  return true;
}

// ---- Command line ----

namespace {
// The word's text behind the name when the name starts at the word's second character.
bool MatchOption(std::string word, std::string_view name, std::string& rest) {
  // Both sides are upper-cased copies, so rest comes back in upper case too. The name is matched
  // as a prefix: "PORT" on "/PORT:2" leaves ":2", and it also matches "/PORTABLE".
  std::string want(Cut(name, 10));
  UpperCase(want);
  UpperCase(word);
  if (word.size() < 1 + want.size() || word.compare(1, want.size(), want) != 0) return false;
  rest = word.substr(1 + want.size());
  return true;
}
}  // namespace

bool CommandLine::HasOption(std::string_view name) const {
  std::string rest;
  for (const std::string& w : words_)
    if (MatchOption(w, name, rest)) return true;
  return false;
}

std::string CommandLine::GetOption(std::string_view name) const {
  // Only the length of rest is used, to take the same tail from the word as it was typed.
  std::string rest;
  for (const std::string& w : words_) {
    if (!MatchOption(w, name, rest)) continue;
    // The value keeps its case: it may be a host path, and host names are case-sensitive.
    std::string value = w.substr(w.size() - rest.size());
    if (value.size() > 127) value.resize(127);
    return value;
  }
  return "";
}

// ---- Keyboard ----

void GiveTimeSlice(Platform& p, int maxMs) { p.idle.Wait(maxMs); }

namespace {
// The low byte is the character and the high byte the scan code. E0h with scan code 0 stays an
// ordinary character.
Key TakeKey(Keyboard& keyboard) {
  const std::uint16_t word = keyboard.ReadKeyWord();
  const auto ch = static_cast<std::uint8_t>(word & 0xFF);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  // Code 0, or E0h with a scan code from the grey cursor block: extended.
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return Key{scan, true};
  return Key{ch, false};
}
}  // namespace

Key ReadKeyEx(Platform& p) {
  while (!p.keyboard.KeyPressed()) GiveTimeSlice(p);
  return TakeKey(p.keyboard);
}

Key ReadKeyTimeout(Platform& p, std::int32_t tenths) {
  Countdown countdown;
  CountdownStart(p.clock, tenths, countdown);
  for (;;) {
    // The keyboard is tested before the countdown, so a key that is already waiting is returned
    // even when the time has run out.
    if (p.keyboard.KeyPressed()) return TakeKey(p.keyboard);
    if (CountdownExpired(p.clock, countdown)) return Key{0, true};
    // In slices, so an idle wait that cannot see the keyboard still answers promptly.
    GiveTimeSlice(p, std::clamp(CountdownRemainingMs(p.clock, countdown), 1, kKeySliceMs));
  }
}

}  // namespace quillon
