#include "platform/port_map.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>

#include "platform/file_read.h"

namespace quillon {

namespace {

constexpr int kFactoryModemCom = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "COM3" -> 3; 0 for anything else.
int ComNumber(std::string_view name) {
  if (name.size() < 4 || strncasecmp(name.data(), "COM", 3) != 0) return 0;
  int n = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9' || n > 1000) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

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

std::map<int, std::string> ParsePortsFile(std::string_view text) {
  std::map<int, std::string> ports;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);

    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
        line = line.substr(0, i);
        break;
      }
    }
    line = Trim(line);
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const int com = ComNumber(line.substr(0, end));
    if (com > 0) ports[com] = std::string(Trim(line.substr(end)));
  }
  return ports;
}

PortMap::PortMap(std::string programDir, GetEnv getenv)
    : programDir_(std::move(programDir)), getenv_(std::move(getenv)) {
  if (!getenv_) getenv_ = [](const char* name) -> const char* { return std::getenv(name); };
}

std::string PortMap::ReadPortsFile() const {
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
  if (path.empty()) return {};
  // A few lines in practice; what lies beyond 64 KiB is not read.
  return ReadRegularFile(path, 64 * 1024).data;
}

PortSpec PortMap::Lookup(int port) const {
  // 255 is what a "PORT:" word that is not a number gives: never a port.
  if (port < 0 || port > 254) return {};
  const int com = port + 1;
  const std::string var = "QUILLON_COM" + std::to_string(com);
  if (const char* value = getenv_(var.c_str())) return ParsePortSpec(value);

  const std::map<int, std::string> file = ParsePortsFile(ReadPortsFile());
  if (auto it = file.find(com); it != file.end()) {
    PortSpec spec = ParsePortSpec(it->second);
    if (spec.kind == PortKind::Exec) spec.workDir = programDir_;
    return spec;
  }
  if (com == kFactoryModemCom) return ParsePortSpec("modem");
  return {};
}

}  // namespace quillon
