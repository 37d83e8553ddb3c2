/*
 * Runs a call from the choice of a number to the connection. Dial picks an entry, opens the window
 * and repeats Attempt until the state is Connected or the run is aborted. Attempt resets the
 * modem, sets up the line, sends the dial string and leaves the outcome to WaitForResult.
 * Connected then reads the rest of the modem's line and moves the reported speed into the session.
 * Attempt and Connected both work from the context's current entry, so it must be filled before
 * they use it.
 */
#include "serial/dialer.h"

#include <algorithm>

#include "base/day_clock.h"
#include "screen/field.h"
#include "screen/utils.h"
#include "serial/modem_strings.h"

namespace quillon {

namespace {

constexpr int kColourSet = 1;
constexpr std::size_t kResultMax = 40;
constexpr std::uint8_t kCr = 13, kLf = 10;
// The labels are ten characters wide, so values start in the next 1-based column.
constexpr int kValueColumn = 11;
constexpr char kDialPrompt[] = " Press [ESC] to abort, [SPACE] to continue..";

struct Label {
  int row;
  const char* text;
};
constexpr Label kLabels[] = {{2, " Dialing: "}, {3, " Number : "}, {4, " Baud   : "},
                             {6, " Try    : "}, {7, " Started: "}, {8, " Current: "},
                             {10, " Result : "}};

void TrimBlanks(std::string& s) {
  TrimRight(s);
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
}

}  // namespace

// The text before the first slash is the speed; each later word is tested by itself. With "
// 9600/ARQ/LAPM" and the Error free string "ARQ,MNP", the speed is 9600 and ARQ sets errorFree,
// while LAPM changes nothing.
ConnectReport ParseConnectLine(std::string rest, const std::string& errorFreeString) {
  ConnectReport r;
  std::string speed = TakeToken(rest, "/");
  TrimRight(speed);
  r.speed = StrToIntDef0(speed);
  while (!rest.empty()) {
    std::string word = TakeToken(rest, "/");
    if (word.size() > kResultMax) word.resize(kResultMax);
    TrimBlanks(word);
    // An empty word would be found in every string, so "2400//" must not get as far as the search.
    if (!word.empty() && errorFreeString.find(word) != std::string::npos) r.errorFree = true;
  }
  return r;
}

// The search runs on a lower-case copy, so "EXEC:" counts too; the position is then used in the
// original, which keeps the command's own case.
std::vector<std::string> ProgramsInDialString(const std::string& dialString) {
  std::string lower = dialString;
  LowerCase(lower);
  std::vector<std::string> commands;
  for (auto at = lower.find("exec:"); at != std::string::npos; at = lower.find("exec:", at + 5)) {
    std::string command = dialString.substr(at + 5);
    // Without a CR, find gives npos and min keeps everything to the end of the string.
    command.resize(std::min(command.find('\r'), command.size()));
    TrimBlanks(command);
    commands.push_back(command.empty() ? "(nothing)" : command);
  }
  return commands;
}

// Asks once for all commands not yet agreed to. A yes stores them, so a redial does not ask again;
// whole command lines are compared, so a changed argument is asked about anew.
bool Dialer::ProgramAllowed(const std::string& dialString) {
  std::vector<std::string> asked;
  for (const std::string& command : ProgramsInDialString(dialString))
    if (allowedPrograms_.count(command) == 0) asked.push_back(command);
  if (asked.empty()) return true;
  WindowManager& wm = c_.windows;
  Window w;
  const int rows = 2 + static_cast<int>(asked.size());
  // Two commands give rows = 4 and an inner height of 5, with the commands on rows 3 and 4. A
  // refused window counts as a no.
  if (!wm.OpenWindow(8, 4, 64, rows + 1, "(Run a program?)", kColourSet, w)) return false;
  const ColourSet& cs = wm.Colours(kColourSet);
  wm.WriteAt(1, 1, " This phonebook entry runs a program on this computer:", cs.frameAttr);
  for (std::size_t i = 0; i < asked.size(); ++i)
    wm.WriteAt(1, 3 + static_cast<int>(i), " " + asked[i].substr(0, 62), cs.lineAttr);
  const bool yes = AskYesNo(wm, "Run this program?", false);
  wm.CloseWindow(w);
  if (yes) allowedPrograms_.insert(asked.begin(), asked.end());
  return yes;
}

// The row is blanked first, so a short value leaves no tail of a longer one from the attempt
// before.
void Dialer::ShowValue(int row, const std::string& text) {
  WindowManager& wm = c_.windows;
  wm.ClearToEol(kValueColumn, row, wm.Colours(kColourSet).textAttr);
  wm.WriteAt(kValueColumn, row, text, wm.Colours(kColourSet).lineAttr);
}

// Builds the entry from the session's present settings and adds the typed number. "!123" gives
// Prefix 2 and number 123; a lone "!" leaves an empty number and returns false.
bool Dialer::ManualDial(PhonebookEntry& entry) {
  const SessionState& s = c_.session;
  WindowManager& wm = c_.windows;
  entry = PhonebookEntry{};
  entry.Name = "Manual dialed";
  entry.IemsiNumber = 1;
  entry.Terminal = s.terminalType;
  entry.Speed = static_cast<std::uint32_t>(s.speed);
  entry.Is8N1 = s.eightN1;
  entry.Prefix = 1;
  Window w;
  if (!wm.OpenWindow(25, 11, 35, 1, "(Manual dialing)", kColourSet, w)) return false;
  wm.setup().CursorNormal();
  FieldEditor fe(wm);
  DialogState d{.FieldCount = 1};
  std::string number;
  fe.FieldEdit(1, 1, d, " Phonenumber: ", 20, 20, number);
  wm.setup().CursorHide();
  wm.CloseWindow(w);
  if (!number.empty() && (number[0] == '!' || number[0] == '@')) {
    entry.Prefix = number[0] == '!' ? 2 : 3;
    number.erase(0, 1);
  }
  entry.Number = number;
  return !number.empty();
}

// Trigger ids serve directly as states, so 0 for no match equals Waiting. Keys are tested after
// the line: Esc or Space overrides a result that arrived in the same pass.
std::uint8_t Dialer::WaitForResult(std::string& resultLine) {
  Platform& p = c_.platform;
  const int port = c_.session.port;
  TriggerSet& results = c_.modem.results();
  Countdown limit;
  CountdownStart(p.clock, kResultWaitSeconds * 10, limit);
  std::uint8_t state = dialstate::Waiting;
  while (state == dialstate::Waiting) {
    bool busy = false;
    if (p.fossil.CharReady(port)) {
      busy = true;
      const std::uint8_t b = p.fossil.Receive(port);
      state = results.TriggerFeed(b);
      if (b != kCr && b != kLf && resultLine.size() < kResultMax)
        resultLine.push_back(static_cast<char>(b));
    }
    if (p.keyboard.KeyPressed()) {
      busy = true;
      const Key k = ReadKeyEx(p);
      if (!k.extended && k.code == key::Esc) state = dialstate::Aborted;
      if (!k.extended && k.code == ' ') state = dialstate::DropDtr;
    }
    // Ringing is no outcome: the text so far is dropped and the wait goes on under the same limit,
    // which is not restarted.
    if (state == dialstate::Ringing) {
      state = dialstate::Waiting;
      resultLine.clear();
    }
    // Tested only while still waiting, so a result that arrives at the last moment is not replaced
    // by the timeout.
    if (state == dialstate::Waiting && CountdownExpired(p.clock, limit)) {
      resultLine = "No result from the modem";
      state = dialstate::DropDtr;
    }
    if (!busy && state == dialstate::Waiting)
      GiveTimeSlice(p, std::clamp(CountdownRemainingMs(p.clock, limit), 1, kKeySliceMs));
  }
  return state;
}

void Dialer::Pause(int ms) { IdleSleep(c_.platform.idle, c_.platform.clock, ms); }

std::uint8_t Dialer::Attempt(bool fromPhonebook, std::string& resultLine) {
  Platform& p = c_.platform;
  SessionState& s = c_.session;
  const ConfigRecord& rec = c_.config.rec();
  p.fossil.PurgeInput(s.port);
  c_.modem.ModemCommand(s.port, rec.ResetString.str());
  Pause(100);

  // Must come before the entry's terminal type, speed and number are used. A manual entry is
  // dialled again unchanged.
  if (fromPhonebook) c_.phonebook.NextQueuedEntry(c_.current);
  const PhonebookEntry& e = c_.current;
  // An entry without a valid type (a cleared one) keeps the type in use.
  if (e.Terminal >= terminal::Debug && e.Terminal <= terminal::External)
    s.terminalType = e.Terminal;
  if (s.terminalType < terminal::External) c_.emulations.SelectEmulation(s.terminalType);
  if (terminalChanged) terminalChanged();
  s.eightN1 = e.Is8N1.get();
  if (rec.AdjustSpeed.get()) s.speed = e.Speed.getSigned();
  // The configured speed is a ceiling in either case: an entry at 38400 under a configured 19200
  // is dialled at 19200.
  s.speed = std::min(s.speed, rec.Speed.getSigned());
  c_.modem.SetLineParameters(s.speed, s.eightN1);
  // ModemCommand fed the reset's answer through this same set; clearing the history keeps that
  // text out of this call's results.
  c_.modem.results().TriggerClearHistory();

  // A prefix outside 1 to 3 falls back to 1, which keeps the Predial index within 0 to 2.
  const int prefix = e.Prefix >= 1 && e.Prefix <= 3 ? e.Prefix : 1;
  std::string dialString = TranslateModemString(rec.Predial[prefix - 1].str()) + e.Number.str() +
                           TranslateModemString(rec.Postdial.str());
  // Cut before the program check, so the commands shown to the user come from the very string that
  // is sent.
  if (dialString.size() > kResultMax) dialString.resize(kResultMax);
  if (fromPhonebook && !ProgramAllowed(dialString)) return dialstate::Aborted;

  ++tries;
  resultLine.clear();
  ShowValue(2, e.Name.str());
  ShowValue(3, e.Number.str());
  ShowValue(4, IntToStr(s.speed));
  ShowValue(6, IntToStr(tries));
  ShowValue(8, TimeText(p.clock));
  SendModemString(p, s.port, dialString);
  return WaitForResult(resultLine);
}

// The trigger matched in mid-line, so the rest may still be arriving. Characters past the 40th are
// read and dropped, so they do not stay in the input.
std::string Dialer::ReadConnectLine() {
  Platform& p = c_.platform;
  const int port = c_.session.port;
  Countdown countdown;
  CountdownStart(p.clock, 20, countdown);
  std::string line;
  while (!CountdownExpired(p.clock, countdown)) {
    if (!p.fossil.CharReady(port)) {
      GiveTimeSlice(p, std::clamp(CountdownRemainingMs(p.clock, countdown), 1, kKeySliceMs));
      continue;
    }
    const std::uint8_t b = p.fossil.Receive(port);
    if (b == kCr) break;
    if (b != kLf && line.size() < kResultMax) line.push_back(static_cast<char>(b));
  }
  return line;
}

void Dialer::Connected(bool fromPhonebook, const Window& w) {
  Platform& p = c_.platform;
  SessionState& s = c_.session;
  const ConfigRecord& rec = c_.config.rec();
  if (fromPhonebook) c_.phonebook.UntagQueued();
  callMade = true;
  const std::string rest = ReadConnectLine();
  ShowValue(10, rest);
  s.lastResult = rest;

  ConnectReport report = ParseConnectLine(rest, rec.ErrorFreeString.str());
  // A bare "CONNECT" names no speed: the line keeps the one it was dialled at.
  if (report.speed == 0) report.speed = s.speed;
  if (rec.AdjustSpeed.get()) {
    // Must be worked out before s.speed is overwritten. Dialled at 9600 and answered with 2400,
    // the line is set again; answered with 9600, it is left alone.
    const bool change = report.speed != s.speed;
    s.speed = s.realSpeed = report.speed;
    // Only a new speed can bring noise; what the board sent at the old one is kept.
    if (change) {
      c_.modem.SetLineParameters(s.speed, s.eightN1);
      p.fossil.PurgeInput(s.port);
    }
  } else {
    s.realSpeed = report.speed;
    s.speed = c_.current.Speed.getSigned();
  }
  errorFree = report.errorFree;
  c_.menus.BuildProtocolMenus(errorFree);

  c_.windows.WindowStatus(" Connection. Press a key to continue..", w);
  if (fromPhonebook) c_.phonebook.StampLastCalled();
  if (!c_.current.KeyFile.empty()) {
    c_.keys.LoadExtraKeyFile(c_.current.KeyFile.str());
    s.menuKeyName = c_.keys.KeyNameWithDefinition("@@");
    s.menuKeyName.resize(6, ' ');
  }
  c_.log.WriteLog("START: " + LogStamp(p.clock) + " " + c_.current.Number.str());
  if (s.alarm)
    ConnectAlarm(30);
  else
    ReadKeyTimeout(p, 50);
  c_.log.WriteLog("CONNECT: " + c_.current.Name.str());
}

// False covers both giving up and a connection to an entry that is not External; callMade tells
// them apart.
bool Dialer::Dial(bool fromPhonebook) {
  Platform& p = c_.platform;
  SessionState& s = c_.session;
  WindowManager& wm = c_.windows;
  errorFree = false;
  tries = 0;
  callMade = false;

  // The choice is made on a copy: giving up (or staying with the call in progress) leaves
  // the current entry to the call it belongs to.
  PhonebookEntry chosen{};
  const bool goOn =
      fromPhonebook ? c_.phonebook.PhonebookScreen(chosen) && chosen.Used() : ManualDial(chosen);
  if (!goOn) {
    wm.setup().CursorNormal();
    return false;
  }
  if (p.fossil.Carrier(s.port) && !AskYesNo(wm, "Already connected! Sure?", false)) return false;
  c_.current = chosen;
  if (resetRemoteInfo) resetRemoteInfo();
  s.lastResult.clear();

  wm.setup().CursorHide();
  Window w;
  if (!wm.OpenWindow(10, 6, 60, 12, "(Dialing number)", kColourSet, w)) {
    wm.setup().CursorNormal();
    return false;
  }
  for (const Label& l : kLabels) wm.WriteAt(1, l.row, l.text, wm.Colours(kColourSet).frameAttr);
  wm.WindowStatus(kDialPrompt, w);
  ShowValue(7, TimeText(p.clock));

  std::uint8_t state = dialstate::Waiting;
  bool aborted = false;
  std::string resultLine;
  while (state != dialstate::Connected && !aborted) {
    state = Attempt(fromPhonebook, resultLine);
    aborted = state == dialstate::Aborted;
    // Space and the time limit end up here too. The next attempt follows after one second, without
    // the redial wait.
    if (state == dialstate::DropDtr) {
      c_.modem.DropDtr(s.port);
      Pause(1000);
    }
    ShowValue(10, resultLine);
    if (state == dialstate::Retry) {
      wm.WindowStatus(" Waiting: Press [ESC] to abort.. ", w);
      // The redial time is turned into tenths, so 30 waits up to 300. A key other than Esc just
      // starts the next attempt.
      const Key k =
          ReadKeyTimeout(p, static_cast<std::int32_t>(c_.config.rec().RedialTime.get()) * 10);
      if (!k.extended && k.code == key::Esc) aborted = true;
      wm.WindowStatus(kDialPrompt, w);
    }
  }
  bool external = false;
  if (state == dialstate::Connected) {
    Connected(fromPhonebook, w);
    external = c_.current.External();
  }
  wm.CloseWindow(w);
  wm.setup().CursorNormal();
  return external;
}

// Sounds 500 first, then steps through kSteps every 200 ms, so 30 tenths give about 15 tones. The
// limit is tested only between tones.
void Dialer::ConnectAlarm(std::int32_t tenths) {
  Platform& p = c_.platform;
  static constexpr int kSteps[] = {1000, 1500, 1000, 500};
  p.speaker.Silence();
  Countdown countdown;
  CountdownStart(p.clock, tenths, countdown);
  p.speaker.Tone(500);
  for (int step = 0; !CountdownExpired(p.clock, countdown); ++step) {
    const std::int64_t end = p.clock.MonotonicMs() + 200;
    while (!p.keyboard.KeyPressed() && p.clock.MonotonicMs() < end)
      GiveTimeSlice(p, static_cast<int>(end - p.clock.MonotonicMs()));
    if (p.keyboard.KeyPressed()) break;
    p.speaker.Tone(kSteps[step % 4]);
  }
  p.speaker.Silence();
  // Takes out the key that stopped the siren, so the next reader does not get it.
  if (p.keyboard.KeyPressed()) ReadKeyEx(p);
}

}  // namespace quillon
