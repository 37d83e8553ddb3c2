#include "platform/modem/virtual_modem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "modem_harness.h"

namespace quillon {
namespace {

using namespace modem_test;
using Bytes = std::vector<std::uint8_t>;

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// inetutils telnetd serving one call, with a script in place of the login.
class TelnetdPeer {
 public:
  explicit TelnetdPeer(const std::string& script) {
    dir_ = std::filesystem::temp_directory_path() /
           ("quillon-telnetd-" + std::to_string(getpid()) + "-" + std::to_string(listener_.port));
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "board.sh").string();
    std::ofstream(path) << "#!/bin/sh\n" << script;
    chmod(path.c_str(), 0755);
    pid_ = fork();
    if (pid_ == 0) {
      alarm(60);  // stops by itself whatever happens to the test
      const int c = listener_.Accept(30000);
      if (c < 0) _exit(1);
      dup2(c, 0);
      dup2(c, 1);
      dup2(c, 2);
      execl("/usr/sbin/telnetd", "telnetd", "-h", "-E", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TelnetdPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  int port() const { return listener_.port; }

 private:
  Listener listener_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

bool HaveTelnetd() { return access("/usr/sbin/telnetd", X_OK) == 0; }

const char* kBoard =
    "echo 'WELCOME to the test board'\n"
    "read line\n"
    "echo \"GOT:$line\"\n"
    "read more\n";

void DialTelnetd(ModemRig& rig, TelnetdPeer& board) {
  rig.Type("ATDT 127.0.0.1:" + std::to_string(board.port()) + "\r");
  ASSERT_TRUE(rig.WaitFor("CONNECT 38400\r\n"));
  EXPECT_TRUE(rig.modem.Carrier());
  ASSERT_TRUE(rig.WaitFor("WELCOME to the test board"));
  rig.Type("hello\r");
  ASSERT_TRUE(rig.WaitFor("GOT:hello"));
}

TEST(VirtualModemTelnetd, DialTypeAndHangUpWithEscape) {
  if (!HaveTelnetd()) GTEST_SKIP() << "telnetd not installed";
  TelnetdPeer board(kBoard);
  ModemRig rig;
  DialTelnetd(rig, board);
  // "+++" only counts with a quiet guard time before and after it.
  rig.clock.AdvanceMs(1000);
  rig.Type("+++");
  rig.Settle();
  EXPECT_EQ(rig.Text().find("OK", rig.from), std::string::npos);
  rig.clock.AdvanceMs(1000);
  ASSERT_TRUE(rig.WaitFor("\r\nOK\r\n"));
  EXPECT_TRUE(rig.modem.Carrier());  // command mode, still connected
  rig.Type("ATH\r");
  ASSERT_TRUE(rig.WaitFor("ATH\r\r\nOK\r\n"));
  EXPECT_FALSE(rig.modem.Carrier());
}

TEST(VirtualModemTelnetd, DtrDropHangsUp) {
  if (!HaveTelnetd()) GTEST_SKIP() << "telnetd not installed";
  TelnetdPeer board(kBoard);
  ModemRig rig;
  DialTelnetd(rig, board);
  rig.modem.SetDtr(false);
  ASSERT_TRUE(rig.WaitFor("NO CARRIER"));
  EXPECT_FALSE(rig.modem.Carrier());
  rig.modem.SetDtr(true);
  rig.Type("AT\r");
  EXPECT_TRUE(rig.WaitFor("OK"));
}

TEST(VirtualModemTelnetd, BoardEndingTheCallGivesNoCarrier) {
  if (!HaveTelnetd()) GTEST_SKIP() << "telnetd not installed";
  // telnetd drops what a program wrote when the program ends at once, before telnetd has
  // read it from the pty: the board lingers a moment after its last words, as boards do.
  TelnetdPeer board("echo bye\nsleep 1\n");
  ModemRig rig;
  rig.modem.SetLine(0xA3);  // 2400 8N1
  rig.Type("ATDT127.0.0.1:" + std::to_string(board.port()) + "\r");
  ASSERT_TRUE(rig.WaitFor("CONNECT 2400\r\n"));
  ASSERT_TRUE(rig.WaitFor("bye"));
  ASSERT_TRUE(rig.WaitFor("NO CARRIER"));
  EXPECT_FALSE(rig.modem.Carrier());
}

// Ctrl-C at telnetd: the pty flushes, and telnetd sends its Synch (IAC DM as TCP urgent
// data). The Data Mark stays in line and is read as the command it is: no byte of it
// reaches the terminal, and the call goes on.
TEST(VirtualModemTelnetd, DataMarkAfterCtrlCIsNoData) {
  if (!HaveTelnetd()) GTEST_SKIP() << "telnetd not installed";
  TelnetdPeer board(
      "trap 'echo INTERRUPTED' INT\n"
      "echo 'WELCOME to the test board'\n"
      "while :; do if read line; then echo \"GOT:$line\"; fi; done\n");
  ModemRig rig;
  DialTelnetd(rig, board);
  const std::size_t before = rig.in.size();
  rig.Type("\x03");
  ASSERT_TRUE(rig.WaitFor("INTERRUPTED")) << rig.Text();
  rig.Type("again\r");
  ASSERT_TRUE(rig.WaitFor("GOT:again")) << rig.Text();
  const std::string after(rig.in.begin() + static_cast<std::ptrdiff_t>(before), rig.in.end());
  EXPECT_EQ(after.find('\xf2'), std::string::npos) << after;
  EXPECT_EQ(after.find('\xff'), std::string::npos) << after;
  EXPECT_TRUE(rig.modem.Carrier());
}

TEST(VirtualModem, CommandResults) {
  ModemRig rig;
  rig.Type("ATZ\r");
  EXPECT_TRUE(rig.WaitFor("ATZ\r\r\nOK\r\n"));
  rig.Type("ATE0\r");
  EXPECT_TRUE(rig.WaitFor("ATE0\r\r\nOK\r\n"));
  rig.Type("ATV0\r");
  EXPECT_TRUE(rig.WaitFor("0\r"));  // V0 applies to its own line already
  rig.Type("ATO\r");
  EXPECT_TRUE(rig.WaitFor("3\r"));  // no call: NO CARRIER
  rig.Type("ATV1DT\r");
  EXPECT_TRUE(rig.WaitFor("ERROR"));
  EXPECT_FALSE(rig.modem.Carrier());
}

TEST(VirtualModem, RefusedPortIsBusy) {
  const int port = FreePort();
  ModemRig rig;
  rig.Type("ATDT127.0.0.1:" + std::to_string(port) + "\r");
  EXPECT_TRUE(rig.WaitFor("BUSY"));
  EXPECT_FALSE(rig.modem.Carrier());
}

TEST(VirtualModem, NameThatDoesNotResolveIsNoDialtone) {
  ModemRig rig;  // the system resolver answers ".invalid" itself, without the network
  rig.Type("ATDT nonexistent.invalid:23\r");
  EXPECT_TRUE(rig.WaitFor("NO DIALTONE"));
  rig.Type("ATDT 555-1234\r");  // a number without an alias
  EXPECT_TRUE(rig.WaitFor("NO DIALTONE"));
}

TEST(VirtualModem, NoConnectionWithinS7IsNoAnswer) {
  // A listener whose backlog is full leaves further connects pending.
  Listener full(0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(full.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  ModemRig rig;
  rig.Type("ATS7=5DT127.0.0.1:" + std::to_string(full.port) + "\r");
  rig.Settle();
  EXPECT_EQ(rig.Text().find("CONNECT"), std::string::npos);
  rig.clock.AdvanceMs(4900);
  rig.Settle();
  EXPECT_EQ(rig.Text().find("NO ANSWER"), std::string::npos);
  rig.clock.AdvanceMs(100);
  EXPECT_TRUE(rig.WaitFor("NO ANSWER"));
  for (int fd : fillers) close(fd);
}

// Resolves only when the test lets it: a dial that hangs in the lookup.
class GateResolver final : public Resolver {
 public:
  std::vector<NetAddress> Resolve(const std::string&, int port) override {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return open_; });
    NetAddress a;
    NumericAddress("127.0.0.1", port, a);
    return {a};
  }
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(VirtualModem, KeyPressedWhileDiallingAborts) {
  auto gate = std::make_shared<GateResolver>();
  Listener board;
  {
    ModemRig rig("/nonexistent-dir/", gate);
    rig.Type("ATDT board.test:" + std::to_string(board.port) + "\r\n");  // LF does not abort
    rig.Settle();
    EXPECT_EQ(rig.Text().find("NO CARRIER"), std::string::npos);
    rig.Type("x");
    EXPECT_TRUE(rig.WaitFor("NO CARRIER"));
    gate->Open();  // the abandoned lookup finishes after the modem has moved on
    rig.Settle();
    EXPECT_FALSE(rig.modem.Carrier());
    EXPECT_EQ(rig.Text().find("CONNECT"), std::string::npos);
  }
}

TEST(VirtualModem, ResolvedNameConnects) {
  auto gate = std::make_shared<GateResolver>();
  gate->Open();
  Listener board;
  ModemRig rig("/nonexistent-dir/", gate);
  rig.Type("ATDT board.test:" + std::to_string(board.port) + "\r");
  EXPECT_TRUE(rig.WaitFor("CONNECT"));
  EXPECT_TRUE(rig.modem.Carrier());
}

// A loopback board that speaks telnet by hand (independent of our codec).
struct HandTelnetPeer {
  explicit HandTelnetPeer(ModemRig& rig, bool binary) {
    rig.Type("ATDT127.0.0.1:" + std::to_string(listener.port) + "\r");
    fd = listener.Accept();
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(rig.WaitFor("CONNECT"));
    const std::string yes("\xff\xfd\x00\xff\xfb\x00", 6);  // DO BINARY, WILL BINARY
    const std::string no("\xff\xfe\x00\xff\xfc\x00", 6);   // DONT, WONT
    SendAll(fd, binary ? yes : no);
    // Wait until the modem has taken part in the negotiation it opened.
    std::string seen;
    EXPECT_TRUE(ReadUntil(fd, seen, [](const std::string& s) { return s.size() >= 3 * 7; }));
    rig.Settle();
  }
  ~HandTelnetPeer() {
    if (fd >= 0) close(fd);
  }
  // Reads until `want` clean bytes arrived, dropping negotiation and undoubling IAC.
  std::string ReadClean(std::size_t want) {
    std::string clean;
    std::string raw;
    std::size_t at = 0;
    ReadUntil(fd, raw, [&](const std::string& r) {
      while (at < r.size()) {
        const auto c = static_cast<std::uint8_t>(r[at]);
        if (c != 255) {
          clean.push_back(r[at++]);
          continue;
        }
        if (at + 1 >= r.size()) break;
        const auto cmd = static_cast<std::uint8_t>(r[at + 1]);
        if (cmd == 255) {
          clean.push_back('\xff');
          at += 2;
        } else if (cmd >= 251) {
          if (at + 2 >= r.size()) break;
          at += 3;
        } else if (cmd == 250) {
          const auto se = r.find("\xff\xf0", at);
          if (se == std::string::npos) break;
          at = se + 2;
        } else {
          at += 2;
        }
      }
      return clean.size() >= want;
    });
    return clean;
  }
  Listener listener;
  int fd = -1;
};

std::string Doubled(const std::string& s) {
  std::string out;
  for (char c : s) {
    out.push_back(c);
    if (c == '\xff') out.push_back(c);
  }
  return out;
}

TEST(VirtualModem, AllByteValuesBothWaysInBinaryMode) {
  ModemRig rig;
  HandTelnetPeer peer(rig, true);
  const std::string all = AllBytes() + "\r\r\n\r" + AllBytes();
  rig.Type(all);
  EXPECT_EQ(peer.ReadClean(all.size()), all);
  const std::size_t start = rig.in.size();
  SendAll(peer.fd, Doubled(all));
  const std::int64_t until = RealMs() + 10000;
  while (rig.in.size() < start + all.size() && RealMs() < until) rig.Pump();
  EXPECT_EQ(std::string(rig.in.begin() + start, rig.in.end()), all);
}

TEST(VirtualModem, CarriageReturnOutsideBinaryMode) {
  ModemRig rig;
  HandTelnetPeer peer(rig, false);
  rig.Type("ab\rc\r\n");
  std::string raw;
  EXPECT_TRUE(ReadUntil(peer.fd, raw, [](const std::string& r) { return r.size() >= 7; }));
  EXPECT_EQ(raw, std::string("ab\r\0c\r\n", 7));
  SendAll(peer.fd, std::string("x\r\0y", 4));
  EXPECT_TRUE(rig.WaitFor("x\ry"));
}

// A Synch from the board: what it sent before the urgent mark is dropped, the Data Mark
// is no data, and what follows shows. The urgent byte may be the DM (as the telnet
// standard has it) or the IAC before it (as inetutils telnetd sends it).
TEST(VirtualModem, TelnetSynchDropsWhatCameBeforeTheDataMark) {
  for (const std::string urgent : {"flushed\xff\xf2", "flushed\xff"}) {
    ModemRig rig;
    HandTelnetPeer peer(rig, true);
    SendAll(peer.fd, "shown\r\n");
    ASSERT_TRUE(rig.WaitFor("shown\r\n"));
    ASSERT_EQ(send(peer.fd, urgent.data(), urgent.size(), MSG_OOB),
              static_cast<ssize_t>(urgent.size()));
    SendAll(peer.fd, urgent.back() == '\xf2' ? "after" : std::string("\xf2") + "after");
    ASSERT_TRUE(rig.WaitFor("after")) << rig.Text();
    EXPECT_EQ(rig.Text().substr(rig.Text().find("shown")), "shown\r\nafter") << urgent.size();
    EXPECT_TRUE(rig.modem.Carrier());
  }
}

TEST(VirtualModem, BreakGoesOutAsTelnetBreak) {
  ModemRig rig;
  HandTelnetPeer peer(rig, true);
  rig.modem.Break(true);
  rig.modem.Break(false);
  std::string raw;
  EXPECT_TRUE(ReadUntil(
      peer.fd, raw, [](const std::string& r) { return r.find("\xff\xf3") != std::string::npos; }));
}

// A host that asks for CHARSET, as the line is set for the call: UTF-8 is accepted on a
// UTF-8 call, refused on a CP437 one.
TEST(VirtualModem, CharsetAsTheCallIsSet) {
  const std::string ask = "\xff\xfd\x2a\xff\xfb\x2a";  // DO CHARSET, WILL CHARSET
  const std::string request = "\xff\xfa\x2a\x01;ISO-8859-1;UTF-8\xff\xf0";
  const struct {
    bool utf8;
    std::string answer;
  } cases[] = {
      {true, "\xff\xfb\x2a\xff\xfd\x2a\xff\xfa\x2a\x02UTF-8\xff\xf0"},
      {false, "\xff\xfc\x2a\xff\xfe\x2a\xff\xfa\x2a\x03\xff\xf0"},
  };
  for (const auto& c : cases) {
    ModemRig rig;
    rig.modem.SetUtf8(c.utf8);
    HandTelnetPeer peer(rig, true);
    SendAll(peer.fd, ask + request + "hi");
    EXPECT_TRUE(rig.WaitFor("hi")) << c.utf8;
    std::string raw;
    EXPECT_TRUE(ReadUntil(peer.fd, raw, [&](const std::string& r) {
      return r.find(c.answer) != std::string::npos;
    })) << c.utf8;
  }
}

TEST(VirtualModem, EscapeNeedsTheGuardTimeOnBothSides) {
  ModemRig rig;
  HandTelnetPeer peer(rig, true);
  struct Case {
    int before, between, after;
    bool typedAfter, escapes;
  };
  const std::vector<Case> cases = {
      {1000, 0, 1000, false, true}, {200, 0, 1000, false, false}, {1000, 1100, 1000, false, false},
      {1000, 0, 300, true, false},  {960, 0, 960, false, true},  // within a twentieth of S12
  };
  for (const Case& c : cases) {
    rig.Type("x");
    rig.clock.AdvanceMs(c.before);
    rig.Type("+");
    rig.clock.AdvanceMs(c.between);
    rig.Type("++");
    rig.clock.AdvanceMs(c.after);
    if (c.typedAfter) rig.Type("y");
    rig.clock.AdvanceMs(2000 - c.after);
    rig.Settle();
    const bool ok = rig.Text().find("OK", rig.from) != std::string::npos;
    EXPECT_EQ(ok, c.escapes) << c.before << " " << c.between << " " << c.after;
    if (ok) {
      rig.WaitFor("OK");
      rig.Type("ATO\r");
      EXPECT_TRUE(rig.WaitFor("CONNECT"));
    }
  }
  EXPECT_TRUE(rig.modem.Carrier());
}

// With the terminal's local echo on, the modem's profile has no echo, so a typed command
// shows once; during a call (where the terminal does not echo) the modem echoes in
// command mode. With the local echo off it is E1 as ever.
TEST(VirtualModem, LocalEchoLeavesTheEchoToTheTerminalWhileOffline) {
  struct Case {
    bool localEcho;
    const char* typed;
    const char* offline;  // what comes back without a call
    const char* online;   // in command mode during a call
  };
  const Case cases[] = {
      {true, "ATI\r", "\r\nQuillon virtual modem\r\n\r\nOK\r\n", "ATI\r\r\nQuillon virtual modem"},
      {true, "ATE1\r", "\r\nOK\r\n", "ATE1\r\r\nOK\r\n"},
      {false, "ATI\r", "ATI\r\r\nQuillon virtual modem", "ATI\r\r\nQuillon virtual modem"},
  };
  for (const Case& c : cases) {
    ModemRig rig;
    rig.modem.SetLocalEcho(c.localEcho);
    rig.Type("ATZ\r");  // the profile's echo, not a setting that goes away
    ASSERT_TRUE(rig.WaitFor("OK\r\n"));
    rig.Type(c.typed);
    ASSERT_TRUE(rig.WaitFor("OK\r\n"));
    EXPECT_NE(rig.Text().find(c.offline), std::string::npos) << c.typed << rig.Text();
    if (c.localEcho && std::string(c.typed) == "ATI\r") {
      EXPECT_EQ(rig.Text().find("ATI"), std::string::npos) << rig.Text();
    }

    HandTelnetPeer peer(rig, true);
    rig.clock.AdvanceMs(1000);
    rig.Type("+++");
    rig.clock.AdvanceMs(1000);
    ASSERT_TRUE(rig.WaitFor("OK\r\n"));
    const std::size_t from = rig.in.size();
    rig.Type(c.typed);
    ASSERT_TRUE(rig.WaitFor("OK\r\n"));
    EXPECT_NE(rig.Text().find(c.online, from), std::string::npos) << c.typed << rig.Text();
  }
}

TEST(VirtualModem, AliasFileNamesTheBoard) {
  Listener board;
  const auto dir =
      std::filesystem::temp_directory_path() / ("quillon-modem-alias-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Quillon.alias")
      << "# test boards\n555-0100 raw:127.0.0.1:" << board.port << "\n";
  {
    ModemRig rig(dir.string() + "/");
    rig.Type("ATDT 555-0100\r");
    EXPECT_TRUE(rig.WaitFor("CONNECT"));
    const int fd = board.Accept();
    ASSERT_GE(fd, 0);
    rig.Type(std::string("\xff\r", 2));  // raw: nothing escaped
    std::string raw;
    EXPECT_TRUE(ReadUntil(fd, raw, [](const std::string& r) { return r.size() >= 2; }));
    EXPECT_EQ(raw, std::string("\xff\r", 2));
    close(fd);
    EXPECT_TRUE(rig.WaitFor("NO CARRIER"));
  }
  std::filesystem::remove_all(dir);
}

TEST(VirtualModem, PeerClosingAtAnyByteOfANegotiation) {
  const std::string stream =
      std::string("\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0", 9) + "text\xff\xff" + "\xff\xfb\x01";
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    ModemRig rig;
    Listener board;
    rig.Type("ATDT127.0.0.1:" + std::to_string(board.port) + "\r");
    const int fd = board.Accept();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(rig.WaitFor("CONNECT"));
    SendAll(fd, stream.substr(0, cut));
    close(fd);
    EXPECT_TRUE(rig.WaitFor("NO CARRIER")) << cut;
    EXPECT_FALSE(rig.modem.Carrier());
  }
}

TEST(VirtualModem, IncomingCallRingsAndIsAnswered) {
  const int port = FreePort();
  ModemRig rig;
  rig.modem.SetListenPort(port);
  rig.Type("ATS0=2\r");
  ASSERT_TRUE(rig.WaitFor("OK"));
  const int caller = ConnectTo(port);
  ASSERT_GE(caller, 0);
  ASSERT_TRUE(rig.WaitFor("RING"));
  EXPECT_FALSE(rig.modem.Carrier());
  rig.clock.AdvanceMs(6000);
  ASSERT_TRUE(rig.WaitFor("RING"));
  ASSERT_TRUE(rig.WaitFor("CONNECT"));
  EXPECT_TRUE(rig.modem.Carrier());
  SendAll(caller, "hi from the caller");
  EXPECT_TRUE(rig.WaitFor("hi from the caller"));
  rig.Type("hi back");
  std::string got;
  EXPECT_TRUE(ReadUntil(
      caller, got, [](const std::string& s) { return s.find("hi back") != std::string::npos; }));
  // A second caller meanwhile finds the line busy.
  const int second = ConnectTo(port);
  rig.Settle();
  pollfd p{second, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  char c;
  EXPECT_EQ(read(second, &c, 1), 0);  // closed at once
  close(second);
  close(caller);
  EXPECT_TRUE(rig.WaitFor("NO CARRIER"));
}

TEST(VirtualModem, AtaAnswersARingingCall) {
  const int port = FreePort();
  ModemRig rig;
  rig.modem.SetListenPort(port, true);
  const int caller = ConnectTo(port);
  ASSERT_TRUE(rig.WaitFor("RING"));
  rig.Type("ATA\r");
  ASSERT_TRUE(rig.WaitFor("CONNECT"));
  SendAll(caller, std::string("\xff\xff", 2));  // raw listener: bytes as they are
  ASSERT_TRUE(rig.WaitFor(std::string("\xff\xff", 2)));
  close(caller);
}

TEST(VirtualModem, SshRunsOnAPseudoTerminal) {
  ModemRig rig;
  rig.modem.SetSshCommand(
      {"/bin/sh", "-c", "echo \"ARGS:$*\"; read line; echo \"LINE:$line\"", "ssh-stand-in"});
  rig.Type("ATDT ssh:joe@board.example:2222\r");
  ASSERT_TRUE(rig.WaitFor("CONNECT"));
  EXPECT_TRUE(rig.modem.Carrier());
  ASSERT_TRUE(rig.WaitFor("ARGS:-p 2222 joe@board.example"));
  rig.Type("typed\n");
  ASSERT_TRUE(rig.WaitFor("LINE:typed"));
  ASSERT_TRUE(rig.WaitFor("NO CARRIER"));
  EXPECT_FALSE(rig.modem.Carrier());
}

// A local program is the far end: its arguments come as typed, without a shell; the line
// is 8-bit clean; its end is the end of the call.
TEST(VirtualModem, ExecRunsALocalProgramOnARawPty) {
  ModemRig rig;
  rig.Type("ATDT exec:/bin/sh -c \"echo ARGS:$1+$2; exec head -c 256\" sh \"a b\" $HOME\r");
  ASSERT_TRUE(rig.WaitFor("CONNECT"));
  EXPECT_TRUE(rig.modem.Carrier());
  ASSERT_TRUE(rig.WaitFor("ARGS:a b+$HOME"));
  const std::size_t start = rig.in.size();
  rig.Type(AllBytes());
  ASSERT_TRUE(rig.WaitFor("NO CARRIER"));
  const std::string got = rig.Text().substr(start);
  EXPECT_EQ(got.substr(got.find_first_not_of("\r\n"), 256), AllBytes());
  EXPECT_FALSE(rig.modem.Carrier());
  rig.Type("ATDT exec:/nonexistent/door\r");
  EXPECT_TRUE(rig.WaitFor("NO DIALTONE"));
}

TEST(VirtualModem, ChildGetsTheCleanByteStream) {
  ModemRig rig;
  HandTelnetPeer peer(rig, true);
  const int line = rig.modem.ChildLineFd();
  ASSERT_GE(line, 0);
  std::string all;
  for (int i = 0; i < 64; ++i) all += AllBytes();
  // The test thread is the child: sends everything and reads what the board sends.
  std::string childGot;
  std::atomic<bool> childDone{false};
  std::thread child([&] {
    std::size_t sent = 0;
    while (sent < all.size()) {
      const ssize_t n = write(line, all.data() + sent, all.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ReadUntil(line, childGot, [&](const std::string& s) { return s.size() >= all.size(); });
    childDone = true;
  });
  // The board on another thread; this one is the program's loop, which the child runner
  // keeps polling while the child runs.
  std::string boardGot;
  std::atomic<bool> boardDone{false};
  std::thread board([&] {
    SendAll(peer.fd, Doubled(all) + "\xff\xfb\x01");  // plus a negotiation the modem answers
    boardGot = peer.ReadClean(all.size());
    boardDone = true;
  });
  const std::int64_t until = RealMs() + 10000;
  while (!boardDone && RealMs() < until) rig.Pump();
  board.join();
  EXPECT_EQ(boardGot, all);
  while (!childDone && RealMs() < until) rig.Pump();
  child.join();
  EXPECT_EQ(childGot, all);
  rig.modem.EndChildLine();
  EXPECT_TRUE(rig.modem.Carrier());
  SendAll(peer.fd, "back on screen");
  EXPECT_TRUE(rig.WaitFor("back on screen"));
}

TEST(VirtualModem, RateLimitDeliversAtTheConnectSpeed) {
  ModemRig rig;
  rig.modem.SetRateLimit(true);
  rig.modem.SetConnectSpeed(2400);  // 240 characters a second
  HandTelnetPeer peer(rig, true);
  const std::size_t start = rig.in.size();
  SendAll(peer.fd, std::string(1000, 'a'));
  for (int i = 0; i < 50; ++i) rig.Pump(5);  // all of it is read, little released
  EXPECT_LE(rig.in.size() - start, 12u);
  for (int i = 0; i < 100; ++i) {  // one second in steps of 10 ms
    rig.clock.AdvanceMs(10);
    rig.Pump(0);
  }
  const std::size_t got = rig.in.size() - start;
  EXPECT_GE(got, 220u);
  EXPECT_LE(got, 260u);
  EXPECT_GT(rig.modem.NextDeadlineMs(), 0);
}

}  // namespace
}  // namespace quillon
