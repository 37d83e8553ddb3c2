#include "platform/port_fossil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "peer_path.h"

namespace quillon {
namespace {

// A backend whose descriptor is a pipe kept readable; what it "receives" is `feed`.
class FakeBackend final : public PortBackend {
 public:
  FakeBackend() {
    if (pipe(pipe_) == 0) (void)!write(pipe_[1], "x", 1);
  }
  ~FakeBackend() override {
    close(pipe_[0]);
    close(pipe_[1]);
  }
  bool Open() override {
    ++opens;
    return openWorks;
  }
  void Close() override { ++closes; }
  int AddPollFds(std::vector<pollfd>& fds) override {
    fds.push_back({pipe_[0], POLLIN, 0});
    lastEvents = POLLIN;
    return 1;
  }
  void OnPoll(const pollfd* fds, int, std::vector<std::uint8_t>& in) override {
    ++polls;
    lastEvents = fds[0].events;
    if (!(fds[0].events & POLLIN)) return;
    in.insert(in.end(), feed.begin(), feed.end());
    feed.clear();
  }
  void Write(const std::uint8_t* data, std::size_t n) override {
    queued.append(data, data + n);
    if (dropOnWrite) carrier = false;
  }
  void Flush() override {
    sent += queued;
    queued.clear();
  }
  bool Carrier() override { return carrier; }
  void SetLine(std::uint8_t b) override { lineByte = b; }
  void SetDtr(bool raise) override {
    dtr = raise;
    if (!raise) carrier = false;  // a modem that hangs up on a DTR drop
    sentAtDtr = sent;
  }
  void FlowControl(std::uint8_t b) override { flowByte = b; }
  void Break(bool on) override { breaking = on; }
  void PurgeOutput() override { queued.clear(); }
  void PurgeInput() override { ++inputPurges; }
  int ChildLineFd() override { return pipe_[1]; }
  void EndChildLine() override { ++childLineEnds; }

  std::string feed, queued, sent, sentAtDtr;
  bool openWorks = true, carrier = true, dtr = false, breaking = false, dropOnWrite = false;
  int opens = 0, closes = 0, polls = 0, inputPurges = 0, childLineEnds = 0;
  short lastEvents = 0;
  std::uint8_t lineByte = 0, flowByte = 0;

 private:
  int pipe_[2] = {-1, -1};
};

PortMap::GetEnv Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

struct FakeLine {
  SystemClock clock;
  IoHub hub;
  FakeBackend* backend = nullptr;
  bool nextOpenWorks = true;
  int made = 0;
  PortFossil fossil{hub, PortMap("/nonexistent/", Env({})), [this](const PortSpec& spec) {
                      ++made;
                      if (spec.kind == PortKind::None) return std::unique_ptr<PortBackend>();
                      auto b = std::make_unique<FakeBackend>();
                      b->openWorks = nextOpenWorks;
                      backend = b.get();
                      return std::unique_ptr<PortBackend>(std::move(b));
                    }};
};

constexpr int kCom2 = 1;  // the modem port out of the box

TEST(PortFossil, PortsWithoutBackendGiveNoSignature) {
  FakeLine line;
  for (int port : {0, 2, 255, 256, -1, 100000}) {
    EXPECT_NE(line.fossil.Init(port), kFossilSignature) << port;
    EXPECT_FALSE(line.fossil.CharReady(port));
    EXPECT_FALSE(line.fossil.Carrier(port));
    EXPECT_EQ(line.fossil.Receive(port), 0);
    line.fossil.Send(port, 'x');
    line.fossil.SetDtr(port, true);
    EXPECT_EQ(line.fossil.ChildLineFd(port), -1);
    line.fossil.Deinit(port);
  }
  EXPECT_EQ(line.fossil.Init(kCom2), kFossilSignature);
}

TEST(PortFossil, BackendThatCannotOpenIsNoDriverAndIsMadeAfresh) {
  FakeLine line;
  line.nextOpenWorks = false;
  EXPECT_NE(line.fossil.Init(kCom2), kFossilSignature);
  line.nextOpenWorks = true;
  EXPECT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  EXPECT_EQ(line.made, 2);
}

TEST(PortFossil, DeinitClosesButKeepsTheBackend) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  EXPECT_EQ(line.fossil.Init(kCom2), kFossilSignature);  // already open
  EXPECT_EQ(line.backend->opens, 1);
  line.fossil.Send(kCom2, 'q');
  line.fossil.Deinit(kCom2);
  EXPECT_EQ(line.backend->closes, 1);
  EXPECT_EQ(line.backend->sent, "q");
  EXPECT_FALSE(line.fossil.Carrier(kCom2));
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  EXPECT_EQ(line.made, 1);
  EXPECT_EQ(line.backend->opens, 2);
}

TEST(PortFossil, ReceiveIsAnsweredFromMemoryWithOnePollPerBlock) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  line.backend->feed = "hello";
  std::string got;
  while (line.fossil.CharReady(kCom2)) got += static_cast<char>(line.fossil.Receive(kCom2));
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(line.backend->polls, 2);  // one that brought the block, one that found nothing
  EXPECT_EQ(line.fossil.Receive(kCom2), 0);
}

TEST(PortFossil, SentBytesGoOutAtOnce) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  line.fossil.Send(kCom2, 'a');
  EXPECT_EQ(line.backend->sent, "a");
  line.fossil.Send(kCom2, 'b');
  EXPECT_EQ(line.backend->sent, "ab");
  EXPECT_TRUE(line.fossil.OutputEmpty(kCom2));

  for (int i = 0; i < 5000; ++i) line.fossil.Send(kCom2, 'z');
  line.fossil.SetDtr(kCom2, false);  // a hang-up sends what was typed first
  EXPECT_EQ(line.backend->sentAtDtr, "ab" + std::string(5000, 'z'));
  EXPECT_FALSE(line.backend->dtr);
}

// Carrier means a connection. Bytes without one (a modem's echo and result codes) never
// raise it; when the far side ends a call, what it said last is read before the drop
// shows; a drop of our own (DTR, a command to the modem) shows at once.
TEST(PortFossil, CarrierIsTheConnectionAndTheLastWordsComeFirst) {
  enum class End { FarSide, Dtr, Command };
  struct Case {
    const char* name;
    bool upBefore;
    End end;
    const char* words;      // arrive with the end of the call
    int carrierReadsUpFor;  // bytes read while the carrier still shows
  };
  const Case cases[] = {
      {"echo and results in command mode", false, End::FarSide, "ATI\r\r\nOK\r\n", 0},
      {"the board hangs up", true, End::FarSide, "Bye!\r\nNO CARRIER\r\n", 18},
      {"the far side ends without a word", true, End::FarSide, "", 0},
      {"hang-up by DTR", true, End::Dtr, "unread", 0},
      {"ATH to the modem", true, End::Command, "unread", 0},
  };
  for (const Case& c : cases) {
    FakeLine line;
    ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
    FakeBackend& b = *line.backend;
    b.carrier = c.upBefore;
    line.hub.Wait(0);
    EXPECT_EQ(line.fossil.Carrier(kCom2), c.upBefore) << c.name;
    b.feed = c.words;
    if (c.end == End::FarSide) b.carrier = false;
    line.hub.Wait(0);  // the words and the end of the call come in one poll
    if (c.end == End::Dtr) line.fossil.SetDtr(kCom2, false);
    if (c.end == End::Command) {
      b.dropOnWrite = true;
      line.fossil.Send(kCom2, '\r');
    }
    int readWhileUp = 0;
    std::string got;
    while (line.fossil.Carrier(kCom2) && line.fossil.CharReady(kCom2)) {
      // The bytes that keep the carrier up are known to be the call's last.
      EXPECT_EQ(line.fossil.CallEnding(kCom2), c.end == End::FarSide) << c.name;
      got += static_cast<char>(line.fossil.Receive(kCom2));
      ++readWhileUp;
    }
    EXPECT_FALSE(line.fossil.CallEnding(kCom2)) << c.name;
    EXPECT_EQ(readWhileUp, c.carrierReadsUpFor) << c.name << ": " << got;
    EXPECT_FALSE(line.fossil.Carrier(kCom2)) << c.name;
    // Whatever is left stays readable; the carrier does not come back for it.
    while (line.fossil.CharReady(kCom2)) got += static_cast<char>(line.fossil.Receive(kCom2));
    EXPECT_EQ(got, c.words) << c.name;
    EXPECT_FALSE(line.fossil.Carrier(kCom2)) << c.name;
  }
}

TEST(PortFossil, FullReceiveBufferLeavesTheRestWithThePeer) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  std::string expected(64 * 1024, '.');
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i * 7);
  line.backend->feed = expected;
  ASSERT_TRUE(line.fossil.CharReady(kCom2));
  EXPECT_EQ(line.fossil.Buffered(kCom2), expected.size());
  line.backend->feed = "abc";
  line.hub.Wait(0);
  EXPECT_EQ(line.fossil.Buffered(kCom2), expected.size());
  expected += "abc";

  std::string got;
  while (line.fossil.CharReady(kCom2)) {
    got += static_cast<char>(line.fossil.Receive(kCom2));
    if (got.size() == 1) line.hub.Wait(0);  // room again: the rest comes in
  }
  EXPECT_EQ(got, expected);
}

// While a child program has the line, the backend's descriptors carry its stream: a full
// receive buffer of ours must not hold them back.
TEST(PortFossil, AFullBufferDoesNotStopAChildsLine) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  line.backend->feed = std::string(64 * 1024, 'x');
  ASSERT_TRUE(line.fossil.CharReady(kCom2));
  const int polls = line.backend->polls;
  line.hub.Wait(0);
  EXPECT_EQ(line.backend->polls, polls);  // full: not read
  ASSERT_GE(line.fossil.ChildLineFd(kCom2), 0);
  line.hub.Wait(0);
  EXPECT_EQ(line.backend->polls, polls + 1);
  line.fossil.EndChildLine(kCom2);
  line.hub.Wait(0);
  EXPECT_EQ(line.backend->polls, polls + 1);
}

TEST(PortFossil, PurgeInputDropsWhatWasReceived) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  line.backend->feed = "junk";
  ASSERT_TRUE(line.fossil.CharReady(kCom2));
  line.fossil.PurgeInput(kCom2);
  EXPECT_EQ(line.fossil.Buffered(kCom2), 0u);
  EXPECT_FALSE(line.fossil.CharReady(kCom2));
  EXPECT_EQ(line.backend->inputPurges, 1);
}

TEST(PortFossil, LineControlGoesToTheBackend) {
  FakeLine line;
  ASSERT_EQ(line.fossil.Init(kCom2), kFossilSignature);
  FakeBackend& b = *line.backend;
  line.fossil.SetLine(kCom2, 0xA3);
  line.fossil.FlowControl(kCom2, 0xF2);
  line.fossil.Break(kCom2, true);
  line.fossil.SetDtr(kCom2, true);
  EXPECT_EQ(b.lineByte, 0xA3);
  EXPECT_EQ(b.flowByte, 0xF2);
  EXPECT_TRUE(b.breaking);
  EXPECT_TRUE(b.dtr);
  EXPECT_TRUE(line.fossil.Carrier(kCom2));
  b.carrier = false;
  EXPECT_FALSE(line.fossil.Carrier(kCom2));

  line.fossil.Send(kCom2, 'r');
  EXPECT_EQ(line.fossil.ChildLineFd(kCom2), b.ChildLineFd());
  EXPECT_EQ(b.sent, "r");  // the child gets a line with nothing of ours still queued
  line.fossil.EndChildLine(kCom2);
  EXPECT_EQ(b.childLineEnds, 1);
}

// A local program on COM3, through the environment as a user would set it up.
class ExecPort : public ::testing::Test {
 protected:
  static constexpr int kCom3 = 2;
  void Start(const std::string& args) {
    fossil_ = std::make_unique<PortFossil>(
        hub_, clock_,
        PortMap("/nonexistent/", Env({{"QUILLON_COM3", "exec:" + PeerPath("port_echo") + args}})));
    ASSERT_EQ(fossil_->Init(kCom3), kFossilSignature);
  }
  // Takes bytes as the main loop does until `want` has come, or the carrier falls.
  std::string ReadUntil(const std::string& want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received_.find(want) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && fossil_->Carrier(kCom3)) {
      if (fossil_->CharReady(kCom3))
        received_ += static_cast<char>(fossil_->Receive(kCom3));
      else
        hub_.Wait(100);
    }
    return received_;
  }

  SystemClock clock_;
  IoHub hub_;
  std::unique_ptr<PortFossil> fossil_;
  std::string received_;
};

TEST_F(ExecPort, EveryByteValueComesBackAndTheLastWordsBeforeTheCarrierFalls) {
  Start(" 256");
  const std::string banner = ReadUntil("\r\n");
  ASSERT_EQ(banner.rfind("port_echo ", 0), 0u) << banner;
  const pid_t pid = std::stoi(banner.substr(10));
  received_.clear();

  std::string all;
  for (int i = 0; i < 256; ++i) {
    all += static_cast<char>(i);
    fossil_->Send(kCom3, static_cast<std::uint8_t>(i));
  }
  // Let the peer answer and end before taking anything: its words must still be there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(kill(pid, 0) != 0 && errno == ESRCH) && std::chrono::steady_clock::now() < deadline)
    hub_.Wait(100);
  EXPECT_TRUE(fossil_->Carrier(kCom3));
  EXPECT_EQ(ReadUntil("no such text"), all + "done\r\n");
  EXPECT_FALSE(fossil_->Carrier(kCom3));
}

TEST_F(ExecPort, DtrDropEndsTheCall) {
  Start("");
  ReadUntil("\r\n");
  received_.clear();
  fossil_->Send(kCom3, 'k');
  ASSERT_EQ(ReadUntil("k"), "k");
  fossil_->SetDtr(kCom3, false);
  EXPECT_FALSE(fossil_->Carrier(kCom3));
}

TEST_F(ExecPort, SlowPeerLosesNothing) {
  Start("");
  ReadUntil("\r\n");
  received_.clear();
  // Far more than the pty takes at once, sent without reading: the echo backs up both ways.
  std::string all(300 * 1024, '.');
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i % 251);
  for (char c : all) fossil_->Send(kCom3, static_cast<std::uint8_t>(c));
  EXPECT_EQ(ReadUntil(all), all);
}

TEST(ExecPortSpec, ProgramThatCannotStartIsNoDriver) {
  SystemClock clock;
  IoHub hub;
  PortFossil fossil(hub, clock,
                    PortMap("/nonexistent/", Env({{"QUILLON_COM1", "exec:/nonexistent/board"}})));
  EXPECT_NE(fossil.Init(0), kFossilSignature);
}

}  // namespace
}  // namespace quillon
