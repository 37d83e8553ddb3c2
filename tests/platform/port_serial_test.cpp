/*
 * Checks that line settings, flow control and data pass correctly between SerialBackend and a
 * terminal device. The first tests convert setting bytes into a termios in memory, with no device
 * involved. The SerialOnPty tests then open the backend on the slave end of a pty and use the
 * master end as the other party, reading the settings back through a second slave descriptor. The
 * polling helpers give up after five seconds, so lost bytes end in a failed comparison and not in
 * a hang.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>

#include "platform/serial_backend.h"
#include "serial/fossil_ops.h"

namespace quillon {
namespace {

TEST(SerialSettings, LineByteToTermios) {
  struct Case {
    std::uint8_t lineByte;
    speed_t speed;
    tcflag_t size;
    tcflag_t parity;  // PARENB and PARODD bits
    bool twoStops;
  };
  // 115200 is expected to come out as 38400. The last row is written as a raw byte because its
  // parity code needs testing: 0x0B is 000 01 0 11 in binary, with the 01 in the middle being the
  // parity bits.
  const Case cases[] = {
      {LineByte(2400, 8, 'N', 1), B2400, CS8, 0, false},
      {LineByte(2400, 7, 'E', 1), B2400, CS7, PARENB, false},
      {LineByte(300, 7, 'O', 2), B300, CS7, PARENB | PARODD, true},
      {LineByte(600, 6, 'N', 1), B600, CS6, 0, false},
      {LineByte(1200, 5, 'N', 1), B1200, CS5, 0, false},
      {LineByte(4800, 8, 'N', 1), B4800, CS8, 0, false},
      {LineByte(9600, 8, 'N', 1), B9600, CS8, 0, false},
      {LineByte(19200, 8, 'N', 1), B19200, CS8, 0, false},
      {LineByte(38400, 8, 'N', 1), B38400, CS8, 0, false},
      {LineByte(115200, 8, 'N', 1), B38400, CS8, 0, false},
      {0x0B, B19200, CS8, 0, false},  // parity code 01 means none
  };
  for (const Case& c : cases) {
    termios t{};
    cfmakeraw(&t);
    // Without these bits set beforehand, the rows expecting no parity and one stop bit would pass
    // even if ApplyLineByte never cleared anything.
    t.c_cflag |= PARENB | PARODD | CSTOPB;  // leftovers of an earlier setting
    ApplyLineByte(t, c.lineByte);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << int(c.lineByte);
    EXPECT_EQ(cfgetispeed(&t), c.speed) << int(c.lineByte);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << int(c.lineByte);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << int(c.lineByte);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << int(c.lineByte);
  }
}

TEST(SerialSettings, FlowControlByteToTermios) {
  struct Case {
    bool cts, xonSend, xonRecv;
  };
  const Case cases[] = {{false, false, false},
                        {true, false, false},
                        {false, true, false},
                        {false, false, true},
                        {true, true, true}};
  for (const Case& c : cases) {
    termios t{};
    // All flags start switched on, so a false in the table proves that the flag was cleared. IXANY
    // has no column since it must go in each case.
    t.c_iflag = IXON | IXOFF | IXANY;
    t.c_cflag = CRTSCTS;
    ApplyFlowControlByte(t, FlowControlByte(c.cts, c.xonSend, c.xonRecv));
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.cts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonSend);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonRecv);
    EXPECT_EQ(t.c_iflag & IXANY, 0u);
  }
}

// The backend on the slave side of a pty pair; the test plays the modem on the master.
class SerialOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    // MasterRead() reads even when its poll timed out; on a blocking descriptor that read could
    // wait past the deadline.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    backend_ = std::make_unique<SerialBackend>(name);
    ASSERT_TRUE(backend_->Open());
  }
  // Runs even when SetUp() failed halfway, which is why the descriptors start at -1 and backend_
  // may still be null here.
  void TearDown() override {
    backend_.reset();
    close(slave_);
    close(master_);
  }
  // Terminal settings belong to the device and not to a descriptor, so slave_ shows what the
  // backend set through its own open of the same name.
  termios Settings() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // Polls the backend until `n` bytes have come in (or a generous deadline).
  std::vector<std::uint8_t> Receive(std::size_t n) {
    std::vector<std::uint8_t> in;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (in.size() < n && std::chrono::steady_clock::now() < deadline) {
      std::vector<pollfd> fds;
      const int count = backend_->AddPollFds(fds);
      ::poll(fds.data(), fds.size(), 100);
      // The count is tested first because fds may be empty, and then fds[0] would not exist.
      if (count > 0 && fds[0].revents) backend_->OnPoll(fds.data(), count, in);
    }
    return in;
  }
  std::string MasterRead(std::size_t n) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      // Write() may leave bytes queued in the backend, so each pass pushes again before waiting
      // for the master side to become readable.
      backend_->Flush();
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 100);
      char buf[512];
      const ssize_t r = read(master_, buf, sizeof buf);
      if (r > 0) got.append(buf, r);
    }
    return got;
  }

  int master_ = -1, slave_ = -1;
  std::unique_ptr<SerialBackend> backend_;
};

TEST_F(SerialOnPty, OpensRawAndKeepsDtrAtClose) {
  const termios t = Settings();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  // HUPCL would make the driver drop DTR on the last close, which a modem can take as a hang-up.
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_TRUE(backend_->Carrier());  // a pty has no modem lines to ask
}

TEST_F(SerialOnPty, SettingsReachTheDevice) {
  // A pty keeps every word format at 8N1, so only the speed shows here; the word format
  // is checked on the settings themselves above.
  backend_->SetLine(0xBA);  // 2400 7E1
  termios t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B2400);
  backend_->SetLine(LineByte(9600, 8, 'N', 1));
  t = Settings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  backend_->FlowControl(0xF9);
  t = Settings();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(cfgetospeed(&t), B9600);  // flow control leaves the line as it was
  backend_->FlowControl(0xF0);
  EXPECT_EQ(Settings().c_iflag & (IXON | IXOFF), 0u);
}

TEST_F(SerialOnPty, EveryByteValuePassesBothWays) {
  std::string all;
  // The 256 values include NUL, CR, LF, XON, XOFF and the interrupt character, which a terminal
  // not in raw mode would translate, swallow or act on.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ASSERT_EQ(write(master_, all.data(), all.size()), 256);
  const std::vector<std::uint8_t> in = Receive(256);
  EXPECT_EQ(std::string(in.begin(), in.end()), all);

  backend_->Write(reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
  EXPECT_EQ(MasterRead(256), all);
}

TEST_F(SerialOnPty, PurgeDropsQueuedOutput) {
  backend_->Write(reinterpret_cast<const std::uint8_t*>("lost"), 4);
  backend_->PurgeOutput();
  backend_->Write(reinterpret_cast<const std::uint8_t*>("kept"), 4);
  // Had the purge missed the first write, the text read here would begin with "lost".
  EXPECT_EQ(MasterRead(4), "kept");
}

TEST(SerialBackend, NoDeviceNoLine) {
  // The first path does not exist. The second can be opened but is no terminal, so Open() has to
  // refuse it as well.
  for (const char* path : {"/nonexistent/ttyS9", "/dev/null"}) {
    SerialBackend b(path);
    EXPECT_FALSE(b.Open()) << path;
    EXPECT_FALSE(b.Carrier());
  }
}

}  // namespace
}  // namespace quillon
