// Name resolution for the virtual modem that never blocks the program's loop: numeric
// addresses are converted at once, names are resolved on a short-lived thread that does
// nothing else and reports through a pipe the loop polls.
#pragma once

#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

namespace quillon {

struct NetAddress {
  sockaddr_storage addr{};
  socklen_t len = 0;
};

class Resolver {
 public:
  virtual ~Resolver() = default;
  // Runs on the helper thread; empty when the name does not resolve.
  virtual std::vector<NetAddress> Resolve(const std::string& host, int port) = 0;
};

// getaddrinfo; names in the reserved ".invalid" domain fail without asking anyone.
class SystemResolver final : public Resolver {
 public:
  std::vector<NetAddress> Resolve(const std::string& host, int port) override;
};

// A numeric IPv4 or IPv6 address, or false.
bool NumericAddress(const std::string& host, int port, NetAddress& out);

// One lookup in flight. Dropping it abandons the thread, which finishes on its own.
class AsyncLookup {
 public:
  AsyncLookup(std::shared_ptr<Resolver> resolver, const std::string& host, int port);
  ~AsyncLookup();
  AsyncLookup(const AsyncLookup&) = delete;
  AsyncLookup& operator=(const AsyncLookup&) = delete;

  int fd() const;  // readable when done
  // True once the lookup has finished; then `out` holds the addresses.
  bool Take(std::vector<NetAddress>& out);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillon
