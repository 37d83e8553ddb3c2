/*
 * Starts real programs behind an ExecBackend, which presents them like a caller on a serial port:
 * the carrier is up while the program runs, and dropping DTR hangs up on it. PollUntil plays the
 * part of the hub and collects what the program sends, so output and the end of a program are
 * noticed only while a test polls. The last test instead takes the line's descriptor out of the
 * backend, uses it directly and then gives it back.
 */
#include "platform/exec_backend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "peer_path.h"
#include "temp_dir.h"

namespace quillon {
namespace {

// Polls the backend as the IoHub would, until done() or a generous deadline.
bool PollUntil(ExecBackend& b, std::vector<std::uint8_t>& in, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Built anew each round, because the backend may offer a descriptor in one round and none in
    // the next.
    std::vector<pollfd> fds;
    const int n = b.AddPollFds(fds);
    ::poll(fds.data(), fds.size(), 50);
    // With no descriptor the vector is empty and must not be indexed; the poll above then just
    // waits 50 ms.
    if (n > 0 && fds[0].revents) b.OnPoll(fds.data(), n, in);
    b.OnTick(in);
  }
  return true;
}

std::string Text(const std::vector<std::uint8_t>& in) { return std::string(in.begin(), in.end()); }

bool Contains(const std::vector<std::uint8_t>& in, const std::string& s) {
  return Text(in).find(s) != std::string::npos;
}

// Signal 0 only asks whether the process exists. An ended child that has not been reaped still
// does, so ESRCH also proves the reaping.
bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST(SplitCommandLine, Table) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  };
  // Quotes may start and end inside a word, so x"y z"w is one argument. An empty pair still gives
  // an argument, and an open quote runs to the end of the text.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"sz -b file", {"sz", "-b", "file"}},
      {"  a\t b  ", {"a", "b"}},
      {"\"my board\" -n 1", {"my board", "-n", "1"}},
      {"x\"y z\"w", {"xy zw"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"open quote rest", {"open quote rest"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text;
}

TEST(ExecBackend, BannerEchoAndLastWordsBeforeTheCarrierFalls) {
  ExecBackend b(PeerPath("port_echo") + " 5");
  ASSERT_TRUE(b.Open());
  std::vector<std::uint8_t> in;
  ASSERT_TRUE(PollUntil(b, in, [&] { return Contains(in, "\r\n"); }));
  // The program prints its own process id, so pid() must be that of the program itself and not of
  // a shell around it.
  EXPECT_EQ(Text(in), "port_echo " + std::to_string(b.pid()) + "\r\n");
  EXPECT_TRUE(b.Carrier());

  in.clear();
  b.Write(reinterpret_cast<const std::uint8_t*>("hello"), 5);
  b.Flush();
  // The final words must already be in the input when the carrier falls, or they would be lost to
  // a reader that stops there.
  ASSERT_TRUE(PollUntil(b, in, [&] { return !b.Carrier(); }));
  EXPECT_EQ(Text(in), "hellodone\r\n");
}

TEST(ExecBackend, DtrDropHangsUpAndReaps) {
  ExecBackend b(PeerPath("port_echo"));
  ASSERT_TRUE(b.Open());
  std::vector<std::uint8_t> in;
  ASSERT_TRUE(PollUntil(b, in, [&] { return Contains(in, "\r\n"); }));
  // Kept from before the hang-up, to check on the process afterwards.
  const pid_t pid = b.pid();
  b.SetDtr(false);
  // The carrier falls at once, without a poll; the process itself ends and is reaped during the
  // polling below.
  EXPECT_FALSE(b.Carrier());
  EXPECT_EQ(b.ChildLineFd(), -1);
  EXPECT_TRUE(PollUntil(b, in, [&] { return Gone(pid); }));
}

TEST(ExecBackend, CloseLeavesItRunningAndOpenTakesItBack) {
  ExecBackend b(PeerPath("port_echo"));
  ASSERT_TRUE(b.Open());
  const pid_t pid = b.pid();
  b.Close();
  EXPECT_FALSE(Gone(pid));
  ASSERT_TRUE(b.Open());
  // The same process id shows that the second Open took up the running program and did not start
  // another.
  EXPECT_EQ(b.pid(), pid);
  EXPECT_TRUE(b.Carrier());
}

TEST(ExecBackend, RunsInItsWorkingDirectory) {
  TempDir tmp{"exec"};
  const std::string dir = tmp.dir();
  ExecBackend b("pwd", dir);
  ASSERT_TRUE(b.Open());
  std::vector<std::uint8_t> in;
  ASSERT_TRUE(PollUntil(b, in, [&] { return !b.Carrier(); }));
  EXPECT_EQ(Text(in), std::filesystem::canonical(dir).string() + "\n");
}

TEST(ExecBackend, NothingToStart) {
  for (const char* command : {"", "  ", "/nonexistent/quillon-board", "quillon-no-such-program"}) {
    ExecBackend b(command);
    EXPECT_FALSE(b.Open()) << command;
    EXPECT_FALSE(b.Carrier());
  }
  // The program exists here; the missing working directory alone makes Open fail.
  ExecBackend b("pwd", "/nonexistent/dir");
  EXPECT_FALSE(b.Open());
}

TEST(ExecBackend, ChildLineCarriesTheStreamWhileThisSideStaysOff) {
  ExecBackend b(PeerPath("port_echo"));
  ASSERT_TRUE(b.Open());
  std::vector<std::uint8_t> in;
  ASSERT_TRUE(PollUntil(b, in, [&] { return Contains(in, "\r\n"); }));
  const int fd = b.ChildLineFd();
  ASSERT_GE(fd, 0);
  std::vector<pollfd> fds;
  // While the descriptor is lent out the backend offers nothing to poll, so it does not take bytes
  // meant for the other reader.
  EXPECT_EQ(b.AddPollFds(fds), 0);

  ASSERT_EQ(write(fd, "xyz", 3), 3);
  std::string back;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The echo may come back in pieces, so reading goes on until three bytes are there or the time
  // is up.
  while (back.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 50);
    char buf[16];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) back.append(buf, n);
  }
  EXPECT_EQ(back, "xyz");

  b.EndChildLine();
  // The backend polls its line again once the loan has ended.
  EXPECT_EQ(b.AddPollFds(fds), 1);
}

}  // namespace
}  // namespace quillon
