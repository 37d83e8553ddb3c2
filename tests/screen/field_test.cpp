/*
 * Queues keys on a fake keyboard, runs one blocking field or question call, and compares the
 * result, the DialogState and the drawn cells with what those keys should produce. Keys go in
 * before the call, because the call returns only after a key that ends it. Where the screen has to
 * be seen during the wait, idle.onIdle runs once the queue is empty: it records the screen and
 * then types the key that lets the call return. Later tests put several fields into one dialog
 * loop and cover the question window and the error box.
 */
#include "screen/field.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "key_script.h"
#include "platform/cp437.h"
#include "screen/utils.h"
#include "screen_env.h"

namespace quillon {
namespace {

struct Env : ScreenEnv {
  FieldEditor fields{wm};
  Window w;
  // Starting on field 1 of 5 makes the moves distinguishable: Up and PgUp give 0, Down and Enter
  // give 2, PgDn gives 4, and Esc leaves the number at 1.
  DialogState d{.Current = 1, .FieldCount = 5, .Leave = false, .FirstPass = false};

  Env() {
    // The date fields take the current year from this clock, so the refusal of 2024 in the date
    // tests depends on it.
    fp.clock.Set(2024, 3, 10, 12, 0, 0);
    wm.OpenWindow(5, 4, 70, 13, "(Dial entry)", 1, w);  // inner area from screen column 5, row 4
  }
  void Keys(std::string_view k) { TypeKeys(fp.keyboard, k); }
  // Row of the window's inner area, 1-based.
  std::string Row(int y) const { return fp.video.RowText(3 + y).substr(5, 70); }
  // Both coordinates are 1-based within the inner area. A field at column 2 with a ten-character
  // label has its first value cell at At(12, y), which is screen cell 16 counted from 0; in Row(y)
  // the same cell is index 11.
  Cell At(int x, int y) const { return fp.video.At(4 + x, 3 + y); }
};

// A printable key as the first key replaces the old value, so "x" over "Old value" gives "x". An
// editing or cursor key first keeps it: after End, "ab" is appended. F3 and Esc both bring the old
// value back, but F3 stays in the field while Esc ends the edit.
TEST(FieldTest, LineEditorKeys) {
  struct Case {
    const char* keys;
    std::string entry;
    int maxLength;
    std::string result;
    int current;  // after the edit; the field is number 1 of 5
    // Insert mode is on in a new editor, so a case with a single Ins expects false and one with
    // two expects true.
    bool insertMode = true;
  } cases[] = {
      {"x<Enter>", "Old value", 30, "x", 2},
      {"<End>ab<Enter>", "Old value", 30, "Old valueab", 2},
      {"ab<BS>cd<F3><Enter>", "Old value", 30, "Old value", 2},
      {"abc<Esc>", "Old value", 30, "Old value", 1},
      {"<Home><Del><Esc>", "Old value", 30, "Old value", 1},
      {"<Ins><Right>XY<Enter>", "Old value", 30, "OXY value", 2, false},
      {"<Ins><End>Z<Ins><Left>W<Enter>", "Old value", 30, "Old valueWZ", 2},
      {"<End>x<Home>y<Enter>", "abcde", 5, "abcde", 2},  // full: typing is ignored
      {"<Ins><End>x<Enter>", "abcde", 5, "abcdx", 2, false},
      {"<Ins><Home>1234567<Enter>", "abc", 5, "12347", 2, false},  // the last one is overwritten
      {"<BS><End><BS><Enter>", "Old value", 30, "Old valu", 2},
      {"<Del><Enter>", "Old value", 30, "ld value", 2},
      {"<End><^Y>new<Enter>", "Old value", 30, "new", 2},
      {"<Right><Right><Right><^End><Enter>", "Old value", 30, "Old", 2},
      {"<^Right>X<Enter>", "Old value", 30, "OldX value", 2},
      {"<End><^Left>X<Enter>", "Old value", 30, "OldX value", 2},
      {"<End><Right><Right>!<Enter>", "ab", 30, "ab!", 2},
      {"<Left>!<Enter>", "ab", 30, "!ab", 2},
      {"<End>z<Down>", "Old value", 30, "Old valuez", 2},
      {"<End>z<Up>", "Old value", 30, "Old valuez", 0},
      {"<PgDn>", "Old value", 30, "Old value", 4},
      {"<PgUp>", "Old value", 30, "Old value", 0},
      {"<Enter>", "", 30, "", 2},
  };
  // Each case needs a fresh Env, because InsertMode and DialogState outlive a FieldEdit call and
  // would carry over into the next case.
  for (const Case& c : cases) {
    Env e;
    e.Keys(c.keys);
    std::string value = c.entry;
    e.fields.FieldEdit(2, 2, e.d, "Name    : ", 20, c.maxLength, value);
    EXPECT_EQ(value, c.result) << c.keys;
    EXPECT_EQ(e.d.Current, c.current) << c.keys;
    EXPECT_FALSE(e.d.Leave) << c.keys;
    EXPECT_EQ(e.fields.InsertMode, c.insertMode) << c.keys;
    // An empty queue shows that the edit lasted until the final key of the script and did not end
    // on an earlier one.
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u) << c.keys;
    // At rest again: label, then the value in the field colour, padded to the width.
    std::string shown = c.result;
    // Padding by resize works because the expected results are shorter than the width of 20; a
    // longer one would be cut here. Label and value together make the 30 characters compared
    // below.
    shown.resize(20, ' ');
    EXPECT_EQ(e.Row(2).substr(1, 30), "Name    : " + shown) << c.keys;
    EXPECT_EQ(e.At(12, 2).attr, 0x1F) << c.keys;
  }
}

// The first Ins switches to overwriting, so the first reading is Normal. The second Ins switches
// back and the next reading is Insert.
TEST(FieldTest, InsertModeShowsInTheCursorShape) {
  Env e;
  std::vector<CursorShape> shapes;
  e.Keys("<Ins>");
  e.idle.onIdle = [&] {
    shapes.push_back(e.fp.video.Shape());
    e.Keys("<Ins>");
    // The handler installs its successor, so the second wait takes the other reading and ends the
    // edit. Without an Enter at some point FieldEdit would go on waiting.
    e.idle.onIdle = [&] {
      shapes.push_back(e.fp.video.Shape());
      e.Keys("<Enter>");
    };
  };
  std::string value = "x";
  e.fields.FieldEdit(2, 2, e.d, "A: ", 10, 10, value);
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::Normal, CursorShape::Insert}));
}

TEST(FieldTest, LongPathScrollsAndShowsFromItsStartAfterEnter) {
  Env e;
  std::string path;
  // Neighbouring letters differ, so a view that is off by one column does not match.
  for (int i = 0; i < 70; ++i) path.push_back(static_cast<char>('A' + i % 26));
  e.Keys(path);
  std::string editing;
  e.idle.onIdle = [&] {
    // The value is 70 characters and the field 55 wide. The cursor needs one cell after the text,
    // which leaves room for 54 characters, so the view begins at offset 70 - 54 = 16.
    editing = e.Row(2).substr(1 + 10, 55);
    EXPECT_EQ(e.fp.video.CursorX(), 4 + 66);  // inner column 66, after 54 shown characters
    e.Keys("<Enter>");
  };
  std::string value = "C:/OLD/";
  // The maximum of 80 exceeds the shown width of 55, which is what lets the text scroll instead of
  // stopping at the edge.
  e.fields.FieldEdit(2, 2, e.d, "Download: ", 55, 80, value);
  EXPECT_EQ(value, path);
  // While typing, the view ends with the cursor on the blank after the text.
  EXPECT_EQ(editing, path.substr(16) + " ");
  EXPECT_EQ(e.At(12, 2).attr, 0x1F);
  EXPECT_EQ(e.Row(2).substr(1 + 10, 55), path.substr(0, 55));
  EXPECT_EQ(e.Row(2).substr(1 + 10 + 55, 1), " ");  // nothing beyond the width
}

// Masking changes the display and not the value. During editing a typed space stays blank, while
// FieldShow draws a mask character for it too, so the same seven characters look different in the
// two checks.
TEST(FieldTest, MaskedInput) {
  Env e;
  e.fields.MaskInput = true;
  e.Keys("se cret");
  std::string editing;
  e.idle.onIdle = [&] {
    editing = e.Row(1).substr(11, 10);
    e.Keys("<Enter>");
  };
  std::string value;
  e.fields.FieldEdit(1, 1, e.d, "Password : ", 20, 20, value);
  EXPECT_EQ(value, "se cret");
  EXPECT_EQ(editing, "\xFE\xFE \xFE\xFE\xFE\xFE   ");
  e.fields.FieldShow(1, 3, true, "Password : ", value, 20);
  EXPECT_EQ(e.Row(3).substr(11, 10), "\xFE\xFE\xFE\xFE\xFE\xFE\xFE   ");
}

// Only Enter returns true, which tells the caller to start editing. Esc sets Leave and keeps
// Current; the movement keys change Current and return false. Letters, Left and F3 before PgUp are
// passed over.
TEST(FieldTest, FieldSelectKeys) {
  struct Case {
    const char* keys;
    bool edit;
    int current;
    bool leave;
    // Keys still queued on return. With two Ups the first one ends the call, so one remains for
    // whichever field comes next.
    std::size_t left;
  } cases[] = {
      {"<Enter>", true, 1, false, 0},   {"<Esc>", false, 1, true, 0},
      {"<Down>", false, 2, false, 0},   {"<Up><Up>", false, 0, false, 1},
      {"<PgDn>", false, 4, false, 0},   {"ab<Left><F3><PgUp>", false, 0, false, 0},
      {"H<Enter>", false, 1, false, 1},  // a normal H only redraws the field
  };
  for (const Case& c : cases) {
    Env e;
    e.Keys(c.keys);
    EXPECT_EQ(e.fields.FieldSelect(2, 5, e.d, "Number  : ", "555-1234", 20), c.edit) << c.keys;
    EXPECT_EQ(e.d.Current, c.current) << c.keys;
    EXPECT_EQ(e.d.Leave, c.leave) << c.keys;
    EXPECT_EQ(e.fp.keyboard.Pending(), c.left) << c.keys;
  }
}

// Leaving with Enter, Up or Down keeps the toggled value. In the third case the keys before Down
// add up to an odd number of flips, so true ends as false.
TEST(FieldTest, ToggleField) {
  struct Case {
    const char* keys;
    bool value;
    int current;
    bool leave;
  } cases[] = {
      {"<Enter>", true, 2, false},
      {"<Right><Enter>", false, 2, false},
      {" <Tab><Left>x<Down>", false, 2, false},
      {"<Esc>", true, 1, true},
      {"<Right><Up>", false, 0, false},
  };
  for (const Case& c : cases) {
    Env e;
    e.Keys(c.keys);
    bool value = true;
    e.fields.ToggleField(2, 3, e.d, "Alarm   : ", value, "On ", "Off");
    EXPECT_EQ(value, c.value) << c.keys;
    EXPECT_EQ(e.d.Current, c.current) << c.keys;
    EXPECT_EQ(e.d.Leave, c.leave) << c.keys;
    // The five blanks after the chosen word cover the place where the other choice stood during
    // the wait, so this also checks that it was erased.
    EXPECT_EQ(e.Row(3).substr(1, 18),
              std::string("Alarm   : ") + (c.value ? "On " : "Off") + "     ");
    EXPECT_EQ(e.At(12, 3).attr, 0x1F);
  }
}

TEST(FieldTest, ToggleShowsBothChoicesWhileWaiting) {
  Env e;
  std::vector<Cell> cells;
  e.idle.onIdle = [&] {
    // The value is false, so "Off" comes first at columns 12 to 14, then a blank, then "On " from
    // column 16, which is index 4 of the cells.
    for (int x = 12; x < 19; ++x) cells.push_back(e.At(x, 3));
    e.Keys("<Esc>");
  };
  bool value = false;
  e.fields.ToggleField(2, 3, e.d, "Alarm   : ", value, "On ", "Off");
  const ColourSet& cs = e.setup.Set(1);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[0], (Cell{'O', cs.editAttr}));
  EXPECT_EQ(cells[1], (Cell{'f', cs.editAttr}));
  EXPECT_EQ(cells[4], (Cell{'O', cs.otherChoiceAttr}));
  EXPECT_EQ(cells[5], (Cell{'n', cs.otherChoiceAttr}));
}

// The second argument is the current year and is itself refused: the accepted years run from 1900
// to 2023 here. 29-02-1970 passes although 1970 was no leap year, so February's limit of 29 is not
// tied to leap years.
TEST(FieldTest, DateValidity) {
  struct Case {
    const char* date;
    bool valid;
  } cases[] = {
      {"29-02-1970", true},  {"30-02-1970", false}, {"31-04-1980", false}, {"01-01-2024", false},
      {"31-12-2023", true},  {"01-01-1900", true},  {"31-12-1899", false}, {"00-05-1980", false},
      {"15-13-1980", false}, {"15-00-1980", false}, {"  -  -    ", false}, {"1 -05-1980", false},
      {"31-07-1999", true},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DateValid(c.date, 2024), c.valid) << c.date;
}

// A complete but invalid date leaves the blank template behind, not the old value, and the dialog
// still moves on; only Esc restores the entry. Digits after the eighth are ignored. Backspace
// steps over the dashes: "123", two BS and "4051980" leave the digits 14051980, shown as
// 14-05-1980.
TEST(FieldTest, DateFieldKeys) {
  struct Case {
    const char* keys;
    std::string entry;
    std::string result;
    int current;
    bool leave;
  } cases[] = {
      {"29021970<Enter>", "", "29-02-1970", 2, false},
      {"30021970<Enter>", "01-01-1980", "  -  -    ", 2, false},
      {"31041980<Down>", "", "  -  -    ", 2, false},
      {"01012024<Enter>", "", "  -  -    ", 2, false},  // this year is refused
      {"0101199912<Enter>", "", "01-01-1999", 2, false},
      {"123<BS><BS>4051980<Enter>", "", "14-05-1980", 2, false},
      {"2<^Y>05061975<Up>", "01-01-1980", "05-06-1975", 0, false},
      {"0909<Esc>", "01-01-1980", "01-01-1980", 1, true},
      {"<Enter>", "07-08-1966", "07-08-1966", 2, false},
  };
  for (const Case& c : cases) {
    Env e;
    e.Keys(c.keys);
    std::string value = c.entry;
    e.fields.DateField(2, 4, e.d, "Birthdate: ", value);
    EXPECT_EQ(value, c.result) << c.keys;
    EXPECT_EQ(e.d.Current, c.current) << c.keys;
    EXPECT_EQ(e.d.Leave, c.leave) << c.keys;
    // The hint is gone again.
    EXPECT_EQ(e.Row(4).substr(1, 40), "Birthdate: " + c.result + std::string(19, ' ')) << c.keys;
  }
}

TEST(FieldTest, DateFieldShowsTemplateAndHint) {
  Env e;
  std::string row;
  e.idle.onIdle = [&] {
    // The 50 characters are the label (11), the template (10), 13 blanks, the hint (12) and 4
    // blanks, which puts the hint at index 34.
    row = e.Row(4).substr(1, 50);
    e.Keys("<Enter>");
  };
  std::string value;
  e.fields.DateField(2, 4, e.d, "Birthdate: ", value);
  EXPECT_EQ(row, "Birthdate: " + std::string(kDateTemplate) + "             (DD-MM-YYYY)    ");
}

// Binary mode keeps the bytes as stored. If the file cannot be opened the result is an empty
// string, so the comparison with a drawn screen fails.
std::string Golden(const char* name) {
  std::ifstream f(std::string(QUILLON_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

// A small dialog driven the way the setup dialogs drive their fields.
TEST(FieldTest, DialogProtocol) {
  // ScreenEnv is used directly because Env would already have opened a window of its own, which
  // would show up in the dump.
  ScreenEnv e;
  FakePlatform& fp = e.fp;
  StepIdle& idle = e.idle;
  WindowManager& wm = e.wm;
  FieldEditor fields{wm};
  std::string name = "Quillon BBS", since = "01-02-1990";
  bool alarm = true;
  // Second field: edit the name; toggle the alarm; then leave from the date.
  TypeKeys(fp.keyboard, "<Enter><End>!<Enter><Right><Enter>");
  std::string shown;
  // The queued keys run out in the date field: Enter, End, "!" and Enter serve the name, Right and
  // Enter the alarm. The dump therefore shows the date being edited, and Esc leaves it unchanged.
  idle.onIdle = [&] {
    shown = Cp437ToUtf8(fp.video.Dump());
    TypeKeys(fp.keyboard, "<Esc>");
  };
  Window w;
  ASSERT_TRUE(wm.OpenWindow(5, 4, 50, 5, "(Entry)", 1, w));
  DialogState d{.Current = 0, .FieldCount = 3, .Leave = false, .FirstPass = true};
  while (!d.Leave) {
    switch (d.Current) {
      case 0:
        // A false result means that FieldSelect has already moved Current or set Leave, so the
        // loop simply goes round again.
        if (fields.FieldSelect(2, 1, d, "Name   : ", name, 20))
          fields.FieldEdit(2, 1, d, "Name   : ", 20, 30, name);
        break;
      case 1:
        fields.ToggleField(2, 2, d, "Alarm  : ", alarm, "On ", "Off");
        break;
      case 2:
        fields.DateField(2, 3, d, "Since  : ", since);
        break;
    }
    // Moving past the last field gives Current the value FieldCount, which no case handles; it has
    // to be wrapped to 0 before the next round.
    if (d.Current == d.FieldCount) {
      d.FirstPass = false;
      d.Current = 0;
      wm.WindowStatus(" Press [ESC] to leave window.", w);
    }
  }
  wm.CloseWindow(w);
  EXPECT_EQ(name, "Quillon BBS!");
  EXPECT_FALSE(alarm);
  EXPECT_EQ(since, "01-02-1990");
  EXPECT_EQ(shown, Golden("dialog_fields.txt"));
}

// Y and N answer at once, Enter takes the highlighted choice, and Esc means no even when yes is
// the default.
TEST(FieldTest, AskYesNo) {
  struct Case {
    const char* keys;
    bool defaultYes;
    bool answer;
  } cases[] = {
      {"<Enter>", false, false},
      {"y", false, true},
      {"Y", true, true},
      {"<Enter>", true, true},
      {"n", true, false},
      {"<Esc>", true, false},
      {"<Left><Enter>", false, true},
      {"<Right><Enter>", false, true},  // wraps past the question
      {"x<Up>n", true, false},
  };
  for (const Case& c : cases) {
    Env e;
    // The window from Env is closed before the first dump, so the later comparison covers just
    // what the question drew and restored.
    e.wm.CloseWindow(e.w);
    const auto before = e.fp.video.Dump();
    e.Keys(c.keys);
    EXPECT_EQ(AskYesNo(e.wm, "Sure to remove?", c.defaultYes), c.answer) << c.keys;
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u) << c.keys;
    EXPECT_EQ(e.fp.video.Dump(), before);
    EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
  }
}

TEST(FieldTest, AskYesNoWindow) {
  Env e;
  e.wm.CloseWindow(e.w);
  std::string row, top;
  Cell no;
  e.idle.onIdle = [&] {
    row = e.fp.video.RowText(11);
    top = e.fp.video.RowText(10);
    // The N of "No" is the 31st character of the window row: 21 + 30 = 51. No is the default here
    // and so carries the highlight.
    no = e.fp.video.At(51, 11);
    e.Keys("<Esc>");
  };
  AskYesNo(e.wm, "Sure to remove?", false);
  // Window at column (60 - 15) / 2 = 22: frame from screen column 21, 35 wide inside.
  EXPECT_EQ(row.substr(21, 37), "\xBA  Sure to remove?    Yes     No    \xBA");
  EXPECT_EQ(no, (Cell{'N', e.setup.Set(1).promptAttr}));
  EXPECT_EQ(top.substr(21, 6), "\xC9\xCD(?)\xCD");
}

TEST(FieldTest, ErrorBoxWidths) {
  {
    Env e;
    e.wm.CloseWindow(e.w);
    // This is the widest message that fits: 76 characters, a blank on either side and two frame
    // cells fill the 80 columns.
    const std::string msg(76, 'm');
    std::string top, text, prompt;
    e.idle.onIdle = [&] {
      top = e.fp.video.RowText(9);
      text = e.fp.video.RowText(11);
      prompt = e.fp.video.RowText(13);
      e.Keys("<Up>");
    };
    const auto before = e.fp.video.Dump();
    ErrorBox(e.wm, msg);
    EXPECT_EQ(top.substr(0, 10), "\xC9\xCD(ERROR)\xCD");
    EXPECT_EQ(top[79], '\xBB');
    EXPECT_EQ(text, "\xBA " + msg + " \xBA");
    EXPECT_EQ(prompt.substr(0, 32), "\xBA Press [ANY KEY] to continue.. ");
    EXPECT_EQ(e.fp.video.Dump(), before);
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
  }
  {
    Env e;
    e.wm.CloseWindow(e.w);
    e.fp.console.GotoXY(1, 20);
    e.Keys("x");
    ErrorBox(e.wm, std::string(77, 'm'));
    EXPECT_EQ(e.fp.video.RowText(19).substr(0, 29), "Invalid window length value! ");
    EXPECT_EQ(e.fp.video.RowText(9), std::string(80, ' '));
    EXPECT_EQ(e.fp.keyboard.Pending(), 1u);  // no window, no wait
  }
}

TEST(FieldTest, ErrorBoxColours) {
  Env e;
  e.wm.CloseWindow(e.w);
  Cell msg;
  e.idle.onIdle = [&] {
    msg = e.fp.video.At(37, 11);
    e.Keys("<Enter>");
  };
  ErrorBox(e.wm, "Sorry, no help available!");
  // The error box uses colour set 2, unlike the question window with its set 1; 0x4F is bright
  // white on red.
  EXPECT_EQ(msg.attr, e.setup.Set(2).textAttr);
  EXPECT_EQ(msg.attr, 0x4F);
}

}  // namespace
}  // namespace quillon
