// A tiny "board" for end-to-end tests: greets, answers every line it gets, and hangs up
// (exits) on "bye". It talks over its standard input and output, which the program's
// exec: port backend connects to a pseudo-terminal.
#include <unistd.h>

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
}  // namespace

int main() {
  Say("Welcome to the Quillon test board\r\n");
  std::string line;
  char c;
  while (read(0, &c, 1) == 1) {
    if (c == '\r' || c == '\n') {
      if (line == "bye") {
        Say("Goodbye\r\n");
        return 0;
      }
      if (!line.empty()) Say("You said: [" + line + "]\r\n");
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return 0;
}
