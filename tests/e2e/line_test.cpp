// The line as a new user meets it: the factory modem's command mode, calls to the
// system's telnetd and sshd on 127.0.0.1 and to a local board, hanging up, and the pauses
// of modem strings as they reach the far side.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "temp_dir.h"
#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// The online time in the status line, in seconds; -1 while offline.
int OnlineSeconds(const std::string& screen) {
  const std::size_t at = screen.rfind(" C: ");
  if (at == std::string::npos || screen.size() < at + 12) return -1;
  const std::string t = screen.substr(at + 4, 8);
  return std::atoi(t.c_str()) * 3600 + std::atoi(t.c_str() + 3) * 60 + std::atoi(t.c_str() + 6);
}

// "+++" wants a second of quiet before it: wait until the status line's clock has moved
// on by three seconds since the last key. On a busy machine the clock shown may already
// be late by up to a second when it is first read, so two could mean less than one.
void QuietSecond(TmuxSession& s) {
  int from = -1;
  ASSERT_TRUE(s.WaitUntil([&] { return (from = OnlineSeconds(s.Screen())) >= 0; })) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return OnlineSeconds(s.Screen()) >= from + 3; })) << s.Screen();
}

bool HaveTelnetd() { return access("/usr/sbin/telnetd", X_OK) == 0; }

std::string WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Line, CommandModeCallsAndHangUpOnTheFactoryModem) {
  if (!HaveTelnetd())
    GTEST_SKIP() << "no /usr/sbin/telnetd: install inetutils-telnetd (scripts/install-deps)";
  TmuxSession s(SessionOptions{});  // a new home: COM2 is the modem, the init string goes out
  const std::string board = WriteScript(s.home() + "board.sh",
                                        "echo 'WELCOME to the test board'\n"
                                        "while read line; do echo \"GOT:$line\"; done\n");
  InetdPeer telnetd(s.home(), {"/usr/sbin/telnetd", "-h", "-E", board});
  ASSERT_GT(telnetd.port(), 0);
  auto stops = [&] { return Count(s.ReadHomeFile("Quillon.log"), "STOP: "); };
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();

  // A command typed fast comes in one read: it shows once as it is typed, then its answer
  // follows, and nothing is cleared or logged.
  s.Type("ATI");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "ATI") == 1; })) << s.Screen();
  s.Type("\r");
  ASSERT_TRUE(s.WaitFor("Quillon virtual modem")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == 1; })) << s.Screen();
  struct Command {
    std::string typed, answer;
  };
  const std::vector<Command> offline = {
      {"ATZ", "OK"}, {"ATO", "NO CARRIER"}, {"ATDT 127.0.0.1:1", "BUSY"}};
  for (const Command& c : offline) {
    const int answers = Rows(s.Screen(), c.answer);
    s.Type(c.typed + "\r");
    ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), c.answer) == answers + 1; }))
        << c.typed << "\n"
        << s.Screen();
    EXPECT_EQ(Rows(s.Screen(), c.typed), 1) << s.Screen();
  }
  EXPECT_EQ(Rows(s.Screen(), "ATI"), 1) << s.Screen();
  EXPECT_EQ(stops(), 0) << s.ReadHomeFile("Quillon.log");

  // A call: the screen clears when it connects, the board talks.
  s.Type("ATDT 127.0.0.1:" + std::to_string(telnetd.port()) + "\r");
  ASSERT_TRUE(s.WaitFor("WELCOME to the test board")) << s.Screen();
  EXPECT_EQ(Rows(s.Screen(), "CONNECT 2400"), 1) << s.Screen();
  s.Type("hello\r");
  ASSERT_TRUE(s.WaitFor("GOT:hello")) << s.Screen();

  // "+++" between quiet seconds: command mode with the call kept; the modem echoes now.
  QuietSecond(s);
  s.Type("+++");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == 1; })) << s.Screen();
  s.Type("ATO");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "ATO") == 1; })) << s.Screen();
  s.Type("\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "CONNECT 2400") == 2; })) << s.Screen();
  s.Type("again\r");
  ASSERT_TRUE(s.WaitFor("GOT:+++again")) << s.Screen();
  EXPECT_EQ(stops(), 0) << s.ReadHomeFile("Quillon.log");

  QuietSecond(s);
  s.Type("+++");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == 2; })) << s.Screen();
  s.Type("ATH\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == 3; })) << s.Screen();
  EXPECT_EQ(Rows(s.Screen(), "ATH"), 1) << s.Screen();
  ASSERT_TRUE(s.WaitFor("* OffLine *")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return stops() == 1; })) << s.ReadHomeFile("Quillon.log");

  // Alt-H during a call to a local board over plain TCP ends it at once and logs it once,
  // with its real length.
  InetdPeer local(s.home(), {TmuxSession::PeerPath("e2e_board")});
  ASSERT_GT(local.port(), 0);
  s.Type("ATDT raw:127.0.0.1:" + std::to_string(local.port()) + "\r");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  s.Type("hi\r");
  ASSERT_TRUE(s.WaitFor("You said: [hi]")) << s.Screen();
  s.Key("M-h");
  ASSERT_TRUE(s.WaitUntil([&] { return stops() == 2; }, 2000)) << s.ReadHomeFile("Quillon.log");
  ASSERT_TRUE(s.WaitFor("* OffLine *")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Disconnecting"), std::string::npos) << s.Screen();
  const std::string log = s.ReadHomeFile("Quillon.log");
  const std::string last = log.substr(log.rfind("ONLINE TIME: "));
  EXPECT_EQ(last.rfind("ONLINE TIME: 00:00:0", 0), 0u) << log;

  // Back in command mode, with nothing more in the log.
  const int oks = Rows(s.Screen(), "OK");
  s.Type("AT\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == oks + 1; })) << s.Screen();
  EXPECT_EQ(stops(), 2) << s.ReadHomeFile("Quillon.log");
  EXPECT_EQ(Count(s.ReadHomeFile("Quillon.log"), "ONLINE TIME: "), 2);

  // The capture file has every echoed key.
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit()) << s.Screen();
  const std::string capture = s.ReadHomeFile("QUILLON.CAP");
  EXPECT_NE(capture.find("ATI"), std::string::npos) << capture;
  EXPECT_NE(capture.find("ATDT 127.0.0.1:1"), std::string::npos) << capture;
}

// A program directory the user cannot write: the messages about it come at start-up, and
// the first command typed to the modem dials (a box popping up at the first byte from the
// line used to take its second key).
TEST(Line, ReadOnlyProgramDirectoryDialsAtTheFirstTry) {
  if (!HaveTelnetd())
    GTEST_SKIP() << "no /usr/sbin/telnetd: install inetutils-telnetd (scripts/install-deps)";
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  {
    SessionOptions o;
    o.home = home;
    o.args = {"/O"};
    o.keepHome = true;
    TmuxSession first(o);
    ASSERT_TRUE(first.WaitFor("2.0")) << first.Screen();
    first.Key("Enter");
    ASSERT_TRUE(first.WaitFor(" Menu: F10")) << first.Screen();
    first.Signal(SIGTERM);
    ASSERT_TRUE(first.WaitExit()) << first.Screen();
  }
  const std::string board = WriteScript(home + "board.sh",
                                        "echo 'WELCOME to the test board'\n"
                                        "while read line; do echo \"GOT:$line\"; done\n");
  InetdPeer telnetd(home, {"/usr/sbin/telnetd", "-h", "-E", board});
  ASSERT_GT(telnetd.port(), 0);
  SessionOptions o;
  o.home = home;
  o.keepHome = true;
  if (geteuid() == 0) {
    // Root writes anywhere: run as nobody, for whom the directory is read-only.
    o.runner = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    chmod(home.c_str(), 0755);
  } else {
    chmod(home.c_str(), 0555);
  }
  {
    TmuxSession s(o);
    // Whatever start-up has to say, it says before the greeting.
    ASSERT_TRUE(s.WaitUntil([&] {
      const std::string screen = s.Screen();
      if (screen.find("Press [ANY KEY]") == std::string::npos) return false;
      if (screen.find("2.0") != std::string::npos) return true;
      s.Key("Enter");  // an error box
      return false;
    })) << s.Screen();
    s.Key("Enter");
    ASSERT_TRUE(s.WaitFor(" Menu: F10")) << s.Screen();
    s.Type("ATDT 127.0.0.1:" + std::to_string(telnetd.port()) + "\r");
    ASSERT_TRUE(s.WaitFor("WELCOME to the test board")) << s.Screen();
    s.Type("hello\r");
    ASSERT_TRUE(s.WaitFor("GOT:hello")) << s.Screen();
    EXPECT_EQ(s.Screen().find("(ERROR)"), std::string::npos) << s.Screen();
  }
  chmod(home.c_str(), 0700);
}

// A modem told to ignore DTR (AT&D0) gets the Hangup string "~~~+++~~~ATH|" after three
// pulses: its pauses are quiet time on the line, so "+++" meets the guard times, and the
// hang-up ends with the call.
TEST(Line, HangupStringReachesAModemThatIgnoresDtr) {
  TmuxSession s(SessionOptions{});
  InetdPeer local(s.home(), {TmuxSession::PeerPath("e2e_board")});
  ASSERT_GT(local.port(), 0);
  ASSERT_TRUE(s.WaitFor("2.0")) << s.Screen();
  s.Key("Enter");
  s.Type("AT&D0\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == 1; })) << s.Screen();
  s.Type("ATDT raw:127.0.0.1:" + std::to_string(local.port()) + "\r");
  ASSERT_TRUE(s.WaitFor("Welcome to the Quillon test board")) << s.Screen();
  s.Key("M-h");
  ASSERT_TRUE(s.WaitFor("Disconnecting")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "ATH") == 1; }, 15000)) << s.Screen();
  ASSERT_TRUE(s.WaitFor("* OffLine *")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("Disconnecting") == std::string::npos; }))
      << s.Screen();
  EXPECT_EQ(Count(s.ReadHomeFile("Quillon.log"), "STOP: "), 1) << s.ReadHomeFile("Quillon.log");
}

TEST(Line, KeysTypedOneByOneShowOnce) {
  TmuxSession s(SessionOptions{});
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  const std::string command = "ATI0";
  for (std::size_t i = 1; i <= command.size(); ++i) {
    s.TypeKeyByKey(command.substr(i - 1, 1));
    ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), command.substr(0, i)) == 1; }))
        << s.Screen();
  }
  s.TypeKeyByKey("\r");
  ASSERT_TRUE(s.WaitFor("Quillon virtual modem")) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "OK") == 1; })) << s.Screen();
  EXPECT_EQ(Rows(s.Screen(), command), 1) << s.Screen();
}

// The stamp peer's log: for each read, when it came (ms) and its bytes.
struct Arrival {
  long ms;
  std::string bytes;
};
std::vector<Arrival> Arrivals(const std::string& text) {
  std::vector<Arrival> out;
  std::istringstream in(text);
  long ms;
  std::string hex;
  while (in >> ms >> hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    out.push_back({ms, bytes});
  }
  return out;
}
// When the first byte of `text` came, in the bytes of all reads one after the other (a
// read may bring part of a word); -1 if it has not come.
long ArrivedAt(const std::vector<Arrival>& all, const std::string& text) {
  std::string stream;
  std::vector<long> at;
  for (const Arrival& a : all) {
    stream += a.bytes;
    at.insert(at.end(), a.bytes.size(), a.ms);
  }
  const std::size_t found = stream.find(text);
  return found == std::string::npos ? -1 : at[found];
}

// "~" is a pause between the bytes on the wire: what comes before it leaves first.
TEST(Line, PausesHappenOnTheWire) {
  const TempDir homeDir("e2e");
  const std::string home = homeDir.dir();
  {
    // A first start makes the configuration and key files of a new home.
    SessionOptions o;
    o.home = home;
    o.args = {"/O"};
    o.keepHome = true;
    TmuxSession first(o);
    ASSERT_TRUE(first.PastGreeting()) << first.Screen();
    ASSERT_TRUE(first.WaitFor(" Menu: F10")) << first.Screen();
    first.Signal(SIGTERM);
    ASSERT_TRUE(first.WaitExit()) << first.Screen();
  }
  {
    // An init string with two pauses, a key with one.
    std::fstream cfg(home + "Quillon.cfg", std::ios::in | std::ios::out | std::ios::binary);
    const std::string init = "ATZ|~~ATE0|";
    cfg.seekp(502);
    cfg.put(static_cast<char>(init.size()));
    cfg.write(init.data(), static_cast<std::streamsize>(init.size()));
    std::ofstream(home + "QUILLON.KEY", std::ios::app) << "F2      X~Y\r\n";
  }
  SessionOptions o;
  o.home = home;
  o.args = {"/PORT:1"};
  o.env["QUILLON_COM1"] = "exec:" + TmuxSession::PeerPath("stamp") + " " + home + "stamps";
  TmuxSession s(o);
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] {
    return ArrivedAt(Arrivals(s.ReadHomeFile("stamps")), "ATE0\r") >= 0;
  })) << s.ReadHomeFile("stamps");
  ASSERT_TRUE(s.WaitFor("OK")) << s.Screen();
  s.Key("F2");
  ASSERT_TRUE(s.WaitUntil([&] { return ArrivedAt(Arrivals(s.ReadHomeFile("stamps")), "Y") >= 0; }))
      << s.ReadHomeFile("stamps");

  const std::vector<Arrival> all = Arrivals(s.ReadHomeFile("stamps"));
  struct Gap {
    const char* what;
    std::string before, after;
    long atLeastMs;  // the pauses take 330 ms each; some slack for a busy machine
  };
  const Gap gaps[] = {{"init string", "ATZ\r", "ATE0\r", 500}, {"key X~Y", "X", "Y", 200}};
  for (const Gap& g : gaps) {
    const long before = ArrivedAt(all, g.before), after = ArrivedAt(all, g.after);
    ASSERT_GE(before, 0) << g.what << "\n" << s.ReadHomeFile("stamps");
    EXPECT_GE(after - before, g.atLeastMs) << g.what << "\n" << s.ReadHomeFile("stamps");
  }
}

// An ssh call through the system's ssh to the system's sshd on 127.0.0.1, with a key made
// here: the remote shell echoes, Enter ends a line, lines start in column 1, and the
// remote side sees the terminal type and size of the emulation.
TEST(Line, SshCallIsUsable) {
  if (!SshSetup::Available())
    GTEST_SKIP() << "no sshd: install openssh-server and openssh-client (scripts/install-deps)";
  SshCall call(true);  // ssh asks about the new host key, as it would a new user
  ASSERT_TRUE(call.ssh.ok);
  ASSERT_GT(call.sshd.port(), 0);
  TmuxSession& s = call.s;
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();
  s.Type("ATDT " + call.Address() + "\r");
  ASSERT_TRUE(s.WaitFor("CONNECT")) << s.Screen();
  // Its question reads as on any terminal, and the answer is echoed as typed.
  ASSERT_TRUE(s.WaitFor("Are you sure you want to continue connecting")) << s.Screen();
  EXPECT_NE(s.Screen().find("\nThe authenticity of host '[127.0.0.1]:"), std::string::npos)
      << s.Screen();
  s.Type("yes\r");
  ASSERT_TRUE(s.WaitFor("(yes/no/[fingerprint])? yes\n")) << s.Screen();
  // The shell's prompt.
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "#") + Rows(s.Screen(), "$") == 1; }))
      << s.Screen();
  struct Exchange {
    std::string typed, shown;
  };
  const Exchange exchanges[] = {
      {"echo $((6*7))", "42"}, {"tput cols", "80"}, {"echo $TERM", "ansi"}, {"tput lines", "24"}};
  for (const Exchange& e : exchanges) {
    s.Type(e.typed + "\r");
    ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), e.shown) == 1; })) << e.typed << "\n"
                                                                             << s.Screen();
    // The remote shell's echo of the command.
    EXPECT_NE(s.Screen().find(e.typed), std::string::npos) << s.Screen();
  }
  s.Type("exit\r");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
  // ssh's own messages read as on any terminal, each on a row of its own.
  s.Type("ATDT " + call.ssh.Address(1) + "\r");
  ASSERT_TRUE(s.WaitUntil([&] {
    return Rows(s.Screen(), "ssh: connect to host 127.0.0.1 port 1: Connection refused") == 1;
  })) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "NO CARRIER") == 1; })) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
