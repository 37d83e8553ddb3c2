// The three configuration files as the program reads them at start-up: the input is the
// stored block image, cut into Quillon.cfg (its first 1286 bytes, or the whole input when
// that is shorter), Quillon.Pro and Quillon.EMS (what follows, each as far as it goes).
// Then everything built from the records: the menus, the autodetect and modem-result
// sets, the bar run with keys from the input; and a save writes back the bytes loaded.
// Fuzz budget: runs=2000 max_len=10000
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/config_file.h"
#include "config/menu_bar.h"
#include "fake_platform.h"
#include "fuzz_files.h"
#include "platform/file_read.h"
#include "serial/modem_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const FuzzDir& dir = TheFuzzDir();
  const std::string_view text = AsText(data, size);
  constexpr std::size_t kCfg = sizeof(ConfigRecord), kPro = sizeof(ConfigBlock::protocols);
  dir.Write("Quillon.cfg", text.substr(0, kCfg));
  if (size > kCfg)
    dir.Write("Quillon.Pro", text.substr(kCfg, kPro));
  else
    dir.Remove("Quillon.Pro");
  if (size > kCfg + kPro)
    dir.Write("Quillon.EMS", text.substr(kCfg + kPro));
  else
    dir.Remove("Quillon.EMS");

  FakePlatform fp;
  SessionLog log(fp.clock, fp.console, fp.dos);
  log.SetDir(dir.path());
  log.LogEnabled = false;
  Configuration config;
  config.LoadConfig(fp.dos, dir.path(), CommandLine(), log);
  if (std::memcmp(&config.block.record, data, size < kCfg ? size : kCfg) != 0) std::abort();

  ScreenSetup setup(fp.video, fp.console);
  WindowManager wm(fp.platform, setup);
  PendingFeatures pending;
  TriggerSet autodetect;
  MenuBar menus(wm, config, autodetect, pending);
  menus.BuildMenus();
  menus.BuildProtocolMenus(true);
  menus.BuildProtocolMenus(false);
  menus.BuildIemsiMenu();
  for (std::size_t i = 0; i < size && i < 64; ++i) autodetect.TriggerFeed(data[i]);
  SessionState session;
  ModemControl modem(fp.platform, session, config.rec(), wm);
  modem.LoadModemResults();
  for (std::size_t i = 0; i < size && i < 64; ++i) modem.results().TriggerFeed(data[i]);

  // Through the bar and its drop-downs (the protocol and IEMSI menus among them) with a
  // few keys, then out with Esc.
  std::string typeAhead(text.substr(size > 20 ? size - 20 : 0));
  for (int i = 0; i < 8; ++i) fp.keyboard.Type(27);
  menus.RunMenuBar(typeAhead);

  // The file gets the record as it stands before the save clears Changed.
  const ConfigRecord saved = config.block.record;
  if (!config.SaveConfig(dir.path())) std::abort();
  const FileRead back = ReadRegularFile(dir.path() + "Quillon.cfg", kCfg);
  if (back.data.size() != kCfg || std::memcmp(back.data.data(), &saved, kCfg) != 0) std::abort();
  return 0;
}
