// A board that asks its caller for an IEMSI login, for end-to-end tests. It sends
// "**EMSI_IRQ", checks the length and the CRC of the EMSI_ICI it gets back (NAK when they
// are wrong), answers with its EMSI_ISI and waits for the two acknowledgements. Then it
// answers lines as "You said: [...]"; "chat" starts an IEMSI chat ("bye" in the chat ends
// it from the board's side), "bye" hangs up.
//
//   iemsi_board [--tcp PORTFILE] [--nak-once | --nak-all] [--lower-crc] [--drop-mid-isi]
//               [--password PW] [--report FILE]
//
// It talks over its standard input and output (the exec: port backend puts it on a
// pseudo-terminal), or with --tcp takes one telnet call on 127.0.0.1 (port written to
// PORTFILE; telnet commands from the caller are skipped). --nak-once refuses the first good
// packet too; --nak-all refuses every packet, for as long as the caller sends them.
// --lower-crc writes the ISI's length and CRC in lower-case hex. --drop-mid-isi hangs up
// halfway through its ISI. The report file gets what arrived: "ICI ok"/"ICI bad", the
// name, whether the password matched ("ok", "wrong", or "none" for an empty field; never
// the password itself), the terminal field, "ACK n", "chat ended"; with --nak-all
// "password=ok" or "password=wrong" for every packet.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int inFd = 0, outFd = 1;
bool telnet = false;
FILE* report = nullptr;

void Say(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(outFd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Report(const std::string& line) {
  if (!report) return;
  std::fprintf(report, "%s\n", line.c_str());
  std::fflush(report);
}

std::uint32_t Crc32(const std::string& s) {  // register from FFFFFFFF, not complemented
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

std::string Hex(std::uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// One byte from the caller, telnet commands skipped; -1 at the end or after 60 s.
int Get() {
  for (;;) {
    pollfd p{inFd, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return -1;
    unsigned char c;
    if (read(inFd, &c, 1) != 1) return -1;
    if (!telnet || c != 255) return c;
    unsigned char cmd;
    if (read(inFd, &cmd, 1) != 1) return -1;
    if (cmd == 255) return 255;
    if (cmd >= 251 && cmd <= 254) {
      if (read(inFd, &cmd, 1) != 1) return -1;
    } else if (cmd == 250) {  // subnegotiation up to IAC SE
      unsigned char prev = 0, x = 0;
      while (read(inFd, &x, 1) == 1 && !(prev == 255 && x == 240)) prev = x;
    }
  }
}

bool EndsWith(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The fields of a data part "{a}{b}...".
std::vector<std::string> Fields(const std::string& d) {
  std::vector<std::string> f;
  std::size_t i = 0;
  while (i < d.size() && d[i] == '{') {
    const std::size_t end = d.find('}', i);
    if (end == std::string::npos) break;
    f.push_back(d.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return f;
}

bool HexField(const std::string& s, std::uint32_t& v) {
  v = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      v = v * 16 + static_cast<std::uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      v = v * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return false;
  }
  return !s.empty();
}

// Reads one ICI after "**EMSI_ICI" has arrived: true when length and CRC hold.
bool ReadIci(std::string& data) {
  std::string len;
  while (len.size() < 4) {
    const int c = Get();
    if (c < 0) return false;
    len.push_back(static_cast<char>(c));
  }
  std::uint32_t n = 0;
  if (!HexField(len, n)) return false;
  std::string rest;  // data, CRC and CR
  while (rest.size() < n + 9) {
    const int c = Get();
    if (c < 0) return false;
    rest.push_back(static_cast<char>(c));
    if (c == '\r' && rest.size() < n + 9) return false;  // cut short
  }
  data = rest.substr(0, n);
  std::uint32_t crc = 0;
  return rest.back() == '\r' && HexField(rest.substr(n, 8), crc) &&
         crc == Crc32("EMSI_ICI" + len + data);
}

struct Options {
  bool nakOnce = false, nakAll = false, lowerCrc = false, dropMidIsi = false;
  std::string password;
};

std::string IsiPacket(bool lowerCrc) {
  // Its CRC (83C759DC) has letters, so the case shows.
  const std::string d = "{QBoard,1.0}{Quillon Test Board}{Loop\x1b[2Jback}{Sam Sysop}{" +
                        Hex(0x5F3A1234, 8) + "}{Welcome to the test board}{0}{CHT,TAB,ASCII8}";
  const std::string len = Hex(static_cast<std::uint32_t>(d.size()), 4);
  std::string digits = len + d + Hex(Crc32("EMSI_ISI" + len + d), 8);
  if (lowerCrc)
    for (char& c : digits)
      if (&c < digits.data() + 4 || &c >= digits.data() + digits.size() - 8)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "**EMSI_ISI" + digits + "\r";
}

void Chat() {
  Say("**EMSI_CHTF5D4\r");
  Say("Sysop Sam here\r\n");
  std::string seen, line;
  for (int c; (c = Get()) >= 0;) {
    seen.push_back(static_cast<char>(c));
    if (EndsWith(seen, "**EMSI_TCH3C60\r")) {  // the caller ended it
      Say("**EMSI_ACKA490\r");
      Report("chat ended by caller");
      return;
    }
    if (c == '\r') {
      if (line == "bye") {
        Say("**EMSI_TCH3C60\r");
        Report("chat ended by board");
        // The caller acknowledges.
        std::string ack;
        for (int a; !EndsWith(ack, "**EMSI_ACKA490\r") && (a = Get()) >= 0;)
          ack.push_back(static_cast<char>(a));
        Report(EndsWith(ack, "**EMSI_ACKA490\r") ? "chat end acknowledged" : "no ack");
        return;
      }
      if (line.rfind("**EMSI_", 0) != 0) {  // the caller's acknowledgement is no chat
        Report("chat line [" + line + "]");
        Say("\r\nSam heard: [" + line + "]\r\n");
      }
      line.clear();
    } else if (c == 8) {
      if (!line.empty()) line.pop_back();
    } else if (c >= 32) {
      line.push_back(static_cast<char>(c));
    }
  }
}

int Serve(const Options& o) {
  Say("Welcome to the IEMSI test board\r\n**EMSI_IRQ8E08\r");
  std::string seen;
  bool refused = false;
  for (int c; (c = Get()) >= 0;) {
    seen.push_back(static_cast<char>(c));
    if (seen.size() > 64) seen.erase(0, seen.size() - 64);
    if (!EndsWith(seen, "**EMSI_ICI")) continue;
    seen.clear();
    std::string data;
    if (!ReadIci(data)) {
      Report("ICI bad");
      Say("**EMSI_NAKEEC3\r");
      continue;
    }
    Report("ICI ok");
    const std::vector<std::string> f = Fields(data);
    if (o.nakAll) {
      if (f.size() >= 8) Report(std::string("password=") + (f[5] == o.password ? "ok" : "wrong"));
      Say("**EMSI_NAKEEC3\r");
      continue;
    }
    if (o.nakOnce && !refused) {
      refused = true;
      Say("**EMSI_NAKEEC3\r");
      continue;
    }
    if (f.size() >= 8) {
      Report("name=" + f[0]);
      Report(std::string("password=") + (f[5].empty()         ? "none"
                                         : f[5] == o.password ? "ok"
                                                              : "wrong"));
      Report("terminal=" + f[7]);
    }
    const std::string isi = IsiPacket(o.lowerCrc);
    if (o.dropMidIsi) {
      Say(isi.substr(0, isi.size() / 2));
      Report("hung up in the ISI");
      return 0;  // the line drops as the program ends
    }
    Say(isi);
    break;
  }
  int acks = 0;
  for (int c; acks < 2 && (c = Get()) >= 0;) {
    seen.push_back(static_cast<char>(c));
    if (EndsWith(seen, "**EMSI_ACKA490\r")) {
      ++acks;
      seen.clear();
    }
  }
  Report("ACK " + std::to_string(acks));
  Say("\r\nLogged in. Type chat, or bye.\r\n");
  std::string line;
  for (int c; (c = Get()) >= 0;) {
    if (c == '\r' || c == '\n' || c == 0) {
      if (line == "bye") {
        Say("Goodbye\r\n");
        return 0;
      }
      if (line == "chat") {
        Chat();
        Say("Chat over\r\n");
      } else if (!line.empty()) {
        Say("You said: [" + line + "]\r\n");
      }
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string portFile, reportFile;
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tcp" && i + 1 < argc)
      portFile = argv[++i];
    else if (a == "--password" && i + 1 < argc)
      o.password = argv[++i];
    else if (a == "--report" && i + 1 < argc)
      reportFile = argv[++i];
    else if (a == "--nak-once")
      o.nakOnce = true;
    else if (a == "--nak-all")
      o.nakAll = true;
    else if (a == "--lower-crc")
      o.lowerCrc = true;
    else if (a == "--drop-mid-isi")
      o.dropMidIsi = true;
  }
  if (!reportFile.empty()) report = std::fopen(reportFile.c_str(), "w");
  if (portFile.empty()) {
    termios t{};
    if (tcgetattr(0, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(0, TCSANOW, &t);
    }
    return Serve(o);
  }
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 1) != 0) return 1;
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  if (FILE* f = std::fopen(portFile.c_str(), "w")) {
    std::fprintf(f, "%d\n", ntohs(a.sin_port));
    std::fclose(f);
  }
  pollfd p{ls, POLLIN, 0};
  if (poll(&p, 1, 60000) <= 0) return 1;
  const int fd = accept(ls, nullptr, nullptr);
  close(ls);
  inFd = outFd = fd;
  telnet = true;
  const int rc = Serve(o);
  close(fd);
  return rc;
}
