/*
 * Runs the setup dialogs on one common loop: RunSetupDialog picks a method by id, and that method
 * gives Dialog a callback that handles the field numbered by d.Current. The field helpers write
 * into the configuration block as soon as a field is done, so leaving a dialog undoes nothing, and
 * the block is not saved to disk here. Port mappings differ: they are edited as local strings and
 * saved through the port map at the end. Dialogs can open inside one another, with window_ naming
 * the innermost one.
 */
#include "config/setup_dialogs.h"

#include <iterator>
#include <map>

#include "base/pending_features.h"
#include "config/iemsi_editor.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr char kStatus[] = " Press [ESC] to leave window.";
constexpr char kNoDriver[] = "The program couldn't find a fossil driver!";
constexpr int kLabelX = 2;
constexpr int kPathWidth = 60;
constexpr int kProgramWidth = 55;

// The character after the first "~", 0 when there is none.
std::uint8_t HotKeyOf(const std::string& name) {
  const std::size_t tilde = name.find('~');
  // A tilde at the very end has no character to give and counts as none: "Z~modem" yields 'm',
  // "Zmodem~" yields 0.
  return tilde == std::string::npos || tilde + 1 >= name.size()
             ? 0
             : static_cast<std::uint8_t>(name[tilde + 1]);
}

struct ToggleRow {
  const char* label;
  Bool8 ConfigRecord::*field;
  const char* on;
  const char* off;
};

// The position in the table is both the field number and the row offset, so entry 3, the alarm
// noise, is drawn on row 5. The on and off texts are padded to equal length so that one drawn over
// the other leaves no letter behind.
constexpr ToggleRow kToggles[] = {
    {"50 Lines screen : ", &ConfigRecord::Lines50, "50 ", "25 "},
    {"Direct video    : ", &ConfigRecord::DirectVideo, "On ", "Off"},
    {"CheckSnow       : ", &ConfigRecord::CheckSnow, "On ", "Off"},
    {"Alarm noise     : ", &ConfigRecord::AlarmNoise, "On ", "Off"},
    {"Remote noise    : ", &ConfigRecord::RemoteNoise, "On ", "Off"},
    {"Logging         : ", &ConfigRecord::Logging, "On ", "Off"},
    {"No-connect echo : ", &ConfigRecord::NoConnectEcho, "On ", "Off"},
    {"Clean capture   : ", &ConfigRecord::CleanCapture, "On ", "Off"},
};

// In the order the dialog shows them, which is not the order they are stored in.
constexpr struct {
  const char* label;
  PString<20> ConfigRecord::*field;
} kResults[] = {
    {"Connect       : ", &ConfigRecord::ResultConnect},
    {"NoDial        : ", &ConfigRecord::ResultNoDial},
    {"NoAnswer      : ", &ConfigRecord::ResultNoAnswer},
    {"NoCarrier     : ", &ConfigRecord::ResultNoCarrier},
    {"Busy          : ", &ConfigRecord::ResultBusy},
    {"Voice         : ", &ConfigRecord::ResultVoice},
    {"Ringing       : ", &ConfigRecord::ResultRinging},
    {"Error         : ", &ConfigRecord::ResultError},
    {"Ok            : ", &ConfigRecord::ResultOk},
};

constexpr struct {
  const char* text;
  char hotKey;
  // The speed divided by 100, which is also the item's menu code: 384 stands for 38400, and the
  // pick is multiplied by 100 again before it is stored.
  std::uint16_t hundreds;
} kSpeedItems[] = {{"~300", '3', 3},   {"1~200", '2', 12},   {"2~400", '4', 24},
                   {"9~600", '6', 96}, {"1~9200", '9', 192}, {"3~8400", '8', 384}};

// Items 0 and 1 of the pick menus are the title and the separator.
constexpr int kFirstPickItem = 2;

void StartPickMenu(PopupMenu& m, std::string_view title) {
  MenuInit(1, 1, true, 0, nullptr, DialogColourSet, m);
  MenuAdd(title, 0, 0, menukind::Title, nullptr, m);
  MenuAdd("\xC4", 0, 0, menukind::Title, nullptr, m);
}

void Highlight(PopupMenu& m, int item) {
  MenuResetHighlights(m);
  // A negative item means that nothing matches the current setting, and the menu then stays as the
  // reset left it.
  if (item >= 0 && item < m.Count) m.Current = static_cast<std::uint8_t>(item);
}

}  // namespace

std::string FindProgram(const Dos& dos, const std::string& name) {
  // A name that exists as given wins over the search and is returned unchanged, so a program in
  // the current directory is taken before one on the PATH.
  if (FileExists(dos, name)) return name;
  // A name with a directory part is not looked for elsewhere.
  if (name.empty() || name.find('/') != std::string::npos) return "";
  std::string path = dos.GetEnv("PATH");
  while (!path.empty()) {
    // Each round takes one directory off the front, which is what ends the loop. With
    // "/usr/bin:/opt/x/" and the name "vt", the candidates are "/usr/bin/vt" and then "/opt/x/vt".
    // Empty parts are skipped and do not stand for the current directory.
    std::string dir = TakeToken(path, ":");
    if (dir.empty()) continue;
    if (dir.back() != '/') dir += '/';
    // Resolving the case lets a name such as "VT.EXE" find a file spelled "vt.exe", and the
    // spelling on disk is what gets returned.
    const std::string candidate = dos.ResolveCase(dir + name);
    std::uint8_t attr = 0;
    // A directory that bears the program's name does not count, and the search goes on with the
    // next part of the PATH.
    if (dos.GetAttr(candidate, attr) == doserr::Ok && (attr & dosattr::Directory) == 0)
      return candidate;
  }
  return "";
}

SetupDialogs::SetupDialogs(WindowManager& wm, FieldEditor& fields, Configuration& config,
                           Emulations& emulations, PortMap ports)
    : wm_(wm),
      fields_(fields),
      config_(config),
      emulations_(emulations),
      ports_(std::move(ports)) {}

void SetupDialogs::RunSetupDialog(int dialog) {
  switch (dialog) {
    case setupdialog::PathsAndFiles:
      PathsAndFiles();
      break;
    case setupdialog::Toggles:
      Toggles();
      break;
    case setupdialog::ExternalTerminal:
      ExternalTerminal();
      break;
    case setupdialog::TermDefaults:
      TermDefaults(config_.block);
      break;
    case setupdialog::ModemStrings:
      ModemStrings();
      break;
    case setupdialog::ResultStrings:
      ResultStrings();
      break;
    case setupdialog::IemsiRecords:
      IemsiRecordsList();
      break;
    case setupdialog::ProtocolList:
      EditProtocolList();
      break;
    default:
      break;
  }
}

void SetupDialogs::Dialog(int x, int y, int width, int height, std::string_view title,
                          std::string_view status, int fieldCount, const FieldFn& field) {
  Window w;
  if (!wm_.OpenWindow(x, y, width, height, title, DialogColourSet, w)) return;
  // window_ points to a local of this call. The outer pointer is put back before returning, so a
  // dialog that opened this one finds its own window again and no pointer to a dead local remains.
  const Window* outer = window_;
  window_ = &w;
  DialogState d{.FieldCount = fieldCount};
  while (!d.Leave) {
    // The loop ends only through d.Leave, so a callback has to pass d to a field helper or move
    // d.Current itself, or the same field would run forever.
    field(d);
    // In a dialog of 4 fields an index of 4 wraps to 0. The first pass is then over and the status
    // line is written, so it first appears after the fields have been gone through once.
    if (d.Current >= d.FieldCount) {
      d.FirstPass = false;
      d.Current = 0;
      wm_.WindowStatus(status, w);
    }
  }
  window_ = outer;
  wm_.CloseWindow(w);
}

template <std::size_t N>
bool SetupDialogs::Text(int row, DialogState& d, std::string_view label, int width,
                        PString<N>& value, int maxLength) {
  std::string v = value.str();
  // False tells the caller that nothing was edited, so that follow-up work such as ProgramCheck or
  // a new hot key is done only after a real edit.
  if (!fields_.FieldSelect(kLabelX, row, d, label, v, width)) return false;
  fields_.FieldEdit(kLabelX, row, d, label, width, maxLength, v);
  // An unchanged text is not assigned, which keeps the bytes of the stored field exactly as they
  // were.
  if (v != value.str()) value = v;
  return true;
}

void SetupDialogs::Toggle(int row, DialogState& d, std::string_view label, Bool8& value,
                          std::string_view trueText, std::string_view falseText) {
  bool v = value.get();
  fields_.ToggleField(kLabelX, row, d, label, v, trueText, falseText);
  if (v != value.get()) value = v;  // an untouched flag keeps its stored byte
}

template <std::size_t N>
void SetupDialogs::ProgramCheck(int row, DialogState& d, int index, std::string_view label,
                                int width, PString<N>& value, std::string_view message,
                                bool moveOn) {
  const std::string typed = value.str();
  // An empty entry is valid and means that no program is set, so it is neither searched for nor
  // reported.
  const std::string found = typed.empty() ? typed : FindProgram(dos(), typed);
  // Linux names are case-sensitive: a found path is kept as the file system spells it.
  if (typed.empty() || !found.empty()) {
    value = found;
  } else {
    ErrorBox(wm_, message);
    // Unlike a refused directory, a program that was not found stays in the field as typed, so the
    // user can correct it or leave it.
    value = typed;
    // The edit may already have moved d.Current, hence the explicit index. With moveOn, field 0 of
    // 2 goes on to 1; without it, the same field is asked again.
    d.Current = moveOn ? (index + 1) % d.FieldCount : index;
  }
  fields_.FieldShow(kLabelX, row, false, label, value.str(), width);
}

template <std::size_t N>
void SetupDialogs::DirField(int row, DialogState& d, int index, std::string_view label,
                            PString<N>& value, std::string_view message) {
  // Text stores the typed path straight into the field, so the old one has to be saved first to be
  // restored if the directory does not exist.
  const std::string before = value.str();
  if (!Text(row, d, label, kPathWidth, value)) return;
  std::string dir = value.str();
  // A leading "~/" is the home directory, as in a shell.
  if (dir == "~" || dir.rfind("~/", 0) == 0) {
    const std::string home = dos().GetEnv("HOME");
    // Only the tilde is cut off and the slash stays: with HOME "/home/q", "~/dl" becomes
    // "/home/q/dl". Without HOME the path is tested as typed. A form like "~bob" is not expanded.
    if (!home.empty()) dir = home + dir.substr(1);
  }
  // Normalising comes after the expansion, so that the limit N applies to the full path, and
  // before the test, so that the path tested is the one stored.
  NormaliseDir(dos(), dir, N);
  const bool found = DirExists(dos(), dir);
  value = found ? dir : before;  // a path that was refused is not stored
  if (!found) {
    ErrorBox(wm_, message);
    d.Current = index;
  }
  // The stored path can differ from the typed one, by expansion, normalising or refusal, so the
  // field is drawn again.
  fields_.FieldShow(kLabelX, row, false, label, value.str(), kPathWidth);
}

std::uint16_t SetupDialogs::Pick(const Window& dialog, DialogState& d, PopupMenu& menu, int ox,
                                 int oy) {
  wm_.FrameInactive(dialog);
  std::string typeAhead;
  const std::uint16_t chosen = MenuRun(wm_, ox, oy, typeAhead, menu);
  wm_.FrameActive(dialog);
  // The menu knows nothing of d, so the step to the next field is made here, whether or not
  // something was chosen. It wraps by itself, from 4 to 0 with 5 fields. A caller that wants to
  // stay on its field must set d.Current back.
  d.Current = (d.Current + 1) % d.FieldCount;
  return chosen;
}

bool SetupDialogs::PortAnswers(int port) {
  // A portAnswers function, when set, replaces the driver test completely. Otherwise a port counts
  // as present when initialising it returns the FOSSIL signature. The port is 0-based in both
  // cases.
  if (portAnswers) return portAnswers(port);
  return wm_.platform().fossil.Init(port) == kFossilSignature;
}

void SetupDialogs::PathsAndFiles() {
  ConfigRecord& r = config_.rec();
  // Changed is raised on opening, whether or not a field is edited afterwards; the other dialogs
  // that edit the configuration block do the same.
  r.Changed = true;
  // The stored directories may never have passed through DirField, so they are brought into its
  // form before the fields show them.
  for (PString<79>* dir : {&r.DownloadDir, &r.UploadDir}) {
    std::string v = dir->str();
    NormaliseDir(dos(), v, PString<79>::kCapacity);
    *dir = v;
  }
  static constexpr char kDownload[] = "Download dir.: ", kUpload[] = "Upload dir.  : ",
                        kCapture[] = "Capturefile  : ", kEditor[] = "Editor       : ";
  Dialog(1, 9, 78, 7, "(Paths and files)", kStatus, 4, [&](DialogState& d) {
    switch (d.Current) {
      case 0:
        DirField(2, d, 0, kDownload, r.DownloadDir, "Can't find the Download dir path!");
        break;
      case 1:
        DirField(3, d, 1, kUpload, r.UploadDir, "Can't find the Upload dir path!");
        break;
      case 2:
        // Kept as typed: Linux file names are case-sensitive.
        Text(4, d, kCapture, kPathWidth, r.CaptureFileName);
        break;
      default:
        if (Text(5, d, kEditor, kPathWidth, r.EditorPath))
          ProgramCheck(5, d, 3, kEditor, kPathWidth, r.EditorPath, "Can't find the defined editor!",
                       false);
        break;
    }
  });
}

void SetupDialogs::Toggles() {
  ConfigRecord& r = config_.rec();
  r.Changed = true;
  // The field count comes from the table, so a new row there becomes a field of its own, but the
  // window height has to be raised by hand.
  Dialog(17, 4, 32, 11, "(Toggles)", kStatus, static_cast<int>(std::size(kToggles)),
         [&](DialogState& d) {
           const int k = d.Current;
           Toggle(2 + k, d, kToggles[k].label, r.*kToggles[k].field, kToggles[k].on,
                  kToggles[k].off);
         });
}

void SetupDialogs::ExternalTerminal() {
  ConfigRecord& r = config_.rec();
  r.Changed = true;
  static constexpr char kProgram[] = "Program    : ";
  Dialog(5, 10, 70, 5, "(External Terminal)", kStatus, 2, [&](DialogState& d) {
    if (d.Current == 0) {
      // The check is told to move on, so a missing program is reported once and the user still
      // reaches the parameters field.
      if (Text(2, d, kProgram, kProgramWidth, r.ExtTermProgram))
        ProgramCheck(2, d, 0, kProgram, kProgramWidth, r.ExtTermProgram,
                     "Cannot find the external program!", true);
    } else {
      Text(3, d, "Parameters : ", kProgramWidth, r.ExtTermParams);
    }
  });
}

void SetupDialogs::TermDefaults(ConfigBlock& block) {
  // Works on the block passed in, not on config_, so its signature also suits the first-start hook
  // of SetConfigDefaults.
  ConfigRecord& r = block.record;
  r.Changed = true;
  static constexpr char kPort[] = "Com. port    : ", kSpeed[] = "Speed        : ",
                        kTerminal[] = "Terminal     : ", kRedial[] = "Redial time  : ";
  auto terminalName = [&] {
    // The stored type is a raw byte from the file. Outside the known range it shows as an empty
    // name and is not looked up.
    return r.Terminal >= terminal::Debug && r.Terminal <= terminal::External
               ? std::string(TerminalInfo(r.Terminal).name)
               : std::string();
  };
  // Kept outside the callback because the callback runs anew for each field visit, while the typed
  // text has to last between visits.
  std::string redial = IntToStr(r.RedialTime.get());

  Dialog(17, 4, 40, 8, "(Term. defaults)", " Press [ESC] to leave Window.", 5, [&](DialogState& d) {
    const Window& w = *window_;
    switch (d.Current) {
      case 0: {
        // The port is stored 0-based and shown 1-based: a stored 1 appears as 2, which is COM2.
        if (!fields_.FieldSelect(kLabelX, 2, d, kPort, IntToStr(r.ComPort.get() + 1, 1), 1)) break;
        PopupMenu m;
        StartPickMenu(m, "Port");
        for (int n = 1; n <= 4; ++n)
          MenuAdd("COM~" + std::to_string(n), static_cast<std::uint8_t>('0' + n),
                  static_cast<std::uint16_t>(n), menukind::Command, nullptr, m);
        MenuAdd("\xC4", 0, 0, menukind::Title, nullptr, m);
        MenuAdd("~Mappings", 'M', kPortMappingsItem, menukind::Command, nullptr, m);
        MenuFinish(m);
        std::uint16_t chosen;
        for (;;) {
          // Title and separator come first, so stored port 1 highlights item 3, "COM~2". A stored
          // port beyond the four listed highlights COM1.
          Highlight(m, r.ComPort.get() < 4 ? kFirstPickItem + r.ComPort.get() : kFirstPickItem);
          chosen = Pick(w, d, m, 42, 6);
          if (chosen != kPortMappingsItem) break;
          // Pick has already moved on to field 1. Without the reset, the next Pick in this loop
          // would step from 1 to 2 and skip the speed field.
          d.Current = 0;
          PortMappings();
        }
        if (chosen >= 1 && chosen <= 4) {
          // The choice is tested before it is stored, so a port that does not answer leaves the
          // old setting in place. COM3, code 3, is tested and stored as 2.
          if (PortAnswers(chosen - 1))
            r.ComPort = static_cast<std::uint16_t>(chosen - 1);
          else
            ErrorBox(wm_, kNoDriver);
        }
        fields_.FieldShow(kLabelX, 2, false, kPort, IntToStr(r.ComPort.get() + 1, 1), 1);
        break;
      }
      case 1: {
        const std::int32_t speed = r.Speed.getSigned();
        if (!fields_.FieldSelect(kLabelX, 3, d, kSpeed, IntToStr(speed, 5), 5)) break;
        PopupMenu m;
        StartPickMenu(m, "Speed");
        int present = -1;
        for (const auto& item : kSpeedItems) {
          // Count is read before the item is added and so equals the index the item is about to
          // get: for 2400 that is 4, after title, separator and two slower speeds. A speed not in
          // the list leaves present at -1.
          if (item.hundreds * 100 == speed) present = m.Count;
          MenuAdd(item.text, static_cast<std::uint8_t>(item.hotKey), item.hundreds,
                  menukind::Command, nullptr, m);
        }
        MenuFinish(m);
        Highlight(m, present);
        // The chosen code is matched against the table below, so leaving the menu or returning an
        // unlisted number keeps the stored speed.
        const std::uint16_t chosen = Pick(w, d, m, 42, 6);
        for (const auto& item : kSpeedItems)
          if (item.hundreds == chosen) r.Speed = static_cast<std::uint32_t>(chosen) * 100;
        fields_.FieldShow(kLabelX, 3, false, kSpeed, IntToStr(r.Speed.getSigned(), 5), 5);
        break;
      }
      case 2:
        Toggle(4, d, "Settings     : ", r.Is8N1, "8N1", "7E1");
        break;
      case 3: {
        if (!fields_.FieldSelect(kLabelX, 5, d, kTerminal, terminalName(), 10)) break;
        TerminalMenu& tm = emulations_.terminalMenu();
        tm.Mark(r.Terminal);
        // The menu belongs to emulations_ and is not built here, so its position is set before use
        // to the 1, 1 that StartPickMenu gives the other pick menus.
        tm.menu().X = tm.menu().Y = 1;
        const std::uint16_t chosen = Pick(w, d, tm.menu(), 40, 6);
        // Only a listed type counts; "#" numbers typed into the menu are no choice.
        if (chosen > kTerminalMenuBase && chosen <= kTerminalMenuBase + terminal::External)
          r.Terminal = static_cast<std::uint8_t>(chosen - kTerminalMenuBase);
        fields_.FieldShow(kLabelX, 5, false, kTerminal, terminalName(), 10);
        break;
      }
      default: {
        // The conversion below runs even when the field was not edited. The text then still
        // matches the stored number. Two characters limit a typed time to 99 seconds.
        if (fields_.FieldSelect(kLabelX, 6, d, kRedial, redial, 2))
          fields_.FieldEdit(kLabelX, 6, d, kRedial, 2, 2, redial);
        // A non-number gives 0; so does a negative one, which no pause can last.
        const std::int32_t seconds = StrToIntDef0(redial);
        r.RedialTime = static_cast<std::uint16_t>(seconds < 0 ? 0 : seconds);
        // The field shows what was stored, not the letters that became 0.
        if (redial != IntToStr(r.RedialTime.get())) {
          // Typing "x" stores 0 and shows "0"; "05" stores 5 and shows "5".
          redial = IntToStr(r.RedialTime.get());
          fields_.FieldShow(kLabelX, 6, false, kRedial, redial, 2);
        }
        break;
      }
    }
  });
}

void SetupDialogs::ModemStrings() {
  ConfigRecord& r = config_.rec();
  r.Changed = true;
  Dialog(1, 4, 78, 16, "(Modem strings)", kStatus, 12, [&](DialogState& d) {
    switch (d.Current) {
      case 0:
        Text(2, d, "Initialization: ", 50, r.InitString);
        break;
      case 1:
      case 2:
      case 3: {
        // Fields 1 to 3 edit Predial[0] to Predial[2] on rows 3 to 5, so the label shows the
        // 1-based number.
        const int n = d.Current;
        Text(2 + n, d, "Predial " + std::to_string(n) + "     : ", 20, r.Predial[n - 1]);
        break;
      }
      case 4:
        Text(6, d, "Postdial      : ", 20, r.Postdial);
        break;
      case 5:
        Text(7, d, "Hangup        : ", 20, r.HangupString);
        break;
      case 6:
        Text(8, d, "Modem reset   : ", 20, r.ResetString);
        break;
      case 7:
        Text(9, d, "Error free    : ", 40, r.ErrorFreeString);
        break;
      case 8:
        Toggle(11, d, "Adjust speed  : ", r.AdjustSpeed, "On ", "Off");
        break;
      case 9:
        Toggle(12, d, "CTS/RTS       : ", r.CtsRts, "On ", "Off");
        break;
      case 10:
        Toggle(13, d, "Xon/Xoff send : ", r.XonXoffSend, "On ", "Off");
        break;
      default:
        Toggle(14, d, "Xon/Xoff recv : ", r.XonXoffRecv, "On ", "Off");
        break;
    }
  });
}

void SetupDialogs::ResultStrings() {
  ConfigRecord& r = config_.rec();
  r.Changed = true;
  // Row, label and record field all follow from the position in kResults, so reordering that table
  // reorders the dialog without touching the stored layout.
  Dialog(17, 4, 41, 12, "(Result strings)", kStatus, static_cast<int>(std::size(kResults)),
         [&](DialogState& d) {
           const int k = d.Current;
           Text(2 + k, d, kResults[k].label, 20, r.*kResults[k].field);
         });
}

void SetupDialogs::SlotList(std::string_view title, std::string_view status, int width,
                            const std::function<std::string(int)>& name,
                            const std::function<void(int)>& open) {
  // Both slot lists run through here with this one count, so kProtocolSlots and kIemsiSlots have
  // to stay equal. Labels and callbacks count from 0: the first slot is "Slot #00" and its
  // callback gets 0.
  Dialog(2, 2, width, 19, title, status, kProtocolSlots, [&](DialogState& d) {
    const int k = d.Current;
    const std::string label = "Slot #" + IntToStrZ(k, 2) + " : ";
    // Slots are selected but not typed into: selecting one opens its own dialog, while on other
    // visits only the line is handled.
    if (!fields_.FieldSelect(kLabelX, 2 + k, d, label, name(k), 20)) return;
    const Window& list = *window_;
    wm_.FrameInactive(list);
    // This call runs a complete dialog inside the list's callback, so the list's frame is marked
    // inactive for that time.
    open(k);
    wm_.FrameActive(list);
  });
}

void SetupDialogs::EditProtocolList() {
  config_.rec().Changed = true;
  ProtocolDef* slots = config_.block.protocols;
  SlotList(
      "(Edit protocol list)", kStatus, 34,
      [&](int k) { return StripTilde(slots[k].MenuName.str()); },
      [&](int k) {
        // The slot is edited in place. Whether it stays in use is decided by its name afterwards,
        // and clearing an unnamed slot also drops its driver and commands.
        ProtocolOptions(slots[k]);
        // An empty name deletes the definition.
        if (slots[k].MenuName.empty()) slots[k] = ProtocolDef{};
      });
}

void SetupDialogs::ProtocolOptions(ProtocolDef& p) {
  static constexpr char kProgram[] = "Program : ";
  Dialog(5, 5, 70, 13, "(Protocol options)", kStatus, 9, [&](DialogState& d) {
    switch (d.Current) {
      case 0:
        // The hot key is derived anew after each edit of the name, so removing the tilde sets it
        // to 0.
        if (Text(2, d, "Menuname: ", 20, p.MenuName)) p.HotKey = HotKeyOf(p.MenuName.str());
        break;
      case 1:
        if (Text(3, d, kProgram, kProgramWidth, p.DriverProgram))
          ProgramCheck(3, d, 1, kProgram, kProgramWidth, p.DriverProgram,
                       "Cannot find the protocol driver program.", false);
        break;
      case 2:
        Text(4, d, "Download: ", kProgramWidth, p.DownloadCmd);
        break;
      case 3:
        // A new protocol usually sends with the same parameters it receives with.
        if (p.UploadCmd.empty() && !p.DownloadCmd.empty()) p.UploadCmd = p.DownloadCmd.str();
        Text(5, d, "Upload  : ", kProgramWidth, p.UploadCmd);
        break;
      case 4:
        Text(7, d, "Autodetection  : ", 40, p.AutoDetect);
        break;
      case 5:
        Toggle(8, d, "Errorfree only : ", p.ErrorFreeOnly, "Yes", "No ");
        break;
      case 6:
        Toggle(9, d, "Close fossil   : ", p.CloseFossil, "Yes", "No ");
        break;
      case 7:
        Toggle(10, d, "Batch protocol : ", p.Batch, "Yes", "No ");
        break;
      default:
        Toggle(11, d, "Bidirectional  : ", p.Bidirectional, "Yes", "No ");
        break;
    }
  });
}

void SetupDialogs::IemsiRecordsList() {
  config_.rec().Changed = true;
  IemsiRecord* slots = config_.block.iemsi;
  SlotList(
      "(IEMSI records list)", " Press [ESC] to leave window..", 35,
      [&](int k) { return StripTilde(slots[k].MenuName.str()); },
      [&](int k) {
        IemsiRecord& r = slots[k];
        if (k == 0) {
          // A default record without a user name counts as not filled in yet, so it gets its
          // preset answers each time it is opened. Once a name is entered, the user's own toggles
          // are kept.
          if (r.UserName.empty()) {
            r.ReadNews = r.NewMailScan = r.NewFilesScan = r.HotKeys = r.ScreenClearing = true;
            r.QuietMode = false;
            r.MorePrompt = r.FullScreenEditor = true;
          }
        } else if (r.MenuName.empty()) {
          // A new record starts with the details of the default one. The copied name must then be
          // cleared, because a nonempty name marks a slot as used; if the user enters none, the
          // slot stays unused and is filled from the default again next time.
          r = slots[0];
          r.MenuName = "";
        }
        EditIemsiRecord(fields_, wm_, r);
        if (k == 0) {
          // The default record keeps its name, and the hot letter that goes with it.
          r.MenuName = "~Default";
          r.HotKey = 'D';
        }
      });
}

void SetupDialogs::PortMappings() {
  static constexpr const char* kKeys[] = {"COM1", "COM2", "COM3", "COM4", "LISTEN"};
  static constexpr const char* kLabels[] = {
      "COM1       : ", "COM2       : ", "COM3       : ", "COM4       : ", "Listen     : "};
  constexpr int kTexts = static_cast<int>(std::size(kKeys));
  std::string values[kTexts];
  // The dialog edits what the file holds, not the value in effect, because an environment setting
  // can override the file but cannot be saved from here.
  for (int i = 0; i < kTexts; ++i) values[i] = ports_.FileValue(kKeys[i]);
  bool rate = ParseModemSettings("", ports_.FileValue("RATE_LIMIT")).rateLimit;
  const bool rateOnEntry = rate;
  std::string entry[kTexts];
  // This second copy stays untouched, so that the end of the method can tell which texts were
  // really changed.
  std::copy(std::begin(values), std::end(values), std::begin(entry));

  std::string fromEnv;
  // Collects the names set in the environment into one line such as "COM1, LISTEN"; the separator
  // is put before each name but the first.
  for (const char* key : {"COM1", "COM2", "COM3", "COM4", "LISTEN", "RATE_LIMIT"})
    if (ports_.EnvValue(key)) fromEnv += (fromEnv.empty() ? "" : ", ") + std::string(key);

  // Something the port layer would not understand is refused rather than saved.
  auto valid = [](int k, const std::string& v) {
    // Empty is accepted for every text field, as it stands for no entry in the file.
    if (v.empty()) return true;
    // The word "none" needs its own test, since PortKind::None is also what rejects a text the
    // parser cannot use.
    if (k < 4) return v == "none" || ParsePortSpec(v).kind != PortKind::None;
    return ParseModemSettings(v, "").listenPort != 0;
  };

  Dialog(5, 6, 70, 11, "(Port mappings)", kStatus, kTexts + 1, [&](DialogState& d) {
    const int k = d.Current;
    // Written once, at the first field of the first pass, below the six fields on rows 2 to 7.
    if (d.FirstPass && k == 0 && !fromEnv.empty())
      wm_.WriteAt(kLabelX, 9, "Set in the environment, which wins: " + fromEnv,
                  wm_.Colours(DialogColourSet).textAttr);
    if (k == kTexts) {
      bool on = rate;
      fields_.ToggleField(kLabelX, 2 + k, d, "Rate limit : ", on, "On ", "Off");
      rate = on;
      return;
    }
    const int width = k < 4 ? kProgramWidth : 8;
    // A device path or command may be longer than the 55 columns shown, so a port takes up to
    // kMaxString characters.
    const int max = k < 4 ? static_cast<int>(kMaxString) : 8;
    if (!fields_.FieldSelect(kLabelX, 2 + k, d, kLabels[k], values[k], width)) return;
    fields_.FieldEdit(kLabelX, 2 + k, d, kLabels[k], width, max, values[k]);
    if (!valid(k, values[k])) {
      ErrorBox(wm_, k < 4 ? "A port is a device path, modem, exec:COMMAND or none."
                          : "Listen takes a TCP port, or a port followed by /raw.");
      // Returns to the field just edited. The user can still leave the dialog with the text as it
      // is, so the validity test is repeated before saving.
      d.Current = k;
    }
  });

  std::map<std::string, std::string> changed;
  for (int i = 0; i < kTexts; ++i) {
    // Only texts that differ from those on entry and pass the test are saved; a refused text
    // leaves the file's entry as it was.
    if (values[i] == entry[i] || !valid(i, values[i])) continue;
    // COM2 is the modem unless the file says otherwise.
    changed[kKeys[i]] = values[i].empty() && i == 1 ? "none" : values[i];
  }
  if (rate != rateOnEntry) changed["RATE_LIMIT"] = rate ? "on" : "off";
  // With no change the file is not written at all.
  if (!changed.empty() && !ports_.SaveEntries(changed))
    ErrorBox(wm_, "Couldn't save the port mappings!");
}

}  // namespace quillon
