#include "core/quillon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_platform.h"
#include "iemsi/iemsi_packets.h"
#include "isi_text.h"
#include "platform/cp437.h"
#include "temp_dir.h"

namespace quillon {
namespace {

struct Loop {
  explicit Loop(std::vector<std::string> words = {"/O"})
      : q(fake, CommandLine(std::move(words)), dir.dir()) {}
  // A first start opens Term. defaults (left with Esc); start-up ends with the greeting
  // window, which waits for a key.
  int Start() {
    LeaveFirstStart();
    fake.keyboard.Type(key::Enter);
    return q.Startup();
  }
  void LeaveFirstStart() {
    if (!std::filesystem::exists(dir.dir() + "Quillon.cfg")) fake.keyboard.Type(key::Esc);
  }
  // The ZMODEM start string watched in protocol slot 1.
  void WatchZmodemStart() {
    ProtocolDef& zmodem = q.config().block.protocols[0];
    zmodem.MenuName = "~Zmodem";
    zmodem.AutoDetect = "**^XB00";
    q.menus().BuildProtocolMenus(true);
  }
  // Runs turns until nothing is left to do.
  void Drain() {
    for (int i = 0; i < 10000 && q.Turn(); ++i) {
    }
  }
  FakePlatform fake;
  TempDir dir{"quillon"};
  Quillon q;
};

// On a UTF-8 call too: there a key pressed in the middle of a block stops it only between
// two characters, so that nothing is lost or doubled.
TEST(MainLoop, ReceivedBytesAppearAndTypedKeysGoOut) {
  const struct {
    bool utf8;
    std::string said, shown;
  } cases[] = {
      {false, "Hello board", "Hello board"},
      {true, "\xE4\xB8\xAD\xC3\xA9\xE2\x94\x8C!", "\xFE\xFE\x82\xDA! "},
  };
  for (const auto& c : cases) {
    Loop l;
    ASSERT_EQ(l.Start(), -1);
    l.q.session().utf8 = c.utf8;
    l.q.dialer().callMade = true;  // a call dialled in its entry's character set
    l.fake.fossil.carrier = true;
    l.fake.fossil.Say(c.said);
    l.fake.keyboard.Type("hi\r");
    l.Drain();
    EXPECT_EQ(l.fake.video.RowText(0).substr(0, c.shown.size()), c.shown) << c.utf8;
    EXPECT_EQ(l.fake.fossil.sent(), "hi\r") << c.utf8;
  }
}

TEST(MainLoop, TildeIsAPauseNotAByte) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.fake.keyboard.Type("a~b");
  const auto before = l.fake.clock.MonotonicMs();
  l.Drain();
  EXPECT_EQ(l.fake.fossil.sent(), "ab");
  EXPECT_GE(l.fake.clock.MonotonicMs() - before, 330);
}

// Offline, the typed key is shown (and captured) as typed, whatever goes out for it.
TEST(MainLoop, LocalEchoShowsTheKeyThatWasTyped) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.q.session().delAsBackspace = true;
  l.fake.keyboard.Type("ab\bc\r");
  l.Drain();
  EXPECT_EQ(l.fake.fossil.sent(),
            "ab\x7F"
            "c\r");
  EXPECT_EQ(l.fake.video.RowText(0).substr(0, 3), "ac ");
}

TEST(MainLoop, CarrierDropWritesExactlyThreeLogLines) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.fake.clock.Set(2026, 3, 1, 10, 0, 0);
  l.fake.fossil.carrier = true;
  const std::string before = l.dir.Read("Quillon.log");
  l.q.Turn();  // rising edge: no log line
  EXPECT_EQ(l.dir.Read("Quillon.log"), before);
  l.fake.clock.AdvanceMs(65000);
  l.fake.fossil.carrier = false;
  l.q.Turn();
  const std::string log = l.dir.Read("Quillon.log").substr(before.size());
  EXPECT_EQ(log,
            "> 10:01:05  STOP: 126030100100105\r\n"
            "> 10:01:05  ONLINE TIME: 00:01:05\r\n"
            "\r\n");
}

TEST(MainLoop, DoorwaySendsBothBytesAndAltEqualsLeaves) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.fake.keyboard.PushWord(0x8300);  // Alt-= enters doorway mode
  l.fake.keyboard.PushWord(0x1E61);  // 'a' with its scan code
  l.fake.keyboard.PushWord(0x4800);  // Up
  l.fake.keyboard.PushWord(0x8300);  // leaves
  l.fake.keyboard.Type('x');
  l.Drain();
  EXPECT_EQ(l.fake.fossil.sent(), std::string("a\x1E\0\x48x", 5));
  EXPECT_FALSE(l.q.session().doorway);
}

// A typed character CP437 lacks goes out as typed on a UTF-8 call, among the keys around
// it; a CP437 call and doorway mode have no bytes for it.
TEST(MainLoop, ATextKeyGoesOutAsUtf8OnlyOnAUtf8Call) {
  const struct {
    bool utf8, doorway;
    std::string sent;
  } cases[] = {
      {true, false,
       "a\xE2\x80\x94\xC3\xA9\xE2\x82\xAC"
       "c"},
      {false, false,
       "a\x82"
       "c"},
      {true, true,
       std::string("a\x1E\x82\x00"
                   "c\x2E",
                   6)},
  };
  for (const auto& c : cases) {
    Loop l;
    ASSERT_EQ(l.Start(), -1);
    l.q.session().utf8 = c.utf8;
    l.q.dialer().callMade = true;  // a call dialled in its entry's character set
    l.fake.fossil.carrier = true;
    if (c.doorway) l.fake.keyboard.PushWord(0x8300);
    l.fake.keyboard.PushWord(0x1E61);
    l.fake.keyboard.TypeText("\u2014");
    l.fake.keyboard.Type(0x82);
    l.fake.keyboard.TypeText("\u20ac");
    l.fake.keyboard.PushWord(0x2E63);
    l.Drain();
    EXPECT_EQ(l.fake.fossil.TakeSent(), c.sent) << c.utf8 << c.doorway;
  }
}

TEST(MainLoop, AProtocolStartStringStartsTheDownloadWithTheRestUnread) {
  for (const bool utf8 : {false, true}) {  // a UTF-8 call too, with UTF-8 around it
    Loop l;
    ASSERT_EQ(l.Start(), -1);
    l.WatchZmodemStart();
    int slot = 0;
    std::size_t unread = 0;
    l.q.pending().startDownload = [&](int s) {
      slot = s;
      unread = l.fake.fossil.Unread();
    };
    l.q.session().utf8 = utf8;
    l.q.dialer().callMade = true;  // a call dialled in its entry's character set
    l.fake.fossil.carrier = true;
    l.fake.fossil.Say(
        "\xC3\xA9 rz\r**\x18"
        "B00000000r\xC3\xA9st");
    l.Drain();
    EXPECT_EQ(slot, 1) << utf8;
    // The driver reads the line from the byte after the start string on.
    EXPECT_EQ(unread, 11u) << utf8;
  }
}

// The hooks reach the transfers: a start string runs the slot's driver on the line, and a
// key definition's "[PASSWORD]" is the current entry's password.
TEST(MainLoop, StartStringRunsTheDriverAndPasswordComesFromTheEntry) {
  Loop l;
  std::ofstream(l.dir.dir() + "QUILLON.KEY") << "F10 @@\r\nF2 pw=[PASSWORD]|\r\n";
  ASSERT_EQ(l.Start(), -1);
  ProtocolDef& zmodem = l.q.config().block.protocols[0];
  zmodem.MenuName = "~Zmodem";
  zmodem.DriverProgram = "/bin/true";
  zmodem.DownloadCmd = "rz -b";
  zmodem.AutoDetect = "**^XB00";
  l.q.config().rec().DownloadDir = l.dir.dir();
  l.q.menus().BuildProtocolMenus(true);
  l.fake.fossil.carrier = true;
  // A key while the driver runs, for the Ready prompt after it.
  l.fake.child.onStart = [&] { l.fake.keyboard.Type(' '); };
  l.fake.fossil.Say(
      "rz\r**\x18"
      "B00000000");
  l.Drain();
  ASSERT_EQ(l.fake.child.requests.size(), 1u);
  EXPECT_EQ(l.fake.child.requests[0].argv, (std::vector<std::string>{"/bin/true", "rz", "-b"}));
  EXPECT_EQ(l.fake.child.requests[0].workDir, l.dir.dir());
  EXPECT_NE(l.dir.Read("Quillon.log").find("DOWNLOAD: Zmodem"), std::string::npos);

  l.q.currentEntry().Password = "secret";
  l.fake.fossil.TakeSent();
  l.fake.keyboard.Extended(60);  // F2
  l.Drain();
  EXPECT_EQ(l.fake.fossil.TakeSent(), "pw=secret\r");
}

// Start-up with a missing, a short and a random cfg file: the factory settings, zeros
// behind the short file's end, and whatever the random bytes say, never a crash. A port
// number without a driver ends with exit code 1, as it must.
TEST(Startup, SurvivesAnyConfigurationFile) {
  std::string random(1286, '\0');
  unsigned seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  struct Case {
    const char* what;
    std::string cfg;  // empty: no file
    int port;         // the COM port (0-based) the file names
  } cases[] = {
      {"missing", "", 1},
      {"short", std::string("\x01\x01\x00", 3) + std::string(397, '\0'), 1},
      {"random", random,
       static_cast<unsigned char>(random[1]) | (static_cast<unsigned char>(random[2]) << 8)},
  };
  for (const Case& c : cases) {
    Loop l;
    if (!c.cfg.empty()) {
      std::ofstream(l.dir.dir() + "Quillon.cfg", std::ios::binary) << c.cfg;
    }
    const int code = l.Start();
    if (c.port == l.fake.fossil.existingPort) {
      EXPECT_EQ(code, -1) << c.what;
      for (int i = 0; i < 50; ++i) l.q.Turn();
    } else {
      EXPECT_EQ(code, 1) << c.what;
    }
  }
}

TEST(MainLoop, SplitScreenShowsEveryReceivedByteBelowTheTerminal) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.q.commands().DispatchCommand(901);  // 50 lines
  l.q.commands().DispatchCommand(910);  // split-screen debugging on
  ASSERT_EQ(l.fake.video.Rows(), 50);
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say("A\x01");
  l.Drain();
  // Row 26 (0-based 25) is the first row of the debug area.
  EXPECT_EQ(l.fake.video.At(0, 25).ch, 'A');
  EXPECT_EQ(l.fake.video.At(0, 25).attr, 15);
  EXPECT_EQ(l.fake.video.RowText(25).substr(0, 3), "A#1");
  EXPECT_EQ(l.fake.video.At(1, 25).attr, 8);
  // The terminal itself got the byte too, above the header on row 25.
  EXPECT_EQ(l.fake.video.RowText(24).substr(0, 25), "  [Splitscreen debugging]");
  EXPECT_NE(l.fake.video.Dump().find('A'), std::string::npos);
  // A form feed clears the debug area.
  l.fake.fossil.Say("\x0c");
  l.Drain();
  EXPECT_EQ(l.fake.video.RowText(25).substr(0, 3), "   ");
}

TEST(MainLoop, NoFossilAnswerStopsWithExitCodeOne) {
  for (const char* word : {"/PORT:x", "/PORT:7"}) {
    Loop l({word});
    EXPECT_EQ(l.Start(), 1) << word;  // the key closes the error window
    EXPECT_EQ(l.fake.keyboard.Pending(), 0u) << "the error window was not shown";
  }
}

// A configuration that cannot be saved keeps the message the user knows; the log gets the
// file and the system's reason beside it.
TEST(MainLoop, FailedSaveLogsTheFileAndTheReason) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  // A directory where the new file would be written first: the save cannot go on.
  std::filesystem::create_directory(l.dir.dir() + "Quillon.cfg.tmp");
  l.q.config().rec().Changed = true;
  l.fake.keyboard.Extended(0x3F);    // F5, no definition
  l.fake.keyboard.Type(key::Enter);  // closes the error box
  l.Drain();
  EXPECT_EQ(l.fake.keyboard.Pending(), 0u);
  const std::string log = l.dir.Read("Quillon.log");
  EXPECT_NE(log.find("  Couldn't save the updated CFG file. " + l.dir.dir() +
                     "Quillon.cfg.tmp: File exists\r\n"),
            std::string::npos)
      << log;
}

// A stop request from outside reaches the program in whatever wait it is in: the greeting
// window, a menu opened from the loop, an error box inside a command. Each time the run
// ends through the orderly shutdown: exit code 0, the farewell, the line hung up and
// closed, the capture file closed.
TEST(Stop, EndsInOrderFromEveryWait) {
  struct Case {
    const char* where;
    std::vector<std::uint16_t> keys;  // typed before the wait that meets the stop
  } cases[] = {
      {"greeting window", {}},
      {"menu bar", {'\r', 0x4400}},                 // F10 opens the menu bar
      {"quit question", {'\r', 0x4400, 'G', 'Q'}},  // General, Quit: the yes/no bar waits
  };
  for (const Case& c : cases) {
    Loop l;
    std::ofstream(l.dir.dir() + "QUILLON.KEY") << "F10 @@\r\n";
    l.LeaveFirstStart();
    for (std::uint16_t k : c.keys) l.fake.keyboard.PushWord(k);
    l.fake.idle.stop = true;
    l.q.stopRequested = [&] { return l.fake.keyboard.Pending() == 0; };
    std::string farewell;
    EXPECT_EQ(l.q.Main(farewell), 0) << c.where;
    EXPECT_TRUE(l.q.stopped) << c.where;
    EXPECT_EQ(l.fake.keyboard.Pending(), 0u) << c.where;
    EXPECT_EQ(farewell, "Thanks for using Quillon 2.0!\n") << c.where;
    EXPECT_FALSE(l.fake.fossil.dtr) << c.where;
    EXPECT_EQ(l.fake.fossil.deinits, 1) << c.where;
  }
}

// The first-start dialog and a setup dialog opened from the menu bar answer it too.
TEST(Stop, EndsInOrderFromTheSetupDialogs) {
  for (const bool firstStart : {true, false}) {
    Loop l;
    std::ofstream(l.dir.dir() + "QUILLON.KEY") << "F10 @@\r\n";
    if (!firstStart) {
      l.LeaveFirstStart();
      const std::uint16_t toggles[] = {key::Enter, 0x4400, 'O', 'T'};  // Options, Toggles
      for (std::uint16_t k : toggles) l.fake.keyboard.PushWord(k);
    }
    l.fake.idle.stop = true;
    l.q.stopRequested = [&] { return l.fake.keyboard.Pending() == 0; };
    std::string farewell;
    EXPECT_EQ(l.q.Main(farewell), 0) << firstStart;
    EXPECT_TRUE(l.q.stopped) << firstStart;
    EXPECT_EQ(farewell, "Thanks for using Quillon 2.0!\n") << firstStart;
    EXPECT_TRUE(l.q.config().rec().Changed.get()) << firstStart;  // the dialog was open
  }
}

// A stop during the missing-driver message keeps that stop's exit code.
TEST(Stop, DuringTheMissingDriverMessageKeepsExitCodeOne) {
  Loop l({"/PORT:x"});
  l.LeaveFirstStart();
  l.fake.idle.stop = true;
  std::string farewell;
  EXPECT_EQ(l.q.Main(farewell), 1);
}

// 50 lines reach the emulation however they come: from the configuration at start-up
// (applied after the emulation was selected) and from the 25/50-line command.
TEST(MainLoop, FiftyLinesReachTheEmulation) {
  for (bool fromCommand : {false, true}) {
    SCOPED_TRACE(fromCommand ? "command" : "configuration");
    Loop l;
    ASSERT_EQ(l.Start(), -1);
    l.q.config().rec().Terminal = terminal::AnsiBbs;
    if (fromCommand) {
      l.q.commands().DispatchCommand(901);
    } else {
      // The start-up order: the emulation is selected before the text mode is set.
      l.q.config().rec().Lines50 = true;
      ASSERT_TRUE(l.q.ApplyConfiguration(true));
    }
    ASSERT_EQ(l.fake.video.Rows(), 50);
    l.fake.fossil.carrier = true;
    l.fake.fossil.Say("\x1b[40;5HX\x1b[99B\x1b[6n");
    l.Drain();
    EXPECT_EQ(l.fake.video.At(4, 39).ch, 'X');
    EXPECT_EQ(l.fake.fossil.sent(), "\x1b[49;6R");
  }
}

// QUIET: no remote bell and no music for the whole run, whatever type is chosen later.
TEST(MainLoop, QuietSilencesTheRemoteBellAndMusic) {
  Loop l({"/O", "/QUIET"});
  ASSERT_EQ(l.Start(), -1);
  l.q.emulations().SelectEmulation(terminal::Vt100);
  l.q.emulations().SelectEmulation(terminal::Ansi);
  l.fake.speaker.events.clear();
  const std::int64_t before = l.fake.clock.MonotonicMs();
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say("\a\x1b[MT120CDEFG\x01ok");
  l.Drain();
  for (const auto& e : l.fake.speaker.events) EXPECT_EQ(e.hz, 0);
  EXPECT_LT(l.fake.clock.MonotonicMs() - before, 100);
}

// A tune gives way to a key: the key goes to the line while the note would still sound.
TEST(MainLoop, AKeyTypedDuringATuneIsHandled) {
  FakePlatform fake;
  struct KeyDuringTune final : Idle {
    FakePlatform& f;
    explicit KeyDuringTune(FakePlatform& fp) : f(fp) {}
    void Wait(int maxMs) override {
      f.clock.AdvanceMs(maxMs < 10 ? maxMs : 10);
      if (f.speaker.events.size() > 0 && f.speaker.events.back().hz != 0 && !typed) {
        f.keyboard.Type('k');
        typed = true;
      }
    }
    bool typed = false;
  } idle(fake);
  Platform p{fake.clock, fake.video,   fake.console, fake.keyboard, fake.fossil,
             idle,       fake.speaker, fake.child,   fake.dos};
  TempDir dir{"quillon"};
  Quillon q(p, CommandLine({"/O"}), dir.dir());
  fake.keyboard.Type(key::Esc);  // the first-start dialog
  fake.keyboard.Type(key::Enter);
  ASSERT_EQ(q.Startup(), -1);
  fake.speaker.events.clear();
  fake.fossil.carrier = true;
  fake.fossil.Say(
      "\x1b[MT1L1C.D\x01"
      "after");
  const std::int64_t before = fake.clock.MonotonicMs();
  for (int i = 0; i < 10000 && q.Turn(); ++i) {
  }
  EXPECT_TRUE(idle.typed);
  EXPECT_EQ(fake.fossil.sent(), "k");
  EXPECT_LT(fake.clock.MonotonicMs() - before, 100);
  EXPECT_EQ(fake.video.RowText(0).substr(0, 5), "after");
}

TEST(MainLoop, AMailersEmsiRequestIsAnsweredWithThreeEsc) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say("Mailer here **EMSI_REQA77E\r");
  l.Drain();
  EXPECT_EQ(l.fake.fossil.sent(), "\x1b\x1b\x1b");
}

// A board asking for IEMSI is logged in with the current entry's record, password and
// terminal type; the password goes into the packet only.
TEST(MainLoop, ABoardsIemsiRequestLogsIn) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  IemsiRecord& rec = l.q.config().block.iemsi[1];
  rec.MenuName = "~Work";
  rec.UserName = "Joe Caller";
  l.q.currentEntry().Name = "Test board";
  l.q.currentEntry().IemsiNumber = 2;
  l.q.currentEntry().Password = "s3cretPw";
  l.q.currentEntry().Terminal = 5;
  l.q.dialer().callMade = true;  // the entry's call, as the dialer leaves it
  const std::string isi = Isi("{QBoard,1.0}{The Board}{Here}{Sam Sysop}{0}{Hello}{0}{CHT}");
  l.fake.fossil.responder = [&](ScriptedFossil& f, std::uint8_t b) {
    if (b == '\r' && f.sent().find("**EMSI_ICI") != std::string::npos &&
        f.sent().find("**EMSI_ACK") == std::string::npos)
      f.Say(isi);
  };
  EXPECT_EQ(l.q.iemsi().remote.Name.str(), "* Unknown *");  // before any login
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say("Press ESC twice **EMSI_IRQ8E08\r");
  l.Drain();
  const std::string sent = l.fake.fossil.sent();
  ASSERT_EQ(sent.substr(0, 10), "**EMSI_ICI") << sent;
  EXPECT_NE(sent.find("{Joe Caller}{}{}{}{}{s3cretPw}{}{AVT0,24,80,0}"), std::string::npos) << sent;
  EXPECT_EQ(sent.substr(sent.size() - 30), std::string(kEmsiAck) + std::string(kEmsiAck));
  const std::string log = l.dir.Read("Quillon.log");
  EXPECT_NE(log.find("  IEMSI: Sending record Work\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  IEMSI: Handshake ok.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  IEMSI: The Board (Sam Sysop)\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cretPw"), std::string::npos);
  EXPECT_EQ(l.fake.video.Dump().find("s3cretPw"), std::string::npos);
  EXPECT_EQ(l.q.iemsi().remote.Operator.str(), "Sam Sysop");
}

// A call typed at the modem after a call from the phonebook is nobody's entry: the board
// gets the default record without the entry's password, and the status line names no
// board.
TEST(MainLoop, ACallTypedAtTheModemLogsInWithTheDefaultRecord) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.q.config().block.iemsi[0].UserName = "Joe Default";
  l.q.config().block.iemsi[1].UserName = "Joe Worker";
  PhonebookEntry& entry = l.q.currentEntry();
  entry.Name = "Secret board";
  entry.IemsiNumber = 2;
  entry.Password = "s3cretPw";
  l.q.dialer().callMade = true;
  l.fake.fossil.carrier = true;  // the phonebook's call
  l.Drain();
  l.fake.clock.AdvanceMs(1100);  // the status line's second
  l.q.Turn();
  EXPECT_NE(l.fake.video.RowText(24).find("Secret board"), std::string::npos);
  l.fake.fossil.carrier = false;  // it ends
  l.Drain();
  l.fake.fossil.carrier = true;  // ATDT typed by hand
  l.fake.fossil.Say("**EMSI_IRQ8E08\r");
  l.Drain();
  l.fake.clock.AdvanceMs(1100);
  l.q.Turn();
  const std::string sent = l.fake.fossil.sent();
  EXPECT_NE(sent.find("{Joe Default}{}{}{}{}{}{}"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("s3cretPw"), std::string::npos) << sent;
  EXPECT_EQ(l.fake.video.RowText(24).find("Secret board"), std::string::npos)
      << l.fake.video.RowText(24);
}

// The board's chat request opens the chat from the main loop; command 402 opens it for
// the user, and Esc there leaves without a word to the board.
TEST(MainLoop, ChatFromTheBoardAndFromTheCommand) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say("**EMSI_CHTF5D4\rHello from Sam\r\n**EMSI_TCH3C60\r");
  l.Drain();
  EXPECT_EQ(l.fake.fossil.TakeSent(), std::string(kEmsiAck) + std::string(kEmsiAck));
  EXPECT_NE(l.dir.Read("Quillon.log").find("  IEMSI: Chat invoked\r\n"), std::string::npos);

  l.fake.keyboard.Type("hi\x1b");
  l.q.commands().DispatchCommand(cmd::Chat);
  EXPECT_EQ(l.fake.fossil.sent(), "hi");
}

// Each terminal type tells a telnet board its own name; the rows are the screen's.
TEST(MainLoop, TheLineIsToldTheTerminalTypesName) {
  const char* names[] = {"DUMB", "DUMB", "ANSI", "ANSI", "ANSI", "VT100", "VT52", "ANSI"};
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  for (std::uint8_t type = 1; type <= 8; ++type) {
    l.q.session().terminalType = type;
    ASSERT_TRUE(l.q.ApplyConfiguration(false));
    EXPECT_EQ(l.fake.fossil.terminalName, names[type - 1]) << int(type);
    EXPECT_EQ(l.fake.fossil.terminalRows, 25);
  }
}

// A UTF-8 call, switched on with its key: what the host sends is drawn in CP437 cells
// (a wide character in two), the capture file keeps the bytes as they came, and what is
// typed or sent by a key goes out in UTF-8.
TEST(Utf8Call, ReceivedTextIsDecodedAndTypedTextEncoded) {
  Loop l;
  std::ofstream(l.dir.dir() + "QUILLON.KEY") << "F10 @@\r\nF2 \xC4#82\r\nALT8 &407\r\n";
  ASSERT_EQ(l.Start(), -1);
  l.fake.fossil.carrier = true;
  l.fake.keyboard.Extended(0x7F);  // Alt-8
  l.Drain();
  ASSERT_TRUE(l.q.session().utf8);
  EXPECT_TRUE(l.fake.fossil.utf8);
  const std::string status = l.fake.video.RowText(24);
  EXPECT_NE(status.find("AVATAR/0+ \xB3 UTF-8 \xB3"), std::string::npos) << Cp437ToUtf8(status);

  const std::string text = "caf\xC3\xA9 \xE2\x94\x8C\xE4\xB8\xAD|e\xCC\x81\xC3|\x1b[6n\r\n";
  l.fake.fossil.Say(text);
  l.Drain();
  EXPECT_EQ(l.fake.video.RowText(0).substr(0, 12), "caf\x82 \xDA\xFE\xFE|e\xFE|");
  EXPECT_EQ(l.fake.fossil.TakeSent(), "\x1b[1;13R");  // the host's column 13 is ours
  l.q.capture().CapturePause();
  EXPECT_EQ(l.dir.Read("QUILLON.CAP"), "caf\xC3\xA9 \xE2\x94\x8C\xE4\xB8\xAD|e\xCC\x81\xC3|\r\n");

  l.fake.keyboard.Type("\x82!");  // the host keyboard gives a typed é as CP437
  l.fake.keyboard.Extended(60);   // F2: a line and another é
  l.Drain();
  EXPECT_EQ(l.fake.fossil.TakeSent(), "\xC3\xA9!\xE2\x94\x80\xC3\xA9");

  // Switched back, the same bytes are CP437 again.
  l.fake.keyboard.Extended(0x7F);
  l.fake.keyboard.Type("\x82");
  l.Drain();
  EXPECT_FALSE(l.fake.fossil.utf8);
  EXPECT_EQ(l.fake.fossil.TakeSent(), "\x82");
  l.fake.fossil.Say("\xC3\xA9");
  l.Drain();
  EXPECT_EQ(l.fake.video.RowText(1).substr(0, 2), "\xC3\xA9");
}

// The line's buffer goes through in blocks: a watched string that begins in one block and
// ends in the next acts at its last byte, as does one that ends a block; the EMSI answer
// goes out before a download that starts further on, and the driver finds the line just
// behind its start string.
TEST(MainLoop, TriggersActAtTheirByteAcrossBlocks) {
  // Fillers that put the EMSI string across and at the end of blocks of 4, 8 or 16 KB.
  for (const std::size_t filler : {100u, 4086u, 4090u, 8182u, 8186u, 16378u}) {
    for (const std::size_t gap : {0u, 4080u, 9000u}) {
      SCOPED_TRACE(std::to_string(filler) + " " + std::to_string(gap));
      Loop l;
      ASSERT_EQ(l.Start(), -1);
      l.WatchZmodemStart();
      std::vector<std::string> events;
      l.q.pending().startDownload = [&](int slot) {
        events.push_back("download " + std::to_string(slot) + ", " +
                         std::to_string(l.fake.fossil.Unread()) + " unread, sent " +
                         std::to_string(l.fake.fossil.sent().size()));
      };
      l.fake.fossil.carrier = true;
      l.fake.fossil.Say(std::string(filler, 'x') + "**EMSI_REQA77E\r" + std::string(gap, 'y') +
                        "rz\r**\x18"
                        "B00000000rest");
      l.Drain();
      EXPECT_EQ(events, (std::vector<std::string>{"download 1, 10 unread, sent 3"}));
      EXPECT_EQ(l.fake.fossil.sent(), "\x1b\x1b\x1b");
    }
  }
}

// A key typed while the board floods the line goes out after the block being shown,
// with the rest of the flood still waiting for its turn.
TEST(MainLoop, AKeyIsAnsweredDuringAFlood) {
  Loop l;
  ASSERT_EQ(l.Start(), -1);
  std::string flood;
  while (flood.size() < 1000000) flood += "\x1b[1;33mWelcome to the board, caller!\x1b[0m\r\n";
  std::size_t unreadAtKey = 0;
  l.fake.fossil.responder = [&](ScriptedFossil& f, std::uint8_t b) {
    if (b == 'k') unreadAtKey = f.Unread();
  };
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say(flood);
  l.fake.keyboard.Type('k');
  l.Drain();
  EXPECT_EQ(l.fake.fossil.sent(), "k");
  EXPECT_GT(unreadAtKey, flood.size() * 9 / 10);  // a block at most went before it
  EXPECT_EQ(l.fake.fossil.Unread(), 0u);
}

// The capture file of a call is what the emulation gives a byte at a time: every byte's
// text in order, its backspaces applied within it (real art, backspaces, cursor moves
// that capture blanks and backspaces, tabs, AVATAR commands, a long stretch of text).
TEST(MainLoop, CaptureIsTheSameAsAByteAtATime) {
  std::string board;
  for (const char* name : {"file.ans", "fseditor2.ans", "zv_iniq-top.ans"})
    board += ReadFile(std::string(QUILLON_SOURCE_DIR) + "/tests/emulation/art/" + name);
  for (int i = 0; i < 400; ++i)
    board += "ab\bc\t\x1b[5C\x1b[3Dxyz\b\b\r\n\x16\x06q\x19-\x07" + std::string(i % 90, 'w');
  for (TerminalType type : {terminal::Avatar, terminal::AnsiBbs}) {
    SCOPED_TRACE(int(type));
    Loop l;
    ASSERT_EQ(l.Start(), -1);
    l.q.emulations().SelectEmulation(type);
    l.fake.fossil.carrier = true;
    l.fake.fossil.Say(board);
    l.Drain();
    l.q.capture().CapturePause();

    FakePlatform one;
    one.console.SetWindow(1, 1, 80, 24);
    Emulations emu(one.platform);
    emu.SelectEmulation(type);
    TempDir dir{"capture"};
    CaptureFile reference(one.dos);
    reference.CaptureOpen(dir.File("REF.CAP"), true);
    for (char c : board) {
      emu.EmuPutChar(static_cast<std::uint8_t>(c));
      reference.CaptureAdd(emu.EmuCaptureText());
    }
    reference.CapturePause();
    const std::string expected = dir.Read("REF.CAP");
    EXPECT_GT(expected.size(), 20000u);
    EXPECT_TRUE(l.dir.Read("QUILLON.CAP") == expected);
  }
}

}  // namespace
// A cursor the host hid stays hidden after a window of the program has come and gone (the
// chat ends with the cursor shown), and shows again in an emulation that cannot hide it.
TEST(MainLoop, TheHostsHiddenCursorOutlastsTheProgramsWindows) {
  Loop l;
  std::ofstream(l.dir.dir() + "QUILLON.KEY") << "F10 @@\r\nF2 &402\r\n";
  ASSERT_EQ(l.Start(), -1);
  l.fake.fossil.carrier = true;
  l.fake.fossil.Say("\x1b[?25l");
  l.Drain();
  ASSERT_EQ(l.fake.video.Shape(), CursorShape::Hidden);
  l.fake.keyboard.Extended(60);  // F2: the chat, left with Esc
  l.fake.keyboard.Type(key::Esc);
  l.Drain();
  EXPECT_EQ(l.fake.video.Shape(), CursorShape::Hidden);
  l.q.emulations().SelectEmulation(terminal::Vt100);
  l.fake.keyboard.Type('x');
  l.Drain();
  EXPECT_EQ(l.fake.video.Shape(), CursorShape::Normal);
}

// The character set switched during a call lasts for that call only: once the line drops,
// the modem is spoken to in CP437 again.
TEST(Utf8Call, EndsWithItsCall) {
  Loop l;
  std::ofstream(l.dir.dir() + "QUILLON.KEY") << "F10 @@\r\nALT8 &407\r\n";
  ASSERT_EQ(l.Start(), -1);
  l.fake.fossil.carrier = true;
  l.fake.keyboard.Extended(0x7F);  // Alt-8
  l.Drain();
  ASSERT_TRUE(l.q.session().utf8);
  l.fake.fossil.carrier = false;
  l.Drain();
  EXPECT_FALSE(l.q.session().utf8);
  EXPECT_FALSE(l.fake.fossil.utf8);
  l.fake.keyboard.Type("\x82");
  l.Drain();
  EXPECT_EQ(l.fake.fossil.TakeSent(), "\x82");
  // An entry's UTF-8 left over from a dial that brought no call: a call typed at the modem
  // afterwards is CP437.
  l.q.session().utf8 = true;
  l.fake.fossil.carrier = true;
  l.Drain();
  EXPECT_FALSE(l.q.session().utf8);
}

}  // namespace quillon
