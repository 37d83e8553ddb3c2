// The board's side of an IEMSI login from arbitrary bytes: ParseIsiPacket and the check of
// an ISI on their own, then the whole login reading them from the line on the virtual
// clock. An input starting with 'I' is wrapped as a well-formed ISI, so the parse behind a
// good CRC is reached too, and the same ISI with its CRC in lower case must pass the
// check as well. The first byte also picks how the board behaves: bit 1 makes the call end
// with the input as its last words (the login must leave them unread); otherwise bit 0
// refuses every packet with a NAK. Never may more than four packets go out. Nothing may
// crash, and the login must end within its time.
#include <cctype>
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
  if (!bytes.empty() && bytes[0] == 'I') {
    std::string tail = IsiTail(bytes.substr(1));
    if (!IsiPacketValid(tail)) std::abort();
    for (std::size_t i = tail.size() - 9; i < tail.size() - 1; ++i)
      tail[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(tail[i])));
    if (!IsiPacketValid(tail)) std::abort();
    bytes = Isi(bytes.substr(1)) + bytes;
  }
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  const bool hungUp = (mode & 2) != 0, nakAll = (mode & 1) != 0 && !hungUp;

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
  fp.fossil.callEnding = hungUp;
  if (nakAll) {
    fp.fossil.responder = [](ScriptedFossil& f, std::uint8_t b) {
      const std::string& s = f.sent();
      if (b == '\r' && s.compare(s.rfind("**"), 10, "**EMSI_ICI") == 0) f.Say("**EMSI_NAKEEC3\r");
    };
  }
  fp.fossil.Say(bytes);
  const std::int64_t start = fp.clock.MonotonicMs();
  iemsi.IemsiLogin(entry);
  // 60 s, plus at most one ISI read past the last wait, plus the closing pause.
  if (fp.clock.MonotonicMs() - start > 90000) std::abort();
  int packets = 0;
  const std::string& sent = fp.fossil.sent();
  for (std::size_t at = sent.find("**EMSI_ICI"); at != std::string::npos;
       at = sent.find("**EMSI_ICI", at + 1))
    ++packets;
  if (packets > 4) std::abort();
  if (hungUp && fp.fossil.Unread() != bytes.size()) std::abort();
  return 0;
}
