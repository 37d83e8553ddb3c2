// Test peer for the exec: port backend. Greets with "port_echo <pid>\r\n", then sends back
// every byte it reads. With a number as argument it ends after echoing that many bytes,
// saying "done\r\n" first; without one it runs until its line is hung up.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

bool Say(const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(1, data, n);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long left = argc > 1 ? std::atol(argv[1]) : -1;
  const std::string banner = "port_echo " + std::to_string(getpid()) + "\r\n";
  if (!Say(banner.data(), banner.size())) return 1;
  char buf[4096];
  while (left != 0) {
    const std::size_t want = left > 0 && left < static_cast<long>(sizeof buf)
                                 ? static_cast<std::size_t>(left)
                                 : sizeof buf;
    const ssize_t n = read(0, buf, want);
    if (n <= 0) return 0;
    if (!Say(buf, static_cast<std::size_t>(n))) return 0;
    if (left > 0) left -= n;
  }
  Say("done\r\n", 6);
  return 0;
}
