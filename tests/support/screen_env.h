// The set-up screen tests share: the fake platform with a stepping idle wait (scripted
// steps run while a dialog waits for keys), the screen set-up and the window manager.
#pragma once

#include <string>

#include "fake_platform.h"
#include "screen/screen_setup.h"
#include "screen/window.h"
#include "step_idle.h"

namespace quillon {

struct ScreenEnv {
  FakePlatform fp;
  StepIdle idle{fp.clock};
  Platform p{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
             idle,     fp.speaker, fp.child,   fp.dos};
  ScreenSetup setup{fp.video, fp.console};
  WindowManager wm{p, setup};

  ScriptedKeyboard& kb() { return fp.keyboard; }
  // The text of a screen row, 0-based.
  std::string Row(int screenRow) const { return fp.video.RowText(screenRow); }
};

}  // namespace quillon
