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
  // 50 lines are shown only on a host terminal of 50 rows or more; on a smaller one the
  // screen has 25 and LinesNote() says why.
  void SetTextMode(bool fiftyLines);
  bool WantsFiftyLines() const { return wantFifty_; }
  // For the status line: empty unless 50 lines are wanted and 25 shown.
  std::string LinesNote() const;
  // After the host terminal changed its size: switches to the lines wanted when they fit
  // now, or to 25 when 50 no longer do. True when the screen was switched (and cleared).
  bool FitToHost();
  bool FiftyLines() const { return video_.Rows() == 50; }
  // The screen settings of the configuration: lines only when they differ, direct video
  // as configured (off under a multitasker), snow checking as configured.
  void ApplyScreenSettings(bool lines50, bool directVideo, bool checkSnow);

  // DESQview has no counterpart here.
  static constexpr bool DesqviewPresent = false;

  ColourTable colours{};

 private:
  bool FiftyFit() const { return video_.HostRows() == 0 || video_.HostRows() >= 50; }

  Video& video_;
  TextConsole& console_;
  bool wantFifty_ = false;
};

}  // namespace quillon
