/*
 * Picks, creates and fills the program directory. The caller finds it first, then passes it with
 * the folder of default files to the seeding, which copies what is missing. A path that cannot be
 * had comes back empty, and seeding does nothing when either path is empty.
 */
#include "core/program_dir.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quillon {

namespace fs = std::filesystem;

std::string FindProgramDir(const Dos& dos) {
  std::string dir = dos.GetEnv("QUILLON_HOME");
  if (dir.empty()) {
    const std::string xdg = dos.GetEnv("XDG_DATA_HOME");
    const std::string home = dos.GetEnv("HOME");
    if (!xdg.empty())
      dir = xdg + "/quillon";
    else if (!home.empty())
      dir = home + "/.local/share/quillon";
    else
      dir = ".quillon";
  }
  dir = dos.FullPath(dir);
  if (dir.empty()) return dir;
  if (dir.back() != '/') dir += '/';
  std::error_code ec;
  fs::create_directories(dir, ec);
  // This test decides, not the error from creating: a plain file already at that path gives an
  // empty result.
  if (!fs::is_directory(dir, ec)) return "";
  return dir;
}

std::string FindDataDir(const Dos& dos) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& p : {exe.parent_path() / "data", exe.parent_path() / "../share/quillon"})
      if (fs::is_directory(p, ec)) return dos.FullPath(p.string()) + "/";
  }
  const std::string built = QUILLON_DATA_DIR;
  if (fs::is_directory(built, ec)) return built + "/";
  return "";
}

void SeedProgramDir(const Dos& dos, const std::string& programDir, const std::string& dataDir) {
  if (programDir.empty() || dataDir.empty()) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dataDir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    // ResolveCase lets an existing QUILLON.HLP count as Quillon.Hlp, so no second copy appears
    // beside it.
    if (dos.Exists(dos.ResolveCase(programDir + name))) continue;
    fs::copy_file(entry.path(), programDir + name, ec);
  }
}

}  // namespace quillon
