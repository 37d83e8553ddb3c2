// The VT100 emulation of terminal type 6, with the VT102's editing functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulation/common.h"
#include "emulation/remote_sound.h"
#include "platform/platform.h"

namespace quillon {

class Vt100Emulation {
 public:
  Vt100Emulation(Platform& p, RemoteSound& sound);

  void Reset();
  void PutChar(std::uint8_t b) {
    if (b >= 0x20 && b != 0x7F) {
      if (state_ == State::Text) {
        // Most bytes: a glyph of the ASCII set that does not reach the right margin.
        if (plain_ && console_.WhereX() < console_.WindowWidth() && !wrapPending_) {
          capture_.Set(static_cast<char>(b));
          console_.Write(b);
        } else {
          Print(b);
        }
        return;
      }
      if (state_ == State::Sequence) {
        if (b <= '9' && b >= '0' && count_ > 0 && count_ <= kMaxParams) {
          std::uint16_t& p = params_[count_ - 1];  // a further digit
          p = static_cast<std::uint16_t>(p < 1000 ? p * 10 + (b - '0') : 9999);
        } else {
          Collect(b);
        }
        return;
      }
    }
    Control(b);
  }

  bool ReplyPending() const { return reply_.pending; }
  std::string TakeReply() { return reply_.Take(); }
  std::string_view CaptureText() { return capture_.Take(); }

  // What a PC key word sends to the host as a VT100 key, empty for a key the VT100 keyboard
  // has not. takenByCommand: the key file gives the key a command of the program's own,
  // which only the PF keys (F1 to F4) override.
  std::string KeySequence(std::uint16_t word, bool takenByCommand) const;

  // Tab stops by column, 0-based (a stop at 8 is the ninth column).
  bool TabStop(int col) const { return col >= 0 && col < 132 && tabs_[col]; }
  bool bellSilenced = false;

 private:
  enum class State : std::uint8_t { Text, Escape, Intermediate, Sequence };
  enum class Charset : std::uint8_t { Ascii, Graphics, British };
  enum Rendition : std::uint8_t { kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8 };

  // What ESC 7 keeps.
  struct Saved {
    int x = 1, y = 1;
    std::uint8_t rendition = 0;
    Charset g0 = Charset::Ascii, g1 = Charset::Ascii;
    bool shifted = false, origin = false, wrapPending = false;
  };

  // A control sequence's handler, by its final byte (40h..7Eh).
  using Handler = void (Vt100Emulation::*)();
  static const std::array<Handler, 63> kHandlers;
  // An ESC command's handler, by its byte (30h..7Eh).
  static const std::array<Handler, 79> kCommands;

  void Print(std::uint8_t b);
  void Control(std::uint8_t b);
  void C0(std::uint8_t b);
  void Designate(std::uint8_t b);
  void Collect(std::uint8_t b);
  void Execute(std::uint8_t final);

  // ESC commands.
  void SaveCursor();
  void RestoreCursor();
  void KeypadApplication() { keypadApplication_ = true; }
  void KeypadNumeric() { keypadApplication_ = false; }
  void Index();
  void NextLine();
  void TabSet();
  void ReverseIndex();
  void Identify();
  void ResetToInitialState();

  // Control sequences, by final byte.
  void CursorUp();                // A
  void CursorDown();              // B
  void CursorForward();           // C
  void CursorBackward();          // D
  void CursorPosition();          // H, f
  void EraseInDisplay();          // J
  void EraseInLine();             // K
  void InsertLine();              // L
  void DeleteLine();              // M
  void DeleteCharacter();         // P
  void InsertCharacter();         // @
  void EraseCharacter();          // X
  void TabClear();                // g
  void DeviceAttributes();        // c
  void DeviceStatusReport();      // n
  void SetMode();                 // h
  void ResetMode();               // l
  void SelectGraphicRendition();  // m
  void SetScrollingRegion();      // r

  void ScreenAlignment();  // ESC # 8
  void ClearScreen();
  void SetModes(bool on);
  int Param(int i, int fallback) const {
    return i < count_ && params_[i] != 0 ? params_[i] : fallback;
  }
  int Cols() const { return console_.WindowWidth(); }
  int Rows() const { return console_.WindowHeight(); }
  int Top() const { return top_ <= Rows() ? top_ : 1; }
  int Bottom() const {
    return bottom_ != 0 && bottom_ <= Rows() && top_ < bottom_ ? bottom_ : Rows();
  }
  void MoveTo(int x, int y);  // clamped to the screen, the pending wrap cleared
  void LineFeed();
  // Rows top..bottom (1-based, inclusive) move n rows up or down; the rows left free blank.
  void ShiftRows(int top, int bottom, int n, bool up);
  // Columns from..to of row y (1-based, inclusive) blanked.
  void Blank(int y, int from, int to);
  // Runs f with the normal attribute: the cells that erasing, inserting and scrolling
  // leave free take no rendition.
  template <typename F>
  void Normal(F f) {
    const std::uint8_t attr = console_.TextAttr();
    console_.SetTextAttr(7);
    f();
    console_.SetTextAttr(attr);
  }
  void ApplyRendition() { console_.SetTextAttr(AttributeOf(rendition_)); }
  static std::uint8_t AttributeOf(std::uint8_t rendition);
  static std::uint8_t GraphicsGlyph(std::uint8_t b);

  TextConsole& console_;
  Video& video_;
  RemoteSound& sound_;

  State state_ = State::Text;
  // The sequence being collected: up to 16 parameters, a private marker ("?" and its
  // kind) before them, an intermediate byte; malformed ones are dropped at their end.
  static constexpr int kMaxParams = 16;
  std::uint16_t params_[kMaxParams] = {};
  int count_ = 0;
  std::uint8_t private_ = 0;
  bool intermediate_ = false;
  bool malformed_ = false;
  std::uint8_t designating_ = 0;  // the intermediate byte of an ESC command ("#", "(", ...)

  bool tabs_[132] = {};
  std::uint8_t rendition_ = 0;
  Charset g0_ = Charset::Ascii, g1_ = Charset::Ascii;
  bool shifted_ = false;         // SO: G1 in use
  bool renditionShown_ = false;  // the text attribute is the rendition's
  // ASCII in use, no insert mode, the rendition shown: glyphs go straight out.
  bool plain_ = false;
  void Replain() {
    plain_ = (shifted_ ? g1_ : g0_) == Charset::Ascii && !insert_ && renditionShown_;
  }
  int top_ = 1, bottom_ = 0;  // the scrolling region; bottom 0: the last row
  bool wrapPending_ = false;
  bool autowrap_ = true, origin_ = false, insert_ = false, newLine_ = false;
  bool cursorKeys_ = false, keypadApplication_ = false;
  Saved saved_;
  Reply reply_;
  CaptureBuffer capture_;
};

}  // namespace quillon
