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

std::uint16_t MenuRun(WindowManager& wm, int ox, int oy, std::string& typeAhead, PopupMenu& menu) {
  Platform& p = wm.platform();
  wm.setup().CursorHide();
  if (menu.Count == 0) {
    wm.setup().CursorNormal();
    return 0;
  }
  if (menu.Current >= menu.Count) menu.Current = 0;
  MoveHighlight(menu, Selectable(menu.Items[menu.Current]) ? menu.Current
                                                           : NextSelectable(menu, menu.Current, 1));

  Origin origin;
  if (menu.Vertical) {
    if (!wm.OpenWindow(menu.X + ox - 1, menu.Y + oy - 1, menu.Width, menu.Height, "",
                       menu.ColourSet, menu.Window)) {
      wm.setup().CursorNormal();
      return 0;
    }
    origin = {menu.Window.Left + 1, menu.Window.Top + 1, menu.Window.Right - 1};
  } else {
    const Viewport vp = p.console.viewport();
    const int row = oy + menu.Y - 1;
    wm.LineSaveOpen(row, menu.ColourSet, menu.Line);
    origin = {vp.x1 + ox + menu.X - 3, vp.y1 + row - 2, vp.x2 - 1};
  }
  const ColourSet& cs = wm.Colours(menu.ColourSet);
  const bool swapFrames = menu.Vertical && cs.activeFrame != cs.inactiveFrame;

  std::uint16_t result = 0;
  bool done = false;
  while (!done) {
    DrawItems(wm, menu, origin);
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

    if (key.extended) {
      const int cur = menu.Current;
      if (menu.Vertical) {
        switch (key.code) {
          case scan::Up:
            MoveHighlight(menu, NextSelectable(menu, cur, -1));
            break;
          case scan::Down:
            MoveHighlight(menu, NextSelectable(menu, cur, 1));
            break;
          // First and last selectable item, also below a title or above a separator.
          case scan::PgUp:
            MoveHighlight(menu, NextSelectable(menu, menu.Count - 1, 1));
            break;
          case scan::PgDn:
            MoveHighlight(menu, NextSelectable(menu, 0, -1));
            break;
          case scan::Left:
            result = kMenuLeft, done = true;
            break;
          case scan::Right:
            result = kMenuRight, done = true;
            break;
          default:
            break;
        }
      } else if (key.code == scan::Left) {
        MoveHighlight(menu, NextSelectable(menu, cur, -1));
      } else if (key.code == scan::Right) {
        MoveHighlight(menu, NextSelectable(menu, cur, 1));
      }
      continue;
    }
    if (key.code == '#') {
      result = static_cast<std::uint16_t>(StrToIntDef0(typeAhead));
      typeAhead.clear();
      done = true;
    } else if (key.code == key::Esc) {
      result = 0;
      done = true;
    } else if (key.code == key::Enter) {
      MenuItem& item = menu.Items[menu.Current];
      if (!Selectable(item)) continue;  // a title or greyed item reached by its hot letter
      if (item.Kind == menukind::Submenu &&
          (item.Submenu == nullptr || item.Submenu->SelectableCount == 0))
        continue;
      if (item.Kind == menukind::Command && !menu.Callback) {
        result = static_cast<std::uint16_t>(item.Value + menu.ValueBase);
        done = true;
        continue;
      }
      if (swapFrames) wm.FrameInactive(menu.Window);
      if (item.Kind == menukind::Command) {
        menu.Callback(item.Value, typeAhead);
      } else {
        const int sx = menu.Vertical ? ox + menu.X + 1 : ox + menu.X + item.X - 1;
        const std::uint16_t r = MenuRun(wm, sx, oy + menu.Y + 1, typeAhead, *item.Submenu);
        wm.setup().CursorHide();
        if (r == kMenuLeft || r == kMenuRight) {
          MoveHighlight(menu, NextSelectable(menu, menu.Current, r == kMenuLeft ? -1 : 1));
          if (menu.Items[menu.Current].Kind == menukind::Submenu) typeAhead = "\r";
        } else if (r != 0) {
          result = r;
          done = true;
        }
      }
      if (swapFrames && !done) wm.FrameActive(menu.Window);
    } else {
      for (int i = 1; i <= menu.Count; ++i) {
        const int k = (menu.Current + i) % menu.Count;
        const std::uint8_t hot = menu.Items[k].HotKey;
        if (hot != 0 && UpCase(hot) == key.code) {
          MoveHighlight(menu, k);
          PushFront(typeAhead, '\r');
          break;
        }
      }
    }
  }

  if (menu.Vertical)
    wm.CloseWindow(menu.Window);
  else
    wm.LineSaveClose(menu.Line);
  wm.setup().CursorNormal();
  return result;
}

}  // namespace quillon
