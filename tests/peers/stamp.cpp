// A line peer that notes when each block of bytes arrives: every read from its standard
// input becomes a line "<milliseconds since start> <bytes in hex>" in the file named on
// its command line. It answers each carriage return with "OK", as a modem would, so
// modem commands sent to it are acknowledged.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const long long start = NowMs();
  unsigned char buf[4096];
  for (;;) {
    const ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) return 0;
    const long long at = NowMs() - start;
    if (FILE* f = std::fopen(argv[1], "a")) {
      std::fprintf(f, "%lld ", at);
      for (ssize_t i = 0; i < n; ++i) std::fprintf(f, "%02x", buf[i]);
      std::fprintf(f, "\n");
      std::fclose(f);
    }
    if (std::memchr(buf, '\r', static_cast<std::size_t>(n)) != nullptr)
      (void)!write(1, "\r\nOK\r\n", 6);
  }
}
