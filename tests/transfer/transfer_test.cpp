/*
 * Exercises Transfers and StartExternalTerminal on a scratch program directory with fakes for
 * screen, keyboard, port, clock and child programs. Each case builds a fresh TransferEnv, adjusts
 * its configuration, queues its input, makes the call and then compares arguments, screen, log and
 * port counters. The input has to be queued first, because the call does not return until its
 * prompts are answered. Plain keys go straight to the keyboard; a reaction to something shown goes
 * into idle.steps, which run one per wait. Requests to run a program end up in fp.child.requests,
 * and fp.child.result sets how they turn out.
 */
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "key_script.h"
#include "screen/utils.h"
#include "screen_env.h"
#include "temp_dir.h"
#include "transfer/external_terminal.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The program's pieces a transfer touches, on a scratch program directory with a download
// and an upload directory; COM2 at 38400 bit/s; slot 1 a ZMODEM driver that exists.
struct TransferEnv : ScreenEnv {
  // Members are initialised in the order they are declared: home has to precede the paths built
  // from it, and session, config, log, modem, swapper, macros and the trigger sets have to precede
  // transfers, which is handed them all.
  TempDir home;
  std::string programDir = home.dir();
  std::string down = home.dir() + "down/", up = home.dir() + "up/";
  SessionState session;
  Configuration config;
  SessionLog log{fp.clock, fp.console, fp.dos};
  ModemControl modem{p, session, config.rec(), wm};
  Emulations emu{p};
  Swapper swapper{p, wm, emu, session};
  MacroSet macros{session, config.rec(), fp.dos};
  TriggerSet emsi, autodetect;
  // fatal starts at -1 so that a call with code 0 can be told from no call at all.
  int statusLines = 0, fatal = -1;
  // Both lambdas capture this, so a TransferEnv has to stay where it was built; in a copy they
  // would still count in the old object.
  Transfers transfers{{p, session, config, wm, log, modem, swapper, macros, emsi, autodetect,
                       programDir, [this] { ++statusLines; }, [this](int c) { fatal = c; },
                       nullptr}};

  TransferEnv() {
    fs::create_directory(home.path / "down");
    fs::create_directory(home.path / "up");
    log.SetDir(programDir);
    // Ports count from 0 here: 1 is COM2, so [FOSS] gives "1" while [COM] gives "2".
    session.port = 1;
    session.speed = 38400;
    // Differs from speed on purpose, so that a mix-up of [BAUD] and [REALBAUD] shows in the
    // arguments.
    session.realSpeed = 14400;
    session.alarm = false;
    ConfigRecord& r = config.rec();
    r.DownloadDir = down;
    r.UploadDir = up;
    r.ExtTermProgram = "VT.EXE";
    r.ExtTermParams = "[COM] /S0 /V";
    // The configuration counts protocols from 0 but StartDownload and StartUpload count from 1, so
    // this entry is the one started with 1.
    ProtocolDef& z = config.block.protocols[0];
    z.MenuName = "~Zmodem";
    // Has to be a file that exists, because a driver that cannot be found is refused before
    // anything is run.
    z.DriverProgram = "/bin/true";
    z.DownloadCmd = "rz -b";
    z.UploadCmd = "sz -b [UPFILE]";
    z.Batch = true;
    macros.password = [] { return std::string("secret"); };
    fp.fossil.carrier = true;
  }
  void Keys(const char* typed) { kb().Type(typed); }
  // The log lands in home because the constructor points SetDir at programDir.
  std::string Log() const { return home.Read("Quillon.log"); }
  bool Prepare(const std::string& line, PreparedCommand& out, bool batch = false,
               bool bidirectional = false) {
    return transfers.PrepareTransferCommand(line, batch, bidirectional, out);
  }
};

TEST(PrepareTransferCommand, MacroTable) {
  struct Case {
    const char* line;
    const char* keys;
    std::vector<std::string> args;
    // Characters still unread after the call. In the [ASKNAME] row the first answer serves both
    // macros, which leaves "b.txt" and its return: 6.
    std::size_t keysLeft = 0;
  } cases[] = {
      {"[FOSS] [BAUD]", "", {"1", "38400"}},
      {"[foss] [baud]", "", {"1", "38400"}},
      {"-p[Com] [REALBAUD]", "", {"-p2", "14400"}},
      // Only the transfer macros: these stay as written.
      {"[UPDIR] [PASSWORD] [editor]", "", {"[UPDIR]", "[PASSWORD]", "[editor]"}},
      {"-o [downdir]x", "", {"-o", "DOWN/x"}},
      // Asked once, both replaced; the second answer stays unread.
      {"[ASKNAME] to [askname]", "a.txt\rb.txt\r", {"a.txt", "to", "a.txt"}, 6},
      // An answer with a blank is asked again.
      {"get [ASKNAME]", "my file\rfile\r", {"get", "file"}},
      // Host text between brackets keeps its case.
      {"rx /music/song[live].mp3", "", {"rx", "/music/song[live].mp3"}},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so keys left unread by one row cannot answer the prompt of the
    // next.
    TransferEnv e;
    e.Keys(c.keys);
    PreparedCommand out;
    ASSERT_TRUE(e.Prepare(c.line, out)) << c.line;
    std::vector<std::string> want = c.args;
    // The scratch path is known only at run time, so the table writes DOWN/ for it: "DOWN/x"
    // becomes e.down followed by x.
    for (std::string& a : want) ReplaceAll(a, "DOWN/", e.down);
    EXPECT_EQ(out.args, want) << c.line;
    EXPECT_EQ(e.fp.keyboard.Pending(), c.keysLeft) << c.line;
  }
  // In a key definition the same two macros are replaced.
  TransferEnv e;
  std::string key = "[UPDIR] [PASSWORD]";
  // Works in place on the string it is given, unlike PrepareTransferCommand, which fills a
  // separate result.
  e.macros.ExpandMacros(key);
  EXPECT_EQ(key, e.up + " secret");
}

TEST(PrepareTransferCommand, CancelledOrTooLong) {
  {
    TransferEnv e;
    // Esc at the name prompt gives up the whole command, not just the one macro.
    e.fp.keyboard.Type(key::Esc);
    PreparedCommand out;
    EXPECT_FALSE(e.Prepare("rx [ASKNAME]", out));
  }
  {
    // Refused whole, never cut.
    TransferEnv e;
    // 72 characters with both slashes. Used once it fits; used twice with a blank between it makes
    // 145 and is refused. The directory need not exist, since preparing a command does not look
    // for it.
    e.config.rec().DownloadDir = "/" + std::string(70, 'd') + "/";
    std::string shown;
    // Runs when the message waits for a key. The screen has to be copied before Enter is typed,
    // because Enter takes the message away.
    e.idle.steps.push_back([&] {
      shown = e.fp.video.Dump();
      e.fp.keyboard.Type(key::Enter);
    });
    PreparedCommand out;
    EXPECT_FALSE(e.Prepare("[DOWNDIR] [DOWNDIR]", out));
    EXPECT_NE(shown.find(kLineTooLong), std::string::npos) << shown;
    EXPECT_TRUE(e.Prepare("[DOWNDIR]", out));
  }
}

// The browser opens with the bar one entry above a.bin, so the first Down reaches a.bin and the
// third c.bin. Tagged files go into a list file passed as one "@" argument; a single pick is
// passed as its own path. In the first row d.bin is only highlighted when Enter comes, so it stays
// off the list.
TEST(PrepareTransferCommand, UploadFilePicks) {
  struct Case {
    const char* keys;  // the directory prompt, then the browser
    bool batch, bidirectional, ready;
    std::vector<std::string> args;  // "@" for the list file, "UP/" for the upload directory
  } cases[] = {
      // Enter takes the upload directory; three tagged, Enter on a fourth.
      {"<Enter><Down> <Down> <Down> <Down><Enter>", true, false, true, {"-b", "@"}},
      // Nothing tagged: the highlighted file; without batch, Space tags nothing.
      {"<Enter><Down><Down><Down><Enter>", true, false, true, {"-b", "UP/c.bin"}},
      {"<Enter><Down> <Enter>", false, false, true, {"-b", "UP/a.bin"}},
      {"<Esc>", false, false, false, {}},
      {"<Enter><Esc>", false, false, false, {}},
      // A bidirectional protocol goes on without a file.
      {"<Esc><Esc>", false, true, true, {"-b"}},
  };
  for (const Case& c : cases) {
    TransferEnv e;
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"})
      e.home.Write("up/" + std::string(name), name);
    TypeKeys(e.fp.keyboard, c.keys);
    PreparedCommand out;
    ASSERT_EQ(e.Prepare("-b [UPFILE]", out, c.batch, c.bidirectional), c.ready) << c.keys;
    std::vector<std::string> want = c.args;
    for (std::string& a : want) {
      // Only an argument that is exactly "@" stands for the list, whose path depends on the
      // scratch directory.
      if (a == "@") a = "@" + e.programDir + kUploadListName;
      ReplaceAll(a, "UP/", e.up);
    }
    // After a refusal the contents of out are not looked at.
    if (c.ready) {
      EXPECT_EQ(out.args, want) << c.keys;
    }
    // Holds only for the row with three tagged files. The list gives full paths, each line ended
    // by CR LF, the last one too.
    if (want.size() > 1 && want[1][0] == '@') {
      EXPECT_EQ(e.home.Read(kUploadListName),
                e.up + "a.bin\r\n" + e.up + "b.bin\r\n" + e.up + "c.bin\r\n");
    }
  }
}

TEST(AskDirectory, AMissingDirectoryIsAskedForAgain) {
  TransferEnv e;
  TypeKeys(e.kb(), "/no/such/dir<Enter>");
  std::string again;
  // Runs once the first keys are used up and the prompt waits again. The field still holds the
  // refused path, so Ctrl-Y has to empty it before the right one is typed.
  e.idle.steps.push_back([&] {
    again = e.fp.video.Dump();
    TypeKeys(e.kb(), "<^Y>" + e.up + "<Enter>");
  });
  EXPECT_EQ(e.transfers.AskDirectory("", "(Upload directory)"), e.up);
  EXPECT_NE(again.find("(Upload directory)"), std::string::npos) << again;
  EXPECT_NE(again.find("Path: /no/such/dir"), std::string::npos) << again;
}

TEST(StartDownload, RunsTheDriverAndRestoresEverything) {
  TransferEnv e;
  e.fp.console.Write("the terminal screen");
  const std::string before = e.fp.video.Dump();
  e.home.Write("down/file.zip", "z");
  // Names a received file and describes it. The log is expected to carry the name in capitals and
  // the text without its "[1]", and this file is expected to be gone afterwards.
  e.home.Write("down/0000ABCD.I01", "file.zip A fine file [1]\r\n");
  // The literal is split after \x18 because a hex escape takes every hex digit that follows, and
  // B00 would be swallowed into it.
  e.autodetect.TriggerAdd(
      "**\x18"
      "B00",
      1);
  // Feeds the first half of the start string, so the trigger is waiting for B00 when the download
  // begins. If that state survived the transfer, the B00 fed below would fire it.
  for (char ch : std::string("**\x18")) e.autodetect.TriggerFeed(static_cast<std::uint8_t>(ch));
  // Taken as a base, because only the increase caused by the download matters.
  const int inits = e.fp.fossil.inits;

  e.Keys(" ");  // for the Ready prompt
  e.transfers.StartDownload(1);
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);

  ASSERT_EQ(e.fp.child.requests.size(), 1u);
  const ChildRequest& r = e.fp.child.requests[0];
  // The driver comes first, then the download command split at its blank.
  EXPECT_EQ(r.argv, (std::vector<std::string>{"/bin/true", "rz", "-b"}));
  EXPECT_EQ(r.workDir, e.down);
  // CloseFossil is not set for this protocol, so the port is never released, yet it is still
  // initialised once more afterwards.
  EXPECT_EQ(e.fp.fossil.deinits, 0);
  EXPECT_EQ(e.fp.fossil.inits, inits + 1) << "the line is opened again";
  EXPECT_EQ(e.fatal, -1);
  EXPECT_EQ(e.statusLines, 1);
  // What came before the transfer cannot complete a start string afterwards.
  for (char ch : std::string("B00"))
    EXPECT_EQ(e.autodetect.TriggerFeed(static_cast<std::uint8_t>(ch)), 0);
  const std::string log = e.Log();
  EXPECT_NE(log.find("DOWNLOAD: Zmodem\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("FILE: FILE.ZIP\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DESC: A fine file\r\n"), std::string::npos) << log;
  EXPECT_FALSE(e.home.Has("down/0000ABCD.I01"));
  // The terminal screen is back as it was.
  EXPECT_EQ(e.fp.video.Dump(), before);
}

// The start string a board sent is the protocol's: once it has started the download it
// is wiped from the terminal screen (a download from the menu leaves the screen alone).
TEST(StartDownload, AnAutodetectedStartStringIsWipedFromTheScreen) {
  for (const bool autodetected : {true, false}) {
    TransferEnv e;
    // ^X in the setting stands for the byte 0x18, so this matches the text written to the console
    // next.
    e.config.block.protocols[0].AutoDetect = "**^XB00";
    e.fp.console.Write(
        std::string("Files: **\x18"
                    "B00"));
    const std::string before = e.Row(0);
    // Without the string on the screen beforehand, finding it gone later would prove nothing.
    ASSERT_NE(before.find("**"), std::string::npos) << before;
    e.Keys(" ");
    // Has to come before StartDownload, since it marks the coming start as one set off by the
    // board's string.
    if (autodetected) e.transfers.NextFromAutodetection();
    e.transfers.StartDownload(1);
    if (autodetected)
      EXPECT_EQ(e.Row(0).substr(0, 20), "Files:              ") << e.Row(0);
    else
      EXPECT_EQ(e.Row(0), before);
  }
}

TEST(StartDownload, ReleasesThePortWhenAskedAndShowsFailures) {
  std::vector<std::string> screens;
  TransferEnv d;
  d.config.block.protocols[0].CloseFossil = true;
  // DOS error 2 is "file not found": the driver passes the checks but fails when it is run.
  d.fp.child.result.dosError = 2;
  // The steps follow the order of the waits: the error message comes first and takes Enter, then
  // the Ready prompt takes the blank.
  d.idle.steps.push_back([&] {
    screens.push_back(d.fp.video.Dump());
    d.fp.keyboard.Type(key::Enter);
  });
  d.idle.steps.push_back([&] { d.fp.keyboard.Type(' '); });
  d.transfers.StartDownload(1);
  EXPECT_EQ(d.fp.fossil.deinits, 1);
  EXPECT_EQ(d.fp.child.requests.size(), 1u);
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.back().find(kSwapError), std::string::npos) << screens.back();
  // The download is logged even though its driver failed to run.
  EXPECT_NE(d.Log().find("DOWNLOAD: Zmodem"), std::string::npos);
}

TEST(StartDownload, ReadyPromptSoundsTheConnectAlarmAndWaitsForAKey) {
  for (const bool alarm : {false, true}) {
    TransferEnv e;
    e.session.alarm = alarm;
    std::vector<std::int32_t> alarms;
    // The alarm as the dialer sounds it when no key comes: its whole time.
    e.transfers.context().connectAlarm = [&](std::int32_t tenths) {
      alarms.push_back(tenths);
      // The length comes in tenths of a second, so the expected 30 moves the clock by 3000 ms.
      e.fp.clock.AdvanceMs(tenths * 100);
    };
    std::string shown;
    std::int64_t keyAt = 0;
    const std::int64_t start = e.fp.clock.MonotonicMs();
    // The first wait lets a minute pass without a key. The prompt has to wait again for the second
    // step to run at all.
    e.idle.steps.push_back([&] { e.fp.clock.AdvanceMs(60000); });
    e.idle.steps.push_back([&] {
      shown = e.fp.video.Dump();
      keyAt = e.fp.clock.MonotonicMs();
      e.fp.keyboard.Type(' ');
    });
    e.transfers.StartDownload(1);
    EXPECT_EQ(alarms, alarm ? std::vector<std::int32_t>{30} : std::vector<std::int32_t>{});
    EXPECT_NE(shown.find(" Ready... Press a key..."), std::string::npos) << shown;
    EXPECT_GE(keyAt - start, 60000) << "still waiting a minute later";
    // First and last match are the same place, so the prompt stands on the screen only once.
    EXPECT_EQ(shown.find(" Ready... Press a key..."), shown.rfind(" Ready... Press a key..."));
  }
}

// Covers an empty command, one of blanks only, a driver that does not exist and no driver at all.
// Each is refused before anything is run or logged.
TEST(StartDownload, MissingInformationIsRefused) {
  struct Case {
    const char* driver;
    const char* command;
  } cases[] = {{"/bin/true", ""}, {"/bin/true", "   "}, {"/no/such/driver", "rz"}, {"", "rz"}};
  for (const Case& c : cases) {
    TransferEnv e;
    e.config.block.protocols[2].DriverProgram = c.driver;
    e.config.block.protocols[2].DownloadCmd = c.command;
    std::string shown;
    e.idle.steps.push_back([&] {
      shown = e.fp.video.Dump();
      e.fp.keyboard.Type(key::Enter);
    });
    // Protocol 3 is protocols[2], the entry filled in above.
    e.transfers.StartDownload(3);
    EXPECT_NE(shown.find(kCantStart), std::string::npos) << c.driver << shown;
    EXPECT_TRUE(e.fp.child.requests.empty());
    EXPECT_EQ(e.Log(), "");
  }
}

// The configured directory is checked before the driver is run, and the message depends on the
// direction: a download complains about DownloadDir, an upload about UploadDir.
TEST(StartDownload, MissingDirectoryIsNamed) {
  for (const bool download : {true, false}) {
    TransferEnv e;
    (download ? e.config.rec().DownloadDir : e.config.rec().UploadDir) = e.home.dir() + "gone/";
    std::string shown;
    e.idle.steps.push_back([&] {
      shown = e.fp.video.Dump();
      e.fp.keyboard.Type(key::Enter);
    });
    download ? e.transfers.StartDownload(1) : e.transfers.StartUpload(1);
    EXPECT_NE(shown.find(download ? kNoDownloadDir : kNoUploadDir), std::string::npos) << shown;
    EXPECT_TRUE(e.fp.child.requests.empty());
    EXPECT_EQ(e.Log(), "");
  }
}

TEST(ExternalTerminal, FactoryParametersAndThePortComesBack) {
  // COM2 is the virtual modem: the program gets its line as standard input and output.
  TransferEnv e;
  e.fp.child.result.dosError = 2;  // VT.EXE does not exist here
  // An arbitrary number that has to turn up again as lineFd in the request.
  e.fp.fossil.childLineFd = 7;
  e.idle.steps.push_back([&] { e.fp.keyboard.Type(key::Enter); });
  const int inits = e.fp.fossil.inits;
  StartExternalTerminal(e.transfers);
  ASSERT_EQ(e.fp.child.requests.size(), 1u);
  EXPECT_EQ(e.fp.child.requests[0].argv, (std::vector<std::string>{"VT.EXE", "2", "/S0", "/V"}));
  EXPECT_EQ(e.fp.child.requests[0].lineFd, 7);
  // The entry is the port index, 1 for COM2: the lent line was handed back exactly once. As it was
  // only lent, the port is not released.
  EXPECT_EQ(e.fp.fossil.childLinesEnded, std::vector<int>{1});
  EXPECT_EQ(e.fp.fossil.deinits, 0);
  EXPECT_EQ(e.fp.fossil.inits, inits + 1);
  const std::string log = e.Log();
  EXPECT_NE(log.find("External: Terminal\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Back from external terminal\r\n"), std::string::npos) << log;

  // A serial device is released for the program to open itself.
  TransferEnv k;
  // Maps COM2 to a device file. The request then carries no line (-1) and the port is released
  // once instead.
  k.home.Write("Quillon.ports", "COM2 /dev/ttyS9\n");
  k.config.rec().ExtTermParams = "[UPDIR] [baud]";
  StartExternalTerminal(k.transfers);
  ASSERT_EQ(k.fp.child.requests.size(), 1u);
  // [UPDIR] is not among the macros replaced here, so it reaches the program as written, while
  // [baud] becomes the port speed.
  EXPECT_EQ(k.fp.child.requests[0].argv, (std::vector<std::string>{"VT.EXE", "[UPDIR]", "38400"}));
  EXPECT_EQ(k.fp.child.requests[0].lineFd, -1);
  EXPECT_EQ(k.fp.fossil.deinits, 1);
}

TEST(ExternalTerminal, OnlineTimeCountsFromTheConnect) {
  TransferEnv e;
  e.session.onlineStart = 5;  // an earlier call's
  e.fp.clock.AdvanceMs(3600 * 1000);
  const std::int32_t now = SecondsSinceMidnight(e.fp.clock);
  // The port has carrier but the session has not noted it yet, so the call counts as new and the
  // stale 5 is replaced.
  StartExternalTerminal(e.transfers);
  EXPECT_TRUE(e.session.carrier);
  EXPECT_EQ(e.session.onlineStart, now);

  // Started during a call that the program already counts: its start stays.
  TransferEnv d;
  // With carrier already noted, the same launch must not restart the count.
  d.session.carrier = true;
  d.session.onlineStart = 5;
  StartExternalTerminal(d.transfers);
  EXPECT_EQ(d.session.onlineStart, 5);
}

}  // namespace
}  // namespace quillon
