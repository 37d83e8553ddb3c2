// The board's side of an IEMSI login from arbitrary bytes: ParseIsiPacket and the check of
// an ISI on their own, then the whole login reading them from the line on the virtual
// clock. An input starting with 'I' is wrapped as a well-formed ISI, so the parse behind a
// good CRC is reached too. Nothing may crash, and the login must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/trigger_set.h"
#include "fake_platform.h"
#include "iemsi/iemsi.h"
#include "isi_text.h"
#include "screen/screen_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  std::string bytes(reinterpret_cast<const char*>(data), size);

  IemsiRemoteInfo info;
  ParseIsiPacket(bytes, info);
  IsiPacketValid(bytes);
  if (!bytes.empty() && bytes[0] == 'I') bytes = Isi(bytes.substr(1)) + bytes;

  FakePlatform fp;
  ScreenSetup setup{fp.video, fp.console};
  WindowManager wm{fp.platform, setup};
  SessionLog log{fp.clock, fp.console};
  log.LogEnabled = false;
  SessionState session;
  ConfigBlock config{};
  config.iemsi[0].UserName = "Fuzz";
  ModemControl modem{fp.platform, session, config.record, wm};
  TriggerSet emsi;
  FillEmsiTriggers(emsi);
  Iemsi iemsi{fp.platform, session, config, wm, log, modem, emsi};
  PhonebookEntry entry;
  entry.IemsiNumber = 1;
  fp.fossil.carrier = true;
  fp.fossil.Say(bytes);
  const std::int64_t start = fp.clock.MonotonicMs();
  iemsi.IemsiLogin(entry);
  // 60 s, plus at most one ISI read past the last wait, plus the closing pause.
  if (fp.clock.MonotonicMs() - start > 90000) std::abort();
  return 0;
}
