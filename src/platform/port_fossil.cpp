/*
 * Answers FOSSIL calls for a table of ports, keeping for each an optional backend and its unread
 * input. Init takes a backend from maker_ and opens it; the per-port calls after that find the
 * port through Open and do nothing, or return a neutral value, when it is not open. Input enters
 * in OnPoll and OnTick, which append to `in`, and leaves as Receive and Consume advance `pos`.
 * Track follows the backend's carrier at each point where it may have changed and sets holdFor,
 * which Carrier and CallEnding read. Queued output is flushed before a call that changes, lends or
 * closes the line.
 */
#include "platform/port_fossil.h"

#include <algorithm>

#include "platform/exec_backend.h"
#include "platform/modem/virtual_modem.h"
#include "platform/serial_backend.h"

namespace quillon {

namespace {

// Enough for a screenful of ANSI art per poll; above it the peer waits in the kernel.
constexpr std::size_t kReceiveBuffer = 64 * 1024;

}  // namespace

std::unique_ptr<PortBackend> MakePortBackend(const PortSpec& spec, const PortMap& map,
                                             Clock& clock) {
  switch (spec.kind) {
    case PortKind::Device:
      return std::make_unique<SerialBackend>(spec.target);
    case PortKind::Modem:
      // The modem's settings are read here, once for each backend made.
      return MakeVirtualModem(map.programDir(), clock, map.Modem());
    case PortKind::Exec:
      return std::make_unique<ExecBackend>(spec.target, spec.workDir);
    case PortKind::None:
      break;
  }
  return nullptr;
}

PortFossil::PortFossil(IoHub& hub, Clock& clock, PortMap map) : hub_(hub), map_(std::move(map)) {
  // The lambda reads map_, because the parameter has been moved from, and holds the clock by
  // reference, so the clock must outlive this object.
  maker_ = [this, &clock](const PortSpec& spec) { return MakePortBackend(spec, map_, clock); };
  hub_.Add(this);
}

PortFossil::PortFossil(IoHub& hub, PortMap map, BackendMaker maker)
    : hub_(hub), map_(std::move(map)), maker_(std::move(maker)) {
  hub_.Add(this);
}

PortFossil::~PortFossil() { hub_.Remove(this); }

// Finds a port rather than opening one: null when the number is out of range, the port was never
// initialised, or Deinit has closed it.
PortFossil::Port* PortFossil::Open(int port) {
  if (port < 0 || port >= static_cast<int>(ports_.size())) return nullptr;
  Port* p = ports_[port].get();
  return p && p->open ? p : nullptr;
}

// Unlike Open, also returns a port that Deinit has closed, so Buffered still counts its unread
// bytes.
const PortFossil::Port* PortFossil::Find(int port) const {
  if (port < 0 || port >= static_cast<int>(ports_.size())) return nullptr;
  return ports_[port].get();
}

std::uint16_t PortFossil::Init(int port) {
  if (port < 0 || port >= static_cast<int>(ports_.size())) return 0;
  std::unique_ptr<Port>& slot = ports_[port];
  // A second init of an open port changes nothing: buffer, carrier state and backend stay as they
  // are.
  if (slot && slot->open) return kFossilSignature;
  // Deinit leaves the slot in place, so a port opened again reuses its backend.
  if (!slot) {
    const PortSpec spec = map_.Lookup(port);
    std::unique_ptr<PortBackend> backend = maker_(spec);
    if (!backend) return 0;
    slot = std::make_unique<Port>();
    slot->backend = std::move(backend);
  }
  if (!slot->backend->Open()) {
    slot.reset();  // looked up afresh at the next init
    return 0;
  }
  slot->open = true;
  // The starting point for Track: a line that is down at init is not taken for a drop.
  slot->up = slot->backend->Carrier();
  slot->holdFor = 0;
  return kFossilSignature;
}

void PortFossil::Track(Port& p, bool farSide) {
  const bool now = p.backend->Carrier();
  // Only the change from up to down sets the hold, so looking again while the line is down leaves
  // it alone. With 100 bytes received and 40 read, a far-side drop sets holdFor to 60, and Carrier
  // stays true until those 60 are taken.
  if (p.up && !now) p.holdFor = farSide ? p.in.size() - p.pos : 0;
  if (now) p.holdFor = 0;
  p.up = now;
}

// The min keeps the unsigned count from wrapping: taking 10 bytes with 3 held leaves 0.
void PortFossil::Took(Port& p, std::size_t n) { p.holdFor -= std::min(n, p.holdFor); }

void PortFossil::Deinit(int port) {
  Port* p = Open(port);
  if (!p) return;
  // Flushed while the backend is still open, so that queued output gets its chance to leave.
  FlushPort(*p);
  p->backend->Close();
  p->open = false;
  p->holdFor = 0;
}

void PortFossil::SetLine(int port, std::uint8_t lineByte) {
  if (Port* p = Open(port)) {
    FlushPort(*p);
    p->backend->SetLine(lineByte);
  }
}

void PortFossil::Send(int port, std::uint8_t byte) {
  Port* p = Open(port);
  if (!p) return;
  p->backend->Write(&byte, 1);
  FlushPort(*p);
  // A command to the modem (ATH, ATZ, a key while dialling) may end the call.
  Track(*p, false);
}

// Gives 0 when nothing is buffered, which looks the same as a received zero byte; CharReady tells
// the two apart. It does not poll.
std::uint8_t PortFossil::Receive(int port) {
  Port* p = Open(port);
  if (!p || p->pos >= p->in.size()) return 0;
  Took(*p, 1);
  return p->in[p->pos++];
}

// The span points into the receive buffer and holds only until the next poll, tick or purge, which
// may move, grow or clear it. Consume does not move the bytes.
std::span<const std::uint8_t> PortFossil::Peek(int port) {
  Port* p = Open(port);
  if (!p || p->pos >= p->in.size()) return {};
  return {p->in.data() + p->pos, p->in.size() - p->pos};
}

void PortFossil::Consume(int port, std::size_t n) {
  Port* p = Open(port);
  if (!p) return;
  // Limits n to what is unread: with 10 bytes in the buffer, pos at 4 and n of 50, it becomes 6.
  n = std::min(p->in.size() - std::min(p->pos, p->in.size()), n);
  Took(*p, n);
  p->pos += n;
}

bool PortFossil::CharReady(int port) {
  Port* p = Open(port);
  if (!p) return false;
  if (p->pos < p->in.size()) return true;
  // Pumping can run OnPoll, which appends to this same buffer, so the test is made again
  // afterwards.
  hub_.Pump();
  return p->pos < p->in.size();
}

bool PortFossil::Carrier(int port) {
  Port* p = Open(port);
  if (!p) return false;
  // A drop no poll has seen yet (the line of a child program ended) is the far side's.
  Track(*p, true);
  return p->up || p->holdFor > 0;
}

// True only between a far-side drop and the reading of the last byte held for it.
bool PortFossil::CallEnding(int port) {
  Port* p = Open(port);
  if (!p) return false;
  Track(*p, true);
  return !p->up && p->holdFor > 0;
}

void PortFossil::SetDtr(int port, bool raise) {
  if (Port* p = Open(port)) {
    FlushPort(*p);
    p->backend->SetDtr(raise);
    // Track leaves a hold from an earlier far-side drop untouched, so the hang-up clears it
    // separately below.
    Track(*p, false);
    // Hanging up ends the call now, whatever the far side said last.
    if (!raise) p->holdFor = 0;
  }
}

bool PortFossil::OutputEmpty(int port) {
  Port* p = Open(port);
  // A port that is not open counts as drained, so a caller waiting for its output can finish.
  if (!p) return true;
  FlushPort(*p);
  return p->backend->OutputPending() == 0;
}

void PortFossil::SetLocalEcho(int port, bool on) {
  if (Port* p = Open(port)) p->backend->SetLocalEcho(on);
}

void PortFossil::SetUtf8(int port, bool on) {
  if (Port* p = Open(port)) p->backend->SetUtf8(on);
}

void PortFossil::PurgeOutput(int port) {
  if (Port* p = Open(port)) p->backend->PurgeOutput();
}

void PortFossil::PurgeInput(int port) {
  if (Port* p = Open(port)) {
    p->in.clear();
    p->pos = 0;
    // The held bytes are gone, so the hold goes with them; otherwise the carrier would stay up for
    // bytes nobody can read.
    p->holdFor = 0;
    p->backend->PurgeInput();
  }
}

void PortFossil::FlowControl(int port, std::uint8_t byte) {
  if (Port* p = Open(port)) p->backend->FlowControl(byte);
}

void PortFossil::Break(int port, bool on) {
  if (Port* p = Open(port)) {
    FlushPort(*p);
    p->backend->Break(on);
  }
}

int PortFossil::ChildLineFd(int port) {
  Port* p = Open(port);
  if (!p) return -1;
  // What we sent earlier should go out ahead of the child's own output.
  FlushPort(*p);
  const int fd = p->backend->ChildLineFd();
  p->lent = fd >= 0;
  return fd;
}

void PortFossil::SetTerminalInfo(int port, const std::string& name, int rows) {
  if (Port* p = Open(port)) p->backend->SetTerminalInfo(name, rows);
}

void PortFossil::EndChildLine(int port) {
  if (Port* p = Open(port)) {
    p->backend->EndChildLine();
    p->lent = false;
  }
}

std::size_t PortFossil::Buffered(int port) const {
  const Port* p = Find(port);
  return p ? p->in.size() - p->pos : 0;
}

void PortFossil::FlushPort(Port& p) { p.backend->Flush(); }

// Drops bytes already read. Short of half the buffer size they stay, so the unread tail is not
// shifted on every poll; at pos 40000 of 50000 the last 10000 bytes move to the front.
void PortFossil::MakeRoom(Port& p) {
  if (p.pos == p.in.size()) {
    p.in.clear();
    p.pos = 0;
  } else if (p.pos >= kReceiveBuffer / 2) {
    p.in.erase(p.in.begin(), p.in.begin() + static_cast<std::ptrdiff_t>(p.pos));
    p.pos = 0;
  }
}

int PortFossil::AddPollFds(std::vector<pollfd>& fds) {
  polled_.clear();
  int total = 0;
  for (std::unique_ptr<Port>& slot : ports_) {
    if (!slot || !slot->open) continue;
    Port& p = *slot;
    FlushPort(p);  // what the descriptor did not take before
    const std::size_t first = fds.size();
    const int n = p.backend->AddPollFds(fds);
    // A full buffer leaves the rest with the peer; while a child has the line the
    // backend's descriptors carry the child's stream, not ours.
    if (!p.lent && p.in.size() - p.pos >= kReceiveBuffer) {
      // Only this backend's descriptors, from `first` on, lose POLLIN; a wait for output room
      // stays.
      for (std::size_t i = first; i < fds.size(); ++i) fds[i].events &= ~POLLIN;
    }
    polled_.emplace_back(&p, n);
    total += n;
  }
  return total;
}

// Relies on fds being in the order AddPollFds recorded: with ports of 2 and 1 descriptors, the
// first gets fds[0] and fds[1], the second fds[2].
void PortFossil::OnPoll(const pollfd* fds, int count) {
  int at = 0;
  for (auto& [p, n] : polled_) {
    if (at + n > count) break;
    bool ready = false;
    for (int i = 0; i < n; ++i) ready = ready || fds[at + i].revents != 0;
    if (ready) {
      MakeRoom(*p);
      p->backend->OnPoll(fds + at, n, p->in);
      // Tracked after the read, so bytes that arrived together with the drop count towards the
      // hold.
      Track(*p, true);
    }
    at += n;
  }
}

// The smallest deadline that is not negative, or -1 when no port has one: 200, -1 and 50 give 50.
int PortFossil::NextDeadlineMs() {
  int next = -1;
  for (std::unique_ptr<Port>& slot : ports_) {
    if (!slot || !slot->open) continue;
    const int d = slot->backend->NextDeadlineMs();
    if (d >= 0 && (next < 0 || d < next)) next = d;
  }
  return next;
}

// Ticks each open port, whichever deadline ran out. Track follows the backend's tick so that input
// added there is held too.
void PortFossil::OnTick() {
  for (std::unique_ptr<Port>& slot : ports_) {
    if (!slot || !slot->open) continue;
    MakeRoom(*slot);
    slot->backend->OnTick(slot->in);
    Track(*slot, true);
    FlushPort(*slot);
  }
}

}  // namespace quillon
