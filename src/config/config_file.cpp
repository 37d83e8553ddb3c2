#include "config/config_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_read.h"
#include "platform/replace_file.h"

namespace quillon {

namespace {

// Reads at most size bytes of the file into dst; the number read, or -1 when the file
// cannot be opened or is no regular file.
long ReadUpTo(const std::string& path, void* dst, std::size_t size) {
  const FileRead r = ReadRegularFile(path, size);
  if (!r.ok) return -1;
  std::memcpy(dst, r.data.data(), r.data.size());
  return static_cast<long>(r.data.size());
}

}  // namespace

std::string ChooseConfigFileName(const CommandLine& cmd) {
  if (!cmd.HasOption("CFG:")) return kDefaultConfigFileName;
  std::string value = cmd.GetOption("CFG:");
  UpperCase(value);
  std::string name = "QUILLON" + value;
  if (name.size() > 8) name.resize(8);
  // A slash would name a subdirectory here; the name must stay a file in the directory.
  if (name.size() == 8 && name[7] == '/') name[7] = '_';
  return name + ".CFG";
}

std::string Configuration::TargetName(const std::string& dir, const std::string& name) const {
  return dos_ ? dos_->ResolveCase(dir + name) : dir + name;
}

void Configuration::LoadConfig(const Dos& dos, const std::string& dir, const CommandLine& cmd,
                               SessionLog& log) {
  dos_ = &dos;
  ConfigFileName = ChooseConfigFileName(cmd);

  const std::string cfg = dos.ResolveCase(dir + ConfigFileName);
  // Tested by its exact name: a wildcard in a "CFG:" value must not match another file.
  if (dos.Exists(cfg)) {
    // Fields behind the end of a short (older) file stay zero; read errors go unreported.
    block = ConfigBlock{};
    ReadUpTo(cfg, &block.record, sizeof block.record);
  } else {
    SetConfigDefaults(block, dir, termDefaultsDialog);
    // A new configuration's transfer folders: made now, so the Paths dialog and the first
    // download find them.
    std::error_code ec;
    for (const PString<79>* folder : {&block.record.DownloadDir, &block.record.UploadDir})
      if (!folder->str().empty()) std::filesystem::create_directories(folder->str(), ec);
  }

  // Slots that could be read are kept, the rest of each area stays as it was (zero).
  if (ReadUpTo(dos.ResolveCase(dir + kProtocolFileName), block.protocols, sizeof block.protocols) !=
      static_cast<long>(sizeof block.protocols))
    log.WriteLog("Could't read QUILLON.PRO");
  if (ReadUpTo(dos.ResolveCase(dir + kIemsiFileName), block.iemsi, sizeof block.iemsi) !=
      static_cast<long>(sizeof block.iemsi))
    log.WriteLog("Could't read QUILLON.EMS");
}

bool Configuration::SaveConfig(const std::string& dir) {
  // The cfg image holds Changed as it stands, so a configuration saved after changes is
  // written back once more at the next start.
  saveError.clear();
  if (!ReplaceFile(TargetName(dir, ConfigFileName), &block.record, sizeof block.record, saveError))
    return false;
  if (!ReplaceFile(TargetName(dir, kProtocolFileName), block.protocols, sizeof block.protocols,
                   saveError))
    return false;
  if (!ReplaceFile(TargetName(dir, kIemsiFileName), block.iemsi, sizeof block.iemsi, saveError))
    return false;
  rec().Changed = false;
  return true;
}

}  // namespace quillon
