#include "transfer/external_terminal.h"

#include "base/day_clock.h"
#include "platform/port_map.h"

namespace quillon {

void StartExternalTerminal(Transfers& transfers) {
  TransferContext& c = transfers.context();
  Platform& p = c.platform;
  TextConsole& con = p.console;
  const int x = con.WhereX(), y = con.WhereY();

  PreparedCommand prepared;
  if (!transfers.PrepareTransferCommand(c.config.rec().ExtTermParams.str(), false, false, prepared))
    return;
  c.log.WriteLog("External: Terminal");
  // Right after the dialer's connect the main loop has not seen the carrier yet: the
  // call's online time starts now, not at whatever call came before.
  const int port = c.session.port;
  if (!c.session.carrier && p.fossil.Carrier(port)) {
    c.session.carrier = true;
    c.session.onlineStart = SecondsSinceMidnight(p.clock);
  }

  SavedRect screen;
  c.windows.SaveRect(0, 0, p.video.Cols() - 1, p.video.Rows() - 1, screen);
  con.ClrScr();
  con.WriteLn();
  // A serial device is released for the program to open itself; the virtual modem's call
  // and an exec: program are lent to it as its standard input and output, as to a driver.
  ChildOptions options;
  if (PortMap(c.programDir).Lookup(port).kind == PortKind::Device)
    p.fossil.Deinit(port);
  else
    options.linePort = port;
  std::vector<std::string> argv{c.config.rec().ExtTermProgram.str()};
  argv.insert(argv.end(), prepared.args.begin(), prepared.args.end());
  c.swapper.RunSwapped(argv, options);

  if (!transfers.ReopenLine()) return;
  if (c.drawStatusLine) c.drawStatusLine();
  c.windows.RestoreRect(screen);
  c.log.WriteLog("Back from external terminal");
  transfers.ClearTriggerHistories();
  con.GotoXY(x, y);
}

}  // namespace quillon
