#include "browse/descriptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

#include "platform/file_read.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::size_t kListLineMax = 255;
constexpr std::size_t kFileLineMax = 80;
constexpr std::size_t kBracketReach = 6;
// Lines between two looks at the stop request.
constexpr std::size_t kLinesPerStopCheck = 64;

// The lines of a text file's contents, each without its line end and cut to max
// characters.
class TextLines {
 public:
  TextLines(const std::string& data, std::size_t max) : data_(data), max_(max) {}
  // False at the end of the data.
  bool Next(std::string& line) {
    if (at_ >= data_.size()) return false;
    std::size_t end = data_.find('\n', at_);
    if (end == std::string::npos) end = data_.size();
    std::size_t length = end - at_;
    if (length > 0 && data_[at_ + length - 1] == '\r') --length;
    line.assign(data_, at_, std::min(length, max_));
    at_ = end + 1;
    return true;
  }

 private:
  const std::string& data_;
  std::size_t max_;
  std::size_t at_ = 0;
};

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A listed name may only stand for a file of the list's own directory, and holds no
// control character (a NUL would cut the name short when it is looked up).
bool SafeListedName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         std::none_of(name.begin(), name.end(), IsControlChar);
}

std::string Upper(std::string s) {
  UpperCase(s);
  return s;
}

}  // namespace

bool DescriptionsEnabled(const Dos& dos) {
  return Upper(dos.GetEnv("QUILLON_DESCRIPTIONS")) != "OFF";
}

std::string CleanDescription(std::string text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t kind = std::string_view("([{").find(text[i]);
    if (kind != std::string_view::npos) {
      const std::size_t close = text.find(")]}"[kind]);
      if (close != std::string::npos && close > i && close - i <= kBracketReach) {
        text.erase(i, close - i + 1);
        continue;
      }
    }
    ++i;
  }
  const std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  TrimRight(text);
  return text;
}

bool SplitDescriptionLine(const std::string& line, std::string& name, std::string& description) {
  std::size_t end;
  if (!line.empty() && line[0] == '"' && (end = line.find('"', 1)) != std::string::npos) {
    name = line.substr(1, end - 1);
    ++end;
  } else {
    end = line.find(' ');
    if (end == std::string::npos) end = line.size();
    name = line.substr(0, end);
  }
  description = end + 1 < line.size() ? line.substr(end + 1) : std::string();
  return !name.empty();
}

std::vector<std::pair<std::string, std::string>> ReadDescriptions(const Dos& dos,
                                                                  const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  const FileRead file =
      ReadRegularFile(dos.ResolveCase(dir + kDescriptionFile), kDescriptionFileLimit);
  TextLines lines(file.data, kFileLineMax);
  std::string line, name, description;
  while (lines.Next(line)) {
    if (!SplitDescriptionLine(line, name, description)) continue;
    const std::size_t eot = description.find('\x04');
    if (eot != std::string::npos) description.resize(eot);
    out.emplace_back(name, description);
  }
  return out;
}

bool IsDescriptionList(const std::string& name) {
  if (name.size() < 10 || name.size() > 12 || name[8] != '.') return false;
  if (name[9] != 'I' && name[9] != 'i') return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (!IsHex(name[i])) return false;
  return name.find('.', 9) == std::string::npos;
}

int ImportDescriptions(const Dos& dos, Idle& idle, const std::string& dir,
                       const std::string& listName, const DescriptionCallback& callback) {
  const std::string descPath = dos.ResolveCase(dir + kDescriptionFile);
  // What the description file holds already: a line that stands there is not added again.
  // Something other than a regular file in its place is left alone.
  const FileRead existing = ReadRegularFile(descPath, kDescriptionFileLimit);
  if (!existing.ok && existing.error != ENOENT) return doserr::AccessDenied;
  const FileRead list = ReadRegularFile(dir + listName, kListFileLimit);
  if (!list.ok) return doserr::FileNotFound;

  std::set<std::string> written;
  TextLines old(existing.data, kListLineMax);
  for (std::string line; old.Next(line);) written.insert(line);
  if (existing.ok) dos.SetAttr(descPath, dosattr::Archive);
  std::unique_ptr<std::FILE, FileCloser> out(OpenForAppend(descPath));
  if (!out) return doserr::AccessDenied;
  bool ok = true;

  std::set<std::string> taken;
  TextLines lines(list.data, kListLineMax);
  std::string line, name, description;
  for (std::size_t n = 0; n < kListLinesMax && lines.Next(line); ++n) {
    if (n % kLinesPerStopCheck == kLinesPerStopCheck - 1) idle.Wait(0);
    if (!SplitDescriptionLine(line, name, description) || !SafeListedName(name)) continue;
    std::string upper = Upper(name);
    if (!taken.insert(upper).second || !dos.Exists(dos.ResolveCase(dir + name))) continue;
    // What follows a code 4 is never shown from a description file; the rest of the
    // control characters would reach whoever reads the file on a terminal.
    description.resize(std::min(description.find('\x04'), description.size()));
    std::replace_if(description.begin(), description.end(), IsControlChar, ' ');
    description = CleanDescription(description);
    if (description.size() > kDescriptionMax) description.resize(kDescriptionMax);
    const std::string shown = upper.find(' ') == std::string::npos ? upper : '"' + upper + '"';
    const std::string entry = shown + ' ' + description;
    if (!written.insert(entry).second) continue;
    const std::string text = entry + "\r\n";
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) ok = false;
    if (callback) callback(upper, description);
  }
  if (std::fclose(out.release()) != 0) ok = false;
  // A description file that could not take every line keeps the list for the next try.
  if (!ok) return doserr::AccessDenied;
  dos.Delete(dir + listName);
  dos.SetAttr(descPath, dosattr::Hidden | dosattr::Archive);
  return doserr::Ok;
}

void CheckDownloads(const Dos& dos, TextConsole& console, const std::string& dir,
                    const DescriptionCallback& callback, Idle& idle) {
  if (!DescriptionsEnabled(dos)) return;
  std::vector<std::string> lists;
  DosSearch s;
  for (int rc = dos.FindFirst(dir + "*.I??", dosattr::Archive, s); rc == doserr::Ok;
       rc = dos.FindNext(s))
    if ((s.attr & dosattr::Directory) == 0 && IsDescriptionList(s.name)) lists.push_back(s.name);
  if (lists.empty()) return;
  for (const std::string& name : lists) {
    idle.Wait(0);
    console.Write("\rChecking: " + name);
    console.ClrEol();
    ImportDescriptions(dos, idle, dir, name, callback);
  }
  console.WriteLn();
}

}  // namespace quillon
