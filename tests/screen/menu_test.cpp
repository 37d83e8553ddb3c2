/*
 * Builds menus with MenuInit, MenuAdd and MenuFinish, runs them on queued keys, and checks the
 * layout, the returned value and the screen. MenuFinish comes after the last item, since it pads
 * the texts of a vertical menu to the final width. A choice either ends MenuRun with its value or
 * goes to a callback, which can steer the menu by writing to the type-ahead string: "#" and a
 * number ends the run with that number, and an Esc character closes a menu. The same string takes
 * in keys from outside and keeps what the run did not use.
 */
#include "screen/menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "key_script.h"
#include "platform/cp437.h"
#include "screen/utils.h"
#include "screen_env.h"

namespace quillon {
namespace {

// The golden files hold a whole screen in UTF-8, so callers convert the CP437 dump before they
// compare.
std::string Golden(const char* name) {
  std::ifstream f(std::string(QUILLON_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

struct Env : ScreenEnv {
  std::string typeAhead;

  void Keys(std::string_view keys) { TypeKeys(fp.keyboard, keys); }
  // An origin of 1, 1 leaves a menu at the position given to MenuInit: column 20, row 2 puts the
  // frame corner at cell (19, 1) counted from 0.
  std::uint16_t Run(PopupMenu& m, int ox = 1, int oy = 1) {
    return MenuRun(wm, ox, oy, typeAhead, m);
  }
};

// The speed pick list: a title, a separator line, six speeds.
void BuildSpeedMenu(PopupMenu& m) {
  // The title and the separator occupy items 0 and 1, so the speeds start at index 2 and "1200" is
  // item 3.
  MenuInit(20, 2, true, 0, nullptr, 1, m);
  MenuAdd("Speed", 0, 0, menukind::Title, nullptr, m);
  MenuAdd("\xC4", 0, 0, menukind::Title, nullptr, m);
  const char* texts[] = {"~300", "1~200", "2~400", "9~600", "1~9200", "3~8400"};
  // These must match the letter after the "~" in the text at the same index, since the mark and
  // the key are passed separately: "1~200" goes with '2'.
  const char hot[] = {'3', '2', '4', '6', '9', '8'};
  // Each value is the speed divided by 100, so 38400 is returned as 384.
  const std::uint16_t values[] = {3, 12, 24, 96, 192, 384};
  for (int i = 0; i < 6; ++i) MenuAdd(texts[i], hot[i], values[i], menukind::Command, nullptr, m);
  MenuFinish(m);
}

// The width is the longest visible text plus a blank on either side, 12 + 2 = 14, with the "~" not
// counted. A title of one line-drawing character is stretched to a full separator, and titles and
// greyed items do not count as selectable.
TEST(MenuTest, VerticalLayout) {
  PopupMenu m, sub;
  MenuInit(1, 1, true, 0, nullptr, 0, m);
  MenuAdd("~Short", 'S', 1, menukind::Command, nullptr, m);
  MenuAdd("A ~longer one", 'L', 2, menukind::Command, nullptr, m);
  MenuAdd("~Sub", 'U', 3, menukind::Submenu, &sub, m);
  MenuAdd("\xCD", 0, 0, menukind::Title, nullptr, m);
  MenuAdd("Grey", 'G', 4, menukind::Greyed, nullptr, m);
  EXPECT_EQ(m.Width, 14);  // "A longer one" is 12 visible characters
  EXPECT_EQ(m.Height, 5);
  EXPECT_EQ(m.Count, 5);
  EXPECT_EQ(m.SelectableCount, 3);
  EXPECT_EQ(m.Items[2].X, 2);
  EXPECT_EQ(m.Items[2].Y, 3);
  MenuFinish(m);
  EXPECT_EQ(m.Items[0].Text, "~Short       ");
  EXPECT_EQ(m.Items[1].Text, "A ~longer one");
  EXPECT_EQ(m.Items[2].Text, "~Sub        \x10");
  EXPECT_EQ(m.Items[3].Text, std::string(12, '\xCD'));
  EXPECT_EQ(m.Items[4].Text, "Grey        ");
}

// The arrow needs a blank before it: 7 visible letters + 2 for blank and arrow + 2 for the margins
// = 11.
TEST(MenuTest, SubmenuItemWidensForItsArrow) {
  PopupMenu m, sub;
  MenuInit(1, 1, true, 0, nullptr, 0, m);
  MenuAdd("~Options", 'O', 1, menukind::Submenu, &sub, m);
  EXPECT_EQ(m.Width, 11);
  MenuFinish(m);
  EXPECT_EQ(m.Items[0].Text, "~Options \x10");
}

// In a bar the text gets a blank at both ends, and the next item starts two columns after it: "
// ~General " has 10 characters, so 2 + 10 + 2 = 14, and " ~Dial " with 7 leads to 23.
TEST(MenuTest, BarLayout) {
  PopupMenu bar;
  MenuInit(1, 1, false, 0, nullptr, 3, bar);
  MenuAdd("~General", 'G', 2, menukind::Command, nullptr, bar);
  MenuAdd("~Dial", 'D', 3, menukind::Command, nullptr, bar);
  MenuAdd("Quillon", 0, 0, menukind::Greyed, nullptr, bar);
  EXPECT_EQ(bar.Items[0].Text, " ~General ");
  EXPECT_EQ(bar.Items[0].X, 2);
  EXPECT_EQ(bar.Items[1].X, 14);  // the "~" counts
  EXPECT_EQ(bar.Items[2].X, 23);
  EXPECT_EQ(bar.Width, 80);
  EXPECT_EQ(bar.Height, 2);
  EXPECT_EQ(bar.SelectableCount, 2);
  MenuFinish(bar);  // nothing to do for a bar
  EXPECT_EQ(bar.Items[1].Text, " ~Dial ");
}

TEST(MenuTest, TwentyFirstItemIsIgnored) {
  PopupMenu m;
  // The fourth argument is a base added to the returned value. PgDn goes to the last item kept,
  // number 20, so the run gives 100 + 20.
  MenuInit(1, 1, true, 100, nullptr, 0, m);
  for (int i = 1; i <= 21; ++i) MenuAdd("Item", 0, i, menukind::Command, nullptr, m);
  EXPECT_EQ(m.Count, 20);
  EXPECT_EQ(m.SelectableCount, 20);
  EXPECT_EQ(m.Height, 20);
  MenuFinish(m);
  Env e;
  e.Keys("<PgDn><Enter>");
  EXPECT_EQ(e.Run(m), 120);
}

// The highlight skips the title and separator in both directions: Up from the first speed goes to
// the last. A hot letter chooses at once without Enter, unknown keys are ignored, and Left and
// Right end a menu that has no bar above it with their own codes.
TEST(MenuTest, StartsOnFirstCommandAndUpWraps) {
  struct Case {
    std::vector<std::string_view> keys;
    std::uint16_t result;
  } cases[] = {
      {{"<Enter>"}, 3},
      {{"<Up>", "<Enter>"}, 384},
      {{"<Up>", "<Down>", "<Down>", "<Enter>"}, 12},
      {{"<Down>", "<PgUp>", "<Enter>"}, 3},
      {{"<PgDn>", "<Enter>"}, 384},
      {{"9"}, 192},
      {{"<Esc>"}, 0},
      {{"<Left>"}, kMenuLeft},
      {{"<Down>", "<Right>"}, kMenuRight},
      {{"x", "<F1>", "<Down>", "<Enter>"}, 12},
  };
  for (const Case& c : cases) {
    Env e;
    PopupMenu m;
    BuildSpeedMenu(m);
    for (auto k : c.keys) e.Keys(k);
    // If the script failed to end the menu, this Esc would, and the pending count would drop to 0.
    // The test then fails instead of waiting.
    e.fp.keyboard.Type(key::Esc);  // a spare Esc, never needed
    EXPECT_EQ(e.Run(m), c.result) << c.keys.size() << " keys, first " << c.keys[0];
    EXPECT_EQ(e.fp.keyboard.Pending(), 1u);
  }
}

TEST(MenuTest, ShownInAWindowWithTheHighlight) {
  Env e;
  PopupMenu m;
  BuildSpeedMenu(m);
  std::string shown;
  // The callback sees the menu on the screen.
  MenuSetCallback(
      [&](std::uint16_t, std::string& ta) {
        shown = e.fp.video.Dump();
        ta = "#1";
      },
      m);
  e.Keys("<Down><Enter>");
  EXPECT_EQ(e.Run(m, 1, 1), 1);
  EXPECT_EQ(Cp437ToUtf8(shown), Golden("speed_menu.txt"));
  // Window at column 20, row 2: frame cell (19, 1); the 1200 line is highlighted.
  EXPECT_EQ(m.Window.Left, 19);
  EXPECT_EQ(e.fp.video.At(0, 0).ch, ' ');  // closed again
  // Current and the highlight survive the closing of the window, so the caller can still see which
  // item was last chosen.
  EXPECT_EQ(m.Current, 3);
  EXPECT_TRUE(m.Items[3].Highlighted);
  EXPECT_FALSE(m.Items[2].Highlighted);
}

TEST(MenuTest, ItemColours) {
  Env e;
  PopupMenu m;
  BuildSpeedMenu(m);
  std::vector<Cell> row5, row6, title;
  MenuSetCallback(
      [&](std::uint16_t, std::string& ta) {
        // The frame is at row 1, which puts the title on row 2, "1200" on row 5 and "2400" on row
        // 6. Column 20 is the left margin, so index 1 of each vector is the first letter.
        for (int c = 20; c < 28; ++c) {
          title.push_back(e.fp.video.At(c, 2));
          row5.push_back(e.fp.video.At(c, 5));
          row6.push_back(e.fp.video.At(c, 6));
        }
        ta = "\x1b";
      },
      m);
  e.Keys("<Down><Enter>");
  EXPECT_EQ(e.Run(m), 0);
  const ColourSet& cs = e.setup.Set(1);
  EXPECT_EQ(title[1].ch, 'S');
  EXPECT_EQ(title[1].attr, cs.frameAttr);
  // Highlighted "1200": one colour, the hot letter not marked.
  EXPECT_EQ(row5[1].ch, '1');
  for (int i = 1; i < 6; ++i) EXPECT_EQ(row5[i].attr, cs.promptAttr) << i;
  // Plain "2400": hot letter 4 in its own colour.
  EXPECT_EQ(row6[1], (Cell{'2', cs.lineAttr}));
  EXPECT_EQ(row6[2], (Cell{'4', cs.hotAttr}));
  EXPECT_EQ(row6[3], (Cell{'0', cs.lineAttr}));
}

// The search starts after the current item, wraps round and ignores case. From Alpha the keys
// "aAaba" go to Apple, avocado, Alpha, Bee and avocado. The callback leaves the type-ahead empty,
// so the menu stays open until Esc.
TEST(MenuTest, SharedHotLetterSelectsTheNextEachTime) {
  Env e;
  PopupMenu m;
  std::vector<std::uint16_t> chosen;
  // The callback receives the item's own value without the base: the list expected below has 2 and
  // not 12.
  MenuInit(
      5, 5, true, 10, [&](std::uint16_t v, std::string&) { chosen.push_back(v); }, 0, m);
  MenuAdd("~Alpha", 'A', 1, menukind::Command, nullptr, m);
  MenuAdd("~Apple", 'A', 2, menukind::Command, nullptr, m);
  MenuAdd("~Bee", 'B', 3, menukind::Command, nullptr, m);
  MenuAdd("~avocado", 'a', 4, menukind::Command, nullptr, m);
  MenuFinish(m);
  e.Keys("aAaba<Esc>");
  EXPECT_EQ(e.Run(m), 0);
  EXPECT_EQ(chosen, (std::vector<std::uint16_t>{2, 4, 1, 3, 4}));
}

// A number after "#" is returned even if no item has it, and "#" without digits gives 0. Enter in
// "\r#5" chooses the first speed and leaves "#5" unread for the caller.
TEST(MenuTest, HashCommands) {
  struct Case {
    std::string typeAhead;
    const char* keys;
    std::uint16_t result;
    std::string typeAheadAfter;
  } cases[] = {
      {"#401", "", 401, ""},
      {"", "#", 0, ""},
      {"#abc", "", 0, ""},
      {std::string("\0\x50", 2) + "\r", "", 12, ""},  // Down as an extended key, then Enter
      {"\r#5", "", 3, "#5"},
      {"x#77", "", 77, ""},
  };
  for (const Case& c : cases) {
    Env e;
    PopupMenu m;
    BuildSpeedMenu(m);
    e.typeAhead = c.typeAhead;
    // Type sends the characters as they are, without the <Key> notation that TypeKeys understands.
    e.fp.keyboard.Type(c.keys);
    EXPECT_EQ(e.Run(m), c.result) << c.typeAhead;
    EXPECT_EQ(e.typeAhead, c.typeAheadAfter);
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
  }
}

TEST(MenuTest, GreyedItemReachedByHotLetterDoesNothing) {
  Env e;
  PopupMenu m;
  MenuInit(5, 5, true, 300, nullptr, 0, m);
  MenuAdd("~Zmodem", 'Z', 1, menukind::Command, nullptr, m);
  MenuAdd("~Xmodem", 'X', 2, menukind::Greyed, nullptr, m);
  MenuAdd("~Ymodem", 'Y', 3, menukind::Command, nullptr, m);
  MenuFinish(m);
  // The hot letter moves the highlight onto the greyed item but does not choose it, and Enter
  // there has no effect either, so it takes Esc to end the run.
  e.Keys("x<Enter><Esc>");
  EXPECT_EQ(e.Run(m), 0);
  EXPECT_EQ(m.Current, 1);
  // Down continues from the greyed item to Ymodem, and the result is the base plus its value: 300
  // + 3.
  e.Keys("x<Down><Enter>");
  EXPECT_EQ(e.Run(m), 303);
  // A callback is not called for it either.
  int calls = 0;
  MenuSetCallback([&](std::uint16_t, std::string&) { ++calls; }, m);
  e.Keys("x<Esc>");
  EXPECT_EQ(e.Run(m), 0);
  EXPECT_EQ(calls, 0);
}

// A bar with three drop-downs; each drop-down's first item is worth 10 x its number + 1.
struct BarMenus {
  // The bar reaches its drop-downs by address, so the three menus must stay alive and in place for
  // as long as the bar is run.
  PopupMenu bar, file, edit, help;
  BarMenus() {
    PopupMenu* subs[] = {&file, &edit, &help};
    const char* names[] = {"~File", "~Edit", "~Help"};
    MenuInit(1, 1, false, 0, nullptr, 3, bar);
    for (int i = 0; i < 3; ++i) {
      MenuInit(0, 0, true, 0, nullptr, 0, *subs[i]);
      MenuAdd("~One", 'O', static_cast<std::uint16_t>(10 * (i + 1) + 1), menukind::Command, nullptr,
              *subs[i]);
      MenuAdd("~Two", 'T', static_cast<std::uint16_t>(10 * (i + 1) + 2), menukind::Command, nullptr,
              *subs[i]);
      MenuFinish(*subs[i]);
      // Index 1 is the letter after the "~", so "~File" gets the hot letter F.
      MenuAdd(names[i], static_cast<std::uint8_t>(names[i][1]), 0, menukind::Submenu, subs[i], bar);
    }
    MenuAdd("Quillon", 0, 0, menukind::Greyed, nullptr, bar);
  }
};

// With a drop-down open, Left and Right close it and open the neighbour's, passing over the greyed
// banner. Three Rights from File lead through Edit and Help back to File, where Down and Enter
// give 12. Esc closes just the drop-down, and a second Esc leaves the bar.
TEST(MenuTest, BarAndDropDowns) {
  struct Case {
    std::vector<std::string_view> keys;
    std::uint16_t result;
    int barCurrent;
  } cases[] = {
      {{"<Enter>", "<Enter>"}, 11, 0},
      {{"<Enter>", "<Right>", "<Enter>"}, 21, 1},
      {{"<Enter>", "<Right>", "<Right>", "<Right>", "<Down>", "<Enter>"}, 12, 0},  // wraps
      {{"<Enter>", "<Left>", "<Enter>"}, 31, 2},
      {{"<Right>", "<Enter>", "<Esc>", "<Enter>", "t"}, 22, 1},  // Esc: back on Edit
      {{"<Enter>", "<Esc>", "<Esc>"}, 0, 0},
      {{"h", "o"}, 31, 2},
      {{"<Down>", "<Up>", "e", "<Down>", "<Enter>"}, 22, 1},  // Up and Down do nothing in a bar
      {{"<Right>", "<Right>", "<Right>", "<Enter>", "o"}, 11, 0},
  };
  for (const Case& c : cases) {
    Env e;
    BarMenus b;
    for (auto k : c.keys) e.Keys(k);
    e.fp.keyboard.Type(key::Esc);  // spare
    EXPECT_EQ(e.Run(b.bar), c.result) << c.keys.size() << " keys";
    EXPECT_EQ(b.bar.Current, c.barCurrent) << c.keys.size() << " keys";
    EXPECT_EQ(e.fp.keyboard.Pending(), 1u) << c.keys.size() << " keys";
  }
}

TEST(MenuTest, DropDownOpensBelowItsBarItem) {
  Env e;
  BarMenus b;
  e.fp.console.SetWindow(1, 1, 80, 24);
  const auto before = e.fp.video.Dump();
  std::string shown;
  // The callback belongs to the drop-down alone, yet its "#999" ends both menus and comes back as
  // the result of running the bar.
  MenuSetCallback(
      [&](std::uint16_t, std::string& ta) {
        shown = e.fp.video.Dump();
        ta = "#999";
      },
      b.edit);
  e.Keys("e<Down><Enter>");
  EXPECT_EQ(e.Run(b.bar), 999);
  EXPECT_EQ(Cp437ToUtf8(shown), Golden("menu_bar_dropdown.txt"));
  EXPECT_EQ(e.fp.video.Dump(), before);
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
}

TEST(MenuTest, EmptyDropDownStaysShut) {
  Env e;
  PopupMenu bar, empty, file;
  MenuInit(0, 0, true, 0, nullptr, 0, empty);
  // A greyed entry leaves nothing to select, and that makes a drop-down count as empty even though
  // it has an item.
  MenuAdd("Nothing", 0, 0, menukind::Greyed, nullptr, empty);
  MenuInit(0, 0, true, 0, nullptr, 0, file);
  MenuAdd("~One", 'O', 7, menukind::Command, nullptr, file);
  MenuInit(1, 1, false, 0, nullptr, 3, bar);
  MenuAdd("~Void", 'V', 0, menukind::Submenu, &empty, bar);
  MenuAdd("~File", 'F', 0, menukind::Submenu, &file, bar);
  e.Keys("<Enter>v<Right><Enter><Left><Esc>");
  EXPECT_EQ(e.Run(bar), 0);  // Left in File moves the bar back to Void, which does not open
  EXPECT_EQ(bar.Current, 0);
}

TEST(MenuTest, QuitCallbackClosesAllMenus) {
  Env e;
  BarMenus b;
  // One Esc closes the drop-down and the next the bar, so the third is left in typeAhead. The
  // spare key stays in the keyboard queue, which shows that type-ahead is read first.
  MenuSetCallback([&](std::uint16_t, std::string& ta) { ta = "\x1b\x1b\x1b"; }, b.help);
  e.Keys("ho");
  e.fp.keyboard.Type(key::Esc);  // spare
  EXPECT_EQ(e.Run(b.bar), 0);
  EXPECT_EQ(e.typeAhead, "\x1b");
  EXPECT_EQ(e.fp.keyboard.Pending(), 1u);
}

TEST(MenuTest, BarInsideAWindowDrawsInItsLine) {
  Env e;
  Window w;
  ASSERT_TRUE(e.wm.OpenWindow(10, 10, 34, 1, "(Toggle)", 1, w));
  PopupMenu bar;
  MenuInit(1, 1, false, 0, nullptr, 1, bar);
  MenuAdd("Line settings:", 0, 0, menukind::Greyed, nullptr, bar);
  MenuAdd("~8N1", '8', 1, menukind::Command, nullptr, bar);
  MenuAdd("~7E1", '7', 2, menukind::Command, nullptr, bar);
  std::string row;
  MenuSetCallback(
      [&](std::uint16_t v, std::string& ta) {
        row = e.fp.video.RowText(10);
        ta = "#" + std::to_string(v);
      },
      bar);
  e.Keys("<Right><Right><Enter>");
  EXPECT_EQ(e.Run(bar), 1);  // wrapped past the greyed banner
  // Counted from the left frame, "8N1" is at 21 and "7E1" at 29. The undrawn "~" still takes a
  // place in the spacing, which accounts for the extra blank between them.
  EXPECT_EQ(row.substr(9, 36), "\xBA  Line settings:    8N1     7E1   \xBA");
  e.wm.CloseWindow(w);
}

}  // namespace
}  // namespace quillon
