/*
 * Offers DOS-style file searches, attributes and error codes on top of POSIX calls. FindFirst
 * reads all matching names of a directory into the caller's DosSearch, and each FindNext takes
 * names from there until one passes the attribute filter. Dos keeps no search state here, so
 * several searches can run side by side. Directory parts keep their final "/", so dir + name is a
 * path and an empty dir means the current directory.
 */
#include "platform/dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string_view>

namespace quillon {

namespace {

// Only ASCII letters change; bytes from 80h up compare exactly, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// One part (name or extension): "*" takes the rest, "?" one character or nothing at the
// end of the part (DOS pads names with blanks, which "?" also matches).
bool PartMatch(std::string_view mask, std::string_view name) {
  std::size_t j = 0;
  for (const char m : mask) {
    // What follows a "*" in the same part is ignored: "A*B" matches "AXY".
    if (m == '*') return true;
    if (m == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() || Upper(m) != Upper(name[j])) return false;
    ++j;
  }
  // Characters left over in the name are a mismatch: "AB?" matches "AB" and "ABC" but not "ABCD".
  return j == name.size();
}

// Name and extension split at the last dot; ".." has no extension.
void SplitName(std::string_view s, std::string_view& base, std::string_view& ext) {
  const std::size_t dot = s.rfind('.');
  // Without the special case ".." would split into "." and an empty extension.
  if (s == ".." || dot == std::string_view::npos) {
    base = s;
    ext = {};
    return;
  }
  base = s.substr(0, dot);
  ext = s.substr(dot + 1);
}

// Directory part (up to and including the last "/") and the last component.
void SplitPath(const std::string& path, std::string& dir, std::string& last) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    last = path;
  } else {
    dir = path.substr(0, slash + 1);
    last = path.substr(slash + 1);
  }
}

std::uint8_t AttrOf(const std::string& name, const struct stat& st) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= dosattr::Directory;
  else if (S_ISREG(st.st_mode))
    a |= dosattr::Archive;
  else
    a |= dosattr::SysFile;  // devices, pipes, sockets
  // Looks at the owner's write bit alone, not at whether this process may write.
  if ((st.st_mode & S_IWUSR) == 0) a |= dosattr::ReadOnly;
  if (!name.empty() && name[0] == '.' && name != "..") a |= dosattr::Hidden;
  return a;
}

int ErrnoToDos(int e) {
  switch (e) {
    case ENOENT:
      return doserr::FileNotFound;
    case ENOTDIR:
      return doserr::PathNotFound;
    default:
      return doserr::AccessDenied;
  }
}

}  // namespace

std::uint32_t PackDosTime(std::time_t t) {
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  int year = local.tm_year + 1900;
  // DOS dates run from 1980 to 2107.
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) year = 2107;
  // Year since 1980 in the top seven bits, then four for the month and five for the day;
  // 2026-06-15 gives 5CCFh.
  const std::uint32_t date =
      static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Five bits are left for the seconds, so they are stored in steps of two: 57 becomes 28.
  const std::uint32_t time =
      static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

bool Dos::WildcardMatch(const std::string& mask, const std::string& name) {
  std::string_view maskBase, maskExt, nameBase, nameExt;
  SplitName(mask, maskBase, maskExt);
  SplitName(name, nameBase, nameExt);
  // Both parts must match: "*.*" also finds names without an extension, while "*" alone finds only
  // those.
  return PartMatch(maskBase, nameBase) && PartMatch(maskExt, nameExt);
}

int Dos::FindFirst(const std::string& pattern, std::uint8_t attr, DosSearch& s) const {
  s.pending.clear();
  SplitPath(pattern, s.dir, s.mask);
  s.wanted = attr;
  DIR* d = opendir(s.dir.empty() ? "." : s.dir.c_str());
  if (d == nullptr)
    return errno == ENOENT || errno == ENOTDIR ? doserr::PathNotFound : doserr::AccessDenied;
  const bool root = FullPath(s.dir.empty() ? "." : s.dir) == "/";
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // A root directory shows no ".." entry, as in DOS.
    if (name == "." || (name == ".." && root)) continue;
    // A pattern ending in "/" has an empty mask and finds nothing.
    if (!s.mask.empty() && WildcardMatch(s.mask, name)) s.pending.push_back(name);
  }
  closedir(d);
  // Reversed, so FindNext takes from the back in name order.
  std::sort(s.pending.begin(), s.pending.end(), std::greater<>());
  const int rc = FindNext(s);
  // An empty result is reported differently by the first call than by later ones.
  return rc == doserr::NoMoreFiles ? doserr::FileNotFound : rc;
}

int Dos::FindNext(DosSearch& s) const {
  // Hidden, system and directory entries only when asked for; the rest always.
  const std::uint8_t filtered = dosattr::Hidden | dosattr::SysFile | dosattr::Directory;
  while (!s.pending.empty()) {
    std::string name = std::move(s.pending.back());
    s.pending.pop_back();
    struct stat st {};
    // stat() follows links; for a broken link lstat() describes the link itself, which AttrOf then
    // marks SysFile. If both fail, the entry has gone since the listing and is skipped.
    if (stat((s.dir + name).c_str(), &st) != 0 && lstat((s.dir + name).c_str(), &st) != 0) continue;
    const std::uint8_t a = AttrOf(name, st);
    // Every filtered attribute must have been asked for: a hidden directory needs both Hidden and
    // Directory.
    if ((a & filtered & ~s.wanted) != 0) continue;
    s.name = std::move(name);
    s.attr = a;
    s.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    s.dosTime = PackDosTime(st.st_mtime);
    return doserr::Ok;
  }
  return doserr::NoMoreFiles;
}

std::string Dos::ResolveCase(const std::string& path) const {
  std::string dir, last;
  SplitPath(path, dir, last);
  // Only the last component is matched without regard to case; the directory part must already be
  // right.
  if (last.empty() || last == "." || last == "..") return path;
  struct stat st {};
  // An exact name wins over others that differ only in case.
  if (lstat(path.c_str(), &st) == 0) return path;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return path;
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The lowest of several candidates, so the choice does not depend on directory order.
    if (EqualNoCase(name, last) && (best.empty() || name < best)) best = name;
  }
  closedir(d);
  // With no match the path comes back unchanged, so the caller can still create the file or get
  // its own error.
  return best.empty() ? path : dir + best;
}

bool Dos::Exists(const std::string& path) const {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

int Dos::GetAttr(const std::string& path, std::uint8_t& attr) const {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ErrnoToDos(errno);
  std::string dir, last;
  SplitPath(path, dir, last);
  attr = AttrOf(last, st);
  return doserr::Ok;
}

// Only the ReadOnly bit has an effect. Setting it removes all write bits, clearing it restores the
// owner's alone: 0664 becomes 0444 and then 0644.
int Dos::SetAttr(const std::string& path, std::uint8_t attr) const {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ErrnoToDos(errno);
  mode_t mode = st.st_mode & 07777;
  if (attr & dosattr::ReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (chmod(path.c_str(), mode) != 0) return ErrnoToDos(errno);
  return doserr::Ok;
}

int Dos::Delete(const std::string& path) const {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ErrnoToDos(errno);
  // unlink() asks only for write permission on the directory, so the refusal of read-only files
  // has to be made here. As lstat() was used, a link is judged and removed itself, not its target.
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return doserr::AccessDenied;
  if (unlink(path.c_str()) != 0) return ErrnoToDos(errno);
  return doserr::Ok;
}

std::int64_t Dos::FreeSpace(const std::string& dir) const {
  struct statvfs v {};
  if (statvfs(dir.empty() ? "." : dir.c_str(), &v) != 0) return -1;
  // Counts the blocks open to ordinary users, without those reserved for root.
  return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
}

std::string Dos::GetEnv(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  // An unset variable and an empty one look the same to the caller.
  return v ? v : "";
}

// Works on the text alone: the path need not exist and links are not followed. "/a/./b/../c/"
// becomes "/a/c".
std::string Dos::FullPath(const std::string& path) const {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) return path;
    full = std::string(buf) + "/" + full;
  }
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= full.size()) {
    std::size_t next = full.find('/', pos);
    if (next == std::string::npos) next = full.size();
    const std::string part = full.substr(pos, next - pos);
    if (part == "..") {
      // ".." at the root stays at the root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace quillon
