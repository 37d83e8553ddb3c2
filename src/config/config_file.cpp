#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_read.h"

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

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces the file as a whole: a temporary file beside it is written and synced, then
// renamed over the old one, so a failure or a crash leaves either the old file or the new
// one, never a truncated one.
bool ReplaceFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
  const std::string temp = path + ".tmp";
  // A leftover from an interrupted save is removed; whatever else stands there (a link, a
  // directory) is never written through.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = temp + ": " + std::strerror(errno);
    return false;
  }
  // The new file keeps the permissions the user gave the old one.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  errno = 0;
  int err = 0;
  if (!WriteAll(fd, data, size) || ::fsync(fd) != 0) err = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    error = path + ": " + std::strerror(err);
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; failing to sync the directory loses nothing written.
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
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
