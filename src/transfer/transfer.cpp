/*
 * Runs an upload or download through an external driver, from the configured slot to the restored
 * terminal screen. Start leads: it checks command, driver and directory, has
 * PrepareTransferCommand fill in the macros and ask the user for names, then gives the arguments
 * to a TransferWindow. Afterwards the line is reopened and the trigger histories are emptied
 * before the terminal goes on. The checks and questions come first, so a refusal or a cancel
 * leaves the port and the session untouched.
 */
#include "transfer/transfer.h"

#include "browse/descriptions.h"
#include "browse/dir_browser.h"
#include "screen/field.h"
#include "screen/utils.h"
#include "transfer/transfer_window.h"

namespace quillon {

namespace {

constexpr std::size_t kFieldMax = kMaxString;
constexpr int kReadyRow = 24;
constexpr int kBelowWindowRow = 22;
constexpr std::int32_t kReadyTenths = 30;
constexpr std::size_t kLogValueMax = 79;

// Macro names are found without regard to case.
bool Contains(std::string text, const char* macro) {
  NormaliseBrackets(text);
  return text.find(macro) != std::string::npos;
}

// One line of input in a small window. The field is the middle one of three, so that the
// editor's focus tells Esc (which leaves it where it was) from the keys that accept.
bool AskLine(WindowManager& wm, int x, int y, int width, int visible, std::string_view title,
             std::string_view prompt, std::string& value) {
  Window w;
  if (!wm.OpenWindow(x, y, width, 1, title, 1, w)) return false;
  FieldEditor editor(wm);
  DialogState d{.Current = 1, .FieldCount = 3, .Leave = false, .FirstPass = false};
  editor.FieldEdit(1, 1, d, prompt, visible, static_cast<int>(kFieldMax), value);
  wm.CloseWindow(w);
  return d.Current != 1;
}

// The board's start string, as the emulation has just drawn it before the cursor (its
// control characters as glyphs or not at all), is wiped: it belonged to the protocol.
void WipeStartString(TextConsole& con, Video& video, const std::string& start) {
  const Viewport& view = con.viewport();
  const int row = view.y1 + con.WhereY() - 2;
  // Turns the window's cursor position into a screen cell counted from 0: with view.x1 1 and
  // WhereX 6, col is 5 and the first cell compared is 4.
  int col = view.x1 + con.WhereX() - 2;
  if (row < 0 || row >= video.Rows() || col < 0 || col > video.Cols()) return;
  const int end = col;
  // Walks the string backwards from the cursor. For "A", a control character that was not drawn,
  // and "B", the B matches, the control character is passed over without moving, the A matches,
  // and two cells are wiped. A printable character that differs ends it before anything is
  // changed.
  for (auto it = start.rbegin(); it != start.rend(); ++it) {
    const auto ch = static_cast<std::uint8_t>(*it);
    if (col > 0 && video.At(col - 1, row).ch == ch)
      --col;
    else if (ch >= 32)
      return;  // not what was drawn: leave the screen alone
  }
  for (int c = col; c < end; ++c) video.Put(c, row, ' ', video.At(c, row).attr);
}

}  // namespace

std::string DriverEndText(int exitCode) {
  // Covers 129 to 192: 143 reads as signal 15, while 193 and above are told as plain exit codes.
  if (exitCode > 128 && exitCode < 128 + 65)
    return "The protocol driver was stopped by signal " + IntToStr(exitCode - 128) + ".";
  return "The protocol driver ended with exit code " + IntToStr(exitCode) + ".";
}

bool DriverExists(const Dos& dos, const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return FileExists(dos, program);
  std::string path = dos.GetEnv("PATH");
  while (!path.empty()) {
    std::string dir = TakeToken(path, ":");
    // An empty entry in PATH stands for the current directory, as in the shell.
    if (dir.empty()) dir = ".";
    if (dos.Exists(dir + "/" + program)) return true;
  }
  return false;
}

std::string Transfers::AskDirectory(const std::string& preset, const std::string& title) {
  const Dos& dos = c_.platform.dos;
  std::string path = preset;
  for (;;) {
    if (!AskLine(c_.windows, 1, 10, 78, 70, title, "Path: ", path)) return {};
    // Only the copy is normalised; path keeps what was typed, so a directory that does not exist
    // is asked for again with that text in the field.
    std::string dir = path;
    NormaliseDir(dos, dir, kFieldMax);
    if (DirExists(dos, dir)) return dir;
  }
}

std::string Transfers::AskFileName(const std::string& title) {
  std::string name;
  do {
    if (!AskLine(c_.windows, 28, 10, 24, 12, title, "Filename: ", name)) return {};
  } while (name.find(' ') != std::string::npos);
  // An empty name holds no blank and so leaves the loop too; PrepareTransferCommand takes it as a
  // cancel.
  return name;
}

bool Transfers::PrepareTransferCommand(std::string commandLine, bool batch, bool bidirectional,
                                       PreparedCommand& out) {
  // Macro names are matched without regard to case; the rest of the text is left as it
  // is typed, since host file names are case-sensitive.
  MacroList macros = c_.macros.TransferSet();
  if (Contains(commandLine, "[ASKNAME]")) {
    const std::string name = AskFileName("(Filename?)");
    if (name.empty()) return false;
    macros.push_back({"[ASKNAME]", name});
  }
  if (Contains(commandLine, "[UPFILE]")) {
    std::string dir = AskDirectory(UploadDir(), "(Upload directory)");
    // A bidirectional protocol can run with nothing to send, so for it a cancel is no reason to
    // stop: the browser opens on the current directory, and an empty pick becomes an empty
    // [UPFILE].
    if (dir.empty() && !bidirectional) return false;
    if (dir.empty()) dir = c_.platform.dos.FullPath(".") + "/";
    DirList list;
    BuildDirList(c_.platform.dos, dir, "*.*", c_.programDir + kUploadListName, batch, list);
    const std::string picked = quillon::BrowseDirectory(c_.windows, list);
    if (picked.empty() && !bidirectional) return false;
    macros.push_back({"[UPFILE]", picked});
  }
  const std::string text = ReplaceMacros(commandLine, macros);
  // Exactly 127 characters still pass. The driver's own name is not counted, as it is no part of
  // commandLine.
  if (text.size() > kMaxDriverLine) {
    ErrorBox(c_.windows, kLineTooLong);
    return false;
  }
  out.text = text;
  // Split from the unexpanded line, not from text: with "-b [UPFILE]" and a picked "a b.txt", text
  // reads "-b a b.txt" but there are two arguments, not three.
  out.args = SplitArguments(commandLine, macros);
  return true;
}

std::string Transfers::DownloadDir() const {
  const std::string dir = c_.config.rec().DownloadDir.str();
  return dir.empty() ? c_.platform.dos.FullPath(".") + "/" : dir;
}

std::string Transfers::UploadDir() const {
  const std::string dir = c_.config.rec().UploadDir.str();
  return dir.empty() ? c_.platform.dos.FullPath(".") + "/" : dir;
}

void Transfers::BrowseDirectory(const std::string& dir) {
  DirList list;
  BuildDirList(c_.platform.dos, dir, "*.*", "", false, list);
  // The namespace is needed, since inside the class the member of the same name hides the free
  // function.
  quillon::BrowseDirectory(c_.windows, list);
}

void Transfers::LogFileDescription(const std::string& name, const std::string& description) {
  // The cut applies to the value alone, so a line with its label can reach 85 characters.
  c_.log.WriteLog("FILE: " + name.substr(0, kLogValueMax));
  c_.log.WriteLog("DESC: " + description.substr(0, kLogValueMax));
}

bool Transfers::ReopenLine() {
  const SessionState& s = c_.session;
  // The session knows two formats, 8N1 and 7E1.
  if (c_.modem.OpenLine(s.port, s.speed, s.eightN1 ? 8 : 7, s.eightN1 ? 'N' : 'E', 1)) return true;
  ErrorBox(c_.windows, "The program couldn't find a fossil driver!");
  if (c_.fatalStop) c_.fatalStop(1);
  return false;
}

// Forgets what the three trigger sets had gathered before the run, so that it cannot combine with
// text arriving after it.
void Transfers::ClearTriggerHistories() {
  c_.modem.results().TriggerClearHistory();
  c_.emsi.TriggerClearHistory();
  c_.autodetect.TriggerClearHistory();
}

void Transfers::ReadyPrompt() {
  Platform& p = c_.platform;
  TextConsole& con = p.console;
  con.GotoXY(1, kReadyRow);
  con.ClrEol();
  con.Write(" Ready... Press a key...");
  // The alarm ends early on a key, which it takes; after its full time the prompt goes on
  // waiting for one.
  if (c_.session.alarm && c_.connectAlarm) {
    const std::int64_t start = p.clock.MonotonicMs();
    c_.connectAlarm(kReadyTenths);
    // 30 tenths are 3000 ms. An alarm back in under 2900 ms was ended by a key, which counts as
    // the answer; the 100 ms of slack keeps a full alarm that returns slightly early from passing
    // for one.
    if (p.clock.MonotonicMs() - start < kReadyTenths * 100 - 100) return;
  }
  ReadKeyEx(p);
}

void Transfers::Start(int slot, bool download, bool autodetected) {
  if (slot < 1 || slot > kProtocolSlots) return;
  Platform& p = c_.platform;
  TextConsole& con = p.console;
  const ProtocolDef& def = c_.config.block.protocols[slot - 1];
  const int x = con.WhereX(), y = con.WhereY();

  std::string command = download ? def.DownloadCmd.str() : def.UploadCmd.str();
  // A command of blanks alone becomes empty and is refused below.
  TrimRight(command);
  const std::string driver = def.DriverProgram.str();
  if (command.empty() || !DriverExists(p.dos, driver)) {
    ErrorBox(c_.windows, kCantStart);
    return;
  }
  const std::string workDir = download ? DownloadDir() : UploadDir();
  if (!DirExists(p.dos, workDir)) {
    ErrorBox(c_.windows, download ? kNoDownloadDir : kNoUploadDir);
    return;
  }
  PreparedCommand prepared;
  if (!PrepareTransferCommand(command, def.Batch.get(), def.Bidirectional.get(), prepared)) return;
  c_.log.WriteLog((download ? "DOWNLOAD: " : "UPLOAD: ") + StripTilde(def.MenuName.str()));

  // Has to come before SaveRect, or the wiped characters would return with the restored screen.
  if (autodetected) WipeStartString(con, p.video, DecodeCaretNotation(def.AutoDetect.str()));
  SavedRect screen;
  c_.windows.SaveRect(0, 0, p.video.Cols() - 1, p.video.Rows() - 1, screen);
  con.ClrScr();
  con.WriteLn();
  const int port = c_.session.port;
  // Such a driver opens the port itself, so linePort stays -1 below and no line is lent.
  // ReopenLine follows in both cases.
  if (def.CloseFossil.get()) p.fossil.Deinit(port);

  con.WriteLn(driver + " " + prepared.text);
  DriverRun run;
  run.argv = {driver};
  run.argv.insert(run.argv.end(), prepared.args.begin(), prepared.args.end());
  run.options.workDir = workDir;
  if (!def.CloseFossil.get()) run.options.linePort = port;
  run.download = download;
  run.autodetected = autodetected;
  TransferWindow window(p, c_.windows);
  RunOutcome outcome;
  try {
    outcome = window.Run(run);
  } catch (const StopUnwind&) {
    // Leaves a trace in the log, then lets the stop travel on; the window's destructor closes it
    // on the way.
    c_.log.WriteLog(kTransferAborted);
    throw;
  }
  c_.swapper.SelectEmulationAgain();
  // A driver that never started has no words to log. The steps below still run, because the port
  // may already be closed.
  if (outcome.end == RunEnd::NotStarted)
    ErrorBox(c_.windows, kSwapError);
  else
    c_.log.WriteLog(outcome.words);

  if (!ReopenLine()) return;
  ClearTriggerHistories();
  // Below the window: the description lists are checked on the transfer screen, so the
  // terminal screen comes back as it was.
  con.SetWindow(1, 1, p.video.Cols(), p.video.Rows() - 1);
  con.GotoXY(1, kBelowWindowRow);
  if (download)
    CheckDownloads(
        p.dos, con, DownloadDir(),
        [this](const std::string& n, const std::string& d) { LogFileDescription(n, d); }, p.idle);
  ReadyPrompt();

  window.Close();
  con.ClrScr();
  if (c_.drawStatusLine) c_.drawStatusLine();
  // Comes after the window is closed and the screen cleared, so that neither can overwrite the
  // restored picture.
  c_.windows.RestoreRect(screen);
  con.GotoXY(x, y);
}

}  // namespace quillon
