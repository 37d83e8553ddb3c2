/*
 * Turns a host and port into socket addresses, directly from numeric text or through a Resolver on
 * a detached thread. AsyncLookup and its thread share one mutex-guarded state: the thread stores
 * the result, then writes a byte to a pipe. The caller waits for fd() to become readable and then
 * calls Take. A failed lookup is reported as an empty list, with no separate error.
 */
#include "platform/modem/resolver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace quillon {

bool NumericAddress(const std::string& host, int port, NetAddress& out) {
  out = NetAddress{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.addr);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    out.len = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.addr);
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    out.len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

std::vector<NetAddress> SystemResolver::Resolve(const std::string& host, int port) {
  std::vector<NetAddress> result;
  const std::string suffix = ".invalid";
  std::string name = host;
  // "board.invalid." counts as "board.invalid"; getaddrinfo still gets the host as given.
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (strcasecmp(name.c_str(), "invalid") == 0 ||
      (name.size() > suffix.size() &&
       strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0))
    return result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return result;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    NetAddress n;
    std::memcpy(&n.addr, a->ai_addr, a->ai_addrlen);
    n.len = a->ai_addrlen;
    result.push_back(n);
  }
  freeaddrinfo(list);
  return result;
}

// Owned jointly by AsyncLookup and the thread. The pipe closes with the last owner, so the thread
// never writes to a closed or reused descriptor.
struct AsyncLookup::Shared {
  int pipe[2] = {-1, -1};
  std::mutex mutex;
  bool done = false;
  std::vector<NetAddress> result;
  ~Shared() {
    for (int fd : pipe)
      if (fd >= 0) close(fd);
  }
};

AsyncLookup::AsyncLookup(std::shared_ptr<Resolver> resolver, const std::string& host, int port)
    : shared_(std::make_shared<Shared>()) {
  if (::pipe2(shared_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    shared_->done = true;  // reported as a name that does not resolve
    return;
  }
  // The thread holds the shared state and the resolver, so it may outlive this object.
  std::thread([s = shared_, resolver, host, port] {
    // Resolved before locking, so Take never waits for a slow lookup.
    std::vector<NetAddress> r = resolver->Resolve(host, port);
    std::lock_guard lock(s->mutex);
    s->result = std::move(r);
    s->done = true;
    const char one = 1;
    [[maybe_unused]] ssize_t n = write(s->pipe[1], &one, 1);
  }).detach();
}

AsyncLookup::~AsyncLookup() = default;

int AsyncLookup::fd() const { return shared_->pipe[0]; }

// Copies the result and leaves the pipe's byte unread, so repeated calls succeed. If the pipe
// could not be made, fd() is -1 and this returns true at once.
bool AsyncLookup::Take(std::vector<NetAddress>& out) {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->done) return false;
  out = shared_->result;
  return true;
}

}  // namespace quillon
