/*
 * Runs one call to a small demo bulletin board over a Line, from greeting to hang-up. Run takes
 * the caller through an IEMSI login, the choice of screen codes, a welcome screen, a name prompt
 * if the login gave no name, and the main menu. The shared flag over_ ends everything: Say and Key
 * set it when the line fails or the login time runs out and then do nothing more, so the loops
 * test it after waiting. File transfers are handed to external programs, with Relay passing bytes
 * between them and the caller.
 */
#include "board/board.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "board/demo_files.h"
#include "board/welcome_art.h"
#include "iemsi/iemsi_packets.h"

namespace quillon::board {

namespace fs = std::filesystem;

namespace {
constexpr int kIdleMs = 5 * 60 * 1000;  // a caller who types nothing for this long is hung up
// For the caller's IEMSI packet: as long as a caller waits for a board's packet, with the
// request repeated meanwhile, as a terminal busy with its connect message may miss one.
constexpr int kLoginWaitMs = 20000;
// With a 20 second wait, the request goes out at about 0, 5, 10 and 15 seconds.
constexpr int kIrqRepeatMs = 5000;
constexpr int kTerminalTypeWaitMs = 3000;
// Upper limit for the data length a caller's packet may announce; ReadIci checks it before it
// collects the data.
constexpr std::size_t kMaxIci = 2048;
constexpr long kUploadCap = 8L * 1024 * 1024;
constexpr int kTransferIdleMs = 60000;
// The four hex digits after each name are the packet's checksum, so name and digits change
// together. The closing CR is part of the string; Run leaves it out when it counts the blanks that
// cover the request.
constexpr const char* kIrq = "**EMSI_IRQ8E08\r";
constexpr const char* kNak = "**EMSI_NAKEEC3\r";
constexpr const char* kAck = "**EMSI_ACKA490\r";
constexpr const char* kChatStart = "**EMSI_CHTF5D4\r";
constexpr const char* kChatEnd = "**EMSI_TCH3C60\r";

// A steady clock, so setting the system time during a call neither shortens nor stretches a wait.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Pads with zeros to at least the given number of upper-case digits: Hex(150, 4) is "0096". A
// larger value is not cut, so the caller picks a width that holds it.
std::string Hex(std::uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

bool EndsWith(const std::string& s, const char* t) {
  const std::size_t n = std::char_traits<char>::length(t);
  return s.size() >= n && s.compare(s.size() - n, n, t) == 0;
}

// "{a}{b}..." into its fields.
std::vector<std::string> Fields(const std::string& d) {
  // Reading stops at the first character that does not open a field, and an unclosed last field is
  // dropped: "{a}{b" gives only "a". A field cannot contain "}", as the first one ends it.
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

std::string IsiPacket() {
  const std::string d = "{QDemo,1.0}{Quillon demo board}{Your own machine}{Quill the sysop}{" +
                        Hex(static_cast<std::uint32_t>(std::time(nullptr)), 8) +
                        "}{Welcome to the demo board}{0}{CHT,TAB,ASCII8}";
  const std::string len = Hex(static_cast<std::uint32_t>(d.size()), 4);
  // The length counts only the data in braces, while the CRC runs from "EMSI_ISI" through the
  // data, without the two leading asterisks and the closing CR. ReadIci checks the caller's packet
  // by the same scheme.
  return "**EMSI_ISI" + len + d + Hex(IemsiCrc32("EMSI_ISI" + len + d), 8) + "\r";
}

// Printable characters only: a name is shown and logged.
std::string Printable(const std::string& s, std::size_t max) {
  // Control characters are dropped before the length is counted, and blanks are trimmed from both
  // ends afterwards, so the result can be shorter than max or empty. Bytes above 127 stay.
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127 && out.size() < max) out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Message {
  const char* from;
  const char* subject;
  const char* body;  // lines separated by '\n'
};
// Messages() accepts the keys 1 to 3 and uses them as an index here, so adding or removing an
// entry means changing that key range and its prompt as well.
constexpr Message kMessages[] = {
    {"Quill the sysop", "Welcome aboard",
     "Hello, and welcome to the demo board.\n"
     "\n"
     "Everything on this board is drawn with colour codes and cursor moves,\n"
     "so what you see is Quillon's emulation at work. Try Alt-T to pick\n"
     "another terminal type, and call again to see the difference."},
    {"Ada Lovelace", "Scrollback",
     "When a long text has scrolled away, Alt-U shows it again, with\n"
     "its colours. F finds a word in it; W writes it to a file."},
    {"Joe Caller", "A tip on downloads",
     "The file area sends by ZMODEM. Quillon starts receiving by itself\n"
     "when the board begins, so there is nothing to press. The files land\n"
     "in the download directory of the paths setting."},
};
}  // namespace

// Gives the full path of the first executable regular file of that name on PATH, or an empty
// string. Relay needs the full path because execv does not search PATH itself. Empty PATH entries
// are passed over.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string p = path;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    const std::string dir = p.substr(start, end - start);
    if (!dir.empty()) {
      const std::string full = dir + "/" + name;
      struct stat st {};
      if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
        return full;
    }
    start = end + 1;
  }
  return {};
}

void LogLine(std::FILE* log, const std::string& text) {
  // A null log turns logging off. Otherwise each line carries time and process id, and is flushed
  // at once so that it does not wait in the buffer.
  if (!log) return;
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
  std::fprintf(log, "%s [%d] %s\n", stamp, static_cast<int>(getpid()), text.c_str());
  std::fflush(log);
}

Session::Session(Line& line, BoardOptions options) : line_(line), options_(std::move(options)) {
  std::string base = options_.scratchBase.empty() ? "/tmp" : options_.scratchBase;
  std::string tmpl = base + "/quillon-board-XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl then holds the real name. If it fails,
  // scratch_ stays empty, which makes Files() offer no transfers and leaves the destructor nothing
  // to remove.
  if (mkdtemp(tmpl.data())) {
    scratch_ = tmpl;
    fs::create_directory(scratch_ + "/files");
    fs::create_directory(scratch_ + "/upload");
  }
}

Session::~Session() {
  if (scratch_.empty()) return;
  // The error code overload keeps a failed removal from throwing out of the destructor. Uploads go
  // with the directory, as the upload screen tells the caller.
  std::error_code ec;
  fs::remove_all(scratch_, ec);
}

void Session::Log(const std::string& text) {
  LogLine(options_.log, "call " + std::to_string(options_.callNumber) + ": " + text);
}

// Once the call is over nothing more is sent, so callers may chain several calls without testing
// each result. A failed send ends the call.
bool Session::Say(const std::string& text) {
  if (over_) return false;
  if (!line_.Send(text)) over_ = true;
  return !over_;
}

// Returns the byte read, -1 when the wait ran out, or -2 when the call is over. Until loggedIn_ is
// set, the wait is cut to the login time left: with 12 seconds to go, Key(kIdleMs) waits 12
// seconds instead of five minutes.
int Session::Key(int timeoutMs) {
  if (over_) return -2;
  if (!loggedIn_) {
    // Until the caller has logged in, no wait goes past the login time.
    const std::int64_t left = loginUntil_ - NowMs();
    if (left <= 0) return LoginTimeUp();
    timeoutMs = static_cast<int>(std::min<std::int64_t>(timeoutMs, left));
  }
  const int c = line_.Get(timeoutMs);
  if (c == -2) over_ = true;
  // The shortened wait may have ended exactly because the login time did; this reports that as the
  // end of the call and not as an ordinary timeout.
  if (c == -1 && !loggedIn_ && NowMs() >= loginUntil_) return LoginTimeUp();
  return c;
}

int Session::LoginTimeUp() {
  // The farewell has to go out before over_ is set, since Say sends nothing afterwards.
  Say("\r\nNo login within " + std::to_string(options_.loginSeconds) + " seconds. Goodbye.\r\n");
  reason_ = "no login in time";
  over_ = true;
  return -2;
}

bool Session::WaitKey() {
  const int c = Key(kIdleMs);
  if (c == -1) {
    reason_ = "idle";
    over_ = true;
  }
  return !over_;
}

// Reads a line with echo until CR or LF. An empty result can mean a bare Enter, an idle caller or
// a lost line; only over_ tells them apart. Characters past maxLen are neither stored nor echoed.
std::string Session::ReadText(int maxLen) {
  std::string s;
  for (;;) {
    const int c = Key(kIdleMs);
    if (c < 0) {
      if (c == -1) reason_ = "idle";
      over_ = true;
      return {};
    }
    if (c == '\r' || c == '\n') break;
    if ((c == 8 || c == 127) && !s.empty()) {
      s.pop_back();
      // Steps back, overwrites the character with a blank and steps back again, as a backspace
      // alone only moves the cursor.
      Say("\b \b");
    } else if (c >= 32 && c != 127 && static_cast<int>(s.size()) < maxLen) {
      s.push_back(static_cast<char>(c));
      Say(std::string(1, static_cast<char>(c)));
    }
  }
  Say("\r\n");
  return s;
}

std::string Session::Run() {
  Log("connected" + std::string(line_.isTelnet() ? " (telnet)" : ""));
  // Must be set before the first Key, which measures every wait against it until the caller is
  // logged in. A setting of zero or less counts as one second.
  loginUntil_ = NowMs() + std::max(1, options_.loginSeconds) * 1000LL;
  // The login request waits a while: a person at a terminal without IEMSI is told how to
  // go on at once.
  Say("\r\nQuillon demo board\r\nPress Enter if your terminal does not log in by IEMSI.\r\n");
  IemsiLogin();
  // A terminal without IEMSI shows the request: blanks go over it, in any emulation.
  if (name_.empty()) Say("\r" + std::string(std::char_traits<char>::length(kIrq) - 1, ' ') + "\r");
  ChooseTerminal();
  if (!over_) {
    Say(RenderWelcome(codes_));
    WaitKey();
  }
  // The name is also empty when an IEMSI packet was accepted but its name field held nothing
  // printable, so such a caller is asked too.
  if (!over_ && name_.empty()) {
    std::string s;
    codes_.Clear(s);
    Say(s + "\r\nWhat is your name? ");
    name_ = Printable(ReadText(35), 35);
    if (name_.empty()) name_ = "Guest";
    // Lifts the login time limit from Key; from here on only the idle limit applies. If the call
    // ended during the prompt, the name becomes "Guest" merely for the log and the menu is
    // skipped.
    loggedIn_ = !over_;
    Log("name " + name_);
  }
  if (!over_) MainMenu();
  Log("ended: " + reason_);
  return reason_;
}

// ---- Login ------------------------------------------------------------------------------

void Session::IemsiLogin() {
  Say(kIrq);
  std::string seen;
  const std::int64_t until = NowMs() + kLoginWaitMs;
  std::int64_t repeatAt = NowMs() + kIrqRepeatMs;
  int tries = 0;
  // Ends after three refused packets, after the login wait, or on Enter. None of these ends the
  // call: Run goes on with the questions for callers without IEMSI.
  while (!over_ && tries < 3) {
    const std::int64_t now = NowMs();
    if (now >= until) break;
    if (now >= repeatAt) {
      Say(kIrq);  // ends in CR: a terminal without IEMSI shows it over the last one
      repeatAt = now + kIrqRepeatMs;
    }
    // Waits only until the nearer of the two times, so that a timeout leads back to the top, where
    // the request is repeated or the login given up.
    const int c = Key(static_cast<int>(std::min(until, repeatAt) - now));
    if (c == -1) continue;
    if (c < 0) break;
    // With an asterisk among the last 16 bytes, a CR may belong to a packet or to an echoed
    // request, so it does not count as a person's Enter.
    if (c == '\r' && seen.find('*') == std::string::npos) break;  // a person pressed Enter
    seen.push_back(static_cast<char>(c));
    // The window only has to hold the ten characters of "**EMSI_ICI", so noise before the header
    // does no harm and the string cannot grow.
    if (seen.size() > 16) seen.erase(0, seen.size() - 16);
    if (!EndsWith(seen, "**EMSI_ICI")) continue;
    seen.clear();
    std::string data;
    if (!ReadIci(data)) {
      ++tries;
      Log("IEMSI packet refused");
      Say(kNak);
      continue;
    }
    const std::vector<std::string> f = Fields(data);
    // The terminal type is read from the eighth field, so a packet with fewer is refused even
    // though its CRC was right.
    if (f.size() < 8) {
      Say(kNak);
      ++tries;
      continue;
    }
    name_ = Printable(f[0], 35);
    // The field's first item names the terminal: "ANSI,24,80,0" gives "ANSI". Without a comma,
    // find returns npos and substr takes the whole field. An unknown type leaves terminalKnown_
    // false, so ChooseTerminal asks.
    const std::string term = f[7].substr(0, f[7].find(','));
    if (term == "AVT0" || term == "AVATAR") {
      codes_ = ScreenCodes(true);
      terminalKnown_ = true;
    } else if (term == "ANSI") {
      terminalKnown_ = true;
    }
    Say(IsiPacket());
    // The caller acknowledges the board's packet (twice, as callers do).
    std::string acks;
    int got = 0;
    const std::int64_t ackUntil = NowMs() + 3000;
    // Takes both acknowledgements off the line so that their bytes are not read as the key that
    // leaves the welcome screen. Missing ones do not spoil the login; the wait just ends after
    // three seconds.
    while (got < 2 && !over_) {
      const std::int64_t l = ackUntil - NowMs();
      if (l <= 0) break;
      const int a = Key(static_cast<int>(l));
      if (a < 0) break;
      acks.push_back(static_cast<char>(a));
      if (acks.size() > 32) acks.erase(0, acks.size() - 32);
      if (EndsWith(acks, kAck)) {
        ++got;
        acks.clear();
      }
    }
    Log("IEMSI login: " + name_ + " (" + term + ")");
    loggedIn_ = !over_;
    break;
  }
}

// Reads what follows the "**EMSI_ICI" header: four hex digits of length, the data, eight hex
// digits of CRC and a CR. Length "0010" means 16 data bytes and 25 more bytes in all, with the CRC
// at 16 to 23 and the CR at 24. Any pause of three seconds refuses the packet.
bool Session::ReadIci(std::string& data) {
  std::string len;
  while (len.size() < 4) {
    const int c = Key(3000);
    if (c < 0) return false;
    len.push_back(static_cast<char>(c));
  }
  std::uint32_t n = 0;
  if (!ParseHex(len, n) || n > kMaxIci) return false;
  std::string rest;  // data, CRC, CR
  while (rest.size() < n + 9) {
    const int c = Key(3000);
    if (c < 0) return false;
    rest.push_back(static_cast<char>(c));
  }
  data = rest.substr(0, n);
  std::uint32_t crc = 0;
  return rest.back() == '\r' && ParseHex(rest.substr(n, 8), crc) &&
         crc == IemsiCrc32("EMSI_ICI" + len + data);
}

void Session::ChooseTerminal() {
  if (over_) return;
  // A busy client may still be on its way with the terminal type asked for at the start.
  line_.WaitTerminalType(kTerminalTypeWaitMs);
  // A type given by telnet outranks the one from the IEMSI packet, because codes_ is set anew here
  // either way. Comparing in upper case lets "avatar" match; any name without AVT or AVATAR gets
  // the ANSI codes.
  if (line_.isTelnet() && !line_.telnet().terminalType().empty()) {
    std::string t = line_.telnet().terminalType();
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    codes_ =
        ScreenCodes(t.find("AVT") != std::string::npos || t.find("AVATAR") != std::string::npos);
    Log("terminal type " + t);
    return;
  }
  if (terminalKnown_) return;
  Say("\r\nWhich codes does your terminal show? A = ANSI, V = AVATAR/0+ [A]: ");
  for (;;) {
    const int c = Key(kIdleMs);
    if (c < 0) {
      over_ = true;
      return;
    }
    if (c == 'v' || c == 'V') {
      codes_ = ScreenCodes(true);
      break;
    }
    // Enter takes the default: codes_ keeps the value it had, as it does for A.
    if (c == 'a' || c == 'A' || c == '\r') break;
  }
  Say("\r\n");
}

// ---- Menu -------------------------------------------------------------------------------

void Session::MainMenu() {
  while (!over_) {
    std::string s;
    codes_.Clear(s);
    codes_.Goto(s, 2, 3);
    codes_.Attr(s, 0x0E);
    s += "Hello, " + name_ + "!";
    codes_.Goto(s, 4, 3);
    codes_.Attr(s, 0x0B);
    s += "Main menu of the Quillon demo board";
    const char* items[][2] = {{"M", "Messages"},
                              {"F", "Files"},
                              {"C", "Chat with the sysop"},
                              {"T", "A tune in ANSI music"},
                              {"G", "Goodbye"}};
    int row = 6;
    for (const auto& item : items) {
      codes_.Goto(s, row++, 5);
      codes_.Attr(s, 0x0F);
      s += std::string("[") + item[0] + "] ";
      codes_.Attr(s, 0x07);
      s += item[1];
    }
    codes_.Goto(s, 12, 3);
    codes_.Attr(s, 0x0A);
    s += "Your choice: ";
    codes_.Attr(s, 0x07);
    Say(s);
    // Keys that are not on the menu are ignored without redrawing. The negative codes must be
    // handled before toupper, which is defined only for byte values and EOF.
    int c = 0;
    for (;;) {
      c = Key(kIdleMs);
      if (c == -1) reason_ = "idle";
      if (c < 0) {
        over_ = true;
        return;
      }
      c = std::toupper(c);
      if (c == 'M' || c == 'F' || c == 'C' || c == 'T' || c == 'G') break;
    }
    Say(std::string(1, static_cast<char>(c)) + "\r\n");
    switch (c) {
      case 'M':
        Messages();
        break;
      case 'F':
        Files();
        break;
      case 'C':
        Chat();
        break;
      case 'T':
        Tune();
        break;
      case 'G':
        Say("\r\nThanks for calling, " + name_ + ". Goodbye!\r\n");
        reason_ = "goodbye";
        Log("goodbye");
        over_ = true;
        return;
    }
  }
}

void Session::Messages() {
  while (!over_) {
    std::string s;
    codes_.Clear(s);
    codes_.Goto(s, 2, 3);
    codes_.Attr(s, 0x0B);
    s += "Messages";
    int row = 4;
    int n = 1;
    for (const Message& m : kMessages) {
      codes_.Goto(s, row++, 5);
      codes_.Attr(s, 0x0E);
      s += std::to_string(n++) + "  ";
      codes_.Attr(s, 0x0F);
      s += m.subject;
      // The row was already advanced when the number was placed, so row - 1 is still the same
      // line.
      codes_.Goto(s, row - 1, 34);
      codes_.Attr(s, 0x03);
      s += std::string("from ") + m.from;
    }
    codes_.Goto(s, row + 1, 3);
    codes_.Attr(s, 0x0A);
    s += "Read which (1-3, Enter = back)? ";
    codes_.Attr(s, 0x07);
    Say(s);
    int c;
    do {
      c = Key(kIdleMs);
      if (c < 0) {
        over_ = true;
        return;
      }
    } while (c != '\r' && (c < '1' || c > '3'));
    if (c == '\r') return;
    // The loop above let only '1' to '3' through, so the index is 0 to 2.
    const Message& m = kMessages[c - '1'];
    // A framed message: the frame first, then the text placed inside it line by line.
    std::string t;
    codes_.Clear(t);
    codes_.Attr(t, 0x1F);
    // Paints a block of 13 rows and 74 columns, rows 3 to 15 and columns 4 to 77. The borders and
    // the text are then written over it, so the order matters.
    for (int r = 3; r <= 15; ++r) {
      codes_.Goto(t, r, 4);
      codes_.Repeat(t, ' ', 74);
    }
    codes_.Attr(t, 0x1E);
    codes_.Goto(t, 3, 4);
    codes_.Repeat(t, 0xCD, 74);
    codes_.Goto(t, 15, 4);
    codes_.Repeat(t, 0xCD, 74);
    codes_.Goto(t, 4, 6);
    t += std::string("From: ") + m.from;
    codes_.Goto(t, 5, 6);
    t += std::string("Subj: ") + m.subject;
    codes_.Attr(t, 0x1F);
    int r = 7;
    std::string body = m.body;
    std::size_t start = 0;
    // The body gets rows 7 to 14, eight lines at most; further lines would run into the bottom
    // border and are left out. Lines are not wrapped, so each has to fit the frame as written.
    while (start <= body.size() && r < 15) {
      std::size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      codes_.Goto(t, r++, 6);
      t += body.substr(start, end - start);
      start = end + 1;
    }
    codes_.Attr(t, 0x07);
    codes_.Goto(t, 17, 3);
    t += "Press any key...";
    Say(t);
    if (!WaitKey()) return;
  }
}

// ---- Files ------------------------------------------------------------------------------

void Session::Files() {
  const std::string sz = FindOnPath("sz"), rz = FindOnPath("rz");
  while (!over_) {
    std::string s;
    codes_.Clear(s);
    codes_.Goto(s, 2, 3);
    codes_.Attr(s, 0x0B);
    s += "Files";
    const std::string text = DemoTextFile(), bin = DemoBinaryFile();
    const struct {
      const char* name;
      std::size_t size;
      const char* what;
    } files[] = {{kTextFileName, text.size(), "A few lines of text about the board"},
                 {kBinaryFileName, bin.size(), "Every byte value: a test of an 8-bit line"}};
    int row = 4;
    int n = 1;
    for (const auto& f : files) {
      codes_.Goto(s, row++, 5);
      codes_.Attr(s, 0x0E);
      s += std::to_string(n++) + "  ";
      codes_.Attr(s, 0x0F);
      s += f.name;
      codes_.Goto(s, row - 1, 22);
      codes_.Attr(s, 0x03);
      s += std::to_string(f.size);
      codes_.Goto(s, row - 1, 30);
      codes_.Attr(s, 0x07);
      s += f.what;
    }
    codes_.Goto(s, row + 1, 3);
    // Both programs and the scratch directory are required even for a single direction. Without
    // them the key loop below accepts only Enter.
    const bool can = !sz.empty() && !rz.empty() && !scratch_.empty();
    if (!can) {
      codes_.Attr(s, 0x0C);
      s += "Transfers need the system's sz and rz (the lrzsz package), which are missing.";
      codes_.Goto(s, row + 3, 3);
      codes_.Attr(s, 0x0A);
      s += "Press Enter to go back: ";
    } else {
      codes_.Attr(s, 0x0A);
      s += "D = download both, 1 or 2 = one file, U = upload, Enter = back: ";
    }
    codes_.Attr(s, 0x07);
    Say(s);
    int c;
    for (;;) {
      c = Key(kIdleMs);
      if (c < 0) {
        over_ = true;
        return;
      }
      c = std::toupper(c);
      if (c == '\r') return;
      if (can && (c == 'D' || c == '1' || c == '2' || c == 'U')) break;
    }
    Say(std::string(1, static_cast<char>(c)) + "\r\n");
    if (c == 'U') {
      Say("\r\nStart your ZMODEM upload now (PgUp in Quillon).\r\n");
      Log("upload started");
      // The program runs inside the call's own upload directory, so names it receives land there.
      // The cap counts all bytes from the caller, protocol overhead included, not the size of the
      // files.
      const bool ok = Relay({rz, "-b", "-R", "-y"}, scratch_ + "/upload", kUploadCap);
      Settle();
      std::string list;
      std::error_code ec;
      // Lists everything uploaded during this call, not just the last transfer, as the directory
      // is not emptied in between. Names come from the caller and therefore pass through
      // Printable. If the directory cannot be opened, the list stays empty.
      for (const auto& e : fs::directory_iterator(scratch_ + "/upload", ec)) {
        if (!e.is_regular_file(ec)) continue;
        list += "  " + Printable(e.path().filename().string(), 60) + "  " +
                std::to_string(e.file_size(ec)) + " bytes\r\n";
      }
      Log(std::string("upload ") + (ok ? "done" : "failed"));
      Say(std::string("\r\n") + (ok ? "Upload done." : "Upload ended without success.") + "\r\n" +
          list + "Uploads are kept until you hang up.\r\nPress any key...");
      WaitKey();
      continue;
    }
    // The files are written afresh before each download into this call's own directory, where
    // Relay starts the program; that is why argv can name them without a path.
    const std::string dir = scratch_ + "/files/";
    WriteFile(dir + kTextFileName, text);
    WriteFile(dir + kBinaryFileName, bin);
    std::vector<std::string> argv = {sz, "-b"};
    // Key 1 adds only the text file, key 2 only the binary one, and D passes both tests.
    if (c != '2') argv.push_back(kTextFileName);
    if (c != '1') argv.push_back(kBinaryFileName);
    Log("download started");
    const bool ok = Relay(argv, dir, 1L << 20);
    Settle();
    Log(std::string("download ") + (ok ? "done" : "failed"));
    if (over_) return;
    Say(std::string("\r\n") + (ok ? "Download done." : "Download ended without success.") +
        "\r\nPress any key...");
    WaitKey();
  }
}

// Runs argv[0] in dir with its standard input and output joined to the caller's line, and returns
// true only if it exits with status 0. It stops early when the call ends, the caller sends more
// than capBytes, or no bytes arrive from either side for a minute.
bool Session::Relay(const std::vector<std::string>& argv, const std::string& dir, long capBytes) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(sv[0]);
    close(sv[1]);
    return false;
  }
  if (pid == 0) {
    // dup2 makes copies without the close-on-exec flag, so descriptors 0 and 1 survive execv while
    // the original pair is closed by it.
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    // _exit leaves without flushing the stdio buffers copied from the parent, which would write
    // their contents twice. Both codes are nonzero, so the parent reports a failed transfer.
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer. The other pointers refer to the
    // strings in argv, which stay in place until the new program takes over.
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent must give up its copy of the program's end; otherwise the read below would not see
  // end of file when the program exits.
  close(sv[1]);
  const int child = sv[0];
  // Without this, a full socket could block the write here while the program is itself blocked
  // writing to us, and neither would go on.
  fcntl(child, F_SETFL, fcntl(child, F_GETFL) | O_NONBLOCK);
  std::vector<std::uint8_t> toChild;
  std::size_t head = 0;
  long fromCaller = 0;
  bool childOpen = true;
  std::int64_t lastActivity = NowMs();
  while (childOpen && !over_) {
    // Input is asked for only once the last block has been passed on, so a slow program holds the
    // caller back instead of filling memory. POLLOUT is asked for only with bytes waiting, as an
    // idle socket is nearly always writable and poll would return at once.
    pollfd p[2] = {{line_.inFd(), static_cast<short>(head == toChild.size() ? POLLIN : 0), 0},
                   {child, static_cast<short>(POLLIN | (head < toChild.size() ? POLLOUT : 0)), 0}};
    const int r = poll(p, 2, 1000);
    if (r < 0 && errno != EINTR) break;
    // poll returns at least once a second, so this test also runs on a silent line. Only bytes
    // received from either side count as activity.
    if (NowMs() - lastActivity > kTransferIdleMs) break;
    if (p[0].revents) {
      toChild.clear();
      head = 0;
      if (!line_.ReadSome(toChild, 0)) {
        over_ = true;
        break;
      }
      fromCaller += static_cast<long>(toChild.size());
      if (fromCaller > capBytes) break;
      if (!toChild.empty()) lastActivity = NowMs();
    }
    if (head < toChild.size()) {
      // May take just part of the block; head marks how far it got, and the rest follows in later
      // rounds.
      const ssize_t w = write(child, toChild.data() + head, toChild.size() - head);
      if (w > 0) head += static_cast<std::size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) childOpen = false;
    }
    // A hang-up is read too, since the program's last output may still be waiting. Only a read of
    // 0 bytes or a real error marks its end.
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[16384];
      const ssize_t n = read(child, buf, sizeof buf);
      if (n > 0) {
        lastActivity = NowMs();
        if (!Say(std::string(buf, static_cast<std::size_t>(n)))) break;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        childOpen = false;
      }
    }
  }
  // Closing our end gives a program still running end of file on its input, the signal to finish.
  close(child);
  int status = 0;
  // The program ends by itself once its line is closed; one that does not is killed.
  for (int i = 0; i < 100; ++i) {
    // Checks up to 100 times, 20 ms apart, so about two seconds. The poll without descriptors
    // serves purely as a pause.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
  }
  kill(pid, SIGKILL);
  // Collects the killed process, which would otherwise remain as a zombie while the board runs.
  waitpid(pid, &status, 0);
  return false;
}

// After a transfer the caller's side still has its transfer program on the line for a
// moment: what the board says then would go to it. The board waits for a second of quiet
// (at most five), dropping what comes, as the end of a transfer sends some.
void Session::Settle() {
  const std::int64_t until = NowMs() + 5000;
  while (!over_ && NowMs() < until) {
    const int c = Key(1000);
    if (c == -1) return;
  }
}

// ---- Chat and tune ----------------------------------------------------------------------

void Session::Chat() {
  Log("chat started");
  Say(kChatStart);
  Say("Quill the sysop here. Type a line and press Enter; \"bye\" ends the chat.\r\n");
  // seen keeps the last 32 raw bytes to recognise the end packet, while typed holds the edited
  // line. They are separate because backspace and the 70 character limit change typed only.
  std::string seen, typed;
  for (;;) {
    const int c = Key(kIdleMs);
    if (c < 0) {
      over_ = true;
      return;
    }
    seen.push_back(static_cast<char>(c));
    if (seen.size() > 32) seen.erase(0, seen.size() - 32);
    // Has to come before the test for CR, because the end packet closes with one and would
    // otherwise be handled as a typed line.
    if (EndsWith(seen, kChatEnd)) {  // the caller ended it
      Say(kAck);
      Log("chat ended by caller");
      return;
    }
    if (c == '\r') {
      if (typed == "bye") {
        Say("\r\nQuill: Bye for now!\r\n");
        Say(kChatEnd);
        Log("chat ended by board");
        return;
      }
      // Other packets from the caller's terminal, such as an acknowledgement, also arrive as
      // lines; they get no answer from the sysop.
      if (!typed.empty() && typed.rfind("**EMSI_", 0) != 0)
        Say("\r\nQuill: You said \"" + typed + "\". Nice!\r\n");
      typed.clear();
    } else if ((c == 8 || c == 127) && !typed.empty()) {
      typed.pop_back();
    } else if (c >= 32 && c != 127 && typed.size() < 70) {
      typed.push_back(static_cast<char>(c));
    }
  }
}

void Session::Tune() {
  Say("\r\nANSI music plays only where your terminal allows it (in Quillon: with its\r\n"
      "remote sound on). Play the tune? (Y/N) ");
  for (;;) {
    const int c = Key(kIdleMs);
    if (c < 0) {
      over_ = true;
      return;
    }
    if (c == 'y' || c == 'Y') {
      // The tune runs from ESC [ M to the closing byte 0x0E, which must stay last: text after it
      // is shown normally again.
      Say("Y\r\n\x1b[MFT160O3L8CEG>C<GEC4P8L16CDEFGAB>C4\x0e");
      Log("tune played");
      break;
    }
    if (c == 'n' || c == 'N' || c == '\r') {
      Say("N\r\n");
      break;
    }
  }
  Say("Press any key...");
  WaitKey();
}

}  // namespace quillon::board
