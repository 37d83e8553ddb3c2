#include "transfer/external_terminal.h"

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

  SavedRect screen;
  c.windows.SaveRect(0, 0, p.video.Cols() - 1, p.video.Rows() - 1, screen);
  con.ClrScr();
  con.WriteLn();
  p.fossil.Deinit(c.session.port);
  std::vector<std::string> argv{c.config.rec().ExtTermProgram.str()};
  argv.insert(argv.end(), prepared.args.begin(), prepared.args.end());
  c.swapper.RunSwapped(argv);

  if (!transfers.ReopenLine()) return;
  if (c.drawStatusLine) c.drawStatusLine();
  c.windows.RestoreRect(screen);
  c.log.WriteLog("Back from external terminal");
  transfers.ClearTriggerHistories();
  con.GotoXY(x, y);
}

}  // namespace quillon
