// Loading and saving the settings block: the cfg file (its name chosen with "CFG:" on the
// command line), "Quillon.Pro" and "Quillon.EMS", all in the program directory.
#pragma once

#include <functional>
#include <string>

#include "config/config_record.h"
#include "platform/dos.h"
#include "screen/log.h"
#include "screen/utils.h"

namespace quillon {

inline constexpr char kDefaultConfigFileName[] = "Quillon.cfg";
inline constexpr char kProtocolFileName[] = "Quillon.Pro";
inline constexpr char kIemsiFileName[] = "Quillon.EMS";

// "QUILLON" + the first character after "CFG:" + ".CFG", or "Quillon.cfg" without the
// option.
std::string ChooseConfigFileName(const CommandLine& cmd);

class Configuration {
 public:
  ConfigBlock block{};
  std::string ConfigFileName = kDefaultConfigFileName;
  // Runs on a first start, inside SetConfigDefaults.
  std::function<void(ConfigBlock&)> termDefaultsDialog;

  ConfigRecord& rec() { return block.record; }
  const ConfigRecord& rec() const { return block.record; }

  // Fills the whole block from the three files in dir (ending in "/"), or from the factory
  // settings when the cfg file is missing. Missing or short protocol and IEMSI files are
  // written to the log.
  void LoadConfig(const Dos& dos, const std::string& dir, const CommandLine& cmd, SessionLog& log);

  // Writes the cfg, protocol and IEMSI files in that order, each one replaced as a whole;
  // stops at the first failure and returns false with Changed left as it was. On success
  // Changed becomes false.
  bool SaveConfig(const std::string& dir);
  // After a failed SaveConfig: the file and the system's reason ("/home/q/Quillon.cfg:
  // Permission denied"), for the log beside the message.
  std::string saveError;

 private:
  // The file to write: an existing file of that name in any case, else the name as given.
  std::string TargetName(const std::string& dir, const std::string& name) const;

  const Dos* dos_ = nullptr;  // from LoadConfig, to find existing files on saving
};

}  // namespace quillon
