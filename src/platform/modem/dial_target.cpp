/*
 * Turns the text of a dial command into something to connect to: a host and port with a protocol,
 * or the argument list of a local program. The parsing functions keep no state and report failure
 * by returning false. Phone numbers and names go through AliasTable, whose lookup hands back the
 * target text unparsed, or an empty string when nothing matches. The remaining functions touch the
 * file system: they locate the demo board, test whether a program can be started and read the
 * alias file.
 */
#include "platform/modem/dial_target.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/exec_backend.h"
#include "platform/file_read.h"

namespace quillon {

namespace {
std::string Digits(const std::string& s) {
  std::string d;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') d.push_back(c);
  return d;
}

// The length limit comes before the arithmetic, so v never exceeds 99999 and cannot overflow.
// "70000" passes it and fails the range test. port is written only on success, which leaves the
// caller's default in place otherwise.
bool ParsePort(const std::string& s, int& port) {
  if (s.empty() || s.size() > 5) return false;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 65535) return false;
  port = v;
  return true;
}

// The whole of the text, a NUL byte included, so "home" never finds the line of
// "home<NUL>x".
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithNoCase(const std::string& s, const char* prefix, std::size_t n) {
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool SplitHostPort(const std::string& s, std::string& host, int& port) {
  if (!s.empty() && s[0] == '[') {
    const auto close = s.find(']');
    if (close == std::string::npos) return false;
    // For "[::1]:2323" close is 4, so host becomes "::1" and rest ":2323".
    host = s.substr(1, close - 1);
    const std::string rest = s.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || !ParsePort(rest.substr(1), port))) return false;
  } else {
    // The last colon starts the port, so an IPv6 address needs its brackets. Without a colon,
    // substr takes the whole text and port keeps its value.
    const auto colon = s.rfind(':');
    host = s.substr(0, colon);
    if (colon != std::string::npos && !ParsePort(s.substr(colon + 1), port)) return false;
  }
  if (host.empty() || host.size() > 253) return false;
  // Control characters are refused along with blanks and non-ASCII bytes. That includes NUL, so
  // host.c_str() always shows the whole accepted host.
  for (char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 127 || c == '/' || c == '@') return false;
  }
  return true;
}
}  // namespace

// Blanks go first, so none can hide the tone letter or a final semicolon: " T 555-1234 ;" becomes
// "555-1234".
std::string CleanDialString(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != ',' && c != '\t') out.push_back(c);
  while (!out.empty() && out.back() == ';') out.pop_back();
  // The tone or pulse letter; "ATDT host" is the way to dial a name starting with T or P.
  if (!out.empty() && (out[0] == 'T' || out[0] == 't' || out[0] == 'P' || out[0] == 'p'))
    out.erase(0, 1);
  return out;
}

// At least one digit, '*' or '#' is required, the same set that Digits keeps, so a phone number
// never yields an empty key.
bool IsPhoneNumber(const std::string& s) {
  bool digit = false;
  for (char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') {
      digit = true;
    } else if (c != '-' && c != '(' && c != ')' && c != 'W' && c != 'w' && c != '!' && c != '@' &&
               c != ' ' && c != ',') {
      return false;
    }
  }
  return digit;
}

std::string LookupAlias(const std::string& aliasText, const std::string& number) {
  return AliasTable(aliasText).Lookup(number);
}

AliasTable::AliasTable(const std::string& aliasText) {
  std::istringstream in(aliasText);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, target;
    // A line needs two words; further words are ignored.
    if (!(words >> key) || key[0] == '#' || key[0] == ';' || !(words >> target)) continue;
    Add(key, target);
  }
}

// emplace leaves an existing entry alone, which is what makes the first line of a number count.
void AliasTable::Add(const std::string& number, const std::string& target) {
  if (IsPhoneNumber(number)) byDigits_.emplace(Digits(number), target);
  byName_.emplace(Lower(number), target);
}

// Uses the same phone test as Add, so both pick the same kind of key: "555-1234" is sought as
// "5551234" and finds either spelling.
std::string AliasTable::Lookup(const std::string& number) const {
  const bool phone = IsPhoneNumber(number);
  const auto& table = phone ? byDigits_ : byName_;
  const auto at = table.find(phone ? Digits(number) : Lower(number));
  return at == table.end() ? std::string() : at->second;
}

// Without a prefix the target is telnet on port 23. "ssh:guest@board:2222" gives user "guest",
// host "board" and port 2222. out is reset first and may be partly filled when the result is
// false.
bool ParseDialTarget(const std::string& s, DialTarget& out) {
  out = DialTarget{};
  std::string rest = s;
  if (StartsWithNoCase(rest, "raw:", 4)) {
    out.kind = DialTarget::Kind::kRaw;
    rest.erase(0, 4);
  } else if (StartsWithNoCase(rest, "telnet:", 7)) {
    rest.erase(0, 7);
  } else if (StartsWithNoCase(rest, "ssh:", 4)) {
    out.kind = DialTarget::Kind::kSsh;
    out.port = 0;
    rest.erase(0, 4);
    // Splits at the first '@'; a second one stays in the host, where SplitHostPort refuses it.
    const auto at = rest.find('@');
    if (at != std::string::npos) {
      out.user = rest.substr(0, at);
      rest.erase(0, at + 1);
      if (out.user.empty() || out.user[0] == '-') return false;
      for (char c : out.user)
        if (static_cast<unsigned char>(c) <= ' ' || c == ':' || c == '/') return false;
    }
  }
  if (rest.empty() || rest[0] == '-') return false;  // never an option for ssh
  return SplitHostPort(rest, out.host, out.port);
}

// Works on the text as typed, because CleanDialString would remove the blanks that separate
// arguments.
bool ParseProgramTarget(const std::string& dialString, const std::string& boardPath,
                        std::vector<std::string>& argv) {
  argv.clear();
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < dialString.size() && (dialString[i] == ' ' || dialString[i] == '\t')) ++i;
  };
  blanks();
  if (i < dialString.size() && std::strchr("TtPp", dialString[i])) {
    ++i;
    blanks();
  }
  std::string rest = dialString.substr(i);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == ';'))
    rest.pop_back();
  if (strcasecmp(rest.c_str(), "demo") == 0) {
    argv.push_back(boardPath);
    return !boardPath.empty();
  }
  if (!StartsWithNoCase(rest, "exec:", 5)) return false;
  argv = SplitCommandLine(std::string_view(rest).substr(5));
  return !argv.empty();
}

std::string DemoBoardPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no terminating NUL, so the length must come from n.
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return path.substr(0, slash + 1) + "quillon-board";
}

bool ProgramExists(const std::string& program) {
  auto executable = [](const std::string& path) {
    // The regular-file test matters because access with X_OK also succeeds on directories that may
    // be searched.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (program.empty()) return false;
  // A name with a slash is taken as a path and never searched for on PATH.
  if (program.find('/') != std::string::npos) return executable(program);
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    const std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    // Empty PATH entries are skipped rather than read as the current directory.
    if (!dir.empty() && executable(dir + "/" + program)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::string ReadAliasFile(const std::string& programDir) {
  const std::string dir = programDir.empty() ? "./" : programDir;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string name;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, kAliasFileName) == 0) {
      // The name is copied because the entry belongs to the directory stream and is gone after
      // closedir.
      name = e->d_name;
      break;
    }
  }
  closedir(d);
  if (name.empty()) return {};
  // What lies beyond the limit is not read.
  return ReadRegularFile(dir + (dir.back() == '/' ? "" : "/") + name, kAliasFileLimit).data;
}

}  // namespace quillon
