/*
 * Turns command numbers into actions, whether they come from a menu callback or from a list of
 * numbers in a string. Everything meets in DispatchCommand, which either acts at once through the
 * objects reached by c_ or calls a helper below it. The shared session record carries the results:
 * line settings, terminal type, split screen, quit flag. Features supplied from outside are
 * optional hooks, so they are tested before use. Commands that hand the machine to a transfer or a
 * child program pause the capture file first and resume it afterwards.
 */
#include "core/commands.h"

#include <utility>

#include "core/info_screens.h"
#include "core/screen_layout.h"
#include "core/status_line.h"
#include "emulation/terminal_menu.h"
#include "screen/field.h"
#include "screen/pick_file.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr char kThreeEscapes[] = "\x1B\x1B\x1B";
// Until the phonebook is there, Alt-D and Alt-M say how to call a board instead.
constexpr char kDialerToCome[] = "The phonebook and dialer are still to come: type ATDT host:port";

// Runs a hook only if one is set, since calling an empty std::function throws bad_function_call. A
// result of the hook is dropped, so a caller that needs it tests and calls the hook itself, as
// Dial does.
template <typename F, typename... Args>
void Call(const F& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

// Cuts or pads to exactly six characters, so the text takes the same width whatever the key is
// called.
std::string Commands::MenuKeyName(const KeyTable& keys) {
  std::string name = keys.KeyNameWithDefinition("@@");
  name.resize(6, ' ');
  return name;
}

// The transfer ranges are tested before the switch because their slot number is computed from the
// code. A number that matches neither a range nor a case does nothing.
void Commands::DispatchCommand(std::uint16_t code) {
  SessionState& s = c_.session;
  PendingFeatures& f = c_.pending;
  WindowManager& wm = c_.windows;
  // Slots count from 1: DownloadBase + 3 starts slot 3. UploadBase itself still belongs to the
  // downloads, which is why the upload test below begins one higher. Slot 16 has a code of its own
  // in both directions.
  if ((code > cmd::DownloadBase && code <= cmd::UploadBase) || code == cmd::DownloadSlot16) {
    Transfer(f.startDownload, code == cmd::DownloadSlot16 ? 16 : code - cmd::DownloadBase);
    return;
  }
  if ((code > cmd::UploadBase && code <= cmd::UploadBase + 15) || code == cmd::UploadSlot16) {
    Transfer(f.startUpload, code == cmd::UploadSlot16 ? 16 : code - cmd::UploadBase);
    return;
  }
  switch (code) {
    case cmd::About:
      ShowAbout(wm);
      break;
    case cmd::Credits:
      ShowCredits(wm);
      break;
    case cmd::Help:
      ShowHelp(wm, c_.programDir, &c_.log);
      break;
    case cmd::IemsiInfo:
      Call(f.showIemsiInfo);
      break;
    case cmd::GeneralInfo:
      ShowGeneralInfo(wm, s,
                      {c_.emulations.CurrentName(), c_.keys.currentFile(), c_.pending.EntryName()});
      break;
    case cmd::SelectTerminal:
      SelectTerminal();
      break;
    case cmd::SelectSpeed:
      s.speed = c_.modem.ChooseSpeed(s.speed);
      break;
    case cmd::SelectLineSet:
      s.eightN1 = c_.modem.ChooseLineSetting(s.eightN1);
      c_.modem.SetLineParameters(s.speed, s.eightN1);
      break;
    case cmd::SelectKeyboard:
      SelectKeyboard();
      break;
    case cmd::SelectBackspace:
      s.delAsBackspace = AskYesNo(wm, "Send DEL as backspace?", s.delAsBackspace);
      break;
    case cmd::StripBit8:
      s.stripBit8 = AskYesNo(wm, "Strip bit 8?", s.stripBit8);
      break;
    case cmd::Quit:
      // Only the answer is stored; RunFromMenu reads it after the dispatch to decide whether the
      // menus close.
      s.quit = AskYesNo(wm, "Realy quit Quillon?", true);
      break;
    case cmd::Phonebook:
      Dial(true);
      // Runs whether or not a call was made, because Dial returns here on every path.
      Call(f.savePhonebook);
      break;
    case cmd::ManualDial:
      Dial(false);
      break;
    case cmd::Hangup:
      c_.modem.HangUp();
      break;
    case cmd::Chat:
      Call(f.iemsiChat, false);
      break;
    case cmd::WipeScreen:
      c_.platform.console.SetTextAttr(15);
      c_.platform.console.ClrScr();
      break;
    case cmd::Directory:
      BrowseDirectory();
      break;
    case cmd::ReinitModem:
      c_.modem.ModemCommand(s.port, c_.config.rec().InitString.str());
      break;
    case cmd::Scrollback:
      if (c_.pending.viewScrollback) c_.pending.viewScrollback();
      break;
    case cmd::SwitchCharset:
      s.utf8 = !s.utf8;
      break;
    case cmd::SetupPaths:
    case cmd::SetupToggles:
    case cmd::SetupTermDefaults:
    case cmd::SetupModemStrings:
    case cmd::SetupResultStrings:
    case cmd::SetupIemsiRecords:
    case cmd::SetupProtocolList:
      // The distance from SetupBase is the dialog number, so the order of the setup codes must
      // match the numbering RunSetupDialog expects.
      c_.menus.RunSetupDialog(code - cmd::SetupBase);
      break;
    case cmd::SetupExternalTerminal:
      ErrorBox(wm, "Sorry, this option is not implemented yet.");
      break;
    case cmd::SwitchLines:
      SwitchLines();
      break;
    case cmd::Editor:
      RunChild({c_.config.rec().EditorPath.str()});
      break;
    case cmd::Shell:
      RunChild({ShellProgram(c_.platform.dos)});
      break;
    case cmd::EditCapture:
      // The capture file's name stays one argument, blanks and all.
      RunChild({c_.config.rec().EditorPath.str(), c_.capture.name()});
      break;
    case cmd::DelAsBackspaceOff:
      s.delAsBackspace = false;
      break;
    case cmd::DelAsBackspaceOn:
      s.delAsBackspace = true;
      break;
    case cmd::StripBit8Off:
      s.stripBit8 = false;
      break;
    case cmd::StripBit8On:
      s.stripBit8 = true;
      break;
    case cmd::SendBreak:
      c_.modem.SendBreak(s.port);
      break;
    case cmd::SplitScreen:
      SplitScreenDebugging();
      break;
    case cmd::KeyboardReset:
      KeyboardReset();
      break;
    default:
      break;
  }
}

// Eats the list from the front, removing each word before it is dispatched, so while a command
// runs the caller's string holds only what is still to come. "12 7" dispatches 12 with "7" left,
// then 7 with nothing left.
void Commands::RunCommandList(std::string& list) {
  TrimRight(list);
  while (!list.empty()) {
    const std::size_t blank = list.find(' ');
    const std::string word = list.substr(0, blank);
    list.erase(0, blank == std::string::npos ? list.size() : blank + 1);
    DispatchCommand(static_cast<std::uint16_t>(StrToIntDef0(word)));
  }
}

// Shows the cursor while the command runs and hides it again for the menu that is still open.
// Answering no to the quit question leaves typeAhead alone, and so the menus open.
void Commands::RunFromMenu(std::uint16_t code, std::string& typeAhead) {
  c_.windows.setup().CursorNormal();
  DispatchCommand(code);
  c_.windows.setup().CursorHide();
  // Closes the drop-down, the bar and whatever opened them.
  if (code == cmd::Quit && c_.session.quit) typeAhead = kThreeEscapes;
}

// Dispatches nothing itself: code 12 leaves "#12" in typeAhead, replacing whatever was there.
void Commands::RunAfterMenus(std::uint16_t code, std::string& typeAhead) {
  typeAhead = "#" + IntToStr(code);
}

// The callbacks hold this, so the object must stay in place for as long as the menus can call
// them.
void Commands::AttachMenuHandlers() {
  MenuBar& m = c_.menus;
  const MenuCallback fromMenu = [this](std::uint16_t code, std::string& t) {
    RunFromMenu(code, t);
  };
  const MenuCallback afterMenus = [this](std::uint16_t code, std::string& t) {
    RunAfterMenus(code, t);
  };
  MenuSetCallback(fromMenu, m.general);
  MenuSetCallback(fromMenu, m.about);
  MenuSetCallback(afterMenus, m.dial);
  MenuSetCallback(afterMenus, m.utils);
}

void Commands::Dial(bool usePhonebook) {
  if (!c_.pending.dial) {
    ErrorBox(c_.windows, kDialerToCome);
    return;
  }
  if (!c_.pending.dial(usePhonebook)) return;
  Call(c_.pending.startExternalTerminal);
  // The carrier is asked for only after the external terminal has returned, as the call may have
  // ended in there. If it is still up, the call is not logged as ended.
  if (!c_.platform.fossil.Carrier(c_.session.port)) LogCallEnd();
}

void Commands::LogCallEnd() {
  c_.log.WriteLog("STOP: " + LogStamp(c_.platform.clock));
  c_.log.WriteLog("ONLINE TIME: " + ElapsedText(c_.platform.clock, c_.session.onlineStart));
  c_.log.WriteLog("");
  c_.session.carrier = false;
}

void Commands::SelectTerminal() {
  SessionState& s = c_.session;
  std::string typeAhead;
  // Zero means nothing was chosen and keeps the old type; the emulation is selected again from the
  // session in either case.
  if (const std::uint8_t chosen = RunTerminalMenu(c_.windows, c_.emulations, typeAhead))
    s.terminalType = chosen;
  c_.emulations.SelectEmulation(s.terminalType);
}

void Commands::SelectKeyboard() {
  std::string name =
      PickFile(c_.windows, 21, 3, c_.programDir + "*.Key", c_.keys.currentFile() + ".KEY");
  if (name.empty()) return;
  // The extension goes because the key table is given the bare name: "ABC.KEY" loads as "ABC", and
  // the picker's default above adds ".KEY" back.
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  c_.keys.LoadExtraKeyFile(name);
}

void Commands::BrowseDirectory() {
  if (!c_.pending.askDirectory) return;
  const std::string dir =
      c_.pending.askDirectory("(Which directory?)", c_.config.rec().DownloadDir.str());
  if (dir.empty()) return;
  Call(c_.pending.browseDirectory, dir);
}

void Commands::TerminalArea() {
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function.
  quillon::TerminalArea(c_.platform.console, c_.platform.video, c_.session);
}

void Commands::RedrawStatusLine() {
  DrawStatusLine(c_.windows, c_.session, c_.pending.EntryName());
}

void Commands::SwitchLines() {
  const Video& v = c_.platform.video;
  // The other of the lines wanted (what is shown may be 25 for want of rows).
  const bool fifty = !c_.windows.setup().WantsFiftyLines();
  c_.windows.setup().SetTextMode(fifty);
  // The Lines50 value this size stands for, so that applying the configuration keeps it.
  c_.session.fiftyLines = !fifty;
  // The mode switch reset the output window to the whole screen.
  TerminalArea();
  if (SplitScreenShown(v, c_.session)) DrawSplitHeader(c_.windows);
  RedrawStatusLine();
}

// With too few rows for the header nothing changes, not even the flag. The flag is switched before
// TerminalArea, which reads the session to size the output window; when the split ends, the window
// is therefore reset first and cleared afterwards.
void Commands::SplitScreenDebugging() {
  SessionState& s = c_.session;
  TextConsole& con = c_.platform.console;
  if (c_.platform.video.Rows() <= splitrow::Header) return;
  s.splitScreen = !s.splitScreen;
  if (s.splitScreen) {
    s.splitX = s.splitY = 1;
    DrawSplitHeader(c_.windows);
    con.SetTextAttr(15);
    TerminalArea();
  } else {
    TerminalArea();
    con.SetTextAttr(15);
    con.ClrScr();
  }
}

void Commands::KeyboardReset() {
  SessionState& s = c_.session;
  s.delAsBackspace = s.stripBit8 = false;
  // Copied before the definitions are freed, so the extra file can be loaded again on top of the
  // base file. The menu key's name is taken last, from the reloaded table.
  const std::string extra = c_.keys.currentFile();
  c_.keys.FreeKeyDefinitions();
  c_.keys.LoadBaseKeyFile(kBaseKeyFile);
  if (!extra.empty()) c_.keys.LoadExtraKeyFile(extra);
  s.menuKeyName = MenuKeyName(c_.keys);
}

// Pausing writes out the buffer, which can hold up to 255 bytes, and closes the file. Resuming
// reopens it for appending and also turns capturing back on if a write error had stopped it;
// without a capture name it does nothing.
void Commands::Transfer(const std::function<void(int)>& start, int slot) {
  c_.capture.CapturePause();
  Call(start, slot);
  c_.capture.CaptureResume();
}

// The same bracket lets an editor opened on the capture file see all the text so far, and later
// text is appended to what the editor saved.
void Commands::RunChild(const std::vector<std::string>& argv) {
  c_.capture.CapturePause();
  c_.swapper.RunSwapped(argv);
  c_.capture.CaptureResume();
}

}  // namespace quillon
