// ANSI music: commands A-G and P (notes and pauses, with #, + or - and a length and dots),
// L (default length), O (octave), T (tempo in quarters per minute), M with L, N or S
// (legato, normal, staccato), "<" and ">". Lower-case letters and blanks are ignored;
// MF and MB are accepted without effect. Differences from the usual players: a tempo or
// length of 0 (or one that does not fit 16 bits) is refused and the old value stays;
// notes in octaves 7 and 8, in octaves set by a non-digit, and the semitones just outside
// the table are played as rests of the same length; a note lasts at most
// RemoteSound::kMaxNoteMs; a tune that a key or the tune budget ends drops the rest of
// its characters.
#include "emulation/music.h"

#include <cmath>
#include <string_view>

namespace quillon {
namespace {

// Equal temperament with A = 440 Hz in row 2; three entries are one off plain rounding.
constexpr int kFrequencies[84] = {
    65,   70,   73,   78,   82,   87,   93,   98,   104,  110,  117,  123,   //
    131,  139,  147,  156,  165,  175,  185,  196,  208,  220,  233,  247,   //
    262,  277,  294,  311,  330,  349,  370,  392,  415,  440,  466,  494,   //
    523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  932,  987,   //
    1047, 1109, 1175, 1245, 1319, 1397, 1480, 1568, 1661, 1760, 1865, 1976,  //
    2093, 2217, 2349, 2489, 2637, 2794, 2960, 3136, 3322, 3520, 3729, 3951,  //
    4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902,
};

constexpr std::string_view kSemitones = "CcDdEFfGgAaB";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsNote(std::uint8_t c) {
  switch (c) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'L':
    case 'M':
    case 'O':
    case 'P':
    case 'T':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool MusicPlayer::StartsCommand(std::uint8_t c) { return EndsNote(c) || c == '<' || c == '>'; }

int MusicPlayer::Frequency(int octave, int index) {
  const int i = octave * 12 + index - 1;
  return i >= 0 && i < 84 ? kFrequencies[i] : 0;
}

void MusicPlayer::Reset() {
  octave_ = 3;
  tempo_ = 120;
  length_ = 4;
  mode_ = Mode::Command;
  stopped_ = false;
}

void MusicPlayer::Command(std::uint8_t c) {
  text_[0] = static_cast<char>(c);
  textLen_ = 1;
  switch (c) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'P':
      mode_ = Mode::Note;
      break;
    case 'L':
      mode_ = Mode::Length;
      break;
    case 'M':
      mode_ = Mode::Style;
      break;
    case 'O':
      mode_ = Mode::Octave;
      break;
    case 'T':
      mode_ = Mode::Tempo;
      break;
    case '>':
      if (octave_ < 8) ++octave_;
      break;
    case '<':
      if (octave_ > 0) --octave_;
      break;
    default:
      break;
  }
}

// The digits after the letter; 0 when they are not a number or do not fit 16 bits.
int MusicPlayer::TextNumber() const {
  if (textLen_ < 2) return 0;
  int v = 0;
  for (int i = 1; i < textLen_; ++i) {
    if (!IsDigit(text_[i])) return 0;
    v = v * 10 + (text_[i] - '0');
  }
  return v > 65535 ? 0 : v;
}

void MusicPlayer::Feed(std::uint8_t c) {
  if (stopped_) return;
  switch (mode_) {
    case Mode::Command:
      Command(c);
      return;
    case Mode::Note:
      if (EndsNote(c)) {
        mode_ = Mode::Command;
        PlayNote();
        if (!stopped_) Command(c);
      } else {
        Append(c);
      }
      return;
    case Mode::Length:
    case Mode::Tempo:
      if (IsDigit(static_cast<char>(c))) {
        Append(c);
        return;
      }
      if (const int v = TextNumber(); v != 0) (mode_ == Mode::Length ? length_ : tempo_) = v;
      mode_ = Mode::Command;
      Command(c);
      return;
    case Mode::Style:
      if (c == 'L') articulation_ = 1.0;
      if (c == 'N') articulation_ = 7.0 / 8.0;
      if (c == 'S') articulation_ = 6.0 / 8.0;
      mode_ = Mode::Command;
      return;
    case Mode::Octave:
      octave_ = c - 48;
      mode_ = Mode::Command;
      return;
  }
}

void MusicPlayer::PlayNote() {
  const char letter = text_[0];
  int index = letter == 'P' ? 0 : static_cast<int>(kSemitones.find(letter)) + 1;
  int n = 0, dots = 0, i = 1;
  if (textLen_ > 1) {
    if (text_[1] == '#' || text_[1] == '+') {
      ++index;
      i = 2;
    } else if (text_[1] == '-') {
      --index;
      i = 2;
    }
    for (int digits = 0; i < textLen_ && IsDigit(text_[i]) && digits < 5; ++i, ++digits)
      n = n * 10 + (text_[i] - '0');
    if (n > 65535) n = 0;
    for (; i < textLen_; ++i)
      if (text_[i] == '.') ++dots;
  }
  if (n == 0) n = length_;
  int d = 1000;
  for (int k = 0; k < dots; ++k) d += d / 2;
  long total = std::lround(240.0 * d / tempo_ / n);
  if (total > RemoteSound::kMaxNoteMs) total = RemoteSound::kMaxNoteMs;
  const long on = std::lround(total * articulation_);
  int hz = RemoteSound::kRest;
  if (letter != 'P') hz = Frequency(octave_, index);  // 0 (silence) outside the table
  if (!sound_.Note(hz, static_cast<int>(on), static_cast<int>(total - on))) stopped_ = true;
}

}  // namespace quillon
