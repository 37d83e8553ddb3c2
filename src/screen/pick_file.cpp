/*
 * PickFile gathers the matching names once, sorts them, then loops: draw the visible rows, read a
 * key, adjust the position. Two indexes carry the state: top is the first name shown, cur the
 * highlighted one. Every key branch must keep cur between top and top + kHeight - 1, because Draw
 * highlights only rows it shows.
 */
#include "screen/pick_file.h"

#include <algorithm>
#include <vector>

#include "screen/field.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr int kWidth = 14, kHeight = 10;

std::uint8_t UpCase(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

std::string Upper(std::string s) {
  UpperCase(s);
  return s;
}

std::vector<std::string> CollectNames(const Dos& dos, const std::string& mask) {
  std::vector<std::string> names;
  DosSearch s;
  // The limit counts names kept, in search order and before sorting; skipped entries use up none
  // of it.
  for (int rc = dos.FindFirst(mask, dosattr::AnyFile, s);
       rc == doserr::Ok && names.size() < kPickFileMax; rc = dos.FindNext(s)) {
    if ((s.attr & (dosattr::Directory | dosattr::SysFile | dosattr::VolumeId)) != 0) continue;
    names.push_back(s.name);
  }
  // DOS gave upper-case names in byte order; host names come in any case, so they are
  // ordered as their upper-case forms, which keeps the letter jump meaningful.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  return names;
}

void Draw(WindowManager& wm, const Window& w, const std::vector<std::string>& names, int top,
          int current) {
  const ColourSet& cs = wm.Colours(w.ColourSet);
  // All ten rows are drawn each time, those past the end of the list as blanks, so nothing of an
  // earlier position stays visible.
  for (int line = 0; line < kHeight; ++line) {
    const int i = top + line;
    std::string text(1, ' ');
    // A leading blank and up to 13 characters fill the 14 columns; a longer name is cut only on
    // screen, and PickFile still returns it whole.
    if (i < static_cast<int>(names.size())) text.append(names[i], 0, kWidth - 1);
    text.resize(kWidth, ' ');
    const std::uint8_t attr = i == current ? cs.promptAttr : cs.lineAttr;
    for (int col = 0; col < kWidth; ++col)
      wm.PutCell(w.Left + 1 + col, w.Top + 1 + line, static_cast<std::uint8_t>(text[col]), attr);
  }
}

}  // namespace

std::string PickFile(WindowManager& windows, int column, int row, const std::string& mask,
                     const std::string& current) {
  Platform& p = windows.platform();
  const std::vector<std::string> names = CollectNames(p.dos, mask);
  if (names.empty()) {
    ErrorBox(windows, "No useable files found...");
    return {};
  }
  const int last = static_cast<int>(names.size()) - 1;
  int cur = 0;
  const std::string wanted = Upper(current);
  for (int i = 0; i <= last; ++i)
    if (Upper(names[i]) == wanted) {
      cur = i;
      break;
    }
  // Far down the list, the highlighted name comes second from the top.
  int top = cur >= 5 ? cur - 1 : 0;

  windows.setup().CursorHide();
  Window w;
  std::string result;
  // When the window can't be opened the result stays empty, as after Esc, and the cursor is still
  // restored below.
  if (windows.OpenWindow(column, row, kWidth, kHeight, "(Select)", 1, w)) {
    for (bool done = false; !done;) {
      Draw(windows, w, names, top, cur);
      const Key key = ReadKeyEx(p);
      if (key.extended) {
        if (key.code == scan::Up && cur > 0) {
          --cur;
          if (cur < top) top = cur;
        } else if (key.code == scan::Down && cur < last) {
          ++cur;
          // Scrolls by just enough: with top 0, moving to cur 10 gives top 1, so rows 1 to 10
          // show.
          if (cur >= top + kHeight) top = cur - kHeight + 1;
        }
      } else if (key.code == key::Enter) {
        result = names[cur];
        done = true;
      } else if (key.code == key::Esc) {
        done = true;
      } else if ((key.code >= '0' && key.code <= '9') ||
                 (UpCase(key.code) >= 'A' && UpCase(key.code) <= 'Z')) {
        // Jumps to the first name whose initial is not below the key: C finds DELTA when nothing
        // starts with C. Starting from last covers a key beyond all initials.
        cur = last;
        for (int i = 0; i <= last; ++i)
          if (UpCase(static_cast<std::uint8_t>(names[i][0])) >= UpCase(key.code)) {
            cur = i;
            break;
          }
        top = cur;
      }
    }
    windows.CloseWindow(w);
  }
  windows.setup().CursorNormal();
  return result;
}

}  // namespace quillon
