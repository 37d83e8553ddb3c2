#include "browse/descriptions.h"

#include <fstream>

#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::size_t kListLineMax = 255;
constexpr std::size_t kFileLineMax = 80;
constexpr std::size_t kBracketReach = 6;

// One line of a text file without its line end, at most max characters kept; false at
// the end of the file.
bool ReadTextLine(std::istream& in, std::string& line, std::size_t max) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max) line.resize(max);
  return true;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A listed name may only stand for a file of the list's own directory.
bool SafeListedName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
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
  std::ifstream in(dos.ResolveCase(dir + kDescriptionFile), std::ios::binary);
  std::string line, name, description;
  while (in && ReadTextLine(in, line, kFileLineMax)) {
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

int ImportDescriptions(const Dos& dos, const std::string& dir, const std::string& listName,
                       const DescriptionCallback& callback) {
  const std::string descPath = dos.ResolveCase(dir + kDescriptionFile);
  if (dos.Exists(descPath)) dos.SetAttr(descPath, dosattr::Archive);
  std::ofstream out(descPath, std::ios::binary | std::ios::app);
  if (!out) return doserr::AccessDenied;
  const std::string listPath = dir + listName;
  std::ifstream in(listPath, std::ios::binary);
  if (!in) return doserr::FileNotFound;

  std::string line, name, description;
  while (ReadTextLine(in, line, kListLineMax)) {
    if (!SplitDescriptionLine(line, name, description)) continue;
    description = CleanDescription(description);
    if (!SafeListedName(name) || !dos.Exists(dos.ResolveCase(dir + name))) continue;
    if (description.size() > kDescriptionMax) description.resize(kDescriptionMax);
    UpperCase(name);
    const std::string shown = name.find(' ') == std::string::npos ? name : '"' + name + '"';
    out << shown << ' ' << description << "\r\n";
    if (callback) callback(name, description);
  }
  in.close();
  out.close();
  // A description file that could not take every line keeps the list for the next try.
  if (!out) return doserr::AccessDenied;
  dos.Delete(listPath);
  dos.SetAttr(descPath, dosattr::Hidden | dosattr::Archive);
  return doserr::Ok;
}

void CheckDownloads(const Dos& dos, TextConsole& console, const std::string& dir,
                    const DescriptionCallback& callback) {
  if (!DescriptionsEnabled(dos)) return;
  std::vector<std::string> lists;
  DosSearch s;
  for (int rc = dos.FindFirst(dir + "*.I??", dosattr::Archive, s); rc == doserr::Ok;
       rc = dos.FindNext(s))
    if ((s.attr & dosattr::Directory) == 0 && IsDescriptionList(s.name)) lists.push_back(s.name);
  if (lists.empty()) return;
  for (const std::string& name : lists) {
    console.Write("\rChecking: " + name);
    console.ClrEol();
    ImportDescriptions(dos, dir, name, callback);
  }
  console.WriteLn();
}

}  // namespace quillon
