// The colour file as the program reads it (Quillon.Col, any length; a file shorter than
// 44 bytes is refused, a longer one gives its first 44), then every kind of window in
// each of the four sets: framed and frameless windows with a status line, a menu, the
// error box and the yes/no bar. Whatever the sets say, closing every window gives back
// the screen byte for byte.
//
// Fuzz budget: runs=1000 max_len=256
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fake_platform.h"
#include "fuzz_files.h"
#include "screen/field.h"
#include "screen/menu.h"
#include "screen/screen_setup.h"
#include "screen/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const FuzzDir& dir = TheFuzzDir();
  dir.Write("Quillon.Col", AsText(data, size));
  FakePlatform fp;
  ScreenSetup setup(fp.video, fp.console);
  const std::string name = fp.dos.ResolveCase(dir.path() + "Quillon.Col");
  const int result = setup.LoadColours(name);
  if ((result == 0) != (size >= sizeof(ColourTable))) std::abort();
  WindowManager wm(fp.platform, setup);
  for (int r = 0; r < fp.video.Rows(); ++r)
    for (int c = 0; c < fp.video.Cols(); ++c)
      fp.video.Put(c, r, static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(c));
  const std::string before = fp.video.Dump();
  for (int set = 0; set < 4; ++set) {
    Window w;
    wm.OpenWindow(10, 5, 40, 6, "(Fuzz)", set, w);
    wm.WindowStatus(" Press [ESC] to leave window.", w);
    wm.FrameInactive(w);
    wm.FrameActive(w);
    PopupMenu menu;
    MenuInit(20, 6, true, 0, nullptr, set, menu);
    MenuAdd("Title", 0, 0, 3, nullptr, menu);
    MenuAdd("\xC4", 0, 0, 3, nullptr, menu);
    MenuAdd("~One", 'O', 1, 0, nullptr, menu);
    MenuAdd("~Two", 'T', 2, 4, nullptr, menu);
    MenuFinish(menu);
    std::string typeAhead = "\x1b";
    MenuRun(wm, 0, 0, typeAhead, menu);
    wm.CloseWindow(w);
  }
  fp.keyboard.Type(13);
  ErrorBox(wm, "Couldn't save the updated CFG file.");
  fp.keyboard.Type('n');
  AskYesNo(wm, "Realy quit Quillon?", true);
  if (fp.video.Dump() != before) std::abort();
  return 0;
}
