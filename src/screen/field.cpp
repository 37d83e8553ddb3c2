/*
 * Draws and edits dialog fields (text, two-way switches, dates) and shows an error box and a
 * yes/no question. The interactive field routines read keys in their own loop until an ending key
 * and report through the shared dialog state: Current is the focused field, Leave asks to end the
 * dialog. While FirstPass is set, the select, toggle and date routines just draw themselves and
 * advance Current, so a first run through the fields waits for no key. Text takes two steps:
 * FieldSelect() waits on the field, and Enter there calls for FieldEdit().
 */
#include "screen/field.h"

#include <algorithm>

#include "screen/menu.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::size_t kMaxLabel = 20;
constexpr std::uint8_t kMaskChar = 0xFE;
constexpr std::uint8_t kCtrlY = 25;
constexpr char kDateHint[] = "             (DD-MM-YYYY)";

// Keys that end a field routine, as normal or as extended keys: Enter, Esc, Up, PgUp,
// Down, PgDn.
bool EndsField(const Key& k) {
  switch (k.code) {
    case key::Enter:
    case key::Esc:
    case scan::Up:
    case scan::PgUp:
    case scan::Down:
    case scan::PgDn:
      return true;
    default:
      return false;
  }
}

void NextField(DialogState& d) {
  // Wraps from the last field to the first; the check also keeps the modulo from dividing by zero.
  if (d.FieldCount > 0) d.Current = (d.Current + 1) % d.FieldCount;
}

// Up, Down, PgUp, PgDn move the focus.
void FocusKey(const Key& k, DialogState& d) {
  // Callers pass on whatever key they read, so ordinary characters have to be dropped here.
  if (!k.extended || d.FieldCount <= 0) return;
  switch (k.code) {
    case scan::Up:
      // FieldCount is added first so that the value cannot go negative: from field 0 of 5, (0 + 5
      // - 1) % 5 gives 4.
      d.Current = (d.Current + d.FieldCount - 1) % d.FieldCount;
      break;
    case scan::Down:
      d.Current = (d.Current + 1) % d.FieldCount;
      break;
    case scan::PgUp:
      d.Current = 0;
      break;
    case scan::PgDn:
      d.Current = d.FieldCount - 1;
      break;
    default:
      break;
  }
}

std::string Masked(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c != ' ') c = static_cast<char>(kMaskChar);
  return out;
}

// Positions are 1-based in DD-MM-YYYY; 3 and 6 hold the separators.
bool IsDigitPosition(int pos) { return pos != 3 && pos != 6; }

}  // namespace

// Returns the column right after the label, where the value begins. A long label is cut to 20
// characters, which also limits how far the value can shift.
int FieldEditor::DrawLabel(int x, int y, std::string_view label) {
  label = label.substr(0, kMaxLabel);
  wm_.WriteAt(x, y, label, Colours().textAttr);
  return x + static_cast<int>(label.size());
}

void FieldEditor::DrawValue(int col, int y, std::string_view value, int width, bool masked,
                            std::uint8_t attr) {
  // Cut to the width here and padded to it below, so a short value wipes what a longer one left. A
  // negative width counts as 0 instead of becoming a huge size in the cast.
  std::string shown(value.substr(0, static_cast<std::size_t>(std::max(width, 0))));
  if (masked) shown = Masked(shown);
  shown.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  wm_.WriteAt(col, y, shown, attr);
}

void FieldEditor::FieldShow(int x, int y, bool masked, std::string_view label,
                            std::string_view value, int width) {
  const int col = DrawLabel(x, y, label);
  // Blanks are masked here as well, while Masked() leaves them visible.
  if (masked) {
    DrawValue(col, y, std::string(value.size(), static_cast<char>(kMaskChar)), width, false,
              Colours().fieldAttr);
  } else {
    DrawValue(col, y, value, width, false, Colours().fieldAttr);
  }
}

// True when Enter ended the wait. Enter does not move Current, because FieldEdit() advances it
// once the text is accepted; the arrow and page keys move it here.
bool FieldEditor::FieldSelect(int x, int y, DialogState& d, std::string_view label,
                              std::string_view value, int width) {
  Platform& p = wm_.platform();
  wm_.setup().CursorNormal();
  const int col = DrawLabel(x, y, label);
  DrawValue(col, y, value, width, MaskInput, Colours().fieldAttr);
  if (d.FirstPass) {
    ++d.Current;
    return false;
  }
  bool edit = false;
  for (;;) {
    p.console.GotoXY(col, y);
    const Key k = ReadKeyEx(p);
    FocusKey(k, d);
    if (!k.extended && k.code == key::Enter) edit = true;
    if (!k.extended && k.code == key::Esc) d.Leave = true;
    if (EndsField(k)) break;
  }
  wm_.setup().CursorHide();
  return edit;
}

// Edits a copy, so value changes only when Enter or a focus key accepts the text. Esc ends the
// edit with the old value and leaves Current and Leave alone, so the dialog stays on this field.
void FieldEditor::FieldEdit(int x, int y, DialogState& d, std::string_view label, int width,
                            int maxLength, std::string& value) {
  Platform& p = wm_.platform();
  std::string entry = value;
  const int max = std::clamp(maxLength, 0, static_cast<int>(kMaxString));
  width = std::max(width, 1);
  std::string buf = entry.substr(0, static_cast<std::size_t>(max));
  int pos = 1, first = 1;  // cursor and first shown character, 1-based
  auto setShape = [&] { InsertMode ? wm_.setup().CursorInsert() : wm_.setup().CursorNormal(); };
  setShape();
  const int col = DrawLabel(x, y, label);
  const std::uint8_t editAttr = Colours().editAttr;
  bool firstKey = true;
  bool accepted = false;

  for (;;) {
    // Scrolls just far enough to keep the cursor in view: with width 10 and first 1, moving to
    // position 11 makes first 2, and characters 2 to 11 are shown.
    if (pos < first) first = pos;
    if (pos > first + width - 1) first = pos - width + 1;
    DrawValue(col, y, std::string_view(buf).substr(std::min<std::size_t>(first - 1, buf.size())),
              width, MaskInput, editAttr);
    p.console.GotoXY(col + pos - first, y);

    const Key k = ReadKeyEx(p);
    if (firstKey) {
      firstKey = false;
      // Typing replaces the old value; any other first key keeps it.
      if (!k.extended && k.code != key::Backspace && k.code != key::Enter && k.code != key::Esc) {
        buf.clear();
        pos = first = 1;
      }
    }
    const int length = static_cast<int>(buf.size());
    // The cursor may stand one past the text to append, but not past max: with max 8 and 8
    // characters it stops at 8, not 9.
    const int lastPos = std::max(1, std::min(length + 1, max));
    if (!k.extended) {
      if (k.code >= 0x20) {
        // At the end of the text a key appends even in overwrite mode; a full field can still be
        // overwritten.
        if (pos > length || InsertMode) {
          if (length >= max) continue;  // full: ignored
          buf.insert(buf.begin() + (pos - 1), static_cast<char>(k.code));
        } else {
          buf[pos - 1] = static_cast<char>(k.code);
        }
        // In a full field the cursor stays on the last character, so more typing in overwrite mode
        // keeps replacing it.
        if (pos < max) ++pos;
      } else if (k.code == key::Backspace) {
        // Steps back before erasing: from position 4 it goes to 3 and removes index 2, the third
        // character.
        if (pos > 1) buf.erase(static_cast<std::size_t>(--pos - 1), 1);
      } else if (k.code == kCtrlY) {
        buf.clear();
        pos = first = 1;
      } else if (k.code == key::Enter) {
        NextField(d);
        accepted = true;
        break;
      } else if (k.code == key::Esc) {
        value = entry;
        break;
      }
      continue;
    }
    switch (k.code) {
      case scan::Del:
        if (pos <= length) buf.erase(static_cast<std::size_t>(pos - 1), 1);
        break;
      case scan::Left:
        if (pos > 1) --pos;
        break;
      case scan::Right:
        if (pos < lastPos) ++pos;
        break;
      case scan::CtrlLeft:
        // Moves at least one step, then on to a blank or the start: in "ab cd" from position 6 it
        // stops at 3, on the blank itself.
        if (pos > 1) --pos;
        while (pos > 1 && buf[pos - 1] != ' ') --pos;
        break;
      case scan::CtrlRight:
        if (pos <= length) ++pos;
        while (pos <= length && buf[pos - 1] != ' ') ++pos;
        // With no blank ahead the loop runs to length + 1, which is one too far in a full field.
        pos = std::min(pos, lastPos);
        break;
      case scan::Home:
        pos = first = 1;
        break;
      case scan::End:
        pos = lastPos;
        break;
      case scan::CtrlEnd:
        if (pos <= length) buf.erase(static_cast<std::size_t>(pos - 1));
        break;
      case scan::Ins:
        InsertMode = !InsertMode;
        setShape();
        break;
      case scan::F3:
        // Brings back the text as it was on entry, and editing goes on.
        buf = entry.substr(0, static_cast<std::size_t>(max));
        pos = first = 1;
        break;
      case scan::Up:
      case scan::Down:
      case scan::PgUp:
      case scan::PgDn:
        // Moving away counts as accepting, so what was typed is kept as with Enter.
        FocusKey(k, d);
        accepted = true;
        break;
      default:
        break;
    }
    if (accepted) break;
  }
  if (accepted) value = buf;
  // Drawn from the first character again, whatever part was scrolled into view.
  DrawValue(col, y, value, width, MaskInput, Colours().fieldAttr);
  wm_.setup().CursorNormal();
  // A masked field holds a password: the editor's own copies do not outlive it.
  if (MaskInput) {
    WipeText(buf);
    WipeText(entry);
  }
}

void FieldEditor::ToggleField(int x, int y, DialogState& d, std::string_view label, bool& value,
                              std::string_view trueText, std::string_view falseText) {
  Platform& p = wm_.platform();
  const ColourSet& cs = Colours();
  const int col = DrawLabel(x, y, label);
  auto current = [&] { return value ? trueText : falseText; };
  if (d.FirstPass) {
    wm_.WriteAt(col, y, current(), cs.fieldAttr);
    ++d.Current;
    return;
  }
  wm_.setup().CursorHide();
  for (;;) {
    // The chosen text stands first and the other one column after it, so a flip swaps their
    // places. At column 10, "Yes" puts "No" at 14; flipped, "No" puts "Yes" at 13. Both orders
    // take the same width, so nothing is left over.
    const std::string_view now = current(), other = value ? falseText : trueText;
    wm_.WriteAt(col, y, now, cs.editAttr);
    const int otherCol = col + static_cast<int>(now.size()) + 1;
    wm_.WriteAt(otherCol - 1, y, " ", cs.textAttr);
    wm_.WriteAt(otherCol, y, other, cs.otherChoiceAttr);
    const Key k = ReadKeyEx(p);
    const bool flip = k.extended ? (k.code == scan::Left || k.code == scan::Right)
                                 : (k.code == key::Tab || k.code == ' ');
    // The caller's value changes at once, and Esc does not undo the flips.
    if (flip) value = !value;
    FocusKey(k, d);
    if (!k.extended && k.code == key::Enter) NextField(d);
    if (!k.extended && k.code == key::Esc) d.Leave = true;
    if (EndsField(k)) break;
  }
  wm_.WriteAt(col, y, current(), cs.fieldAttr);
  // Removes the choice not taken, which stood to the right.
  wm_.ClearToEol(col + static_cast<int>(current().size()), y, cs.textAttr);
}

// Reads the numbers from fixed columns and ignores the separators. The year must lie between 1900
// and the year before currentYear; 31-04-1980 fails because April has 30 days.
bool DateValid(std::string_view date, int currentYear) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.size() < 10) return false;
  const int day = StrToIntDef0(date.substr(0, 2));
  const int month = StrToIntDef0(date.substr(3, 2));
  const int year = StrToIntDef0(date.substr(6, 4));
  // The month must be tested before it indexes kDays: month 0 would read in front of the table.
  return year >= 1900 && year < currentYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= kDays[month - 1];
}

// Digits overtype fixed positions and nothing is checked while typing; the date is judged once, on
// the way out.
void FieldEditor::DateField(int x, int y, DialogState& d, std::string_view label,
                            std::string& value) {
  Platform& p = wm_.platform();
  const ColourSet& cs = Colours();
  if (value.empty()) value = kDateTemplate;
  const std::string entry = value;
  const int col = DrawLabel(x, y, label);
  if (d.FirstPass) {
    wm_.WriteAt(col, y, value, cs.fieldAttr);
    ++d.Current;
    return;
  }
  std::string buf = value;
  // The loop indexes positions 1 to 10 directly, so the buffer needs that length whatever came in.
  buf.resize(10, ' ');
  wm_.WriteAt(col + 10, y, kDateHint, cs.textAttr);
  wm_.setup().CursorNormal();
  int pos = 1;
  for (;;) {
    wm_.WriteAt(col, y, buf, cs.editAttr);
    // After the tenth digit pos is 11, which may lie outside the window, and GotoXY() would ignore
    // that.
    p.console.GotoXY(std::min(col + pos - 1, p.console.WindowWidth()), y);
    const Key k = ReadKeyEx(p);
    if (!k.extended && k.code >= '0' && k.code <= '9') {
      if (pos <= 10) {
        buf[pos - 1] = static_cast<char>(k.code);
        ++pos;
        // Steps over a separator: a digit typed at position 2 leads to 3 and straight on to 4.
        if (pos <= 10 && !IsDigitPosition(pos)) ++pos;
      }
    } else if (!k.extended && k.code == key::Backspace) {
      if (pos > 1) {
        --pos;
        // The same in reverse: from 4 it passes 3 and blanks the digit at 2.
        if (!IsDigitPosition(pos)) --pos;
        buf[pos - 1] = ' ';
      }
    } else if (!k.extended && k.code == kCtrlY) {
      buf = kDateTemplate;
      pos = 1;
    } else if (!k.extended && k.code == key::Esc) {
      // Abandon the field and leave the dialog: there is no select step before a date,
      // so staying would make Esc do nothing at all.
      buf = entry;
      buf.resize(10, ' ');
      d.Leave = true;
    } else if (!k.extended && k.code == key::Enter) {
      NextField(d);
    }
    FocusKey(k, d);
    if (EndsField(k)) break;
  }
  // Esc comes through here too, so an old value that does not pass the check also becomes the
  // template.
  value = DateValid(buf, p.clock.Now().year) ? buf : std::string(kDateTemplate);
  wm_.WriteAt(col, y, value, cs.fieldAttr);
  wm_.ClearToEol(col + static_cast<int>(value.size()), y, cs.textAttr);
  wm_.setup().CursorHide();
}

void ErrorBox(WindowManager& wm, std::string_view message) {
  message = message.substr(0, kMaxString);
  const int len = static_cast<int>(message.size());
  wm.setup().CursorHide();
  Window w;
  // A message too long to frame gets only the window manager's refusal.
  if (wm.OpenWindow((wm.platform().video.Cols() - len - 2) / 2, 10, len + 2, 4, "(ERROR)", 2, w)) {
    TextConsole& con = wm.platform().console;
    con.WriteLn();
    con.Write(" ");
    con.Write(message);
    wm.PromptAnyKey(w);
    wm.CloseWindow(w);
  }
  wm.setup().CursorNormal();
}

bool AskYesNo(WindowManager& wm, std::string_view question, bool defaultYes) {
  question = question.substr(0, 40);
  const int len = static_cast<int>(question.size());
  wm.setup().CursorHide();
  PopupMenu bar;
  MenuInit(1, 1, false, 0, nullptr, 1, bar);
  // The question is itself a greyed menu entry in front of the answers, so Yes is entry 1 and No
  // entry 2.
  MenuAdd(question, 0, 0, menukind::Greyed, nullptr, bar);
  MenuAdd("~Yes", 'Y', 1, menukind::Command, nullptr, bar);
  MenuAdd("~No ", 'N', 2, menukind::Command, nullptr, bar);
  bar.Current = defaultYes ? 1 : 2;
  // Stays 0 if the window cannot open, and the answer is then no, whatever defaultYes says.
  std::uint16_t result = 0;
  Window w;
  // Centres a window of len + 20 columns on 80. The cut to 40 characters keeps the start at 10 or
  // more.
  if (wm.OpenWindow((60 - len) / 2, 11, len + 20, 1, "(?)", 1, w)) {
    std::string typeAhead;
    result = MenuRun(wm, 1, 1, typeAhead, bar);
    wm.CloseWindow(w);
  }
  wm.setup().CursorNormal();
  return result == 1;
}

}  // namespace quillon
