/*
 * Tests the terminal type menu: how it is built, which keys choose a type, and how it looks while
 * open. Keys are queued on the fake keyboard before RunTerminalMenu is called, and its result is
 * the chosen type, or 0 if Esc closed it. The menu just reports the choice; the current type
 * changes through SelectEmulation, which also sets the entry that is preselected the next time.
 */
#include "emulation/terminal_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "emulation/emulations.h"
#include "screen/screen_setup.h"
#include "screen/utils.h"
#include "screen_env.h"

namespace quillon {
namespace {

// The emulations are built on the platform that the ScreenEnv base provides, which is ready by
// then because bases are constructed before members.
struct Env : ScreenEnv {
  Emulations emu{p};
  std::string typeAhead;

  // A highlight of 0 preselects the current type; another value preselects that type instead.
  std::uint8_t Run(std::uint8_t highlight = 0) {
    return RunTerminalMenu(wm, emu, typeAhead, highlight);
  }
};

TEST(TerminalMenuTest, BuiltWithTitleSeparatorAndTheEightTypes) {
  FakePlatform fp;
  Emulations emu(fp.platform);
  const PopupMenu& m = emu.terminalMenu().menu();
  // Title, separator and eight types make ten items, but the first two cannot be selected.
  ASSERT_EQ(m.Count, 10);
  EXPECT_EQ(m.SelectableCount, 8);
  EXPECT_EQ(m.ValueBase, kTerminalMenuBase);
  EXPECT_EQ(m.Items[0].Text.substr(0, 13), "Terminaltypes");
  // Two cells less than the menu's width, which leaves room for the frame's left and right sides.
  EXPECT_EQ(m.Items[1].Text, std::string(m.Width - 2, '\xC4'));
  // The lines as shown (padded to the menu's width), hot keys, values and the names on
  // the status line and the information screen.
  const struct {
    // The tilde stands before the hot key: "VT~100" answers to 1 and "a~Vatar" to V.
    const char* text;
    char hotKey;
    int value;
    const char* name;
  } types[] = {
      {"~Debug        ", 'D', 901, "DEBUG    "}, {"~TTY          ", 'T', 902, "TTY      "},
      {"ANSI ~BBS     ", 'B', 903, "ANSI BBS "}, {"~ANSI         ", 'A', 904, "ANSI     "},
      {"a~Vatar/0+    ", 'V', 905, "AVATAR/0+"}, {"VT~100        ", '1', 906, "VT100    "},
      {"VT~52 (!)     ", '5', 907, "VT52 (?) "}, {"~External     ", 'E', 908, "EXTERNAL "},
  };
  for (TerminalType t = terminal::Debug; t <= terminal::External; ++t) {
    SCOPED_TRACE(int(t));
    // Types count from 1 and two lines precede them, so Debug is item 2 here but entry 0 of the
    // table above.
    const MenuItem& item = m.Items[t + 1];
    EXPECT_EQ(item.Text, types[t - 1].text);
    EXPECT_EQ(item.HotKey, types[t - 1].hotKey);
    EXPECT_EQ(item.Value + m.ValueBase, types[t - 1].value);
    EXPECT_EQ(item.Highlighted, t == terminal::Ansi) << int(t);  // the start-up type
  }
  for (TerminalType t = terminal::Debug; t <= terminal::External; ++t) {
    emu.SelectEmulation(t);
    EXPECT_STREQ(emu.CurrentName(), types[t - 1].name);
  }
}

TEST(TerminalMenuTest, KeysChooseAType) {
  struct Case {
    TerminalType current;
    std::string keys;
    std::uint8_t chosen;
  } cases[] = {
      {terminal::Ansi, "D", terminal::Debug},
      {terminal::Ansi, "t", terminal::Tty},
      {terminal::Ansi, "b", terminal::AnsiBbs},
      {terminal::Debug, "A", terminal::Ansi},
      {terminal::Ansi, "v", terminal::Avatar},
      {terminal::Ansi, "1", terminal::Vt100},
      {terminal::Ansi, "5", terminal::Vt52},
      {terminal::Ansi, "e", terminal::External},
      {terminal::Ansi, "x\x1b", 0},              // no such hot key, then Esc
      {terminal::Vt100, "\x1b", 0},              // Esc chooses nothing
      {terminal::Vt100, "\r", terminal::Vt100},  // Enter takes the preselected current type
      {terminal::Tty, "\r", terminal::Tty},
  };
  for (const Case& c : cases) {
    Env e;
    e.emu.SelectEmulation(c.current);
    e.fp.keyboard.Type(c.keys.c_str());
    e.fp.keyboard.Type(key::Esc);  // a spare Esc, never needed
    EXPECT_EQ(e.Run(), c.chosen) << c.keys;
    // Just the spare Esc may be left. With 0 pending the menu would have read past the keys of the
    // case, and with 2 it would have stopped early.
    EXPECT_EQ(e.fp.keyboard.Pending(), 1u) << c.keys;
    EXPECT_EQ(e.emu.current(), c.current) << "the menu selects nothing itself";
  }
}

TEST(TerminalMenuTest, ArrowsStartFromTheCurrentType) {
  Env e;
  e.emu.SelectEmulation(terminal::Avatar);
  e.fp.keyboard.Extended(scan::Down);
  e.fp.keyboard.Type(key::Enter);
  EXPECT_EQ(e.Run(), terminal::Vt100);
  // Up from Debug wraps to External past the title and the separator.
  e.emu.SelectEmulation(terminal::Debug);
  e.fp.keyboard.Extended(scan::Up);
  e.fp.keyboard.Type(key::Enter);
  EXPECT_EQ(e.Run(), terminal::External);
}

TEST(TerminalMenuTest, AFieldsTypeCanBePreselected) {
  Env e;
  e.fp.keyboard.Type(key::Enter);
  EXPECT_EQ(e.Run(terminal::Vt52), terminal::Vt52);
  e.fp.keyboard.Type(key::Enter);
  // The same Env is used again to show that the earlier preselection and choice of VT52 left no
  // trace.
  EXPECT_EQ(e.Run(), terminal::Ansi);  // without one, the current type again
}

TEST(TerminalMenuTest, ShownAtColumn13Row4WithTheCurrentTypeHighlighted) {
  Env e;
  e.emu.SelectEmulation(terminal::Vt100);
  const std::string before = e.fp.video.Dump();
  std::string shown;
  // The attribute that the preselected row is expected to have, taken from the same colour set as
  // the menu's.
  std::uint8_t highlight = e.setup.Set(1).promptAttr;
  std::vector<std::uint8_t> rowAttr;  // attribute of the first label cell of each type row
  // No key is queued before Run, so the menu goes idle while it is open. That is the moment to
  // copy the screen, and the Esc typed at the end is what lets Run return.
  e.idle.onIdle = [&] {
    shown = e.fp.video.Dump();
    for (int t = terminal::Debug; t <= terminal::External; ++t)
      rowAttr.push_back(e.fp.video.At(14, 5 + t).attr);
    e.fp.keyboard.Type(key::Esc);
  };
  EXPECT_EQ(e.Run(), 0);
  // Frame corner at column 13, row 4; the title on the first inner row, the separator below.
  std::vector<std::string> rows;
  // Splits the dump into screen rows at the line feeds; the last row may lack one. Indexes count
  // from 0, so rows[3] is row 4 and position 12 is column 13.
  for (std::size_t at = 0; at < shown.size();) {
    const std::size_t nl = shown.find('\n', at);
    rows.push_back(shown.substr(at, nl - at));
    at = nl == std::string::npos ? shown.size() : nl + 1;
  }
  ASSERT_GT(rows.size(), 14u);
  EXPECT_EQ(rows[3].find_first_not_of(' '), 12u);
  EXPECT_EQ(rows[4].find("Terminaltypes"), 14u);
  EXPECT_EQ(rows[5].substr(14, 3), "\xC4\xC4\xC4");
  EXPECT_EQ(rows[6].find("Debug"), 14u);
  EXPECT_EQ(rows[11].find("VT100"), 14u);
  EXPECT_EQ(rows[13].find("External"), 14u);
  // Eight entries also prove that the idle callback ran exactly once; a second run would have
  // added eight more.
  ASSERT_EQ(rowAttr.size(), 8u);
  for (int t = terminal::Debug; t <= terminal::External; ++t)
    EXPECT_EQ(rowAttr[t - 1] == highlight, t == terminal::Vt100) << t;
  EXPECT_EQ(e.fp.video.Dump(), before);  // closed again
}

}  // namespace
}  // namespace quillon
