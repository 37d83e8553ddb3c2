// Which backend stands behind a FOSSIL port. Port n (0 = COM1) is named by QUILLON_COM<n+1>
// in the environment, else by a line "COM<n+1> spec" in the file Quillon.ports in the
// program directory; COM2 is the virtual modem unless one of them says otherwise.
// Specs: a device path ("/dev/ttyUSB0"), "modem", "exec:COMMAND"; empty or "none" for no
// backend.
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

class PortMap {
 public:
  using GetEnv = std::function<const char*(const char*)>;

  // programDir ends in "/"; getenv defaults to the process environment.
  explicit PortMap(std::string programDir, GetEnv getenv = {});

  // Read afresh on every call, so an edited file counts at the next FOSSIL init.
  PortSpec Lookup(int port) const;
  const std::string& programDir() const { return programDir_; }

 private:
  std::string ReadPortsFile() const;

  std::string programDir_;
  GetEnv getenv_;
};

}  // namespace quillon
