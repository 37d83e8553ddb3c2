// A board for the scrollback test: sends 500 numbered lines at once, then waits for a
// word on the FIFO named on its command line; "more" makes it send 100 KB of numbered
// lines and a marker. It stays on the line until its input ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
void Say(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(1, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}
std::string Numbered(const char* word, int i, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %0*d\r\n", word, width, i);
  return buf;
}
}  // namespace

int main(int argc, char** argv) {
  std::string first;
  for (int i = 1; i <= 500; ++i) first += Numbered("line", i, 4);
  Say(first);
  if (argc > 1) {
    const int fifo = open(argv[1], O_RDONLY);  // waits for the test to open it for writing
    char word[16] = {};
    if (fifo >= 0 && read(fifo, word, sizeof word - 1) > 0 &&
        std::string(word).rfind("more", 0) == 0) {
      std::string more;
      for (int i = 1; more.size() < 100 * 1024; ++i) more += Numbered("more", i, 5);
      Say(more + "MARKER-END\r\n");
    }
  }
  char c;
  while (read(0, &c, 1) == 1) {
  }
  return 0;
}
