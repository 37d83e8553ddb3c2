#include "screen/menu.h"

#include <algorithm>

#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::size_t kMaxItemText = 40;
constexpr std::uint8_t kSubmenuArrow = 0x10;

bool Selectable(const MenuItem& item) {
  return item.Kind == menukind::Command || item.Kind == menukind::Submenu;
}

int VisibleLength(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c != '~'; }));
}

std::uint8_t UpCase(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The next (step +1) or previous (-1) selectable item after from, wrapping; from itself
// when there is none.
int NextSelectable(const PopupMenu& m, int from, int step) {
  for (int i = 1; i <= m.Count; ++i) {
    const int k = ((from + step * i) % m.Count + m.Count) % m.Count;
    if (Selectable(m.Items[k])) return k;
  }
  return from;
}

void MoveHighlight(PopupMenu& m, int to) {
  m.Items[m.Current].Highlighted = false;
  m.Current = static_cast<std::uint8_t>(to);
  m.Items[to].Highlighted = true;
}

void PushFront(std::string& typeAhead, char c) {
  typeAhead.insert(typeAhead.begin(), c);
  if (typeAhead.size() > kTypeAheadMax) typeAhead.resize(kTypeAheadMax);
}

// Where the items are drawn: the screen cell of item position (1, 1), and the last column.
struct Origin {
  int col = 0, row = 0, lastCol = 0;
};

void DrawItem(WindowManager& wm, const PopupMenu& m, const MenuItem& item, const Origin& o) {
  const ColourSet& cs = wm.Colours(m.ColourSet);
  std::uint8_t attr = cs.lineAttr;
  if (item.Kind == menukind::Title) attr = cs.frameAttr;
  if (item.Kind == menukind::Greyed) attr = cs.otherChoiceAttr;
  if (item.Highlighted) attr = cs.promptAttr;
  const bool hotColour = !item.Highlighted && item.Kind != menukind::Greyed;
  int col = o.col + item.X - 1;
  const int row = o.row + item.Y - 1;
  bool hot = false;
  for (char ch : item.Text) {
    if (ch == '~') {
      hot = true;
      continue;
    }
    if (col > o.lastCol) break;
    wm.PutCell(col++, row, static_cast<std::uint8_t>(ch), hot && hotColour ? cs.hotAttr : attr);
    hot = false;
  }
}

void DrawItems(WindowManager& wm, const PopupMenu& m, const Origin& o) {
  for (int i = 0; i < m.Count; ++i) DrawItem(wm, m, m.Items[i], o);
}

}  // namespace

void MenuInit(int x, int y, bool vertical, std::uint16_t valueBase, MenuCallback callback,
              int colourSet, PopupMenu& menu) {
  MenuClear(menu);
  menu.X = static_cast<std::uint8_t>(x);
  menu.Y = static_cast<std::uint8_t>(y);
  menu.Vertical = vertical;
  menu.ValueBase = valueBase;
  menu.Callback = std::move(callback);
  menu.ColourSet = static_cast<std::uint8_t>(colourSet & 3);
}

void MenuClear(PopupMenu& menu) {
  for (MenuItem& item : menu.Items) item = MenuItem{};
  menu.Count = menu.SelectableCount = menu.Current = 0;
  menu.Width = 1;
  menu.Height = 0;
}

void MenuSetCallback(MenuCallback callback, PopupMenu& menu) {
  menu.Callback = std::move(callback);
}

void MenuAdd(std::string_view text, std::uint8_t hotKey, std::uint16_t value, std::uint8_t kind,
             PopupMenu* submenu, PopupMenu& menu) {
  if (menu.Count >= kMenuItems) return;
  MenuItem& item = menu.Items[menu.Count];
  item = MenuItem{};
  item.HotKey = hotKey;
  item.Value = value;
  item.Kind = kind;
  item.Submenu = kind == menukind::Submenu ? submenu : nullptr;
  text = text.substr(0, kMaxItemText);
  if (menu.Vertical) {
    item.Text = std::string(text);
    item.X = 2;
    item.Y = static_cast<std::uint8_t>(menu.Count + 1);
    const int n = VisibleLength(text);
    if (n + 1 >= menu.Width)
      menu.Width = static_cast<std::uint8_t>(kind == menukind::Submenu ? n + 4 : n + 2);
    ++menu.Height;
  } else {
    item.Text = (" " + std::string(text) + " ").substr(0, kMaxItemText);
    if (menu.Count == 0) {
      item.X = 2;
    } else {
      const MenuItem& prev = menu.Items[menu.Count - 1];
      item.X = static_cast<std::uint8_t>(prev.X + prev.Text.size() + 2);
    }
    item.Y = 1;
    menu.Width = Video::kCols;
    menu.Height = 2;
  }
  if (Selectable(item)) ++menu.SelectableCount;
  ++menu.Count;
}

void MenuFinish(PopupMenu& menu) {
  if (!menu.Vertical || menu.Count == 0) return;
  const int inner = menu.Width - 2;
  for (int i = 0; i < menu.Count; ++i) {
    MenuItem& item = menu.Items[i];
    const std::uint8_t first = item.Text.empty() ? 0 : static_cast<std::uint8_t>(item.Text[0]);
    if (item.Kind == menukind::Title && (first == 0xC4 || first == 0xCD)) {
      item.Text.assign(static_cast<std::size_t>(std::max(inner, 0)), static_cast<char>(first));
    } else {
      const int pad = inner - VisibleLength(item.Text);
      if (pad > 0) item.Text.append(static_cast<std::size_t>(pad), ' ');
    }
    if (item.Kind == menukind::Submenu && !item.Text.empty())
      item.Text.back() = static_cast<char>(kSubmenuArrow);
  }
}

void MenuResetHighlights(PopupMenu& menu) {
  for (MenuItem& item : menu.Items) item.Highlighted = false;
  menu.Current = 0;
}

namespace {

// The next key of a running menu: from the type-ahead (a 0 there introduces an extended
// key's code), else from the keyboard; letters in upper case.
Key NextMenuKey(Platform& p, std::string& typeAhead) {
  Key key;
  if (!typeAhead.empty()) {
    key.code = static_cast<std::uint8_t>(typeAhead[0]);
    typeAhead.erase(0, 1);
    if (key.code == 0) {
      key.extended = true;
      if (!typeAhead.empty()) {
        key.code = static_cast<std::uint8_t>(typeAhead[0]);
        typeAhead.erase(0, 1);
      }
    }
  } else {
    key = ReadKeyEx(p);
  }
  if (!key.extended) key.code = UpCase(key.code);
  return key;
}

// One run of a menu: where it is shown and what the keys do to it.
class MenuRunner {
 public:
  MenuRunner(WindowManager& wm, int ox, int oy, std::string& typeAhead, PopupMenu& menu)
      : wm_(wm), ox_(ox), oy_(oy), typeAhead_(typeAhead), menu_(menu) {}

  // Opens the menu's window (vertical) or saves its line (bar); false when the window
  // does not fit on the screen.
  bool Show();
  void Hide();
  // What one key does; true when the menu ends, with result_ set.
  bool Take(Key key);
  void Draw() const { DrawItems(wm_, menu_, origin_); }
  std::uint16_t result() const { return result_; }

 private:
  bool MoveKey(std::uint8_t scan);
  bool ChooseCurrent();
  void HotLetter(std::uint8_t code);
  bool End(std::uint16_t result) {
    result_ = result;
    return true;
  }

  WindowManager& wm_;
  int ox_, oy_;
  std::string& typeAhead_;
  PopupMenu& menu_;
  Origin origin_;
  bool swapFrames_ = false;
  std::uint16_t result_ = 0;
};

bool MenuRunner::Show() {
  PopupMenu& m = menu_;
  if (m.Vertical) {
    if (!wm_.OpenWindow(m.X + ox_ - 1, m.Y + oy_ - 1, m.Width, m.Height, "", m.ColourSet, m.Window))
      return false;
    origin_ = {m.Window.Left + 1, m.Window.Top + 1, m.Window.Right - 1};
  } else {
    const Viewport vp = wm_.platform().console.viewport();
    const int row = oy_ + m.Y - 1;
    wm_.LineSaveOpen(row, m.ColourSet, m.Line);
    origin_ = {vp.x1 + ox_ + m.X - 3, vp.y1 + row - 2, vp.x2 - 1};
  }
  const ColourSet& cs = wm_.Colours(m.ColourSet);
  swapFrames_ = m.Vertical && cs.activeFrame != cs.inactiveFrame;
  return true;
}

void MenuRunner::Hide() {
  if (menu_.Vertical)
    wm_.CloseWindow(menu_.Window);
  else
    wm_.LineSaveClose(menu_.Line);
}

// Extended keys move the highlight; Left and Right end a vertical menu.
bool MenuRunner::MoveKey(std::uint8_t scan) {
  PopupMenu& m = menu_;
  const int cur = m.Current;
  if (!m.Vertical) {
    if (scan == scan::Left) MoveHighlight(m, NextSelectable(m, cur, -1));
    if (scan == scan::Right) MoveHighlight(m, NextSelectable(m, cur, 1));
    return false;
  }
  switch (scan) {
    case scan::Up:
      MoveHighlight(m, NextSelectable(m, cur, -1));
      return false;
    case scan::Down:
      MoveHighlight(m, NextSelectable(m, cur, 1));
      return false;
    // First and last selectable item, also below a title or above a separator.
    case scan::PgUp:
      MoveHighlight(m, NextSelectable(m, m.Count - 1, 1));
      return false;
    case scan::PgDn:
      MoveHighlight(m, NextSelectable(m, 0, -1));
      return false;
    case scan::Left:
      return End(kMenuLeft);
    case scan::Right:
      return End(kMenuRight);
    default:
      return false;
  }
}

// Enter: a command item ends the menu (or goes to the callback, the menu staying open);
// a submenu runs below it, and its Left or Right moves on to the neighbouring item.
bool MenuRunner::ChooseCurrent() {
  PopupMenu& m = menu_;
  MenuItem& item = m.Items[m.Current];
  if (!Selectable(item)) return false;  // a title or greyed item reached by its hot letter
  if (item.Kind == menukind::Submenu &&
      (item.Submenu == nullptr || item.Submenu->SelectableCount == 0))
    return false;
  if (item.Kind == menukind::Command && !m.Callback)
    return End(static_cast<std::uint16_t>(item.Value + m.ValueBase));
  if (swapFrames_) wm_.FrameInactive(m.Window);
  bool done = false;
  if (item.Kind == menukind::Command) {
    m.Callback(item.Value, typeAhead_);
  } else {
    const int sx = m.Vertical ? ox_ + m.X + 1 : ox_ + m.X + item.X - 1;
    const std::uint16_t r = MenuRun(wm_, sx, oy_ + m.Y + 1, typeAhead_, *item.Submenu);
    wm_.setup().CursorHide();
    if (r == kMenuLeft || r == kMenuRight) {
      MoveHighlight(m, NextSelectable(m, m.Current, r == kMenuLeft ? -1 : 1));
      if (m.Items[m.Current].Kind == menukind::Submenu) typeAhead_ = "\r";
    } else if (r != 0) {
      done = End(r);
    }
  }
  if (swapFrames_ && !done) wm_.FrameActive(m.Window);
  return done;
}

// A hot letter moves the highlight to the next item that has it, whatever its kind, and
// types Enter ahead so the next round chooses it.
void MenuRunner::HotLetter(std::uint8_t code) {
  PopupMenu& m = menu_;
  for (int i = 1; i <= m.Count; ++i) {
    const int k = (m.Current + i) % m.Count;
    const std::uint8_t hot = m.Items[k].HotKey;
    if (hot != 0 && UpCase(hot) == code) {
      MoveHighlight(m, k);
      PushFront(typeAhead_, '\r');
      return;
    }
  }
}

bool MenuRunner::Take(Key key) {
  if (key.extended) return MoveKey(key.code);
  if (key.code == '#') {
    const auto number = static_cast<std::uint16_t>(StrToIntDef0(typeAhead_));
    typeAhead_.clear();
    return End(number);
  }
  if (key.code == key::Esc) return End(0);
  if (key.code == key::Enter) return ChooseCurrent();
  HotLetter(key.code);
  return false;
}

}  // namespace

std::uint16_t MenuRun(WindowManager& wm, int ox, int oy, std::string& typeAhead, PopupMenu& menu) {
  wm.setup().CursorHide();
  if (menu.Count == 0) {
    wm.setup().CursorNormal();
    return 0;
  }
  if (menu.Current >= menu.Count) menu.Current = 0;
  MoveHighlight(menu, Selectable(menu.Items[menu.Current]) ? menu.Current
                                                           : NextSelectable(menu, menu.Current, 1));
  MenuRunner run(wm, ox, oy, typeAhead, menu);
  if (!run.Show()) {
    wm.setup().CursorNormal();
    return 0;
  }
  do run.Draw();
  while (!run.Take(NextMenuKey(wm.platform(), typeAhead)));
  run.Hide();
  wm.setup().CursorNormal();
  return run.result();
}

}  // namespace quillon
