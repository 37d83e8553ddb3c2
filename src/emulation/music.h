// The ANSI music player: the note-letter tune language that follows ESC [M, parsed one
// character at a time; each note plays as soon as the character after it arrives.
#pragma once

#include <cstdint>

#include "emulation/remote_sound.h"

namespace quillon {

class MusicPlayer {
 public:
  explicit MusicPlayer(RemoteSound& sound) : sound_(sound) {}

  // Octave 3, tempo 120, length 4, waiting for a command. The articulation stays.
  void Reset();
  // A new tune begins (ESC [M): one that was stopped may sound again.
  void StartTune() { stopped_ = false; }
  // One character of 32 or above.
  void Feed(std::uint8_t c);
  // A key or the tune budget ended the tune; its rest is dropped.
  bool stopped() const { return stopped_; }

  int octave() const { return octave_; }
  int tempo() const { return tempo_; }
  int length() const { return length_; }
  double articulation() const { return articulation_; }

  // c begins a command of the tune language (a note, a pause, L M O T, "<" or ">").
  static bool StartsCommand(std::uint8_t c);

  // Frequency in Hz of semitone `index` (1 = C .. 12 = B, 0 and 13 reach into the next
  // rows) of `octave`; 0 where the table has no entry.
  static int Frequency(int octave, int index);

 private:
  enum class Mode : std::uint8_t { Command, Note, Length, Style, Octave, Tempo };

  void Command(std::uint8_t c);
  void Append(std::uint8_t c) {
    if (textLen_ < 10) text_[textLen_++] = static_cast<char>(c);
  }
  int TextNumber() const;
  void PlayNote();

  RemoteSound& sound_;
  bool stopped_ = false;
  Mode mode_ = Mode::Command;
  char text_[10] = {};
  int textLen_ = 0;
  int octave_ = 3;
  int tempo_ = 120;
  int length_ = 4;
  // Until the first M command a tune plays "normal" (7/8 sounding).
  double articulation_ = 7.0 / 8.0;
};

}  // namespace quillon
