/*
 * Moves bytes between a serial device and its caller through one non-blocking descriptor. Write
 * only queues; Flush pushes the queue out, and OnPoll calls it when the descriptor has room, then
 * appends what arrived to the caller's vector. Line and flow-control bytes change a kept termios
 * copy that is applied to the device as a whole. A descriptor of -1 stands for a closed port,
 * whether Close or a failed read or write ended it.
 */
#include "platform/serial_backend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace quillon {

void FdWriteQueue::Append(const std::uint8_t* data, std::size_t n) {
  if (pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  }
  buf_.insert(buf_.end(), data, data + n);
}

void FdWriteQueue::Clear() {
  buf_.clear();
  pos_ = 0;
}

// pos_ counts the bytes at the front of buf_ that have gone out. If 100 are queued and the
// descriptor takes 60 before EAGAIN, pos_ is 60, 40 stay pending and the result is still true.
bool FdWriteQueue::WriteSome(int fd) {
  while (Pending()) {
    const ssize_t n = ::write(fd, buf_.data() + pos_, buf_.size() - pos_);
    if (n > 0) {
      pos_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  if (!Pending()) Clear();
  // Keep the buffer from growing without end while a slow peer takes it piecewise.
  if (pos_ > 64 * 1024 && pos_ > buf_.size() / 2) {
    // More than half is spent here, so few bytes move: with 70,000 of 100,000 written, the last
    // 30,000 shift to the front.
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
  return true;
}

void FdWriteQueue::Drain(int fd, int ms) {
  // One deadline covers the whole call, so a peer that takes bytes slowly cannot keep extending
  // the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (fd >= 0 && Pending()) {
    if (!WriteSome(fd) || !Pending()) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

speed_t LineByteSpeed(std::uint8_t lineByte) {
  switch (lineByte >> 5) {
    case 0b010:
      return B300;
    case 0b011:
      return B600;
    case 0b100:
      return B1200;
    case 0b101:
      return B2400;
    case 0b110:
      return B4800;
    case 0b111:
      return B9600;
    case 0b000:
      return B19200;
    default:
      return B38400;
  }
}

// 0xFA, for example, is 11111010 in binary: 111 gives 9600 baud, 11 even parity, the clear bit 2
// one stop bit and 10 seven data bits.
void ApplyLineByte(termios& t, std::uint8_t lineByte) {
  cfsetispeed(&t, LineByteSpeed(lineByte));
  cfsetospeed(&t, LineByteSpeed(lineByte));
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
  t.c_cflag |= kSizes[lineByte & 3];
  if (lineByte & 0x04) t.c_cflag |= CSTOPB;
  switch ((lineByte >> 3) & 3) {
    case 0b10:
      t.c_cflag |= PARENB | PARODD;
      break;
    case 0b11:
      t.c_cflag |= PARENB;
      break;
    default:
      break;  // 00 none; 01 is no parity the driver knows
  }
}

void ApplyFlowControlByte(termios& t, std::uint8_t flowByte) {
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cflag &= ~CRTSCTS;
  if (flowByte & 0x01) t.c_iflag |= IXON;
  if (flowByte & 0x02) t.c_cflag |= CRTSCTS;
  if (flowByte & 0x08) t.c_iflag |= IXOFF;
}

SerialBackend::~SerialBackend() {
  if (fd_ >= 0) ::close(fd_);
}

bool SerialBackend::Open() {
  if (fd_ >= 0) return true;
  // Without O_NONBLOCK the open could wait for carrier; O_NOCTTY keeps the device from becoming
  // the controlling terminal.
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return false;
  }
  cfmakeraw(&t);
  // Carrier is read from the modem lines, not left to the driver; closing must not drop
  // DTR, because the line stays up when the program ends.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~HUPCL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // Stored before the next calls, as both look at fd_ and would skip the device while it is -1.
  fd_ = fd;
  settings_ = t;
  ApplySettings();
  ReadCarrier();
  return true;
}

void SerialBackend::Close() {
  if (fd_ < 0) return;
  out_.Drain(fd_, 2000);
  // Whatever two seconds did not get out is discarded, so a later Open does not send stale bytes.
  out_.Clear();
  ::close(fd_);
  fd_ = -1;
  carrier_ = false;
}

void SerialBackend::ApplySettings() {
  if (fd_ >= 0) tcsetattr(fd_, TCSANOW, &settings_);
}

void SerialBackend::ReadCarrier() {
  int lines = 0;
  if (fd_ < 0) {
    carrier_ = false;
  } else if (ioctl(fd_, TIOCMGET, &lines) == 0) {
    carrier_ = (lines & TIOCM_CD) != 0;
  } else {
    carrier_ = true;  // a line without modem signals (a pty, some adapters): it is there
  }
}

void SerialBackend::Lost() {
  // Unplugged or hung up for good: stop polling a dead descriptor.
  out_.Clear();
  ::close(fd_);
  fd_ = -1;
  carrier_ = false;
  lent_ = false;
}

int SerialBackend::ChildLineFd() {
  if (fd_ < 0) return -1;
  // Earlier output goes ahead of the child's, within one second; from then on AddPollFds leaves
  // the descriptor out until EndChildLine.
  out_.Drain(fd_, 1000);
  lent_ = true;
  return fd_;
}

int SerialBackend::AddPollFds(std::vector<pollfd>& fds) {
  if (fd_ < 0 || lent_) return 0;
  // POLLOUT is asked for only with output queued; otherwise an idle, writable port would make
  // every poll return at once.
  fds.push_back({fd_, static_cast<short>(POLLIN | (out_.Pending() ? POLLOUT : 0)), 0});
  return 1;
}

void SerialBackend::OnPoll(const pollfd* fds, int count, std::vector<std::uint8_t>& in) {
  if (count < 1 || fd_ < 0) return;
  const short ev = fds[0].revents;
  if (ev & POLLOUT) Flush();
  if (ev & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buf[16384];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      in.insert(in.end(), buf, buf + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      Lost();
    }
  }
}

void SerialBackend::OnTick(std::vector<std::uint8_t>&) { ReadCarrier(); }

void SerialBackend::Write(const std::uint8_t* data, std::size_t n) {
  if (fd_ < 0) return;
  out_.Append(data, n);
}

void SerialBackend::Flush() {
  if (fd_ >= 0 && out_.Pending() && !out_.WriteSome(fd_)) Lost();
}

// Queued here, or still in the driver's transmit queue.
std::size_t SerialBackend::OutputPending() {
  int queued = 0;
  if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  return out_.Size() + static_cast<std::size_t>(queued);
}

void SerialBackend::SetLine(std::uint8_t lineByte) {
  ApplyLineByte(settings_, lineByte);
  ApplySettings();
}

void SerialBackend::SetDtr(bool raise) {
  if (fd_ < 0) return;
  // Dropping DTR usually hangs up, so queued output gets up to a second to leave first.
  if (!raise) out_.Drain(fd_, 1000);
  int bit = TIOCM_DTR;
  ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &bit);
  ReadCarrier();
}

void SerialBackend::FlowControl(std::uint8_t byte) {
  ApplyFlowControlByte(settings_, byte);
  ApplySettings();
}

void SerialBackend::Break(bool on) {
  // The break condition lasts until a call with false, so the caller decides its length.
  if (fd_ >= 0) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

void SerialBackend::PurgeOutput() {
  out_.Clear();
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

void SerialBackend::PurgeInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void SerialBackend::EndChildLine() {
  lent_ = false;
  // The child may have set the line its own way.
  ApplySettings();
  ReadCarrier();
}

}  // namespace quillon
