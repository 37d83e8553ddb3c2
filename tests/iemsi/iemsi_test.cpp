#include "iemsi/iemsi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "fake_platform.h"
#include "isi_text.h"
#include "platform/cp437.h"
#include "screen/screen_setup.h"
#include "temp_dir.h"

namespace quillon {
namespace {

constexpr std::uint8_t kAltH = 35;
const std::string kGoodIsi =
    Isi("{QBoard,1.0}{The Board}{Springfield}{Sam Sysop}{5F3A}{Welcome}{0}{CHT,TAB}");

// A line that never stops: after "**EMSI_ISI" only x's, one a millisecond, never a CR.
// Its own double: the shared one plays a finite script and keeps the clock still.
class EndlessLine final : public Fossil {
 public:
  explicit EndlessLine(VirtualClock& clock) : clock_(clock) {}
  std::uint16_t Init(int) override { return kFossilSignature; }
  void Deinit(int) override {}
  void SetLine(int, std::uint8_t) override {}
  void Send(int, std::uint8_t b) override { sent.push_back(static_cast<char>(b)); }
  std::uint8_t Receive(int) override {
    clock_.AdvanceMs(1);
    ++received;
    return received <= head_.size() ? static_cast<std::uint8_t>(head_[received - 1]) : 'x';
  }
  bool CharReady(int) override { return !sent.empty(); }
  bool Carrier(int) override { return true; }
  void SetDtr(int, bool) override {}
  void PurgeOutput(int) override {}
  void PurgeInput(int) override {}
  void FlowControl(int, std::uint8_t) override {}
  void Break(int, bool) override {}
  int ChildLineFd(int) override { return -1; }
  void EndChildLine(int) override {}

  std::string sent;
  std::size_t received = 0;

 private:
  VirtualClock& clock_;
  const std::string head_ = "**EMSI_ISI";
};

// Waiting moves the virtual clock on and lets the test look at the screen as it waits.
class WatchIdle final : public Idle {
 public:
  WatchIdle(VirtualClock& clock, Video& video) : clock_(clock), video_(video) {}
  void Wait(int maxMs) override {
    clock_.AdvanceMs(maxMs > 0 ? maxMs : 1);
    screen = Cp437ToUtf8(video_.Dump());
    if (onWait) onWait();
    if (++waits_ > 1000000) throw std::runtime_error("waited for ever");
  }
  std::string screen;  // at the last wait
  std::function<void()> onWait;

 private:
  VirtualClock& clock_;
  Video& video_;
  long waits_ = 0;
};

struct Env {
  explicit Env(bool endlessLine = false)
      : endless(endlessLine ? std::make_unique<EndlessLine>(fp.clock) : nullptr),
        p{fp.clock, fp.video, fp.console, fp.keyboard, Line(), idle, fp.speaker, fp.child, fp.dos} {
    log.SetDir(dir.path);
    FillEmsiTriggers(emsi);
    IemsiRecord& r = config.iemsi[0];
    r.MenuName = "~Default";
    r.UserName = "Joe Caller";
    r.ReadNews = true;
    entry.IemsiNumber = 1;
    entry.Terminal = 3;
    entry.Password = "s3cretPw";
    fp.fossil.carrier = true;
    session.port = 1;
  }
  std::string Log() const {
    std::ifstream f(dir.File("Quillon.log"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  int IciSent() const {
    const std::string& s = endless ? endless->sent : fp.fossil.sent();
    int n = 0;
    for (std::size_t at = s.find("**EMSI_ICI"); at != std::string::npos;
         at = s.find("**EMSI_ICI", at + 1))
      ++n;
    return n;
  }

  Fossil& Line() { return endless ? static_cast<Fossil&>(*endless) : fp.fossil; }

  FakePlatform fp;
  std::unique_ptr<EndlessLine> endless;
  WatchIdle idle{fp.clock, fp.video};
  Platform p;
  ScreenSetup setup{fp.video, fp.console};
  WindowManager wm{p, setup};
  TempDir dir{"iemsi"};
  SessionLog log{fp.clock, fp.console};
  SessionState session;
  ConfigBlock config;
  ModemControl modem{p, session, config.record, wm};
  TriggerSet emsi;
  Iemsi iemsi{p, session, config, wm, log, modem, emsi};
  PhonebookEntry entry;
};

// The board answers each of our packets (n counts them from 1) and each of our NAKs
// with what says(n, nak) returns.
using BoardScript = std::function<std::string(int n, bool nak)>;
void Board(Env& e, BoardScript says) {
  e.fp.fossil.responder = [says, n = 0](ScriptedFossil& f, std::uint8_t b) mutable {
    if (b != '\r') return;
    const std::string& s = f.sent();
    const std::string line = s.substr(s.rfind("**"));
    if (line == kEmsiNak)
      f.Say(says(n, true));
    else if (line.compare(0, 10, "**EMSI_ICI") == 0)
      f.Say(says(++n, false));
  };
}

TEST(IemsiLogin, Outcomes) {
  const std::string badCrc = [] {
    std::string s = kGoodIsi;
    s[s.size() - 2] = s[s.size() - 2] == '0' ? '1' : '0';
    return s;
  }();
  const std::string controls = Isi("{Q}{The\nBoard\x1b[2J}{L}{Sam\x07}{0}{N}{0}{C}");
  struct Case {
    const char* what;
    BoardScript says;
    LoginResult result;
    int packets;
    std::vector<std::string> logged;
    std::string shown;
    std::int64_t minMs;  // the virtual time it takes at least
  } cases[] = {
      {"ISI after the first packet",
       [](int, bool) { return kGoodIsi; },
       LoginResult::Ok,
       1,
       {"IEMSI: Sending record Default", "IEMSI: Handshake ok.", "IEMSI: The Board (Sam Sysop)"},
       "Gocha!!",
       1000},
      {"NAK once",
       [](int n, bool) { return n == 1 ? std::string("**EMSI_NAKEEC3\r") : kGoodIsi; },
       LoginResult::Ok,
       2,
       {"IEMSI: Retry 2", "IEMSI: Handshake ok."},
       "Gocha!!",
       0},
      {"silent board",
       [](int, bool) { return std::string(); },
       LoginResult::Failed,
       3,
       {"IEMSI: Handshake failed."},
       "Failed!",
       60000},
      {"bad CRC, then good",
       [&](int, bool nak) { return nak ? kGoodIsi : badCrc; },
       LoginResult::Ok,
       1,
       {"IEMSI: ISI packet refused.", "IEMSI: Handshake ok."},
       "Gocha!!",
       0},
      {"bad CRC always",
       [&](int, bool nak) { return nak ? std::string() : badCrc; },
       LoginResult::Failed,
       3,
       {"IEMSI: ISI packet refused.", "IEMSI: Handshake failed."},
       "Failed!",
       60000},
      {"control characters are blanks in the log",
       [&](int, bool nak) { return nak ? std::string() : controls; },
       LoginResult::Ok,
       1,
       {"IEMSI: The Board [2J (Sam )"},
       "Gocha!!",
       0},
      {"NAK for every packet: four packets, then it gives up",
       [](int, bool) { return std::string("**EMSI_NAKEEC3\r"); },
       LoginResult::Failed,
       4,
       {"IEMSI: Retry 4", "IEMSI: Handshake failed."},
       "Failed!",
       0},
      {"CRC in lower-case hex",
       [](int, bool) {
         std::string s = kGoodIsi;
         for (std::size_t i = s.size() - 9; i < s.size() - 1; ++i)
           s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
         return s;
       },
       LoginResult::Ok,
       1,
       {"IEMSI: Handshake ok."},
       "Gocha!!",
       0},
      {"ISI without CR",
       [](int, bool) { return std::string("**EMSI_ISI0010{a}{b}"); },
       LoginResult::Failed,
       3,
       {"IEMSI: Handshake failed."},
       "Failed!",
       60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    Board(e, c.says);
    const std::int64_t start = e.fp.clock.MonotonicMs();
    EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), c.result);
    EXPECT_EQ(e.IciSent(), c.packets);
    EXPECT_GE(e.fp.clock.MonotonicMs() - start, c.minMs);
    EXPECT_LT(e.fp.clock.MonotonicMs() - start, 90000);
    const std::string log = e.Log();
    for (const std::string& line : c.logged)
      EXPECT_NE(log.find("  " + line + "\r\n"), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("s3cretPw"), std::string::npos);
    EXPECT_NE(e.idle.screen.find(c.shown), std::string::npos) << e.idle.screen;
    EXPECT_EQ(e.idle.screen.find("s3cretPw"), std::string::npos);
    if (c.result == LoginResult::Ok) {
      EXPECT_EQ(e.iemsi.remote.Name.str().substr(0, 3), "The");
      const std::string& sent = e.fp.fossil.sent();
      EXPECT_EQ(sent.substr(sent.size() - 30), std::string(kEmsiAck) + std::string(kEmsiAck));
    } else {
      // Every one of the 450 bytes cleared.
      const IemsiRemoteInfo zero{};
      EXPECT_EQ(std::memcmp(&e.iemsi.remote, &zero, sizeof zero), 0);
    }
  }
}

// A board that refuses every packet, at once or just before each wait runs out, gets at
// most four packets (the password is in each) and the login ends within its 60 s.
TEST(IemsiLogin, RefusalsAreBoundedInPacketsAndTime) {
  for (const int delayMs : {0, 5000, 19000}) {
    SCOPED_TRACE(delayMs);
    Env e;
    // Every line we send here is a packet; its NAK comes after the delay.
    std::int64_t nakAt = -1;
    auto nakDue = [&] {
      if (nakAt < 0 || e.fp.clock.MonotonicMs() < nakAt) return;
      nakAt = -1;
      e.fp.fossil.Say("**EMSI_NAKEEC3\r");
    };
    e.fp.fossil.responder = [&](ScriptedFossil&, std::uint8_t b) {
      if (b != '\r') return;
      nakAt = e.fp.clock.MonotonicMs() + delayMs;
      nakDue();
    };
    e.idle.onWait = nakDue;
    const std::int64_t start = e.fp.clock.MonotonicMs();
    EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), LoginResult::Failed);
    EXPECT_LE(e.IciSent(), 4);
    int passwords = 0;
    for (std::size_t at = e.fp.fossil.sent().find("s3cretPw"); at != std::string::npos;
         at = e.fp.fossil.sent().find("s3cretPw", at + 1))
      ++passwords;
    EXPECT_EQ(passwords, e.IciSent());
    // 60 s and the second the result stays on the screen.
    EXPECT_LE(e.fp.clock.MonotonicMs() - start, 61200);
    const std::string log = e.Log();
    EXPECT_EQ(log.find("IEMSI: Retry 5"), std::string::npos) << log;
    EXPECT_NE(log.find("IEMSI: Handshake failed."), std::string::npos) << log;
  }
}

// The board hangs up halfway through its ISI: the modem's NO CARRIER that follows is not
// taken as the end of the ISI (nor answered with a NAK) but left for the terminal.
TEST(IemsiLogin, HangUpInTheIsiLeavesTheLastWordsUnread) {
  Env e;
  const std::string half = kGoodIsi.substr(0, 30);
  Board(e, [&](int, bool) { return half; });
  e.idle.onWait = [&] {
    if (e.fp.fossil.Unread() > 0 || e.fp.fossil.callEnding) return;
    e.fp.fossil.Say("\r\nNO CARRIER\r\n");
    e.fp.fossil.callEnding = true;  // the carrier stays up until these are read
  };
  EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), LoginResult::Failed);
  EXPECT_EQ(e.fp.fossil.Unread(), 14u);
  EXPECT_EQ(e.IciSent(), 1);
  EXPECT_EQ(e.fp.fossil.sent().find("**EMSI_NAK"), std::string::npos) << e.fp.fossil.sent();
  EXPECT_EQ(e.Log().find("ISI packet refused"), std::string::npos) << e.Log();
  EXPECT_NE(e.Log().find("IEMSI: Handshake failed."), std::string::npos) << e.Log();
}

// Bytes that keep coming without a line end cannot hold the login: the ISI is dropped
// after its limit, the waits run out as usual, and the login fails in its time.
TEST(IemsiLogin, EndlessIsiLineEndsInTime) {
  Env e(true);
  const std::int64_t start = e.fp.clock.MonotonicMs();
  EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), LoginResult::Failed);
  EXPECT_EQ(e.IciSent(), 3);
  EXPECT_LT(e.fp.clock.MonotonicMs() - start, 90000);
  EXPECT_NE(e.Log().find("IEMSI: Handshake failed."), std::string::npos);
}

// The screen size announced: the rows of the screen, or 25 while the split-screen debug
// view takes the rows below the terminal.
TEST(IemsiLogin, AnnouncesTheScreenSize) {
  struct Case {
    bool fiftyLines, splitScreen;
    const char* field;
  } cases[] = {
      {false, false, "{ANSI,24,80,0}"},
      {true, false, "{ANSI,49,80,0}"},
      {true, true, "{ANSI,24,80,0}"},
  };
  for (const Case& c : cases) {
    Env e;
    e.setup.SetTextMode(c.fiftyLines);
    e.session.splitScreen = c.splitScreen;
    Board(e, [](int, bool) { return kGoodIsi; });
    EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), LoginResult::Ok);
    EXPECT_NE(e.fp.fossil.sent().find(c.field), std::string::npos) << e.fp.fossil.sent();
  }
}

// A mailer front end asking for EMSI during the login gets two ESC, 200 ms apart.
TEST(IemsiLogin, EmsiRequestGetsTwoEsc) {
  Env e;
  std::vector<std::int64_t> escAt;
  Board(e, [](int n, bool) { return n == 1 ? std::string("**EMSI_REQA77E\r") : kGoodIsi; });
  auto board = e.fp.fossil.responder;
  e.fp.fossil.responder = [&](ScriptedFossil& f, std::uint8_t b) {
    if (b == 27) escAt.push_back(e.fp.clock.MonotonicMs());
    board(f, b);
  };
  // Silent after the ESCs: the first wait runs out and the second packet gets the ISI.
  EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), LoginResult::Ok);
  ASSERT_EQ(escAt.size(), 2u);
  EXPECT_EQ(escAt[1] - escAt[0], 200);
  EXPECT_EQ(e.IciSent(), 2);
}

TEST(IemsiLogin, OperatorKeys) {
  struct Case {
    const char* what;
    std::uint16_t key;
    LoginResult result;
    const char* logged;
    const char* shown;
  } cases[] = {
      {"Esc aborts", 27, LoginResult::Aborted, "IEMSI: Sequence aborted by operator", "Aborted"},
      {"Alt-H hangs up", static_cast<std::uint16_t>(kAltH << 8), LoginResult::Failed,
       "IEMSI: operator did hangup.", "Failed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    std::string during;
    e.idle.onWait = [&] {
      if (!during.empty()) return;
      during = e.idle.screen;
      e.fp.keyboard.PushWord(c.key);
    };
    EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), c.result);
    EXPECT_NE(during.find("(IEMSI)"), std::string::npos) << during;
    EXPECT_NE(during.find(" Shaking Hands"), std::string::npos) << during;
    EXPECT_NE(e.idle.screen.find(c.shown), std::string::npos) << e.idle.screen;
    EXPECT_NE(e.Log().find(c.logged), std::string::npos) << e.Log();
    EXPECT_EQ(e.IciSent(), 1);
  }
}

TEST(IemsiLogin, NoRecordNoLogin) {
  struct Case {
    const char* what;
    int record;
    const char* userName;
    const char* logged;  // empty: nothing logged
  } cases[] = {
      {"no IEMSI", 16, "Joe", ""},
      {"never chosen", 0, "Joe", ""},
      {"record without a name", 2, "", "IEMSI: Selected IEMSI record not filled!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    e.entry.IemsiNumber = static_cast<std::uint16_t>(c.record);
    if (c.record >= 1 && c.record <= 16) e.config.iemsi[c.record - 1].UserName = c.userName;
    EXPECT_EQ(e.iemsi.IemsiLogin(e.entry), LoginResult::NotTried);
    EXPECT_EQ(e.fp.fossil.sent(), "");
    EXPECT_EQ(e.Log(), *c.logged ? "> 12:00:00  " + std::string(c.logged) + "\r\n" : "");
  }
}

// The board's fields are cut at the window's edge; control characters in them are glyphs
// in the screen cells, never bytes for the host terminal.
TEST(IemsiInfo, ShowsTheBoardOrUnknown) {
  Env e;
  ResetRemoteInfo(e.iemsi.remote);
  std::vector<std::string> screens;
  std::string operatorRow;  // the cells, as bytes
  e.idle.onWait = [&] {
    screens.push_back(e.idle.screen);
    operatorRow = e.fp.video.RowText(12);
    e.fp.keyboard.Type(' ');
  };
  e.iemsi.ShowIemsiInfo();
  e.iemsi.remote.Name = std::string(80, 'N');
  e.iemsi.remote.Operator = "Sam\x1b[2J\x07";
  e.iemsi.ShowIemsiInfo();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("(IEMSI info)"), std::string::npos);
  EXPECT_NE(screens[0].find(" ID       : * Unknown *"), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find(" Operator : * Unknown *"), std::string::npos);
  EXPECT_NE(screens[0].find(" No IEMSI connection was made."), std::string::npos);
  // Frame at column 1: the inner area is columns 2..79, so 78 - 12 = 66 N's fit.
  EXPECT_NE(screens[1].find(" Name     : " + std::string(66, 'N') + "\xE2\x95\x91"),
            std::string::npos)
      << screens[1];
  EXPECT_EQ(operatorRow.substr(0, 21), "\xBA Operator : Sam\x1b[2J\x07");
}

// What the user types in a chat they started, what reaches the board and what the local
// area (rows 17 and 18 of 25) shows. The chat ends with Esc, which sends nothing here.
TEST(IemsiChat, TypingWrapsAt75) {
  const std::string a73(73, 'a'), a75(75, 'a');
  struct Case {
    const char* what;
    std::uint8_t terminal;
    std::string typed, sent, row1, row2;
  } cases[] = {
      {"74th blank moves one character", 3, a73 + " b", a73 + " b\b\x1b[K\rb", a73 + " ", "b"},
      {"no blank moves the whole line once", 4, a75 + "c",
       a75 + std::string(75, '\b') + "\x1b[K\r" + a75 + "c", "", a75 + "c"},
      {"AVATAR erase", 5, a73 + " b", a73 + " b\b\x16\x07\rb", a73 + " ", "b"},
      {"VT100 erase", 6, a73 + " b", a73 + " b\b\x1b[0K\rb", a73 + " ", "b"},
      {"VT52 erase", 7, a73 + " b", a73 + " b\b\x1bK\rb", a73 + " ", "b"},
      {"TTY erases nothing", 2, a73 + " b", a73 + " b\b\rb", a73 + " ", "b"},
      {"Debug erases nothing", 1, a73 + " b", a73 + " b\b\rb", a73 + " ", "b"},
      {"External erases nothing", 8, a73 + " b", a73 + " b\b\rb", a73 + " ", "b"},
      {"backspace and tab", 3, "ab\b\tc", "ab\b \bc", "a        c", ""},
      {"enter starts a new line", 3, "hi\rthere", "hi\rthere", "hi", "there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    e.session.terminalType = c.terminal;
    e.fp.keyboard.Type(c.typed.c_str());
    std::string row1, row2;
    e.idle.onWait = [&] {
      row1 = e.fp.video.RowText(16);
      row2 = e.fp.video.RowText(17);
      e.fp.keyboard.Type(key::Esc);
    };
    e.iemsi.IemsiChat(false);
    EXPECT_EQ(e.fp.fossil.sent(), c.sent);
    auto trimmed = [](std::string r) {
      r.erase(r.find_last_not_of(' ') + 1);
      return r;
    };
    EXPECT_EQ(trimmed(row1), trimmed(c.row1));
    EXPECT_EQ(trimmed(row2), c.row2);
  }
}

// A chat the board starts is acknowledged, shows the board's text in the upper area and
// ends at the board's EMSI_TCH with one more acknowledgement; the screen comes back.
TEST(IemsiChat, BoardStartsAndEnds) {
  Env e;
  e.iemsi.remote.Operator = "Sam Sysop";
  e.fp.console.Write("terminal text");
  const std::string before = e.fp.video.Dump();
  std::vector<std::string> rows;
  int waits = 0;
  e.idle.onWait = [&] {
    if (++waits == 1) {
      rows = {e.fp.video.RowText(0), e.fp.video.RowText(15)};
      e.fp.fossil.Say("Hi there\r\n");
    } else if (waits == 2) {
      rows.push_back(e.fp.video.RowText(1));
      e.fp.fossil.Say("**EMSI_TCH3C60\r");
    }
  };
  e.iemsi.IemsiChat(true);
  EXPECT_EQ(e.fp.fossil.sent(), std::string(kEmsiAck) + std::string(kEmsiAck));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 23), "  [REMOTE]  [Sam Sysop]");
  EXPECT_EQ(rows[1].substr(0, 17), "  [LOCAL]   [You]");
  EXPECT_EQ(rows[2].substr(0, 8), "Hi there");
  EXPECT_EQ(e.fp.video.At(0, 0).attr, e.fp.video.At(79, 0).attr);  // the whole row
  EXPECT_EQ(e.fp.video.Dump(), before);
  EXPECT_NE(e.Log().find("IEMSI: Chat invoked"), std::string::npos);
}

// On a UTF-8 call the board's text is decoded into the upper area (a sequence split
// between reads included) and what is typed goes out in UTF-8, the word wrap too.
TEST(IemsiChat, Utf8CallBothWays) {
  Env e;
  e.session.utf8 = true;
  e.session.terminalType = 3;
  const std::string word = "\x82t\x82";  // été as the keyboard gives it
  e.fp.keyboard.Type((std::string(71, 'a') + " " + word).c_str());
  std::string remote, local;
  int waits = 0;
  e.idle.onWait = [&] {
    if (++waits == 1) {
      e.fp.fossil.Say("caf\xC3");
    } else if (waits == 2) {
      e.fp.fossil.Say("\xA9 \xE2\x94\x8C\xE4\xB8\xAD!");
    } else {
      remote = e.fp.video.RowText(1);
      local = e.fp.video.RowText(17);
      e.fp.keyboard.Type(key::Esc);
    }
  };
  e.iemsi.IemsiChat(false);
  EXPECT_EQ(remote.substr(0, 10), "caf\x82 \xDA\xFE\xFE! ");
  EXPECT_EQ(local.substr(0, 4), word + " ");
  const std::string utf8Word = "\xC3\xA9t\xC3\xA9";
  EXPECT_EQ(e.fp.fossil.sent(),
            std::string(71, 'a') + " " + utf8Word + "\b\b\b\x1b[K\r" + utf8Word);
}

TEST(IemsiChat, EscEndsIt) {
  struct Case {
    bool remoteStarted, carrier;
    std::string sent;
  } cases[] = {
      {false, true, ""},
      {true, true, std::string(kEmsiAck) + std::string(kEmsiTch)},
      {true, false, std::string(kEmsiAck)},
  };
  for (const Case& c : cases) {
    Env e;
    e.fp.fossil.carrier = c.carrier;
    e.fp.keyboard.Type(key::Esc);
    e.iemsi.IemsiChat(c.remoteStarted);
    EXPECT_EQ(e.fp.fossil.sent(), c.sent) << c.remoteStarted << c.carrier;
  }
}

}  // namespace
}  // namespace quillon
