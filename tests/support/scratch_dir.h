// A scratch directory with its files, and a screen with the scripted keyboard and a
// stepping idle wait, for tests of the browser and the transfers.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_platform.h"
#include "screen/screen_setup.h"
#include "screen/window.h"
#include "step_idle.h"

namespace quillon {

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    char tmpl[] = "/tmp/quillon-browse-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string dir() const { return path.string() + "/"; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(path / name, std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(path / name); }
};

struct ScreenEnv {
  FakePlatform fp;
  StepIdle idle{fp.clock};
  Platform p{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
             idle,     fp.speaker, fp.child,   fp.dos};
  ScreenSetup setup{fp.video, fp.console};
  WindowManager wm{p, setup};
  ScriptedKeyboard& kb() { return fp.keyboard; }
  std::string Row(int screenRow) const { return fp.video.RowText(screenRow); }
};

}  // namespace quillon
