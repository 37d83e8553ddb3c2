/*
 * Runs real programs through PosixChildRunner in both of its ways: Run, which returns once the
 * child has ended, and Start, which hands back a child that the test must keep serving through the
 * hub until it ends. A failure to start shows in dosError, while exitCode tells how a started
 * child ended. Tests that give the child a line make a socket pair, pass one end as lineFd and
 * read the other with Drain. The fixture shares one hub between the runner and the poll source a
 * test may add.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/io_hub.h"
#include "platform/posix_child_runner.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

ChildRequest Req(std::vector<std::string> argv, std::string workDir = "", int lineFd = -1) {
  ChildRequest r;
  r.argv = std::move(argv);
  r.workDir = std::move(workDir);
  r.lineFd = lineFd;
  return r;
}

class ChildRunnerTest : public testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the text is written before the
  // permissions change. The given perms replace the old ones: owner_read alone gives mode 0400.
  std::string MakeFile(const std::string& name, const std::string& text, fs::perms perms) {
    const std::string path = dir_ + name;
    std::ofstream(path) << text;
    fs::permissions(path, perms);
    return path;
  }

  // Everything the other end of a line has received until the child closed it.
  static std::string Drain(int fd) {
    // The read returns 0 only when no process holds the other end any more. The caller must close
    // its own copy of that end first, or this blocks for good.
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  SystemClock clock_;
  IoHub hub_;
  // Takes a reference to hub_, so it must stay declared below it: members are built in this order
  // and destroyed in reverse.
  PosixChildRunner runner_{hub_, nullptr};
  TempDir tmp_{"child"};
  // Read from tmp_, so it must come after it. Tests append names directly, which needs a path
  // ending in a slash.
  const std::string dir_ = tmp_.dir();
};

TEST_F(ChildRunnerTest, ReportsTheExitCode) {
  const ChildResult r = runner_.Run(Req({"sh", "-c", "exit 7"}));
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 7);
}

TEST_F(ChildRunnerTest, KilledChildGivesShellStyleCode) {
  // The shell puts its own process id in place of $$, so it kills itself; SIGTERM is 15, which
  // gives 143.
  const ChildResult r = runner_.Run(Req({"sh", "-c", "kill -TERM $$"}));
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 128 + SIGTERM);
}

TEST_F(ChildRunnerTest, StartFailuresAsDosCodes) {
  const std::string plain = MakeFile("plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read);
  const std::string junk =
      MakeFile("junk", "no program, no #! line\n", fs::perms::owner_read | fs::perms::owner_exec);
  // The numbers are DOS error codes: 2 file not found, 3 path not found, 5 access denied, 11 bad
  // format. In the last row the program exists and only the work directory is missing, so the two
  // causes must be told apart.
  const struct {
    ChildRequest request;
    int dosError;
  } cases[] = {
      {Req({"quillon-no-such-program"}), 2},
      {Req({dir_ + "missing"}), 2},
      {Req({}), 2},
      {Req({plain}), 5},  // not executable
      {Req({dir_}), 5},   // a directory
      {Req({junk}), 11},  // executable, but not a program: no shell tries it
      {Req({"true"}, dir_ + "nowhere"), 3},
  };
  for (const auto& c : cases) {
    const ChildResult r = runner_.Run(c.request);
    // The request without arguments has no first element to print.
    EXPECT_EQ(r.dosError, c.dosError) << (c.request.argv.empty() ? "" : c.request.argv[0]);
  }
}

TEST_F(ChildRunnerTest, NotExecutableFoundInPathIsAccessDenied) {
  MakeFile("quillon-test-tool", "#!/bin/sh\n", fs::perms::owner_read);
  const char* old = std::getenv("PATH");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  // With the directory in front, the search does meet the file; the result must then be 5, not the
  // 2 of a name found nowhere.
  setenv("PATH", (dir_ + ":" + saved).c_str(), 1);
  const ChildResult r = runner_.Run(Req({"quillon-test-tool"}));
  // Restored before the check, so the changed path does not reach later tests.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(r.dosError, 5);
}

TEST_F(ChildRunnerTest, RunsInTheWorkDirWithTheLineAsStandardOutput) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  const ChildResult r = runner_.Run(Req({"pwd"}, dir_, sv[1]));
  close(sv[1]);
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 0);
  // canonical resolves symbolic links and drops the trailing slash, which matches the path pwd
  // prints.
  EXPECT_EQ(Drain(sv[0]), fs::canonical(dir_).string() + "\n");
  close(sv[0]);
}

// The line's other end writes only when the hub serves it, so the child ends only if the
// hub keeps running while the runner waits.
class LinePeer final : public PollSource {
 public:
  explicit LinePeer(int fd) : fd_(fd) {}
  int AddPollFds(std::vector<pollfd>&) override { return 0; }
  void OnPoll(const pollfd*, int) override {}
  void OnTick() override {
    // Set once all five bytes are out, so later ticks send nothing; after a failed write the next
    // tick tries again.
    if (!sent_) sent_ = write(fd_, "hello", 5) == 5;
  }

 private:
  int fd_;
  bool sent_ = false;
};

TEST_F(ChildRunnerTest, LineIsStandardInputAndTheHubRunsMeanwhile) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  LinePeer peer(sv[0]);
  // The hub keeps a pointer to this local object, so it has to be removed before the test returns.
  hub_.Add(&peer);
  // head stops after five bytes without waiting for end of file, and its output goes back over the
  // same line.
  const ChildResult r = runner_.Run(Req({"head", "-c", "5"}, "", sv[1]));
  hub_.Remove(&peer);
  close(sv[1]);
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Drain(sv[0]), "hello");
  close(sv[0]);
}

TEST_F(ChildRunnerTest, ChildGetsDefaultInterruptHandling) {
  // The parent ignores SIGINT while the child runs; the child must not inherit that.
  const ChildResult r = runner_.Run(Req({"sh", "-c", "kill -INT $$; exit 3"}));
  // With an inherited ignore the signal would do nothing and the shell would go on to exit 3.
  EXPECT_EQ(r.exitCode, 128 + SIGINT);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// A started child: waits in the hub until it has ended (or ten seconds have passed).
bool WaitEnded(IoHub& hub, WatchedChild& child, std::string* output = nullptr) {
  for (int i = 0; i < 100 && child.Running(); ++i) {
    hub.Poll(100);
    if (output) *output += child.TakeOutput();
  }
  // Picks up what came in together with the end, or everything if the child had ended before the
  // first round.
  if (output) *output += child.TakeOutput();
  return !child.Running();
}

TEST_F(ChildRunnerTest, StartedChildHasAPseudoTerminalOfOursForItsErrorsAndTerminal) {
  int line[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
  ChildResult started;
  auto child = runner_.Start(Req({"sh", "-c",
                                  "printf 'a\\033]0;T\\007b\\n' >&2; [ -t 2 ] && echo tty >&2; "
                                  "echo ctty >/dev/tty; echo out; exit 3"},
                                 "", line[1]),
                             started);
  // From here our process no longer holds the child's end, so the Drain below can reach end of
  // file.
  close(line[1]);
  ASSERT_TRUE(child) << started.dosError;
  std::string said;
  ASSERT_TRUE(WaitEnded(hub_, *child, &said));
  EXPECT_EQ(child->Result().exitCode, 3);
  // Its bytes as it wrote them (the pseudo-terminal adds CR before LF), nothing of it on
  // the line but its standard output.
  EXPECT_NE(said.find("a\x1b]0;T\x07"
                      "b\r\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("tty\r\n"), std::string::npos) << said;
  EXPECT_NE(said.find("ctty\r\n"), std::string::npos) << said;
  // The socket does no newline translation, so this LF stays bare, unlike those from the
  // pseudo-terminal.
  EXPECT_EQ(Drain(line[0]), "out\n");
  close(line[0]);
}

TEST_F(ChildRunnerTest, StopEndsAStartedChildEvenWhenItIgnoresTheRequest) {
  ChildResult started;
  auto child = runner_.Start(
      Req({"sh", "-c", "trap '' TERM; echo ready >&2; while :; do sleep 1; done"}), started);
  ASSERT_TRUE(child);
  std::string said;
  // The word ready is printed after the trap is set. Stopping earlier could end the shell by plain
  // SIGTERM and prove nothing.
  for (int i = 0; i < 100 && said.find("ready") == std::string::npos; ++i) {
    hub_.Poll(100);
    said += child->TakeOutput();
  }
  ASSERT_NE(said.find("ready"), std::string::npos);
  EXPECT_TRUE(child->Running());
  child->Stop();
  ASSERT_TRUE(WaitEnded(hub_, *child));
  // 9 is SIGKILL, which a process cannot ignore.
  EXPECT_EQ(child->Result().exitCode, 128 + 9);
}

TEST_F(ChildRunnerTest, StartedChildCountsWhatItReads) {
  int line[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
  ChildResult started;
  // exec makes cat take the place of the shell, so the process being counted is the one that
  // reads.
  auto child = runner_.Start(Req({"sh", "-c", "exec cat >/dev/null"}, "", line[1]), started);
  close(line[1]);
  ASSERT_TRUE(child);
  const std::string data(100000, 'd');
  // A blocking write: it finishes even when the socket buffer is smaller than the data, because
  // the child is already reading.
  ASSERT_EQ(write(line[0], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  bool counted = false;
  for (int i = 0; i < 100 && !counted; ++i) {
    counted = child->BytesRead() >= data.size();
    if (!counted) hub_.Poll(100);
  }
  EXPECT_TRUE(counted) << child->BytesRead();
  // Gives cat its end of file, on which it exits with 0.
  close(line[0]);
  ASSERT_TRUE(WaitEnded(hub_, *child));
  EXPECT_EQ(child->Result().exitCode, 0);
}

TEST_F(ChildRunnerTest, StartFailuresGiveNoChild) {
  ChildResult started;
  // A failed start returns an empty pointer and leaves the reason in the second argument, with the
  // same codes as Run.
  EXPECT_FALSE(runner_.Start(Req({"/no/such/program"}), started));
  EXPECT_EQ(started.dosError, 2);
  EXPECT_FALSE(runner_.Start(Req({"sh"}, "/no/such/dir"), started));
  EXPECT_EQ(started.dosError, 3);
}

}  // namespace
}  // namespace quillon
