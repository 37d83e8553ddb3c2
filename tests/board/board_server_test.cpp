// The demo board as a telnet server on 127.0.0.1: the system's telnet client calls it, and
// callers that flood it with random bytes or vanish in the middle of a download leave it
// answering the next call.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <memory>
#include <random>

#include "board_caller.h"

namespace quillon::board_test {
namespace {

TEST(BoardServer, SystemTelnetClientNegotiatesAndReads) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "telnet not installed";
  BoardProcess board;
  ASSERT_TRUE(board.Listen({"--calls", "1"}));
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("TERM", "ansi", 1);
    alarm(60);
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(board.port).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Caller telnet(master);
  // The terminal type came by telnet, so the board does not ask for it. A person at a
  // terminal without IEMSI goes on past the login request with Enter.
  ASSERT_TRUE(telnet.Expect("Quillon demo board")) << telnet.got;
  ASSERT_TRUE(telnet.Expect("Press Enter if your terminal does not log in by IEMSI.\r\n"))
      << telnet.got;
  ASSERT_TRUE(telnet.Expect("**EMSI_IRQ8E08")) << telnet.got;
  // Enter once the client has its terminal in character mode: the switch flushes what was
  // typed before it.
  ASSERT_TRUE(WaitUntil([&] {
    termios t{};
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0;
  })) << telnet.got;
  ASSERT_TRUE(telnet.Send("\r")) << telnet.got;
  ASSERT_TRUE(telnet.Expect("Press any key to continue")) << telnet.got;
  EXPECT_EQ(telnet.got.find("[A]: "), std::string::npos) << telnet.got;
  ASSERT_TRUE(telnet.Send(" ") && telnet.Expect("What is your name? ")) << telnet.got;
  // Typed text comes back once: the board echoes, the client does not.
  ASSERT_TRUE(telnet.Send("Tess\r") && telnet.Expect("Tess\r\n")) << telnet.got;
  ASSERT_TRUE(telnet.Expect("Hello, Tess!")) << telnet.got;
  EXPECT_EQ(telnet.got.find("TessTess"), std::string::npos);
  ASSERT_TRUE(telnet.Send("g") && telnet.Expect("Thanks for calling, Tess. Goodbye!"))
      << telnet.got;
  int status = 0;
  ASSERT_TRUE(board.WaitExit(status)) << board.log();
  EXPECT_NE(board.log().find("call 1: terminal type ANSI\n"), std::string::npos) << board.log();
  EXPECT_NE(board.log().find("call 1: ended: goodbye\n"), std::string::npos) << board.log();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Sends bytes while reading what comes back, so neither side waits on the other; stops
// when the board hangs up.
void Flood(Caller& c, const std::string& bytes) {
  std::size_t sent = 0;
  fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
  const std::int64_t until = NowMs() + 30000;
  while (sent < bytes.size() && NowMs() < until) {
    pollfd p{c.fd, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    if (p.revents & POLLIN) {
      char buf[65536];
      const ssize_t n = read(c.fd, buf, sizeof buf);
      if (n == 0) return;
    }
    if (p.revents & (POLLERR | POLLHUP)) return;
    if (p.revents & POLLOUT) {
      const ssize_t n = send(c.fd, bytes.data() + sent,
                             std::min<std::size_t>(bytes.size() - sent, 4096), MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) return;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  }
}

TEST(BoardServer, RandomStreamAndVanishedDownloadLeaveItAnswering) {
  BoardProcess board;
  ASSERT_TRUE(board.Listen({"--calls", "3"}));
  {
    Caller noise(Caller::Dial(board.port));
    ASSERT_GE(noise.fd, 0);
    ASSERT_TRUE(noise.Expect("**EMSI_IRQ8E08\r"));
    // No Goodbye key in it, so the board has to take the whole megabyte.
    std::mt19937 rng(19);
    std::string bytes(1 << 20, '\0');
    for (char& b : bytes) {
      do b = static_cast<char>(rng());
      while (b == 'G' || b == 'g');
    }
    Flood(noise, bytes);
    // The board reads all of it before it sees the end of the call.
    shutdown(noise.fd, SHUT_WR);
    ASSERT_TRUE(noise.ExpectEnd(30000));
  }
  const bool haveSz = access("/usr/bin/sz", X_OK) == 0;
  if (haveSz) {
    Caller vanish(Caller::Dial(board.port));
    ASSERT_TRUE(vanish.ToMainMenu("Vic")) << vanish.got;
    ASSERT_TRUE(vanish.Send("F") && vanish.Expect("D = download both")) << vanish.got;
    ASSERT_TRUE(vanish.Send("D") && vanish.Expect("**\x18"
                                                  "B00"))
        << vanish.got;
    vanish.Hang();  // in the middle of the download
  } else {
    Caller none(Caller::Dial(board.port));
  }
  Caller next(Caller::Dial(board.port));
  ASSERT_TRUE(next.ToMainMenu("Nell")) << next.got << board.log();
  ASSERT_TRUE(next.Send("G") && next.Expect("Goodbye!") && next.ExpectEnd());
  int status = 0;
  ASSERT_TRUE(board.WaitExit(status)) << board.log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = board.log();
  // Every call's process ended normally, and took its scratch directory with it.
  EXPECT_EQ(log.find("signal"), std::string::npos) << log;
  std::size_t ends = 0;
  for (std::size_t at = 0;
       (at = log.find("call process ended, status 0\n", at)) != std::string::npos; ++at)
    ++ends;
  EXPECT_EQ(ends, 3u) << log;
  EXPECT_NE(log.find("call 1: ended: caller gone\n"), std::string::npos) << log;
  if (haveSz) {
    EXPECT_NE(log.find("call 2: download failed\n"), std::string::npos) << log;
  }
  EXPECT_NE(log.find("call 3: ended: goodbye\n"), std::string::npos) << log;
  EXPECT_EQ(board.ScratchEntries(), 0);
}

// Callers that connect and say nothing hold the board's four lines only until the login
// time is up; then each is told and hung up, and the next caller gets in.
TEST(BoardServer, SilentCallersAreHungUpAfterTheLoginTime) {
  BoardProcess board;
  ASSERT_TRUE(board.Listen({"--login-time", "6"}));
  std::vector<std::unique_ptr<Caller>> silent;
  for (int i = 0; i < 4; ++i) {
    silent.push_back(std::make_unique<Caller>(Caller::Dial(board.port)));
    ASSERT_TRUE(silent.back()->Expect("**EMSI_IRQ8E08\r")) << i;
  }
  {
    Caller fifth(Caller::Dial(board.port));
    ASSERT_TRUE(fifth.Expect("busy")) << fifth.got;
  }
  for (auto& c : silent) {
    ASSERT_TRUE(c->Expect("No login within 6 seconds. Goodbye.")) << c->got;
    ASSERT_TRUE(c->ExpectEnd()) << c->got;
  }
  // The hung-up calls' processes are gone once the board answers anew.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string log = board.log();
    std::size_t n = 0;
    for (std::size_t at = 0; (at = log.find("call process ended", at)) != std::string::npos; ++at)
      ++n;
    return n == 4;
  })) << board.log();
  Caller next(Caller::Dial(board.port));
  ASSERT_TRUE(next.ToMainMenu("Nell")) << next.got << board.log();
  ASSERT_TRUE(next.Send("G") && next.Expect("Goodbye!") && next.ExpectEnd());
  const std::string log = board.log();
  for (int i = 1; i <= 4; ++i)
    EXPECT_NE(log.find("call " + std::to_string(i) + ": ended: no login in time\n"),
              std::string::npos)
        << log;
  EXPECT_NE(log.find("call 5: ended: goodbye\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace quillon::board_test
