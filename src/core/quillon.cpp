#include "core/quillon.h"

#include <algorithm>
#include <cstring>

#include "core/info_screens.h"
#include "core/screen_layout.h"
#include "core/status_line.h"
#include "platform/cp437.h"
#include "screen/field.h"
#include "screen/scrollback_viewer.h"
#include "serial/fossil_ops.h"
#include "serial/modem_strings.h"
#include "transfer/external_terminal.h"

namespace quillon {

Quillon::Quillon(Platform& platform, CommandLine commandLine, std::string programDir)
    : p_(platform),
      cmd_(std::move(commandLine)),
      programDir_(std::move(programDir)),
      log_(platform.clock, platform.console, platform.dos),
      screen_(platform.video, platform.console),
      windows_(platform, screen_),
      emu_(platform),
      capture_(platform.dos),
      modem_(platform, session_, config_.rec(), windows_),
      keys_(platform.dos),
      iemsi_(platform, session_, config_.block, windows_, log_, modem_, emsi_),
      swapper_(platform, windows_, emu_, session_),
      macros_(session_, config_.rec(), platform.dos),
      transfers_({platform, session_, config_, windows_, log_, modem_, swapper_, macros_, emsi_,
                  autodetect_, programDir_,
                  [this] { DrawStatusLine(windows_, session_, pending_.EntryName()); },
                  [this](int code) { fatalExit = code; },
                  [this](std::int32_t tenths) { dialer_.ConnectAlarm(tenths); }}),
      menus_(windows_, config_, autodetect_, pending_),
      commands_({platform, session_, config_, windows_, emu_, capture_, keys_, log_, modem_, menus_,
                 swapper_, pending_, programDir_}),
      fields_(windows_),
      setup_(windows_, fields_, config_, emu_, PortMap(programDir_)),
      phonebook_(windows_, config_, menus_, emu_, modem_, programDir_),
      dialer_({platform, session_, config_, windows_, emu_, modem_, menus_, keys_, log_, phonebook_,
               currentEntry_}) {
  log_.SetDir(programDir_);
  p_.console.AttachScrollback(&scrollback_, TerminalViewport(p_.video, session_));
  pending_.viewScrollback = [this] { ViewScrollback(); };
  pending_.currentEntryName = [this] { return currentEntry_.Name.str(); };
  macros_.captureName = [this] { return capture_.name(); };
  pending_.showIemsiInfo = [this] { iemsi_.ShowIemsiInfo(); };
  pending_.iemsiChat = [this](bool remoteStarted) { iemsi_.IemsiChat(remoteStarted); };
  iemsi_.statusTick = [this] { StatusTick(); };
  iemsi_.stopRequested = [this] { return stopRequested && stopRequested(); };
  pending_.setupDialog = [this](int dialog) { setup_.RunSetupDialog(dialog); };
  config_.termDefaultsDialog = [this](ConfigBlock& block) { setup_.TermDefaults(block); };
  setup_.portAnswers = [this](int port) {
    if (p_.fossil.Init(port) != kFossilSignature) return false;
    // Only the line in use stays open; a port that was merely tried is closed again.
    if (!lineOpen_ || port != session_.port) p_.fossil.Deinit(port);
    return true;
  };
  AttachTransfers();
  pending_.dial = [this](bool usePhonebook) { return dialer_.Dial(usePhonebook); };
  pending_.savePhonebook = [this] { SavePhonebook(); };
  dialer_.terminalChanged = [this] {
    session_.utf8 = currentEntry_.Utf8();  // a new call starts in its entry's character set
    TellLineAboutTerminal();
  };
  dialer_.resetRemoteInfo = [this] { ResetRemoteInfo(iemsi_.remote); };
}

void Quillon::SavePhonebook() {
  if (!phonebook_.SavePhonebook())
    log_.WriteLog("Couldn't save the phonebook: " + phonebook_.saveError);
}

Quillon::~Quillon() { p_.console.AttachScrollback(nullptr, {}); }

void Quillon::AttachTransfers() {
  macros_.password = [this] { return currentEntry_.Password.str(); };
  pending_.startDownload = [this](int slot) { transfers_.StartDownload(slot); };
  pending_.startUpload = [this](int slot) { transfers_.StartUpload(slot); };
  pending_.askDirectory = [this](const std::string& title, const std::string& preset) {
    return transfers_.AskDirectory(preset, title);
  };
  pending_.browseDirectory = [this](const std::string& dir) { transfers_.BrowseDirectory(dir); };
  pending_.startExternalTerminal = [this] { StartExternalTerminal(transfers_); };
}

void Quillon::TerminalArea() { quillon::TerminalArea(p_.console, p_.video, session_); }

void Quillon::TellLineAboutTerminal() {
  p_.fossil.SetTerminalInfo(session_.port, TerminalInfo(session_.terminalType).telnetName,
                            p_.video.Rows());
  p_.fossil.SetLocalEcho(session_.port, config_.rec().NoConnectEcho.get());
  p_.fossil.SetUtf8(session_.port, session_.utf8);
  if (session_.utf8 != lineUtf8_) utf8In_.Reset();
  lineUtf8_ = session_.utf8;
}

// "PORT:n" names COM n; a value that is no number gives port 255, which has no driver.
int Quillon::PortFromCommandLine() const {
  return (StrToIntDef0(cmd_.GetOption("PORT:")) - 1) & 0xFF;
}

PhonebookEntry Quillon::LoginEntry() const {
  if (currentEntry_.Used()) return currentEntry_;
  PhonebookEntry entry;
  entry.IemsiNumber = 1;
  entry.Terminal = session_.terminalType;
  return entry;
}

void Quillon::NoFossilBox(bool fromCommandLine) {
  try {
    ErrorBox(windows_, kNoFossil);
  } catch (const StopUnwind&) {
    // The program ends with the driver's exit code either way.
  }
  int port = session_.port;
  std::string source;
  if (fromCommandLine) {
    source = "The command line word PORT:" + cmd_.GetOption("PORT:");
  } else {
    port = config_.rec().ComPort.get();
    const std::string cfg = p_.dos.ResolveCase(programDir_ + config_.ConfigFileName);
    source = p_.dos.Exists(cfg) ? "The configuration file " + cfg : "The factory configuration";
  }
  std::string note = source + " names port " + IntToStr(port) + " (COM" + IntToStr(port + 1) +
                     "), which has no driver.";
  if (port >= 0 && port < 255)
    note += " Map it with QUILLON_COM" + IntToStr(port + 1) + " or in " + programDir_ +
            "Quillon.ports.";
  log_.WriteLog(std::string(kNoFossil) + " " + note);
  fatalNote_ = std::string(kNoFossil) + "\n" + note + "\n";
}

void Quillon::FileErrorBox(const char* message, const std::string& detail) {
  log_.WriteLog(detail.empty() ? std::string(message) : std::string(message) + " " + detail);
  ErrorBox(windows_, message);
}

int Quillon::Main(std::string& farewell) {
  int code = -1;
  try {
    code = Startup();
    if (code < 0) Run();
  } catch (const StopUnwind&) {
    stopped = true;
  }
  if (code < 0) code = fatalExit;
  if (code >= 0) {
    farewell = fatalNote_;
    return code;
  }
  return Shutdown(farewell);
}

int Quillon::Startup() {
  // Screen: text mode, white on black, cleared; the last row is the status line.
  screen_.SetTextMode(false);
  p_.console.SetTextAttr(15);
  p_.console.ClrScr();
  screen_.SetDefaultColours();
  TerminalArea();
  menus_.BuildMenus();
  const std::string colours = p_.dos.ResolveCase(programDir_ + "Quillon.Col");
  if (FileExists(p_.dos, colours)) screen_.LoadColours(colours);

  screen_.CursorHide();
  Window init;
  windows_.OpenWindow(23, 10, 38, 3, "(Initializing)", 1, init);
  p_.console.WriteLn();
  p_.console.Write(" Moment please, initializing program");
  session_.swapAvailable = swapper_.SwapInit();

  config_.LoadConfig(p_.dos, programDir_, cmd_, log_);
  const std::string birth = config_.block.iemsi[0].BirthDate.str();
  session_.birthday =
      birth.size() >= 5 && DateTextNumeric(p_.clock).substr(0, 5) == birth.substr(0, 5);

  session_.port = config_.rec().ComPort.get();
  if (cmd_.HasOption("PORT:")) session_.port = PortFromCommandLine();
  if (p_.fossil.Init(session_.port) != kFossilSignature) {
    NoFossilBox(cmd_.HasOption("PORT:"));
    windows_.CloseWindow(init);
    return 1;
  }
  lineOpen_ = true;

  // After a wrong password the phonebook stays locked: the list asks again when it is
  // opened, and nothing of it is shown or dialled before.
  const bool newPhonebook = !p_.dos.Exists(p_.dos.ResolveCase(programDir_ + kPhonebookFileName));
  phonebook_.LoadPhonebook(programDir_ + kPhonebookFileName);
  if (newPhonebook) phonebook_.image.entries[0] = DemoBoardEntry(config_.rec());

  menus_.BuildIemsiMenu();
  menus_.BuildProtocolMenus(true);
  commands_.AttachMenuHandlers();
  modem_.LoadModemResults();
  FillEmsiTriggers(emsi_);

  session_.splitX = session_.splitY = 1;
  session_.splitScreen = session_.stripBit8 = session_.delAsBackspace = session_.doorway = false;

  keys_.KeyTableInit(programDir_);
  keys_.LoadBaseKeyFile("QUILLON");
  if (!keys_.pendingCommands.empty()) commands_.RunCommandList(keys_.pendingCommands);
  session_.menuKeyName = Commands::MenuKeyName(keys_);
  session_.quit = false;
  currentEntry_ = PhonebookEntry{};

  if (!ApplyConfiguration(true)) {
    windows_.CloseWindow(init);
    return 1;
  }

  session_.realSpeed = session_.speed;
  ResetRemoteInfo(iemsi_.remote);
  session_.carrier = false;
  session_.lastResult.clear();
  capture_.CaptureOpen(config_.rec().CaptureFileName.str(), config_.rec().CleanCapture.get());
  // Said now rather than at the first received byte: a message box there takes the next
  // key, and with it a command being typed to the modem.
  if (capture_.CaptureTakeError() != 0)
    FileErrorBox("Couldn't add to the scrollback buffer!", capture_.errorText());
  session_.onlineStart = SecondsSinceMidnight(p_.clock);
  DrawStatusLine(windows_, session_, pending_.EntryName());
  CountdownStart(p_.clock, 10, session_.statusCountdown);

  windows_.CloseWindow(init);
  screen_.CursorNormal();
  if (session_.birthday)
    ShowBirthday(windows_);
  else
    ShowAbout(windows_);

  if (!cmd_.HasOption("O")) modem_.ModemCommand(session_.port, config_.rec().InitString.str());
  return -1;
}

bool Quillon::ApplyConfiguration(bool firstTime) {
  ConfigRecord& rec = config_.rec();
  if (rec.Changed.get() && !config_.SaveConfig(programDir_))
    FileErrorBox("Couldn't update configuration info!", config_.saveError);

  const int configured = rec.ComPort.get();
  const bool portChanged = firstTime || session_.port != configured;
  session_.port = configured;
  log_.LogEnabled = rec.Logging.get();
  if (firstTime && cmd_.HasOption("PORT:")) session_.port = PortFromCommandLine();

  session_.speed = rec.Speed.getSigned();
  session_.eightN1 = rec.Is8N1.get();
  const int dataBits = session_.eightN1 ? 8 : 7;
  const char parity = session_.eightN1 ? 'N' : 'E';
  if (portChanged) {
    if (!modem_.OpenLine(session_.port, session_.speed, dataBits, parity, 1)) {
      NoFossilBox(firstTime && cmd_.HasOption("PORT:"));
      return false;
    }
  } else {
    modem_.SetLineParameters(session_.speed, dataBits, parity, 1);
  }

  if (firstTime) {
    session_.terminalType = rec.Terminal;
    emu_.SelectEmulation(session_.terminalType);
  }
  if (firstTime || session_.fiftyLines != rec.Lines50.get()) {
    screen_.SetTextMode(rec.Lines50.get());
    session_.fiftyLines = rec.Lines50.get();
    TerminalArea();
  }
  TellLineAboutTerminal();
  p_.console.directVideo = rec.DirectVideo.get() && !ScreenSetup::DesqviewPresent;
  p_.console.checkSnow = rec.CheckSnow.get();

  if (firstTime && cmd_.HasOption("QUIET")) {
    session_.alarm = false;
    emu_.SetRemoteBell(false);
    emu_.sound().muted = true;  // no remote bell or music for the whole run
  } else {
    session_.alarm = rec.AlarmNoise.get();
    emu_.SetRemoteBell(rec.RemoteNoise.get());
  }
  modem_.results().TriggerClearHistory();
  emsi_.TriggerClearHistory();
  autodetect_.TriggerClearHistory();
  if (!firstTime) DrawStatusLine(windows_, session_, pending_.EntryName());
  return true;
}

void Quillon::Send(std::string_view s) {
  if (session_.utf8) return SendModemString(p_, session_.port, Cp437ToUtf8(s));
  SendModemString(p_, session_.port, s);
}

// A key's sequence goes out as it is: a "~" in it is not a pause.
void Quillon::SendKeySequence(std::string_view s) {
  for (char c : s) p_.fossil.Send(session_.port, static_cast<std::uint8_t>(c));
}

void Quillon::CarrierStep() {
  const bool now = p_.fossil.Carrier(session_.port);
  if (now == session_.carrier) {
    // A call the dialer made that ended before the loop saw it belongs to no later call.
    if (!now) dialer_.callMade = false;
    return;
  }
  if (session_.carrier) {
    commands_.LogCallEnd();
  } else {
    p_.console.ClrScr();
    session_.onlineStart = SecondsSinceMidnight(p_.clock);
    // A call typed at the modem is nobody's entry: its login takes the default record
    // without a password, and the status line names no board.
    if (!dialer_.callMade) currentEntry_ = PhonebookEntry{};
  }
  // A call's character set ends with the call, and a call typed at the modem starts in
  // CP437, as the modem speaks it.
  if (session_.utf8 && (session_.carrier || !dialer_.callMade)) {
    session_.utf8 = false;
    TellLineAboutTerminal();
  }
  dialer_.callMade = false;
  session_.carrier = p_.fossil.Carrier(session_.port);
  if (!session_.carrier) p_.fossil.PurgeInput(session_.port);
}

void Quillon::SplitScreenShow(std::uint8_t ch) {
  TextConsole& con = p_.console;
  const int x = con.WhereX(), y = con.WhereY();
  const std::uint8_t attr = con.TextAttr();
  con.SetWindow(1, splitrow::ViewFirst, p_.video.Cols(), p_.video.Rows() - 1);
  con.GotoXY(session_.splitX, session_.splitY);
  if (ch == 12) {
    con.ClrScr();
  } else if (ch >= 32) {
    con.SetTextAttr(15);
    con.Write(ch);
  } else {
    con.SetTextAttr(8);
    con.Write('#');
    con.Write(IntToStr(ch));
  }
  session_.splitX = static_cast<std::uint8_t>(con.WhereX());
  session_.splitY = static_cast<std::uint8_t>(con.WhereY());
  TerminalArea();
  con.GotoXY(x, y);
  con.SetTextAttr(attr);
}

bool Quillon::TakeByte(std::uint8_t ch) {
  if (session_.stripBit8) ch &= 0x7F;
  TakeBlock({&ch, 1});
  return action_.Any();
}

bool Quillon::WatchByte(std::uint8_t ch) {
  action_.captureError = capture_.CaptureTakeError() != 0;
  if (SplitScreenShown(p_.video, session_)) SplitScreenShow(ch);
  if (emu_.EmuReplyPending()) Send(emu_.EmuTakeReply());
  action_.emsi = emsi_.TriggerFeed(ch);
  action_.download = autodetect_.TriggerFeed(ch);
  return action_.Any();
}

std::size_t Quillon::TakeBlock(std::span<const std::uint8_t> bytes) {
  action_ = {};
  // The trigger sets look first and take nothing: the block ends at the first byte that
  // completes one of their strings, so its action runs at that byte.
  std::uint8_t emsi = 0, download = 0;
  std::size_t end = emsi_.TriggerScan(bytes, emsi);
  const std::size_t atDownload =
      autodetect_.TriggerScan(bytes.first(std::min(end + 1, bytes.size())), download);
  if (atDownload < end) {
    end = atDownload;
    emsi = 0;
  } else if (atDownload > end) {
    download = 0;
  }
  const std::size_t count = end < bytes.size() ? end + 1 : bytes.size();
  const std::size_t shown = ShowBlock(bytes.first(count));
  emsi_.TriggerRecord(bytes.first(shown));
  autodetect_.TriggerRecord(bytes.first(shown));
  if (shown == count) {
    action_.emsi = emsi;
    action_.download = download;
  }
  return shown;
}

std::size_t Quillon::ShowBlock(std::span<const std::uint8_t> bytes) {
  const bool split = SplitScreenShown(p_.video, session_);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t n = 1;
    if (split)
      emu_.EmuPutChar(bytes[at]);
    else
      n = emu_.EmuPutBlock(bytes.subspan(at));
    capture_.CaptureAdd(emu_.EmuCaptureText());
    action_.captureError = capture_.CaptureTakeError() != 0;
    if (split) SplitScreenShow(bytes[at]);
    if (emu_.EmuReplyPending()) Send(emu_.EmuTakeReply());
    at += n;
    if (action_.captureError) break;
  }
  return at;
}

void Quillon::RunByteAction() {
  const ByteAction act = action_;
  if (act.captureError)
    FileErrorBox("Couldn't add to the scrollback buffer!", capture_.errorText());
  switch (act.emsi) {
    case emsi::Irq:
      iemsi_.IemsiLogin(LoginEntry());
      break;
    case emsi::Req:  // a mailer's request: let it pass
      Send("\x1b\x1b\x1b");
      break;
    case emsi::Chat:
      iemsi_.IemsiChat(true);
      break;
    default:
      break;
  }
  if (act.download != 0 && pending_.startDownload) {
    transfers_.NextFromAutodetection();
    pending_.startDownload(act.download);
  }
}

bool Quillon::ReceiveStep() {
  bool action = false;
  const bool received = ReceiveBurst(action);
  if (action) {
    RunByteAction();
    TerminalCursor();
  }
  return received;
}

bool Quillon::ReceiveBurst(bool& action) {
  if (!p_.fossil.CharReady(session_.port)) return false;
  // The poll that brought these bytes may also have raised the carrier (a modem's CONNECT
  // comes with it): the rising edge clears the screen before they are shown, not after.
  CarrierStep();
  const std::span<const std::uint8_t> buffered = p_.fossil.Peek(session_.port);
  if (buffered.empty()) {
    const std::uint8_t b = p_.fossil.Receive(session_.port);
    if (session_.utf8) return ReceiveUtf8({&b, 1}, false, action);
    action = TakeByte(b);
    return true;
  }
  const std::size_t n = std::min(buffered.size(), kBurst);
  // A UTF-8 call decodes the block into cells of its own before anything may wait.
  if (session_.utf8) return ReceiveUtf8(buffered.first(n), true, action);
  // A block of what is buffered goes through in one step: the keyboard and the carrier
  // are learnt in the poll that filled the buffer, so this is the same as a byte per turn,
  // without the cost of a turn per byte. A byte that asks for an action ends the block,
  // with the bytes behind it left in the buffer for whoever reads the line next. The
  // block is a copy: a tune's wait polls, and the poll may move the line's buffer.
  std::uint8_t block[kBurst];
  std::memcpy(block, buffered.data(), n);
  if (session_.stripBit8)
    for (std::size_t i = 0; i < n; ++i) block[i] &= 0x7F;
  p_.fossil.Consume(session_.port, TakeBlock({block, n}));
  action = action_.Any();
  return true;
}

void Quillon::ViewScrollback() {
  bool action = false;
  const auto receive = [&] {
    if (!ReceiveBurst(action)) return ReceiveResult::Nothing;
    // A download or a login needs the screen: the viewer closes, then it runs.
    return action ? ReceiveResult::Leave : ReceiveResult::Received;
  };
  const auto stamp = [this] {
    const DateTime t = p_.clock.Now();
    return IntToStrZ(t.year, 4) + IntToStrZ(t.month, 2) + IntToStrZ(t.day, 2) + "-" +
           IntToStrZ(t.hour, 2) + IntToStrZ(t.minute, 2) + IntToStrZ(t.second, 2);
  };
  quillon::ViewScrollback({windows_, scrollback_, TerminalViewport(p_.video, session_), receive,
                           transfers_.DownloadDir(), stamp});
  if (action) RunByteAction();
}

void Quillon::DoorwayKey() {
  const std::uint16_t word = p_.keyboard.ReadKeyWord();
  if (word == 0x8300) {
    session_.doorway = false;
    ApplyFlowControl(p_.fossil, session_.port, config_.rec().CtsRts.get(),
                     config_.rec().XonXoffSend.get(), config_.rec().XonXoffRecv.get());
    return;
  }
  if (word == 0 || word == kTextKey) return;  // a text key has no bytes of its own here
  // Both bytes go out as they are: here a "~" is a key, not a pause.
  p_.fossil.Send(session_.port, static_cast<std::uint8_t>(word & 0xFF));
  p_.fossil.Send(session_.port, static_cast<std::uint8_t>(word >> 8));
}

void Quillon::ExtendedKey(std::uint8_t scan) {
  const std::string def = keys_.KeyDefinitionFor(scan);
  const bool command = !def.empty() && (def[0] == '@' || def[0] == '&' || def[0] == '$');
  const std::string own = emu_.EmuKeySequence(static_cast<std::uint16_t>(scan << 8), command);
  if (!own.empty()) {
    SendKeySequence(own);
  } else if (!def.empty() && def[0] == '@') {
    if (def.size() > 1) {
      commands_.DispatchCommand(menus_.RunMenuBar(def.substr(1)));
      if (config_.rec().Changed.get() && !ApplyConfiguration(false)) fatalExit = 1;
    }
  } else if (!def.empty() && def[0] == '&') {
    commands_.DispatchCommand(static_cast<std::uint16_t>(StrToIntDef0(def.substr(1))));
  } else if (!def.empty() && def[0] == '$') {
    capture_.CapturePause();
    swapper_.RunSwapped(macros_.ExpandCommand(def.substr(1)));
    capture_.CaptureResume();
  } else if (scan == 0x83) {
    session_.doorway = true;
    FlowControlOff(p_.fossil, session_.port);
  } else if (!def.empty()) {
    std::string text = def;
    macros_.ExpandMacros(text);
    Send(TranslateModemString(text));
  }
  if (!keys_.pendingCommands.empty()) commands_.RunCommandList(keys_.pendingCommands);
  if (config_.rec().Changed.get() && !config_.SaveConfig(programDir_))
    FileErrorBox("Couldn't save the updated CFG file.", config_.saveError);
  TellLineAboutTerminal();
  DrawStatusLine(windows_, session_, pending_.EntryName());
}

void Quillon::NormalKey() {
  const std::uint16_t word = p_.keyboard.ReadKeyWord();
  std::uint8_t ch = static_cast<std::uint8_t>(word & 0xFF);
  const std::uint8_t scan = static_cast<std::uint8_t>(word >> 8);
  if (word == kTextKey) {
    // A character CP437 lacks: a UTF-8 call sends it as typed, a CP437 call has no byte
    // for it.
    if (session_.utf8) SendModemString(p_, session_.port, p_.keyboard.KeyText());
    return;
  }
  if (ch == 0 || (ch == 0xE0 && scan != 0)) {
    ExtendedKey(scan);
    return;
  }
  const std::string own = emu_.EmuKeySequence(word, false);
  if (!own.empty()) {
    SendKeySequence(own);  // an application keypad key
    return;
  }
  const std::uint8_t typed = ch;
  if (ch == key::Backspace && session_.delAsBackspace) ch = key::Del;
  Send(std::string(1, static_cast<char>(ch)));
  if (config_.rec().NoConnectEcho.get() && !p_.fossil.Carrier(session_.port)) {
    // Kept in the capture file too, as the modem's echo would be.
    emu_.EmuPutChar(typed);
    capture_.CaptureAdd(emu_.EmuCaptureText());
    if (typed == 13) {
      emu_.EmuPutChar(10);
      capture_.CaptureAdd(emu_.EmuCaptureText());
    }
  }
}

bool Quillon::KeyboardStep() {
  if (!p_.keyboard.KeyPressed()) return false;
  if (session_.doorway)
    DoorwayKey();
  else
    NormalKey();
  TerminalCursor();
  return true;
}

void Quillon::TerminalCursor() {
  // Windows and dialogs leave the cursor as they like it; the terminal area shows it as
  // the host last asked.
  const CursorShape shape = emu_.TerminalCursorHidden() ? CursorShape::Hidden : CursorShape::Normal;
  if (p_.video.Shape() != shape) p_.video.SetShape(shape);
}

bool Quillon::Turn() {
  CarrierStep();
  // Reading the clock costs more than handling a byte: while data streams in, look at it
  // every 256 turns (microseconds apart), and on every turn once the line is quiet.
  if (++turnsSinceClock_ >= 256 || quietTurn_) {
    turnsSinceClock_ = 0;
    FitScreenToHost();
    StatusTick();
  }
  const bool received = ReceiveStep();
  const bool typed = KeyboardStep();
  quietTurn_ = !received && !typed;
  return received || typed;
}

void Quillon::FitScreenToHost() {
  if (!screen_.FitToHost()) return;
  TerminalArea();
  if (SplitScreenShown(p_.video, session_)) DrawSplitHeader(windows_);
  DrawStatusLine(windows_, session_, pending_.EntryName());
}

void Quillon::StatusTick() {
  if (CountdownExpired(p_.clock, session_.statusCountdown)) {
    DrawStatusLine(windows_, session_, pending_.EntryName());
    CountdownStart(p_.clock, 10, session_.statusCountdown);
  }
}

int Quillon::IdleBudgetMs() {
  const int ms = CountdownRemainingMs(p_.clock, session_.statusCountdown);
  return ms < 1 ? 1 : (ms > 1000 ? 1000 : ms);
}

void Quillon::Run() {
  while (!session_.quit && fatalExit < 0) {
    if (stopRequested && stopRequested()) throw StopUnwind{};
    if (!Turn()) p_.idle.Wait(IdleBudgetMs());
  }
}

int Quillon::Shutdown(std::string& farewell) {
  capture_.CapturePause();
  if (capture_.CaptureTakeError() != 0) {
    // After a stop request the box cannot wait for a key; the log has the message.
    try {
      FileErrorBox("Couldn't close the scrollback buffer!", capture_.errorText());
    } catch (const StopUnwind&) {
    }
  }
  if (pending_.savePhonebook) pending_.savePhonebook();
  // Ended from outside: a call must not stay connected behind us.
  if (stopped) p_.fossil.SetDtr(session_.port, false);
  p_.fossil.Deinit(session_.port);
  p_.console.SetWindow(1, 1, p_.video.Cols(), p_.video.Rows());
  phonebook_.WipeImage();
  keys_.FreeKeyDefinitions();
  swapper_.SwapRelease();
  screen_.SetTextMode(false);
  p_.console.SetTextAttr(15);
  p_.console.ClrScr();
  farewell = std::string(kFarewell) + "\n";
  return 0;
}

}  // namespace quillon
