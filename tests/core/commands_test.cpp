/*
 * Dispatches numeric commands to a Commands object wired to fake hardware and checks what they
 * leave behind in the session, on the screen, in the log and in the recorded calls. A test builds
 * an Env, queues the keys a prompt will wait for, then sends a code through DispatchCommand,
 * RunCommandList, RunFromMenu or the menu bar. Queuing has to come first, because those calls
 * return after the prompt has been answered. Features outside Commands are reached through the
 * hooks in pending, which tests replace with lambdas that record their arguments.
 */
#include "core/commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/status_line.h"
#include "screen/utils.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

// Members are initialised in the order they are declared, and later ones take earlier ones as
// arguments: dir needs tmp, menus needs config, autodetect and pending, and commands takes nearly
// all of them. Moving a declaration up can hand a constructor an object that does not exist yet.
struct Env : ScreenEnv {
  TempDir tmp{"commands"};
  const std::string dir = tmp.dir();
  SessionState session;
  Configuration config;
  Emulations emulations{p};
  CaptureFile capture{fp.dos};
  KeyTable keys{fp.dos};
  SessionLog log{fp.clock, fp.console, fp.dos};
  ModemControl modem{p, session, config.rec(), wm};
  PendingFeatures pending;
  TriggerSet autodetect;
  MenuBar menus{wm, config, autodetect, pending};
  Swapper swapper{p, wm, emulations, session};
  Commands commands{{p, session, config, wm, emulations, capture, keys, log, modem, menus, swapper,
                     pending, dir}};
  std::vector<std::string> calls;

  Env() {
    log.SetDir(dir);
    keys.KeyTableInit(dir);
    // The window stops at row 24 of 25, which leaves the last row for the status line.
    fp.console.SetWindow(1, 1, 80, 24);
    menus.BuildMenus();
    menus.BuildProtocolMenus(true);
    menus.BuildIemsiMenu();
    commands.AttachMenuHandlers();
    // Setup dialogs are replaced by a text entry in calls, so a test can compare both which
    // dialogs were asked for and their order.
    pending.setupDialog = [this](int d) { calls.push_back("dialog " + IntToStr(d)); };
  }
  void Write(const std::string& name, const std::string& text) { tmp.Write(name, text); }
  // A step that keeps the screen as it is while the prompt waits, then types keys.
  void Answer(std::string& screen, const char* keysToType) {
    // The step holds screen by reference, so the string must outlive the wait that runs it. The
    // dump is taken before the keys are typed and therefore shows the prompt still open.
    idle.steps.push_back([this, &screen, keysToType] {
      screen = fp.video.Dump();
      fp.keyboard.Type(keysToType);
    });
  }
};

// A list is a run of codes separated by blanks, carried out from left to right. In "906 905 908
// " the 906 turns delAsBackspace on, 905 turns it off again and 908 turns stripBit8 on, which
// leaves false and true.
TEST(CommandsTest, RunCommandListConsumesTheList) {
  struct Case {
    const char* list;
    bool del, strip;
  } cases[] = {
      {"906 908 ", true, true},
      {"906  908", true, true},  // the empty word is code 0: nothing
      {"906 905 908   ", false, true},
      {"x 907 906", true, false},  // not a number: code 0
      {"", false, false},
  };
  for (const Case& c : cases) {
    Env e;
    // Starting from off means a true at the end has to come from the list.
    e.session.stripBit8 = false;
    std::string list = c.list;
    e.commands.RunCommandList(list);
    EXPECT_EQ(e.session.delAsBackspace, c.del) << c.list;
    EXPECT_EQ(e.session.stripBit8, c.strip) << c.list;
    // The list is passed by reference and must come back empty, trailing blanks and unusable words
    // included.
    EXPECT_TRUE(list.empty()) << c.list;
  }
}

// Enter accepts the preselected yes, while Esc counts as no.
TEST(CommandsTest, QuitQuestion) {
  struct Case {
    const char* keys;
    bool quit;
  } cases[] = {{"\r", true}, {"y", true}, {"n", false}, {"\x1B", false}};
  for (const Case& c : cases) {
    Env e;
    std::string screen;
    e.Answer(screen, c.keys);
    e.commands.DispatchCommand(110);
    EXPECT_EQ(e.session.quit, c.quit) << c.keys;
    EXPECT_NE(screen.find("Realy quit Quillon?"), std::string::npos);

    // From the General menu a yes also closes every open menu.
    e.Answer(screen, c.keys);
    // RunFromMenu hands keys back through this string for the menus to read next; after a no it
    // stays empty, so the menus remain open.
    std::string typeAhead;
    e.commands.RunFromMenu(cmd::Quit, typeAhead);
    EXPECT_EQ(typeAhead, c.quit ? "\x1B\x1B\x1B" : "") << c.keys;
  }
}

// Enter must return the setting unchanged whether it was on or off, which a fixed default could
// not do for both passes.
TEST(CommandsTest, YesNoQuestionsDefaultToTheCurrentSetting) {
  for (bool current : {false, true}) {
    Env e;
    std::string screen;
    e.session.delAsBackspace = e.session.stripBit8 = current;
    e.Answer(screen, "\r");
    e.commands.DispatchCommand(108);
    EXPECT_NE(screen.find("Send DEL as backspace?"), std::string::npos);
    e.Answer(screen, "\r");
    e.commands.DispatchCommand(109);
    EXPECT_NE(screen.find("Strip bit 8?"), std::string::npos);
    EXPECT_EQ(e.session.delAsBackspace, current);
    EXPECT_EQ(e.session.stripBit8, current);
    // Answers with the opposite of the current value: n when it is on, y when it is off.
    e.Answer(screen, current ? "n" : "y");
    e.commands.DispatchCommand(108);
    EXPECT_EQ(e.session.delAsBackspace, !current);
  }
}

TEST(CommandsTest, GeneralQuitThroughTheMenuBarEndsIt) {
  Env e;
  std::string screen;
  e.Answer(screen, "\r");
  // G opens General and Q picks Quit. The question is answered inside the menu, so the bar returns
  // 0 instead of a command code.
  EXPECT_EQ(e.menus.RunMenuBar("GQ"), 0);
  EXPECT_TRUE(e.session.quit);
  EXPECT_NE(screen.find("Realy quit Quillon?"), std::string::npos);
  // The Esc keys that close the menus must not be left over for whatever reads the keyboard next.
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
  EXPECT_TRUE(e.idle.steps.empty());
}

// With the handlers attached, every drop-down item ends the bar with its command code,
// or acts while the menu stays open (an information window, a dialog).
TEST(CommandsTest, MenuBarProducesCommandCodes) {
  Env e;
  e.config.block.protocols[0].MenuName = "~Zmodem";
  e.config.block.protocols[0].HotKey = 'Z';
  // Env already built the protocol menus before slot 0 had a name, so they are built again to make
  // Z selectable.
  e.menus.BuildProtocolMenus(true);
  e.Write("Quillon.Hlp", "Press a key, any key\r\n");
  // Rows with code 0 that open something end in two Esc, for the drop-down and for the bar. The
  // literal before "A" is split because A is a hex digit and would otherwise be read as part of
  // the \xF0 escape.
  struct Case {
    const char* typeAhead;
    std::uint16_t code;
    const char* shows;  // on the screen while the action waits for a key
    const char* call;
  } cases[] = {
      {"DP", 201, "", ""},
      {"DM", 202, "", ""},
      {"UH", 401, "", ""},
      {"UC", 402, "", ""},
      {"UW", 403, "", ""},
      {"UD", 404, "", ""},
      {"UR", 405, "", ""},
      {"TDZ", 301, "", ""},
      {"TUZ", 316, "", ""},
      {"\xF0"
       "A\x1B\x1B",
       0, "(About)", ""},
      {"\xF0"
       "V\x1B\x1B",
       0, "(Vantorix)", ""},
      {"GH\x1B\x1B", 0, "Press a key, any key", ""},
      {"GG\x1B\x1B", 0, "ANSI", ""},
      {"OP\x1B\x1B", 0, "", "dialog 1"},
      {"\x1B", 0, "", ""},
  };
  for (const Case& c : cases) {
    // One Env serves all rows, so entries from the row before have to go.
    e.calls.clear();
    std::string screen;
    // A step is queued just for rows that wait for a key; an unused one would stay in idle.steps
    // and fail the check at the end of the loop.
    if (*c.shows) e.Answer(screen, " ");
    EXPECT_EQ(e.menus.RunMenuBar(c.typeAhead), c.code) << c.typeAhead;
    // Searching for an empty string succeeds at position 0, so rows without expected text pass
    // here.
    EXPECT_NE(screen.find(c.shows), std::string::npos) << c.typeAhead;
    // Builds a list of one entry when a call is expected and of none otherwise, so an unexpected
    // dialog fails too.
    EXPECT_EQ(e.calls, std::vector<std::string>(*c.call ? 1 : 0, c.call)) << c.typeAhead;
    EXPECT_TRUE(e.idle.steps.empty()) << c.typeAhead;
  }
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
}

TEST(CommandsTest, SwitchBetween25And50Lines) {
  Env e;
  // With Lines50 off, fiftyLines ends up false at 50 rows and true at 25, so it cannot be read as
  // the current row count.
  e.config.rec().Lines50 = false;
  e.commands.DispatchCommand(901);
  EXPECT_EQ(e.fp.video.Rows(), 50);
  EXPECT_FALSE(e.session.fiftyLines);  // matches Lines50 off: the size stays as chosen
  // The terminal area gets 49 rows and the status line moves to the fiftieth, which is row 49
  // counted from 0.
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 49}));
  EXPECT_EQ(e.fp.video.At(0, 49).attr, kStatusAttr);
  e.commands.DispatchCommand(901);
  EXPECT_EQ(e.fp.video.Rows(), 25);
  EXPECT_TRUE(e.session.fiftyLines);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 24}));
  EXPECT_EQ(e.fp.video.At(0, 24).attr, kStatusAttr);  // the status line redrawn
}

// The split needs more than 25 rows. It puts a header on row 24 (0-based) and shrinks the terminal
// to the 24 rows above it; the same code again gives the area back.
TEST(CommandsTest, SplitScreenDebugging) {
  Env e;
  e.commands.DispatchCommand(910);  // 25 rows: nothing
  EXPECT_FALSE(e.session.splitScreen);
  EXPECT_EQ(e.fp.video.RowText(24), std::string(80, ' '));

  e.setup.SetTextMode(true);
  // The text mode is set directly here and not by command 901, so the test sets the matching
  // window itself.
  e.fp.console.SetWindow(1, 1, 80, 49);
  // Any value other than 1 would do: it shows that switching on resets the debug position.
  e.session.splitX = e.session.splitY = 7;
  e.commands.DispatchCommand(910);
  EXPECT_TRUE(e.session.splitScreen);
  EXPECT_EQ(e.session.splitX, 1);
  EXPECT_EQ(e.session.splitY, 1);
  std::string header = "  [Splitscreen debugging]";
  header.resize(80, ' ');
  EXPECT_EQ(e.fp.video.RowText(24), header);
  EXPECT_EQ(e.fp.video.At(0, 24).attr, 0x70);
  // Checking both ends shows that the header bar spans the full width.
  EXPECT_EQ(e.fp.video.At(79, 24).attr, 0x70);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 24}));
  EXPECT_EQ(e.fp.console.TextAttr(), 15);

  e.commands.DispatchCommand(910);
  EXPECT_FALSE(e.session.splitScreen);
  EXPECT_EQ(e.fp.console.viewport(), (Viewport{1, 1, 80, 49}));
  EXPECT_EQ(e.fp.video.RowText(24), std::string(80, ' '));  // the terminal area was cleared
  EXPECT_EQ(e.fp.video.At(0, 24).attr, 15);
}

// Code 911 reloads both key files, switches the two byte options off and takes the menu key from
// the fresh base file.
TEST(CommandsTest, KeyboardResetReloadsTheKeyFiles) {
  Env e;
  e.Write("QUILLON.KEY", "ALTX @@\r\nF1 base\r\n");
  e.Write("BBS.KEY", "F2 bbs\r\n");
  e.keys.LoadBaseKeyFile("QUILLON");
  e.keys.LoadExtraKeyFile("BBS");
  // Edited on disk since: the reset must read the files again.
  e.Write("QUILLON.KEY", "ALTM @@\r\nF1 new base\r\n");
  e.session.delAsBackspace = e.session.stripBit8 = true;
  // Key names are padded with blanks to six characters, so ALTM is expected as "ALTM  ".
  e.session.menuKeyName = "ALTX  ";
  e.commands.DispatchCommand(911);
  EXPECT_FALSE(e.session.delAsBackspace);
  EXPECT_FALSE(e.session.stripBit8);
  EXPECT_EQ(e.keys.KeyDefinitionFor(59), "new base");  // F1
  EXPECT_EQ(e.keys.KeyDefinitionFor(60), "bbs");       // F2, the extra file again
  EXPECT_EQ(e.session.menuKeyName, "ALTM  ");
}

TEST(CommandsTest, SelectTerminal) {
  struct Case {
    const char* keys;
    TerminalType result;
  } cases[] = {{"v", terminal::Avatar}, {"1", terminal::Vt100}, {"\x1B", terminal::Ansi}};
  for (const Case& c : cases) {
    Env e;
    e.session.terminalType = terminal::Ansi;
    std::string screen;
    e.Answer(screen, c.keys);
    e.commands.DispatchCommand(104);
    EXPECT_EQ(e.session.terminalType, c.result) << c.keys;
    // The session and the emulation hold the type separately, and the two must agree after a
    // choice as well as after Esc.
    EXPECT_EQ(e.emulations.current(), c.result) << c.keys;
    EXPECT_NE(screen.find("Terminaltypes"), std::string::npos);
  }
}

TEST(CommandsTest, SelectKeyboardLoadsTheChosenFile) {
  Env e;
  e.Write("QUILLON.KEY", "F1 base\r\n");
  e.Write("BBS.KEY", "F2 bbs\r\n");
  e.keys.LoadBaseKeyFile("QUILLON");
  std::string screen;
  e.Answer(screen, "\r");  // the current file QUILLON.KEY highlighted: Enter keeps it
  e.commands.DispatchCommand(107);
  EXPECT_EQ(e.keys.currentFile(), "QUILLON");
  EXPECT_NE(screen.find("(Select)"), std::string::npos);
  // The b moves the highlight to BBS.KEY and Enter loads it; currentFile gives the name without
  // its extension.
  e.Answer(screen, "b\r");
  e.commands.DispatchCommand(107);
  EXPECT_EQ(e.keys.currentFile(), "BBS");
  EXPECT_EQ(e.keys.KeyDefinitionFor(60), "bbs");
  e.Answer(screen, "\x1B");
  e.commands.DispatchCommand(107);
  EXPECT_EQ(e.keys.currentFile(), "BBS");
}

// The configured download directory is offered as the preset, and an empty answer cancels without
// browsing.
TEST(CommandsTest, DirectoryCommand) {
  for (const char* answer : {"", "/tmp/files/"}) {
    Env e;
    e.config.rec().DownloadDir = "/home/dl/";
    // The word "none" tells a hook that was not called from one called with an empty path.
    std::string asked, browsed = "none";
    e.pending.askDirectory = [&](const std::string& title, const std::string& preset) {
      asked = title + " " + preset;
      return std::string(answer);
    };
    e.pending.browseDirectory = [&](const std::string& d) { browsed = d; };
    e.commands.DispatchCommand(404);
    EXPECT_EQ(asked, "(Which directory?) /home/dl/");
    EXPECT_EQ(browsed, *answer ? answer : "none");
  }
}

// Codes 301 to 315 download with slot code - 300, and 316 to 330 upload with slot code - 315, so
// 330 gives slot 15. Slot 16 lies outside both runs, at 331 and 332. The neighbours 300 and 333
// start nothing.
TEST(CommandsTest, TransfersRunWithTheCapturePaused) {
  struct Case {
    std::uint16_t code;
    const char* call;
  } cases[] = {{301, "down 1"},  {315, "down 15"}, {316, "up 1"}, {330, "up 15"},
               {331, "down 16"}, {332, "up 16"},   {300, ""},     {333, ""}};
  for (const Case& c : cases) {
    Env e;
    e.capture.CaptureOpen(e.dir + "QUILLON.CAP", false);
    std::string call;
    bool activeDuring = true;
    e.pending.startDownload = [&](int slot) {
      call = "down " + IntToStr(slot);
      activeDuring = e.capture.active();
    };
    e.pending.startUpload = [&](int slot) {
      call = "up " + IntToStr(slot);
      activeDuring = e.capture.active();
    };
    e.commands.DispatchCommand(c.code);
    EXPECT_EQ(call, c.call) << c.code;
    // Without a transfer no hook runs and activeDuring keeps its initial true, so there is nothing
    // to check.
    if (*c.call) {
      EXPECT_FALSE(activeDuring) << c.code;
    }
    EXPECT_TRUE(e.capture.active()) << c.code;
  }
}

// A feature that is not there yet says so, and how to do without it.
TEST(CommandsTest, DialBeforeThePhonebookIsBuiltSaysHowToCall) {
  for (std::uint16_t code : {cmd::Phonebook, cmd::ManualDial}) {
    // No dial hook is set in this Env, which is what brings up the message; the queued space
    // closes it.
    Env e;
    std::string screen;
    e.Answer(screen, " ");
    e.commands.DispatchCommand(code);
    EXPECT_NE(screen.find("The phonebook and dialer are still to come: type ATDT host:port"),
              std::string::npos)
        << code << "\n"
        << screen;
  }
}

// When the dial hook returns true the external terminal runs, and a carrier lost during it is
// logged on return. Code 201 passes true for the phonebook and saves it at the end; 202 does
// neither.
TEST(CommandsTest, DialWithExternalTerminalLogsTheDrop) {
  struct Case {
    std::uint16_t code;
    bool external, carrierAfter;
    const char* calls;
    bool logged;
  } cases[] = {
      {201, true, false, "dial 1,external,save", true},
      {202, true, false, "dial 0,external", true},
      {202, true, true, "dial 0,external", false},
      {201, false, false, "dial 1,save", false},
  };
  for (const Case& c : cases) {
    Env e;
    std::string calls;
    e.session.carrier = true;
    e.session.onlineStart = SecondsSinceMidnight(e.fp.clock);
    e.pending.dial = [&](bool phonebook) {
      calls += std::string("dial ") + (phonebook ? "1" : "0");
      return c.external;
    };
    e.pending.startExternalTerminal = [&] {
      calls += ",external";
      // The call began at onlineStart, so 65000 ms later the log must show 00:01:05.
      e.fp.clock.AdvanceMs(65000);
      e.fp.fossil.carrier = c.carrierAfter;
    };
    e.pending.savePhonebook = [&] { calls += ",save"; };
    e.commands.DispatchCommand(c.code);
    EXPECT_EQ(calls, c.calls);
    // A log that does not exist leaves the text empty, which counts as not logged.
    std::ifstream f(e.dir + "Quillon.log", std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(log.find("STOP: ") != std::string::npos, c.logged) << c.calls;
    if (c.logged) {
      EXPECT_NE(log.find("ONLINE TIME: 00:01:05\r\n"), std::string::npos) << log;
      EXPECT_FALSE(e.session.carrier);  // the main loop must not log the drop again
    }
  }
}

TEST(CommandsTest, EditorAndShellRunAsChildren) {
  Env e;
  e.config.rec().EditorPath = "/usr/bin/editor";
  // The blank in the name shows that the path reaches the editor as one argument and is not split.
  e.capture.CaptureOpen(e.dir + "my capture.cap", false);
  e.commands.DispatchCommand(902);
  e.commands.DispatchCommand(904);
  e.commands.DispatchCommand(903);
  // The indexing below needs three requests, so the test stops here if there are fewer.
  ASSERT_EQ(e.fp.child.requests.size(), 3u);
  EXPECT_EQ(e.fp.child.requests[0].argv, (std::vector<std::string>{"/usr/bin/editor"}));
  EXPECT_EQ(e.fp.child.requests[1].argv,
            (std::vector<std::string>{"/usr/bin/editor", e.dir + "my capture.cap"}));
  EXPECT_EQ(e.fp.child.requests[2].argv, (std::vector<std::string>{ShellProgram(e.fp.dos)}));
  EXPECT_TRUE(e.capture.active());
}

// Code 500 + n opens dialog n, except 503, which shows a message and waits for a key.
TEST(CommandsTest, SetupCodes) {
  Env e;
  for (std::uint16_t code : {501, 502, 504, 505, 506, 507, 508}) e.commands.DispatchCommand(code);
  EXPECT_EQ(e.calls, (std::vector<std::string>{"dialog 1", "dialog 2", "dialog 4", "dialog 5",
                                               "dialog 6", "dialog 7", "dialog 8"}));
  std::string screen;
  e.Answer(screen, " ");
  e.commands.DispatchCommand(503);
  EXPECT_NE(screen.find("Sorry, this option is not implemented yet."), std::string::npos);
  EXPECT_TRUE(e.idle.steps.empty());
}

TEST(CommandsTest, LineCommands) {
  Env e;
  // Wipe screen: the terminal area in white on black.
  e.fp.console.SetTextAttr(0x1E);
  e.fp.console.Write("text");
  e.commands.DispatchCommand(403);
  EXPECT_EQ(e.fp.video.RowText(0), std::string(80, ' '));
  EXPECT_EQ(e.fp.video.At(0, 0).attr, 15);

  std::string screen;
  e.Answer(screen, "6");
  e.commands.DispatchCommand(105);
  EXPECT_EQ(e.session.speed, 9600);
  e.Answer(screen, "7");
  e.commands.DispatchCommand(106);
  EXPECT_FALSE(e.session.eightN1);

  // Unknown codes do nothing.
  const std::string before = e.fp.video.Dump();
  // Most of these sit just outside a used range, such as 111 after 110 and 509 after 508; 65535 is
  // the largest value the type can hold.
  for (std::uint16_t code : {0, 3, 99, 100, 111, 200, 203, 400, 406, 500, 509, 900, 912, 65535})
    e.commands.DispatchCommand(code);
  EXPECT_EQ(e.fp.video.Dump(), before);
  EXPECT_TRUE(e.calls.empty());
  EXPECT_TRUE(e.fp.child.requests.empty());
}

TEST(CommandsTest, BarOnTheTopLineWithItsDropDownBelowTheItem) {
  Env e;
  std::vector<std::string> rows;
  // Runs while the drop-down is open, copies the top three rows and then leaves with one Esc for
  // the drop-down and one for the bar.
  e.idle.steps.push_back([&] {
    for (int r = 0; r < 3; ++r) rows.push_back(e.fp.video.RowText(r));
    e.fp.keyboard.Type("\x1B\x1B");
  });
  const std::string top = e.fp.video.RowText(0);
  e.menus.RunMenuBar("G");
  ASSERT_EQ(rows.size(), 3u);
  const std::string bar =
      "  \xF0    General     Dial     Transfer     Utils     Options     \xB3 Quillon 2.0";
  EXPECT_EQ(rows[0].substr(0, bar.size()), bar);
  // The drop-down's left border stands in column 6, one before the G of General in column 7. Row 1
  // is its top edge, so the first item is on row 2.
  EXPECT_EQ(rows[2].substr(6, 9), "\xBA Help   ");
  // Closing the bar must put back what it covered.
  EXPECT_EQ(e.fp.video.RowText(0), top);
}

}  // namespace
}  // namespace quillon
