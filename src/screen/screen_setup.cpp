/*
 * Holds the colour sets and switches the line mode to suit the host terminal. The wanted mode is
 * stored apart from the rows shown, so SetTextMode can fall back to 25 lines and FitToHost can go
 * to 50 later.
 */
#include "screen/screen_setup.h"

#include <cerrno>
#include <cstring>

#include "platform/file_read.h"

namespace quillon {

void ScreenSetup::SetDefaultColours() {
  const ColourSet menu{0x01, 0x00, 0x1B, 0x70, 0x1F, 0x1B, 0x1B, 0x1C, 0x1F, 0x4F, 0x01};
  ColourSet error = menu;
  error.frameAttr = error.lineAttr = error.textAttr = 0x4F;
  ColourSet bar = menu;
  bar.activeFrame = bar.inactiveFrame = 0x04;  // no frame
  colours.sets[0] = menu;
  colours.sets[1] = menu;
  colours.sets[2] = error;
  colours.sets[3] = bar;
}

int ScreenSetup::LoadColours(const std::string& fileName) {
  const FileRead f = ReadRegularFile(fileName, sizeof(ColourTable));
  if (!f.ok) return f.error == ENOENT ? 2 : 5;
  if (f.data.size() != sizeof(ColourTable)) return 100;  // read past the end
  // Both structs consist of single bytes without padding, so the file has the memory layout;
  // reordering the fields of ColourSet would change the meaning of existing files.
  std::memcpy(&colours, f.data.data(), sizeof(ColourTable));
  return 0;
}

void ScreenSetup::SetTextMode(bool fiftyLines) {
  const bool direct = console_.directVideo;
  const bool snow = console_.checkSnow;
  wantFifty_ = fiftyLines;
  video_.SetRows(fiftyLines && FiftyFit() ? 50 : 25);
  // A mode set clears the screen and homes the cursor in the whole screen.
  video_.Clear(7);
  console_.SetWindow(1, 1, video_.Cols(), video_.Rows());
  console_.directVideo = direct;
  console_.checkSnow = snow;
}

std::string ScreenSetup::LinesNote() const {
  return wantFifty_ && !FiftyLines() ? "50 lines need 50 rows" : "";
}

bool ScreenSetup::FitToHost() {
  // Compares what should show with what does: 50 wanted on 40 rows stays at 25, and growing to 60
  // rows triggers the switch.
  if ((wantFifty_ && FiftyFit()) == FiftyLines()) return false;
  SetTextMode(wantFifty_);
  return true;
}

void ScreenSetup::ApplyScreenSettings(bool lines50, bool directVideo, bool checkSnow) {
  // The mode comes first because SetTextMode puts the old console switches back.
  if (lines50 != FiftyLines()) SetTextMode(lines50);
  console_.directVideo = directVideo && !DesqviewPresent;
  console_.checkSnow = checkSnow;
}

}  // namespace quillon
