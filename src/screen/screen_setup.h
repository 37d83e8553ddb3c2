// Screen services under the window manager: the colour table and its file "Quillon.Col",
// the three cursor shapes, and switching between 25 and 50 lines.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_console.h"
#include "platform/video.h"

namespace quillon {

// Eleven bytes, see the window manager for their meaning.
struct ColourSet {
  std::uint8_t activeFrame, inactiveFrame, frameAttr, promptAttr, lineAttr, otherChoiceAttr,
      textAttr, hotAttr, fieldAttr, editAttr, shadow;
};
static_assert(sizeof(ColourSet) == 11);

struct ColourTable {
  ColourSet sets[4];
};
static_assert(sizeof(ColourTable) == 44);

class ScreenSetup {
 public:
  ScreenSetup(Video& video, TextConsole& console) : video_(video), console_(console) {
    SetDefaultColours();
  }

  void SetDefaultColours();
  // Returns the I/O result: 0 when the 44 bytes were read and taken; 2 when the file is
  // missing, 5 when it cannot be opened, 100 when it is shorter. Any failure keeps the table.
  int LoadColours(const std::string& fileName);
  const ColourSet& Set(int n) const { return colours.sets[n & 3]; }

  void CursorNormal() { video_.SetShape(CursorShape::Normal); }
  void CursorHide() { video_.SetShape(CursorShape::Hidden); }
  void CursorInsert() { video_.SetShape(CursorShape::Insert); }

  // 25 or 50 lines; keeps the direct-video switch, resets the viewport to the whole screen.
  void SetTextMode(bool fiftyLines);
  bool FiftyLines() const { return video_.Rows() == 50; }
  // The screen settings of the configuration: lines only when they differ, direct video
  // as configured (off under a multitasker), snow checking as configured.
  void ApplyScreenSettings(bool lines50, bool directVideo, bool checkSnow);

  // DESQview has no counterpart here.
  static constexpr bool DesqviewPresent = false;

  ColourTable colours{};

 private:
  Video& video_;
  TextConsole& console_;
};

}  // namespace quillon
