/*
 * Puts a settings block into its factory state in a fixed sequence: the record is cleared, the
 * port and line basics are set, the caller's dialog may change them, and the other settings and
 * both slot tables follow. What the dialog writes to a field assigned after it is lost.
 */
#include "config/config_record.h"

namespace quillon {

namespace {

// A folder of the program directory for a path field, or empty (the start directory)
// when its path would not fit.
std::string FolderIn(const std::string& dir, const char* folder) {
  const std::string path = dir + folder;
  // The limit is the capacity of the PString<79> path fields. With "download/" (9 characters) a
  // 70-character dir gives 79 and is kept, while 71 gives 80 and yields the empty string.
  return dir.empty() || path.size() > 79 ? std::string() : path;
}

}  // namespace

void SetConfigDefaults(ConfigBlock& block, const std::string& dir,
                       const std::function<void(ConfigBlock&)>& termDefaultsDialog) {
  ConfigRecord& r = block.record;
  r = ConfigRecord{};  // reserved areas are zero in a fresh file
  r.ComPort = 1;
  r.Speed = 2400;
  r.Is8N1 = true;
  r.Terminal = 5;
  r.RedialTime = 5;

  // The basics must stand before this call and not be set again after it, or the user's answers
  // would be overwritten.
  if (termDefaultsDialog) termDefaultsDialog(block);

  r.Changed = true;
  r.EditorPath = "";
  r.DownloadDir = FolderIn(dir, kDownloadFolder);
  r.UploadDir = FolderIn(dir, kUploadFolder);
  r.CaptureFileName = dir + "QUILLON.CAP";

  r.Predial[0] = "ATDP";
  r.Predial[1] = "ATDT";
  r.Predial[2] = "ATDP";
  r.Postdial = "|";
  r.InitString = "ATZ|";
  r.HangupString = "~~~+++~~~ATH|";
  r.ResetString = "AT|";
  r.AdjustSpeed = true;
  r.CtsRts = true;
  r.XonXoffSend = false;
  r.XonXoffRecv = false;
  r.ResultConnect = "CONNECT";
  r.ResultNoDial = "NO DIALTONE";
  r.ResultNoCarrier = "NO CARRIER";
  r.ResultNoAnswer = "NO ANSWER";
  r.ResultRinging = "RINGING";
  r.ResultBusy = "BUSY";
  r.ResultVoice = "VOICE";
  r.ResultError = "ERROR";
  r.ResultOk = "OK";
  r.Lines50 = false;
  r.DirectVideo = true;
  r.CheckSnow = false;
  r.AlarmNoise = true;
  r.RemoteNoise = true;
  r.Logging = true;
  r.NoConnectEcho = true;
  r.CleanCapture = true;
  r.ErrorFreeString = "ARQ MNP";
  r.ExtTermProgram = "VT.EXE";
  r.ExtTermParams = "[COM] /S0 /V";

  for (ProtocolDef& p : block.protocols) p = ProtocolDef{};
  for (IemsiRecord& e : block.iemsi) e = IemsiRecord{};
  block.iemsi[0].MenuName = "~Default";
}

}  // namespace quillon
