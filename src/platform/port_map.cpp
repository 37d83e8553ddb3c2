/*
 * Turns environment variables and the ports file into port specs and modem settings, and writes
 * changed entries back. Text is cut into lines, each line into an upper-cased key and a value, and
 * the values are then parsed into a PortSpec or ModemSettings. PortMap caches nothing: each query
 * finds and reads the file again, with the environment asked first in Lookup and Modem but not in
 * FileValue. Text that does not parse yields the defaults, not an error.
 */
#include "platform/port_map.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>

#include "platform/file_read.h"

#include "platform/replace_file.h"

namespace quillon {

namespace {

// A COM number, so 1-based: FOSSIL port 1.
constexpr int kFactoryModemCom = 2;

// A carriage return counts as blank, so lines ending in "\r\n" parse like those ending in "\n".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "COM3" -> 3; 0 for anything else.
int ComNumber(std::string_view name) {
  // The length test comes first because the view need not end in a zero byte; it also rejects a
  // bare "COM".
  if (name.size() < 4 || strncasecmp(name.data(), "COM", 3) != 0) return 0;
  int n = 0;
  for (char c : name.substr(3)) {
    // Testing n before multiplying keeps it far from overflow; the largest number that gets
    // through is 10009. "COM0" gives 0 and so counts as no COM name.
    if (c < '0' || c > '9' || n > 1000) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

// Whatever matches no form, "none" and a bare "exec:" included, keeps the default kind None. "
// exec: ls -l " gives Exec with the target "ls -l". workDir stays empty here; Lookup fills it in
// for specs from the file.
PortSpec ParsePortSpec(std::string_view text) {
  text = Trim(text);
  PortSpec spec;
  if (!text.empty() && text.front() == '/') {
    spec.kind = PortKind::Device;
    spec.target = std::string(text);
  } else if (text.size() == 5 && strncasecmp(text.data(), "modem", 5) == 0) {
    spec.kind = PortKind::Modem;
  } else if (text.size() > 5 && strncasecmp(text.data(), "exec:", 5) == 0 &&
             !Trim(text.substr(5)).empty()) {
    spec.kind = PortKind::Exec;
    spec.target = std::string(Trim(text.substr(5)));
  }
  return spec;
}

namespace {

// One line of a ports file without its comment: the first word upper-cased and the rest.
struct Entry {
  std::string key;
  std::string value;
};

// "com1 /dev/x#1 # left" gives the key "COM1" and the value "/dev/x#1": the first "#" is inside a
// word and stays. A blank or comment-only line gives an empty key.
Entry ParseLine(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      line = line.substr(0, i);
      break;
    }
  }
  line = Trim(line);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  Entry e{std::string(line.substr(0, end)), std::string(Trim(line.substr(end)))};
  for (char& c : e.key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return e;
}

// Calls f with each line (without its "\n") in order.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  // A last line without "\n" is still passed on, and a final "\n" adds no empty line: "a\n\nb\n"
  // gives "a", "" and "b".
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    f(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
  }
}

}  // namespace

std::map<std::string, std::string> ParsePortsEntries(std::string_view text) {
  std::map<std::string, std::string> entries;
  ForEachLine(text, [&](std::string_view line) {
    Entry e = ParseLine(line);
    // A key standing alone is stored with an empty value, which is not the same as being absent: a
    // lone "COM2" turns the factory modem off.
    if (!e.key.empty()) entries[e.key] = std::move(e.value);
  });
  return entries;
}

std::map<int, std::string> ParsePortsFile(std::string_view text) {
  std::map<int, std::string> ports;
  for (auto& [key, value] : ParsePortsEntries(text))
    if (const int com = ComNumber(key); com > 0) ports[com] = value;
  return ports;
}

// Keys in `set` must be upper case, since they are compared with ParseLine's keys. An empty value
// removes the entry. Setting COM1 to "modem" in "COM1 none\n# x\nCOM1 /dev/a\n" gives "COM1
// modem\n# x\n". A comment at the end of a replaced line goes with it.
std::string UpdatePortsFile(std::string_view text, const std::map<std::string, std::string>& set) {
  std::string out;
  std::map<std::string, bool> written;
  auto line = [](const std::string& key, const std::string& value) {
    return key + " " + value + "\n";
  };
  ForEachLine(text, [&](std::string_view l) {
    const Entry e = ParseLine(l);
    const auto it = set.find(e.key);
    if (e.key.empty() || it == set.end()) {
      out.append(l);
      // Ends an unterminated last line too, so that an appended entry starts on a line of its own.
      out += '\n';
    } else if (!written[e.key]) {
      // Marked even when the value is empty, so later lines with this key match neither branch and
      // are dropped.
      written[e.key] = true;
      if (!it->second.empty()) out += line(e.key, it->second);
    }
  });
  for (const auto& [key, value] : set)
    if (!written[key] && !value.empty()) out += line(key, value);
  return out;
}

ModemSettings ParseModemSettings(std::string_view listen, std::string_view rateLimit) {
  ModemSettings m;
  listen = Trim(listen);
  int port = 0;
  std::size_t i = 0;
  // Stops once port exceeds 65535, so a long run of digits cannot overflow. "2323/raw" leaves port
  // at 2323 and "/raw" as the rest.
  for (; i < listen.size() && listen[i] >= '0' && listen[i] <= '9' && port <= 65535; ++i)
    port = port * 10 + (listen[i] - '0');
  const std::string_view rest = listen.substr(i);
  // On a bad number or suffix, as in "70000" or "2323x", listenPort stays 0 and there are no
  // incoming calls.
  if (port > 0 && port <= 65535 && (rest.empty() || strncasecmp(rest.data(), "/raw", 4) == 0)) {
    m.listenPort = port;
    m.listenRaw = !rest.empty();
  }
  rateLimit = Trim(rateLimit);
  m.rateLimit = rateLimit.size() == 2 && strncasecmp(rateLimit.data(), "on", 2) == 0;
  return m;
}

PortMap::PortMap(std::string programDir, GetEnv getenv)
    : programDir_(std::move(programDir)), getenv_(std::move(getenv)) {
  if (!getenv_) getenv_ = [](const char* name) -> const char* { return std::getenv(name); };
}

// Gives an empty path when there is no such file. If several names differ only in case, the first
// one the directory listing returns is used.
std::string PortMap::PortsFilePath() const {
  // The file is found without regard to case, like every file in the program directory.
  std::string path;
  if (DIR* d = opendir(programDir_.empty() ? "." : programDir_.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, "Quillon.ports") == 0) {
        path = programDir_ + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return path;
}

std::string PortMap::ReadPortsFile() const {
  const std::string path = PortsFilePath();
  if (path.empty()) return {};
  // A few lines in practice; what lies beyond 64 KiB is not read.
  return ReadRegularFile(path, 64 * 1024).data;
}

PortSpec PortMap::Lookup(int port) const {
  // 255 is what a "PORT:" word that is not a number gives: never a port.
  if (port < 0 || port > 254) return {};
  const int com = port + 1;
  const std::string var = "QUILLON_COM" + std::to_string(com);
  // A variable that is set decides even when its text names no backend; neither the file nor the
  // factory setting is then asked. Port 1 looks at QUILLON_COM2.
  if (const char* value = getenv_(var.c_str())) return ParsePortSpec(value);

  const std::map<int, std::string> file = ParsePortsFile(ReadPortsFile());
  // An entry in the file likewise ends the search, so "COM2 none" leaves COM2 without the modem.
  if (auto it = file.find(com); it != file.end()) {
    PortSpec spec = ParsePortSpec(it->second);
    if (spec.kind == PortKind::Exec) spec.workDir = programDir_;
    return spec;
  }
  if (com == kFactoryModemCom) return ParsePortSpec("modem");
  return {};
}

ModemSettings PortMap::Modem() const {
  const std::map<std::string, std::string> file = ParsePortsEntries(ReadPortsFile());
  auto value = [&](const std::string& key) -> std::string {
    if (const char* env = EnvValue(key)) return env;
    const auto it = file.find(key);
    return it == file.end() ? std::string() : it->second;
  };
  // The strings returned by value() last until the call ends, and ParseModemSettings keeps only
  // numbers and flags from them.
  return ParseModemSettings(value("LISTEN"), value("RATE_LIMIT"));
}

// Leaves the environment out, so the result can differ from what Lookup or Modem uses. The key
// must be upper case.
std::string PortMap::FileValue(const std::string& key) const {
  const std::map<std::string, std::string> file = ParsePortsEntries(ReadPortsFile());
  if (const auto it = file.find(key); it != file.end()) return it->second;
  return ComNumber(key) == kFactoryModemCom ? "modem" : "";
}

bool PortMap::SaveEntries(const std::map<std::string, std::string>& set) const {
  // An existing file keeps its own spelling of the name; the standard one is used only for a new
  // file.
  std::string path = PortsFilePath();
  if (path.empty()) path = programDir_ + "Quillon.ports";
  const std::string text = UpdatePortsFile(ReadPortsFile(), set);
  std::string error;
  return ReplaceFile(path, text.data(), text.size(), error);
}

}  // namespace quillon
