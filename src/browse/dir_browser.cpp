/*
 * Lists one directory in a window, lets the user move, tag and descend, and hands back what was
 * picked as a string. BuildDirList fills a DirList, and BrowseDirectory then runs one Browser over
 * that same object, so cursor and tags live in the caller's list. Entering a directory rebuilds
 * the list in place. A finished session empties the list and clears its built flag, so
 * BuildDirList has to run before each BrowseDirectory. The result is empty when nothing was
 * picked, a full path for one file, or "@" and the list file's name when entries are tagged.
 */
#include "browse/dir_browser.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "browse/archive_viewer.h"
#include "browse/descriptions.h"
#include "screen/field.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr int kColourSet = 1;
constexpr std::size_t kNameColumn = 12;
constexpr int kPageStep = 10;
constexpr std::uint8_t kTagMark = 254;
constexpr char kControlName[] = "This name holds control characters and cannot be uploaded.";

// A path with a control character cannot go into the list file, whose lines it would
// split, nor to a driver.
bool HasControlCharacter(const std::string& path) {
  return std::any_of(path.begin(), path.end(), IsControlChar);
}

// The leading NUL puts directories ahead of files: "Src" becomes NUL plus "SRC" and sorts before
// "a.txt". Folding the case makes the order within each group ignore it.
std::string SortKey(const DirEntry& e) {
  std::string key = e.name;
  if (e.directory) {
    UpperCase(key);
    key.insert(key.begin(), '\0');
  } else {
    LowerCase(key);
  }
  return key;
}

bool SameName(std::string a, std::string b) {
  UpperCase(a);
  UpperCase(b);
  return a == b;
}

// The host name behind an entry.
std::string HostName(const DirEntry& e) { return e.name == kDirUp ? std::string("..") : e.name; }

// The text is cut or padded to exactly width characters, which lets Draw index every column. A
// negative width counts as 0, since converted to size_t it would be a huge length.
std::string EntryText(const DirEntry& e, int width) {
  std::string text = e.tagged ? std::string(" ") + static_cast<char>(kTagMark) + " " : "   ";
  std::string name = e.name.substr(0, kNameColumn);
  name.resize(kNameColumn, ' ');
  text += name;
  text += e.directory ? "   <DIR>  " : " " + IntToStr(e.size, 5) + "Kb ";
  text += e.description;
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return text;
}

class Browser {
 public:
  Browser(WindowManager& wm, DirList& list) : wm_(wm), p_(wm.platform()), list_(list) {}

  std::string Run();

 private:
  int Rows() const { return w_.InnerHeight(); }
  bool Empty() const { return list_.entries.empty(); }
  // Valid only while the list is not empty; the reference dies when EnterDirectory rebuilds the
  // entries.
  DirEntry& Current() { return list_.entries[list_.current]; }
  void Draw();
  void Up();
  void Down();
  void EnterDirectory();
  void Help();
  void FileInfo();
  void Archive();
  std::string PickResult();
  bool Uploading() const { return !list_.listFile.empty(); }
  bool AnyTagged() const {
    return std::any_of(list_.entries.begin(), list_.entries.end(),
                       [](const DirEntry& e) { return e.tagged; });
  }
  // True (after saying why) when the current file would be the upload and cannot be.
  bool RefuseCurrent();

  WindowManager& wm_;
  Platform& p_;
  DirList& list_;
  Window w_;
  // Index of the entry on the first row. Up and Down move it so that the current entry stays
  // within the visible rows.
  std::size_t top_ = 0;
};

void Browser::Draw() {
  const ColourSet& cs = wm_.Colours(kColourSet);
  const int width = w_.InnerWidth();
  for (int row = 0; row < Rows(); ++row) {
    const std::size_t i = top_ + static_cast<std::size_t>(row);
    std::string text(static_cast<std::size_t>(width), ' ');
    std::uint8_t attr = cs.lineAttr;
    if (i < list_.entries.size()) {
      const DirEntry& e = list_.entries[i];
      text = EntryText(e, width);
      // The cursor's colour wins over the directory colour, so the current line stands out on
      // directories too.
      attr = i == list_.current ? cs.promptAttr : e.directory ? cs.otherChoiceAttr : cs.lineAttr;
    }
    for (int col = 0; col < width; ++col)
      wm_.PutCell(w_.Left + 1 + col, w_.Top + 1 + row, static_cast<std::uint8_t>(text[col]), attr);
  }
}

void Browser::Up() {
  if (list_.current == 0) return;
  --list_.current;
  if (list_.current < top_) top_ = list_.current;
}

void Browser::Down() {
  // Adding 1 to current, rather than taking 1 from size(), keeps the test right for an empty list,
  // where size() - 1 would wrap round.
  if (list_.current + 1 >= list_.entries.size()) return;
  ++list_.current;
  // One step is enough because current moved by one: with 16 rows and top_ 0, reaching entry 16
  // makes top_ 1.
  if (list_.current >= top_ + static_cast<std::size_t>(Rows())) ++top_;
}

void Browser::EnterDirectory() {
  std::string path = list_.path;
  // Going up drops the closing slash and then the last component: "a/b/" becomes "a/b", then "a/".
  // The path keeps its closing slash because names are appended to it directly.
  if (Current().name == kDirUp) {
    if (!path.empty()) path.pop_back();
    while (!path.empty() && path.back() != '/') path.pop_back();
  } else {
    path += Current().name + "/";
  }
  // The rebuild writes into the list the arguments come from, so the new path is made in a local
  // copy first. Tags set in the old directory go with its entries.
  BuildDirList(p_.dos, path, list_.mask, list_.listFile, list_.taggingAllowed, list_);
  top_ = 0;
}

void Browser::Help() {
  wm_.FrameInactive(w_);
  Window help;
  if (wm_.OpenWindow(5, 10, 70, 10, "(Dir help)", kColourSet, help)) {
    TextConsole& con = p_.console;
    con.WriteLn();
    con.WriteLn(" [ENTER]  Ready");
    con.WriteLn(" [ESC]    Return to terminal");
    con.WriteLn(" [SPACE]  Tag Number for dialist");
    con.WriteLn(" [+]      Fileinfo on entry");
    con.WriteLn(" [-]      View compressed file");
    wm_.PromptAnyKey(help);
    wm_.CloseWindow(help);
  }
  wm_.FrameActive(w_);
}

// Searches the directory again because an entry keeps only whole kilobytes and no time. The loop
// stops at the match, leaving its data in s; if the file has gone meanwhile, no window opens.
void Browser::FileInfo() {
  const std::string wanted = HostName(Current());
  DosSearch s;
  bool found = false;
  for (int rc = p_.dos.FindFirst(list_.path + "*.*", dosattr::AnyFile, s); rc == doserr::Ok;
       rc = p_.dos.FindNext(s))
    if (s.name == wanted) {
      found = true;
      break;
    }
  if (!found) return;
  wm_.FrameInactive(w_);
  Window info;
  if (wm_.OpenWindow(19, 10, 32, 8, "(File info)", kColourSet, info)) {
    TextConsole& con = p_.console;
    const std::uint32_t t = s.dosTime;
    // DOS packs the date in the upper 16 bits and the time in the lower, with seconds halved. A
    // time of 0x6C3D gives 13 hours, 33 minutes and 29 * 2 = 58 seconds.
    const unsigned date = t >> 16, time = t & 0xFFFF;
    // Four bits can also hold 0 and 13 to 15, so the month is checked before it indexes
    // kMonthNames.
    const unsigned month = (date >> 5) & 15;
    con.WriteLn();
    // The name as cells: a line end or bell in it is shown, not obeyed.
    con.Write(" Name : ");
    wm_.WriteAt(con.WhereX(), con.WhereY(), s.name.substr(0, 23), con.TextAttr());
    con.WriteLn();
    con.WriteLn(" Size : " + IntToStr(s.size));
    con.WriteLn(" Time : " + IntToStrZ(time >> 11, 2) + ":" + IntToStrZ((time >> 5) & 63, 2) + ":" +
                IntToStrZ((time & 31) * 2, 2));
    con.WriteLn(" Date : " + IntToStrZ(date & 31, 2) + " " +
                (month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???") + " " +
                IntToStr(1980 + (date >> 9)));
    con.WriteLn((s.attr & dosattr::Directory) ? " Type : Directory" : " Type : File");
    wm_.PromptAnyKey(info);
    wm_.CloseWindow(info);
  }
  wm_.FrameActive(w_);
}

void Browser::Archive() {
  if (Current().directory) return;
  wm_.FrameInactive(w_);
  ShowArchiveContents(wm_, list_.path + Current().name);
  wm_.FrameActive(w_);
}

// With tagged entries the upload is the tagged list, not the current file, so the current name
// does not matter then. Without a list file nothing is refused.
bool Browser::RefuseCurrent() {
  if (!Uploading() || Empty() || Current().directory ||
      !HasControlCharacter(list_.path + Current().name) || (list_.taggingAllowed && AnyTagged()))
    return false;
  ErrorBox(wm_, kControlName);
  return true;
}

// Tagged entries take precedence over the cursor. Without them the current file is the result, and
// a directory or an empty list gives an empty string.
std::string Browser::PickResult() {
  if (AnyTagged()) {
    std::ofstream out(list_.listFile, std::ios::binary | std::ios::trunc);
    for (const DirEntry& e : list_.entries) {
      if (!e.tagged || HasControlCharacter(list_.path + e.name)) continue;
      if (!(out << list_.path << e.name << "\r\n")) break;
    }
    return "@" + list_.listFile;
  }
  if (Empty() || Current().directory) return {};
  return list_.path + Current().name;
}

std::string Browser::Run() {
  wm_.setup().CursorHide();
  const Video& v = p_.video;
  std::string result;
  // When the window cannot open, the list is left built and can be browsed again.
  if (!wm_.OpenWindow(1, 2, v.Cols() - 2, v.Rows() - 5, "(Directory)", kColourSet, w_)) {
    wm_.setup().CursorNormal();
    return result;
  }
  top_ = 0;
  list_.current = 0;
  for (bool done = false; !done;) {
    Draw();
    const Key k = ReadKeyEx(p_);
    if (k.extended) {
      switch (k.code) {
        case scan::Up:
          Up();
          break;
        case scan::Down:
          Down();
          break;
        case scan::PgUp:
          // Up and Down do nothing at the ends of the list, so a page step near an end simply
          // stops there.
          for (int i = 0; i < kPageStep; ++i) Up();
          break;
        case scan::PgDn:
          for (int i = 0; i < kPageStep; ++i) Down();
          break;
        case scan::F1:
          Help();
          break;
        case scan::F10:
          // Leaves only the switch: done stays false and the user can choose another file.
          if (RefuseCurrent()) break;
          result = PickResult();
          done = true;
          break;
        default:
          break;
      }
      continue;
    }
    switch (k.code) {
      case key::Enter:
        if (Empty()) break;
        if (Current().directory) {
          EnterDirectory();
        } else if (!RefuseCurrent()) {
          result = list_.taggingAllowed ? PickResult() : list_.path + Current().name;
          done = true;
        }
        break;
      case key::Esc:
        done = true;
        break;
      case ' ':
        if (Empty() || !list_.taggingAllowed || Current().directory) break;
        // Refused at tagging time, so the user hears of it; PickResult would skip the name
        // silently.
        if (HasControlCharacter(list_.path + Current().name))
          ErrorBox(wm_, kControlName);
        else
          Current().tagged = !Current().tagged;
        break;
      case '+':
        if (!Empty()) FileInfo();
        break;
      case '-':
        if (!Empty()) Archive();
        break;
      default:
        break;
    }
  }
  list_.entries.clear();
  // Marks the list as used up; BrowseDirectory returns an empty string until it is built again.
  list_.built = false;
  wm_.CloseWindow(w_);
  wm_.setup().CursorNormal();
  return result;
}

}  // namespace

void BuildDirList(const Dos& dos, const std::string& path, const std::string& mask,
                  const std::string& listFile, bool taggingAllowed, DirList& list) {
  list.path = path;
  list.mask = mask;
  list.taggingAllowed = taggingAllowed;
  list.listFile = listFile;
  list.entries.clear();
  list.current = 0;
  list.built = true;

  DosSearch s;
  // The limit applies before sorting, so in an overfull directory the entries kept are the first
  // found, not the first by name.
  for (int rc = dos.FindFirst(path + mask, dosattr::Directory | dosattr::Archive, s);
       rc == doserr::Ok && list.entries.size() < kDirListMax; rc = dos.FindNext(s)) {
    // The description file is hidden on DOS; this host has no such attribute.
    if (s.name == "." || SameName(s.name, kDescriptionFile)) continue;
    DirEntry e;
    e.directory = (s.attr & dosattr::Directory) != 0;
    e.name = e.directory && s.name == ".." ? std::string(kDirUp) : s.name;
    // Rounds down: 1500 bytes shows as 1 and anything under 1024 as 0.
    e.size = static_cast<std::uint32_t>(s.size / 1024);
    list.entries.push_back(std::move(e));
  }

  if (DescriptionsEnabled(dos)) {
    // Entries by their upper-case names: a long description file costs one look-up a line.
    std::unordered_map<std::string, std::size_t> byName;
    // Runs backwards so that the first of several names differing only in case wins: with "Readme"
    // at 2 and "README" at 5, the later write leaves index 2.
    for (std::size_t i = list.entries.size(); i-- > 0;) {
      if (list.entries[i].name == kDirUp) continue;
      std::string upper = list.entries[i].name;
      UpperCase(upper);
      byName[upper] = i;
    }
    // When several lines describe the same name, the last one stands.
    for (auto& [name, description] : ReadDescriptions(dos, path)) {
      UpperCase(name);
      const auto found = byName.find(name);
      if (found != byName.end())
        list.entries[found->second].description = description.substr(0, kDescriptionMax);
    }
  }

  // Sorting comes after the descriptions because byName holds positions that sorting changes.
  // Entries with equal keys keep the order in which they were found.
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const DirEntry& a, const DirEntry& b) { return SortKey(a) < SortKey(b); });
}

std::string BrowseDirectory(WindowManager& windows, DirList& list) {
  if (!list.built) return {};
  return Browser(windows, list).Run();
}

}  // namespace quillon
