#include "platform/key_decoder.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace quillon {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint16_t kEscKey = 0x011B;

// Modifier bits as xterm counts them (parameter - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// PC scan codes of the US keyboard for printable ASCII, from 0x20.
constexpr std::array<std::uint8_t, 95> kScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                        //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                    // :;<=>?@
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // A-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                // [\]^_`
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // a-z
    0x1A, 0x2B, 0x1B, 0x29,                                            // {|}~
};

constexpr std::uint16_t Word(int scan, int ch = 0) {
  return static_cast<std::uint16_t>((scan << 8) | ch);
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::uint16_t PlainKey(int c) { return Word(kScan[c - 0x20], c); }

// A control byte as the PC reports the key that makes it.
std::uint16_t ControlKey(int b) {
  switch (b) {
    case 0x00:
      return Word(0x03);  // Ctrl-2
    case 0x08:
    case 0x7F:
      return Word(0x0E, 0x08);
    case 0x09:
      return Word(0x0F, 0x09);
    case 0x0A:
      return Word(0x1C, 0x0A);  // Ctrl-Enter
    case 0x0D:
      return Word(0x1C, 0x0D);
    case 0x1B:
      return kEscKey;
    case 0x1C:
      return Word(0x2B, b);
    case 0x1D:
      return Word(0x1B, b);
    case 0x1E:
      return Word(0x07, b);
    case 0x1F:
      return Word(0x0C, b);
    default:
      return Word(kScan['a' + b - 1 - 0x20], b);
  }
}

// Alt with an ASCII character; 0 when the PC has no such key (Alt with a Ctrl letter).
std::uint16_t AltKey(int c) {
  if (IsLetter(c)) return Word(kScan[c - 0x20]);
  switch (c) {
    case 0x08:
    case 0x7F:
      return Word(0x0E);
    case 0x09:
      return Word(0xA5);
    case 0x0D:
      return Word(0x1C);
    case 0x1B:
      return Word(0x01);
    case ' ':
      return Word(0x39, ' ');
    case '-':
    case '_':
      return Word(0x82);
    case '=':
    case '+':
      return Word(0x83);
    default:
      break;
  }
  if (c < 0x20 || c > 0x7E) return 0;
  const int scan = kScan[c - 0x20];
  if (scan >= 0x02 && scan <= 0x0B) return Word(scan - 0x02 + 0x78);  // digit row
  return Word(scan);
}

// Ctrl with an ASCII character, as far as the PC has such a key.
std::uint16_t CtrlKey(int c) {
  if (IsLetter(c)) return ControlKey(c & 0x1F);
  switch (c) {
    case '2':
    case '@':
    case ' ':
      return Word(0x03);
    case '6':
    case '^':
      return Word(0x07, 0x1E);
    case '-':
    case '_':
      return Word(0x0C, 0x1F);
    case '[':
      return kEscKey;
    case '\\':
      return Word(0x2B, 0x1C);
    case ']':
      return Word(0x1B, 0x1D);
    case 0x09:
      return Word(0x94);
    case 0x0D:
      return Word(0x1C, 0x0A);
    case 0x08:
    case 0x7F:
      return Word(0x0E, 0x7F);
    default:
      return c >= 0x20 && c <= 0x7E ? PlainKey(c) : ControlKey(c);
  }
}

// A character with modifiers (CSI u and modifyOtherKeys).
std::uint16_t CharKey(int code, int mods) {
  if (code >= 0x80) {
    const int b = UnicodeToCp437(static_cast<char32_t>(code));
    return b >= 0x80 ? Word(0, b) : 0;
  }
  if (mods & (kAlt | kMeta)) return AltKey(code);
  if (mods & kCtrl) return CtrlKey(code);
  if (code == 0x09 && (mods & kShift)) return Word(0x0F);
  if (code < 0x20 || code == 0x7F) return ControlKey(code);
  return PlainKey(code);
}

enum Named {
  kNone,
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kCenter,
  kF1,  // kF1 + n - 1 for Fn, up to F12
  kF12 = kF1 + 11,
  kBackTab,
  kShiftF1,  // terminals that send Shift-F3..F10 as F13..F20
};

// Plain, Ctrl and Alt words of the cursor block.
struct BlockKey {
  std::uint8_t plain, ctrl, alt;
};
constexpr BlockKey kBlock[] = {
    {},                  // none
    {0x48, 0x8D, 0x98},  // Up
    {0x50, 0x91, 0xA0},  // Down
    {0x4D, 0x74, 0x9D},  // Right
    {0x4B, 0x73, 0x9B},  // Left
    {0x47, 0x77, 0x97},  // Home
    {0x4F, 0x75, 0x9F},  // End
    {0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x93, 0xA3},  // Del
    {0x4C, 0x8F, 0x00},  // keypad 5
};

std::uint16_t NamedKey(int key, int mods) {
  const bool alt = mods & (kAlt | kMeta), ctrl = mods & kCtrl, shift = mods & kShift;
  if (key >= kUp && key <= kCenter) {
    const BlockKey& b = kBlock[key];
    return Word(alt ? b.alt : ctrl ? b.ctrl : b.plain);
  }
  if (key >= kF1 && key <= kF1 + 9) {
    const int n = key - kF1;  // 0-based
    return Word(alt ? 0x68 + n : ctrl ? 0x5E + n : shift ? 0x54 + n : 0x3B + n);
  }
  if (key == kF1 + 10 || key == kF12) {
    const int n = key - (kF1 + 10);
    return Word(alt ? 0x8B + n : ctrl ? 0x89 + n : shift ? 0x87 + n : 0x85 + n);
  }
  if (key >= kShiftF1 && key <= kShiftF1 + 9) return NamedKey(kF1 + key - kShiftF1, mods | kShift);
  if (key == kBackTab) return Word(0x0F);
  return 0;
}

// The number of a "CSI n ~" key.
int TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF1 + n - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kF1 + 5 + n - 17;
    case 23:
    case 24:
      return kF1 + 10 + n - 23;
    case 25:
    case 26:
      return kShiftF1 + 2 + n - 25;
    case 28:
    case 29:
      return kShiftF1 + 4 + n - 28;
    case 31:
    case 32:
    case 33:
    case 34:
      return kShiftF1 + 6 + n - 31;
    default:
      return kNone;
  }
}

// The key named by the final letter of "CSI 1;m X" and "SS3 X".
int LetterKey(int c) {
  switch (c) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'E':
      return kCenter;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kF1 + c - 'P';
    case 'Z':
      return kBackTab;
    default:
      return kNone;
  }
}

// xterm's modifier parameter (1 + bits) as bits.
int Mods(int param) { return param > 1 ? param - 1 : 0; }

constexpr std::size_t kMaxSequence = 32;

struct Sequence {
  std::size_t len = 0;  // bytes including the final; 0: incomplete
  bool malformed = false;
  int params[4] = {0, 0, 0, 0};
  int count = 0;      // parameters seen
  bool priv = false;  // a private marker (< = > ?): not a key
  int final = 0;
};

// Parameters and final byte of a CSI or SS3 body starting at s[at].
Sequence ParseSequence(std::string_view s, std::size_t at) {
  Sequence q;
  for (std::size_t i = at; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (i - at >= kMaxSequence) {
      q.len = i, q.malformed = true;
      return q;
    }
    if (c >= '0' && c <= '9') {
      if (q.count == 0) q.count = 1;
      if (q.count <= 4 && q.params[q.count - 1] < 100000)
        q.params[q.count - 1] = q.params[q.count - 1] * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      q.count = (q.count == 0 ? 1 : q.count) + 1;
    } else if (c >= 0x3C && c <= 0x3F && i == at) {
      q.priv = true;
    } else if ((c >= 0x40 && c <= 0x7E) || c == '$') {
      q.len = i + 1, q.final = c;
      return q;
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes: no key uses them
    } else {
      q.len = i, q.malformed = true;  // a control byte ends it; that byte is read afresh
      return q;
    }
  }
  return q;
}

int Param(const Sequence& q, int i, int fallback) {
  return i < q.count && q.params[i] != 0 ? q.params[i] : fallback;
}

std::uint16_t CsiKey(const Sequence& q, int extraMods) {
  if (q.priv || q.malformed) return 0;
  int mods = extraMods;
  switch (q.final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const int n = Param(q, 0, 0);
      if (q.final == '^') mods |= kCtrl;
      if (q.final == '$') mods |= kShift;
      if (q.final == '@') mods |= kCtrl | kShift;
      if (n == 27 && q.count >= 3) return CharKey(q.params[2], mods | Mods(q.params[1]));
      return NamedKey(TildeKey(n), mods | Mods(Param(q, 1, 1)));
    }
    case 'u':
      return CharKey(Param(q, 0, 0), mods | Mods(Param(q, 1, 1)));
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return NamedKey(LetterKey(q.final - 'a' + 'A'), mods | kShift);
    default:
      return NamedKey(LetterKey(q.final), mods | Mods(Param(q, 1, 1)));
  }
}

std::uint16_t Ss3Key(const Sequence& q, int extraMods) {
  // More parameters than are kept: no key has them, and the last one was not stored.
  if (q.priv || q.malformed || q.count > 4) return 0;
  const int mods = extraMods | Mods(q.count > 0 ? q.params[q.count - 1] : 1);
  const int c = q.final;
  if (c >= 'a' && c <= 'd') return NamedKey(LetterKey(c - 'a' + 'A'), mods | kCtrl);
  if (c >= 'p' && c <= 'y') {  // keypad digits in application mode
    static constexpr std::uint8_t kPadScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                0x4C, 0x4D, 0x47, 0x48, 0x49};
    return Word(kPadScan[c - 'p'], '0' + c - 'p');
  }
  switch (c) {
    case 'M':
      return Word(0x1C, 0x0D);
    case 'j':
      return Word(0x37, '*');
    case 'k':
      return Word(0x4E, '+');
    case 'l':
      return Word(0x33, ',');
    case 'm':
      return Word(0x4A, '-');
    case 'n':
      return Word(0x53, '.');
    case 'o':
      return Word(0x35, '/');
    default:
      return NamedKey(LetterKey(c), mods);
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  const bool hadPending = !pending_.empty();
  pending_.append(bytes);
  Parse(false);
  // What is left waits from the read it began in.
  if (!hadPending || pending_.size() <= bytes.size()) pendingSince_ = nowMs;
}

void KeyDecoder::Tick(std::int64_t nowMs) {
  if (!pending_.empty() && nowMs - pendingSince_ >= kEscDelayMs) Parse(true);
}

int KeyDecoder::DeadlineMs(std::int64_t nowMs) const {
  if (pending_.empty()) return -1;
  const std::int64_t left = pendingSince_ + kEscDelayMs - nowMs;
  return left < 0 ? 0 : static_cast<int>(left);
}

std::uint16_t KeyDecoder::TakeKey() {
  if (keys_.empty()) return 0;
  const std::uint16_t k = keys_.front();
  keys_.pop_front();
  if (k == kTextKey) {
    text_ = std::move(texts_.front());
    texts_.pop_front();
  }
  return k;
}

void KeyDecoder::Parse(bool timedOut) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    const Step st = DecodeOne(std::string_view(pending_).substr(pos), timedOut);
    if (st.len == 0) break;
    if (st.key != 0) keys_.push_back(st.key);
    if (st.key == kTextKey) AppendUtf8(texts_.emplace_back(), st.text);
    pos += st.len;
  }
  pending_.erase(0, pos);
}

KeyDecoder::Step KeyDecoder::DecodeOne(std::string_view s, bool timedOut) const {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return DecodeEscape(s, timedOut);
  if (b < 0x20 || b == 0x7F) return {1, ControlKey(b)};
  if (b < 0x80) return {1, PlainKey(b)};
  return DecodeHigh(s, timedOut);
}

KeyDecoder::Step KeyDecoder::DecodeHigh(std::string_view s, bool timedOut) const {
  char32_t c = 0;
  const int n = DecodeUtf8(s, c);
  if (n > 0) {
    const int b = UnicodeToCp437(c);
    // The control-range glyphs are not typed as control characters: like a character
    // the code page lacks, they are text.
    if (b >= 0x80) return {static_cast<std::size_t>(n), Word(0, b)};
    return {static_cast<std::size_t>(n), kTextKey, c};
  }
  if (n == 0 && !timedOut) return {0, 0};
  if (utf8_) return {n == 0 ? s.size() : 1, 0};
  // The meta bit on an ASCII byte.
  const int ascii = static_cast<unsigned char>(s[0]) & 0x7F;
  const std::uint16_t alt = AltKey(ascii);
  return {1, alt != 0 ? alt : ascii < 0x20 ? ControlKey(ascii) : PlainKey(ascii)};
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view s, bool timedOut) const {
  if (s.size() == 1) return timedOut ? Step{1, kEscKey} : Step{0, 0};
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 == '[' || b1 == 'O') {
    if (b1 == '[' && s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5
      if (s.size() == 3) return timedOut ? Step{3, 0} : Step{0, 0};
      const int c = static_cast<unsigned char>(s[3]);
      return {4, c >= 'A' && c <= 'E' ? NamedKey(kF1 + c - 'A', 0) : std::uint16_t{0}};
    }
    const Sequence q = ParseSequence(s, 2);
    if (q.len == 0) {
      if (!timedOut) return {0, 0};
      // ESC [ or ESC O alone was Alt with that key; a cut-off sequence is dropped.
      return s.size() == 2 ? Step{2, AltKey(b1)} : Step{s.size(), 0};
    }
    return {q.len, b1 == '[' ? CsiKey(q, 0) : Ss3Key(q, 0)};
  }
  if (b1 == kEsc) {
    // ESC ESC [ ... is rxvt's Alt with a cursor or function key.
    if (s.size() == 2) return timedOut ? Step{1, kEscKey} : Step{0, 0};
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (b2 == '[' || b2 == 'O') {
      const Sequence q = ParseSequence(s, 3);
      if (q.len == 0 && !timedOut) return {0, 0};
      if (q.len != 0 && !q.malformed && !q.priv) {
        const std::uint16_t k = b2 == '[' ? CsiKey(q, kAlt) : Ss3Key(q, kAlt);
        if (k != 0) return {q.len, k};
      }
    }
    return {1, kEscKey};
  }
  const std::uint16_t alt = b1 < 0x80 ? AltKey(b1) : 0;
  if (alt != 0) return {2, alt};
  return {1, kEscKey};  // Esc, then the next byte as its own key
}

}  // namespace quillon
