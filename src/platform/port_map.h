// Which backend stands behind a FOSSIL port. Port n (0 = COM1) is named by QUILLON_COM<n+1>
// in the environment, else by a line "COM<n+1> spec" in the file Quillon.ports in the
// program directory; COM2 is the virtual modem unless one of them says otherwise.
// Specs: a device path ("/dev/ttyUSB0"), "modem", "exec:COMMAND"; empty or "none" for no
// backend. The same file holds the virtual modem's settings, "LISTEN 2323" (or "2323/raw")
// and "RATE_LIMIT on"; QUILLON_LISTEN and QUILLON_RATE_LIMIT in the environment win.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quillon {

enum class PortKind { None, Device, Modem, Exec };

struct PortSpec {
  PortKind kind = PortKind::None;
  std::string target;   // the device path or the command line
  std::string workDir;  // where an exec command runs: the program directory for specs
                        // from the file, empty (the current directory) for the environment
  bool operator==(const PortSpec&) const = default;
};

PortSpec ParsePortSpec(std::string_view text);

// The lines of a ports file: COM number (1-based) -> spec text. Names are read without
// regard to case; "#" at the start of a word begins a comment; later lines win.
std::map<int, std::string> ParsePortsFile(std::string_view text);

// Every entry of a ports file: the first word upper-cased ("COM1", "LISTEN") -> the rest.
std::map<std::string, std::string> ParsePortsEntries(std::string_view text);

// The file with the given entries set (an entry line replaced in place, later duplicates
// dropped, new ones appended); comments and every other line are kept.
std::string UpdatePortsFile(std::string_view text, const std::map<std::string, std::string>& set);

// The virtual modem's settings.
struct ModemSettings {
  int listenPort = 0;  // incoming calls on 127.0.0.1; 0 for none
  bool listenRaw = false;
  bool rateLimit = false;
};
// From the texts of LISTEN ("2323", "2323/raw") and RATE_LIMIT ("on").
ModemSettings ParseModemSettings(std::string_view listen, std::string_view rateLimit);

class PortMap {
 public:
  using GetEnv = std::function<const char*(const char*)>;

  // programDir ends in "/"; getenv defaults to the process environment.
  explicit PortMap(std::string programDir, GetEnv getenv = {});

  // Read afresh on every call, so an edited file counts at the next FOSSIL init.
  PortSpec Lookup(int port) const;
  const std::string& programDir() const { return programDir_; }

  // LISTEN and RATE_LIMIT, each from the environment when set there, else from the file.
  ModemSettings Modem() const;
  // What the file says for an entry ("COM1" .. , "LISTEN", "RATE_LIMIT"), with COM2's
  // factory "modem" when the file does not name it; empty when it says nothing.
  std::string FileValue(const std::string& key) const;
  // The environment variable that stands above an entry: "QUILLON_" + key.
  static std::string EnvName(const std::string& key) { return "QUILLON_" + key; }
  const char* EnvValue(const std::string& key) const { return getenv_(EnvName(key).c_str()); }
  // Sets the entries in the file (created when missing); false when it cannot be written.
  bool SaveEntries(const std::map<std::string, std::string>& set) const;

 private:
  std::string PortsFilePath() const;
  std::string ReadPortsFile() const;

  std::string programDir_;
  GetEnv getenv_;
};

}  // namespace quillon
