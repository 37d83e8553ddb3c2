#include "config/menu_bar.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "config/pick_file.h"
#include "fake_platform.h"
#include "screen/utils.h"
#include "step_idle.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

void SetProtocol(ConfigBlock& b, int slot, const char* name, char hot, const char* autoDetect,
                 bool errorFreeOnly) {
  ProtocolDef& p = b.protocols[slot - 1];
  p.MenuName = name;
  p.HotKey = static_cast<std::uint8_t>(hot);
  p.AutoDetect = autoDetect;
  p.ErrorFreeOnly = errorFreeOnly;
}

struct Env {
  FakePlatform fp;
  StepIdle idle{fp.clock};
  Platform p{fp.clock, fp.video,   fp.console, fp.keyboard, fp.fossil,
             idle,     fp.speaker, fp.child,   fp.dos};
  ScreenSetup setup{fp.video, fp.console};
  WindowManager wm{p, setup};
  Configuration config;
  PendingFeatures pending;
  TriggerSet autodetect;
  MenuBar menus{wm, config, autodetect, pending};
  std::vector<int> dialogs;

  Env() {
    pending.setupDialog = [this](int d) { dialogs.push_back(d); };
    fp.console.SetWindow(1, 1, 80, 24);
    menus.BuildMenus();
    menus.BuildProtocolMenus(true);
    menus.BuildIemsiMenu();
  }
  // Items of a menu as "text=value/kind" with the "~" kept.
  static std::vector<std::string> Items(const PopupMenu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.Count; ++i)
      out.push_back(m.Items[i].Text + "=" + IntToStr(m.Items[i].Value) + "/" +
                    IntToStr(m.Items[i].Kind));
    return out;
  }
};

TEST(MenuBarTest, BarItemsAndStart) {
  Env e;
  const PopupMenu& bar = e.menus.bar;
  ASSERT_EQ(bar.Count, 7);
  EXPECT_EQ(bar.Items[0].Text, " \xF0 ");
  EXPECT_EQ(bar.Items[0].Submenu, &e.menus.about);
  EXPECT_EQ(bar.Items[5].Submenu, &e.menus.options);
  EXPECT_EQ(bar.Items[6].Text, " \xB3 Quillon 2.0  ");
  EXPECT_EQ(bar.Items[6].Kind, menukind::Greyed);
  EXPECT_EQ(bar.Current, 1);  // "~General"
  EXPECT_EQ(e.menus.options.ValueBase, 50);
  EXPECT_EQ(e.menus.download.ValueBase, 300);
  EXPECT_EQ(e.menus.upload.ValueBase, 315);

  // The bar is drawn on the top line and gives the line back when it closes.
  const std::string before = e.fp.video.RowText(0);
  e.fp.keyboard.Type(27);
  EXPECT_EQ(e.menus.RunMenuBar(""), 0);
  EXPECT_EQ(e.fp.video.RowText(0), before);
}

// Menus without handlers give their item values; Transfer reaches the protocol menus.
TEST(MenuBarTest, TypeAheadGivesCodes) {
  Env e;
  SetProtocol(e.config.block, 1, "Z~modem", 'M', "", false);
  SetProtocol(e.config.block, 3, "~Xmodem", 'X', "", false);
  e.menus.BuildProtocolMenus(true);
  struct Case {
    const char* typeAhead;
    std::uint16_t code;
  } cases[] = {
      {"TDM", 301}, {"TDm", 301}, {"TDX", 303}, {"TUM", 316}, {"TUX", 318},
      {"DP", 1},    {"DM", 2},    {"UH", 1},    {"UR", 5},    {"\xF0V", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e.menus.RunMenuBar(c.typeAhead), c.code) << c.typeAhead;
    EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
  }
}

TEST(MenuBarTest, EmptyDownloadMenuCannotBeEntered) {
  Env e;
  EXPECT_EQ(Env::Items(e.menus.download),
            (std::vector<std::string>{"Download=0/3", "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4=0/3"}));
  EXPECT_EQ(e.menus.download.SelectableCount, 0);
  // "D" in Transfer does not open it: Transfer stays open, the second Esc closes the bar.
  e.fp.keyboard.Type(27);
  EXPECT_EQ(e.menus.RunMenuBar("TD\x1B"), 0);
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
}

TEST(MenuBarTest, ErrorFreeOnlyProtocolsGreyedAndNotDetected) {
  Env e;
  SetProtocol(e.config.block, 1, "~Zmodem", 'Z', "**^XB00", false);
  SetProtocol(e.config.block, 2, "~Hydra", 'H', "^BHYD", true);
  for (bool errorFree : {true, false}) {
    e.menus.BuildProtocolMenus(errorFree);
    const std::uint8_t hydra = errorFree ? menukind::Command : menukind::Greyed;
    for (const PopupMenu* m : {&e.menus.download, &e.menus.upload}) {
      ASSERT_EQ(m->Count, 4);
      EXPECT_TRUE(m->Items[2].Text.starts_with("~Zmodem"));
      EXPECT_TRUE(m->Items[3].Text.starts_with("~Hydra"));
      EXPECT_EQ(m->Items[2].Kind, menukind::Command);
      EXPECT_EQ(m->Items[3].Kind, hydra) << errorFree;
      EXPECT_EQ(m->Items[3].Value, 2);
    }
    TriggerSet& t = e.menus.autodetect();
    std::uint8_t id = 0;
    for (char c : std::string("xx**\x18"
                              "B00"))
      id = t.TriggerFeed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(id, 1);
    for (char c : std::string("\x02HYD")) id = t.TriggerFeed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(id, errorFree ? 2 : 0) << errorFree;
  }
  // The greyed Hydra is reached by its letter but cannot be chosen.
  e.fp.keyboard.Type(27);
  EXPECT_EQ(e.menus.RunMenuBar("TDH\x1B\x1B"), 0);
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
}

TEST(MenuBarTest, SixteenthSlotHasCodesOfItsOwn) {
  Env e;
  SetProtocol(e.config.block, 16, "~Last", 'L', "", false);
  e.menus.BuildProtocolMenus(true);
  EXPECT_EQ(e.menus.RunMenuBar("TDL"), kDownloadSlot16);
  EXPECT_EQ(e.menus.RunMenuBar("TUL"), kUploadSlot16);
}

TEST(MenuBarTest, OptionsRunDialogsAndMarkChanged) {
  Env e;
  e.config.rec().Changed = false;
  // Every item, then Esc twice: the drop-down stays open after each dialog.
  EXPECT_EQ(e.menus.RunMenuBar("OPTDESRIF\x1B\x1B"), 0);
  EXPECT_EQ(e.dialogs, (std::vector<int>{1, 2, 4, 3, 5, 6, 7, 8}));
  EXPECT_TRUE(e.config.rec().Changed.get());
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
}

TEST(MenuBarTest, DialogsRebuildTheirMenus) {
  Env e;
  e.pending.setupDialog = [&](int d) {
    if (d == setupdialog::IemsiRecords) {
      e.config.block.iemsi[2].MenuName = "~Home board";
      e.config.block.iemsi[2].HotKey = 'H';
    }
    if (d == setupdialog::ProtocolList) SetProtocol(e.config.block, 1, "~Zmodem", 'Z', "", true);
  };
  e.menus.BuildProtocolMenus(false);
  e.menus.RunSetupDialog(setupdialog::IemsiRecords);
  EXPECT_EQ(Env::Items(e.menus.iemsi),
            (std::vector<std::string>{"IEMSI records  =0/3", std::string(15, '\xC4') + "=0/3",
                                      "~Home board     =3/0", "Don't use IEMSI=16/0"}));
  e.menus.RunSetupDialog(setupdialog::ProtocolList);
  // Rebuilt as for an error-free connection.
  ASSERT_EQ(e.menus.download.Count, 3);
  EXPECT_EQ(e.menus.download.Items[2].Kind, menukind::Command);
}

class PickFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-pick-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }

  Env e_;
  std::string dir_;
};

TEST_F(PickFileTest, KeysChooseAName) {
  for (const char* n : {"Z.KEY", "a.key", "B.KEY", "NOTES.TXT"}) Touch(n);
  fs::create_directory(dir_ + "SUB.KEY");
  struct Case {
    const char* current;
    std::vector<std::uint16_t> keys;  // key words
    const char* result;
  } cases[] = {
      {"NONE.KEY", {'\r'}, "a.key"},  // not in the list: the first
      {"b.key", {'\r'}, "B.KEY"},
      {"", {'Q', '\r'}, "Z.KEY"},  // nothing at or after Q: the last
      {"", {'b', '\r'}, "B.KEY"},
      {"", {0x5000, 0x5000, 0x5000, 0x5000, '\r'}, "Z.KEY"},  // Down stops at the end
      {"Z.KEY", {0x4800, 0x4800, 0x4800, '\r'}, "a.key"},     // Up stops at the top
      {"B.KEY", {27}, ""},
  };
  for (const Case& c : cases) {
    for (std::uint16_t k : c.keys) e_.fp.keyboard.PushWord(k);
    EXPECT_EQ(PickFile(e_.wm, 21, 3, dir_ + "*.Key", c.current), c.result) << c.current;
    EXPECT_EQ(e_.fp.keyboard.Pending(), 0u);
  }
}

// Runs the pick list with the scripted keys and copies its ten rows when the keys run out,
// then leaves it with Esc.
struct PeekIdle final : public Idle {
  std::function<void()> peek;
  VirtualClock* clock = nullptr;
  void Wait(int ms) override {
    if (peek) std::exchange(peek, nullptr)();
    clock->AdvanceMs(ms > 0 ? ms : 1);
  }
};

struct Shown {
  std::vector<std::string> rows;
  int highlightedRow = -1;
};

Shown Peek(Env& e, const std::string& mask, const std::string& current) {
  PeekIdle peek;
  peek.clock = &e.fp.clock;
  Platform p{e.fp.clock, e.fp.video,   e.fp.console, e.fp.keyboard, e.fp.fossil,
             peek,       e.fp.speaker, e.fp.child,   e.fp.dos};
  WindowManager wm{p, e.setup};
  Shown shown;
  peek.peek = [&] {
    for (int r = 3; r < 13; ++r) {
      shown.rows.push_back(e.fp.video.RowText(r).substr(21, 14));
      if (e.fp.video.At(21, r).attr == e.setup.Set(1).promptAttr) shown.highlightedRow = r - 3;
      EXPECT_EQ(e.fp.video.At(34, r).attr, e.fp.video.At(21, r).attr);
    }
    EXPECT_NE(e.fp.video.RowText(2).find("(Select)"), std::string::npos);
    e.fp.keyboard.Type(27);
  };
  EXPECT_EQ(PickFile(wm, 21, 3, mask, current), "");
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
  return shown;
}

TEST_F(PickFileTest, WindowAndScrolling) {
  for (char c = 'A'; c <= 'L'; ++c) Touch(std::string(1, c) + ".KEY");  // 12 files
  const std::string mask = dir_ + "*.KEY";

  // G is the 7th name: the list starts one above it.
  Shown s = Peek(e_, mask, "G.KEY");
  ASSERT_EQ(s.rows.size(), 10u);
  EXPECT_EQ(s.rows[0], " F.KEY        ");
  EXPECT_EQ(s.rows[6], " L.KEY        ");
  EXPECT_EQ(s.rows[7], std::string(14, ' '));
  EXPECT_EQ(s.highlightedRow, 1);

  // Ten times Down from A scrolls by one line at the bottom edge.
  for (int i = 0; i < 10; ++i) e_.fp.keyboard.Extended(scan::Down);
  s = Peek(e_, mask, "A.KEY");
  EXPECT_EQ(s.rows[0], " B.KEY        ");
  EXPECT_EQ(s.rows[9], " K.KEY        ");
  EXPECT_EQ(s.highlightedRow, 9);

  // Back up past the top edge; a letter shows the list from its name.
  for (int i = 0; i < 3; ++i) e_.fp.keyboard.Extended(scan::Up);
  s = Peek(e_, mask, "B.KEY");
  EXPECT_EQ(s.rows[0], " A.KEY        ");
  EXPECT_EQ(s.highlightedRow, 0);
  e_.fp.keyboard.Type('d');
  s = Peek(e_, mask, "");
  EXPECT_EQ(s.rows[0], " D.KEY        ");
  EXPECT_EQ(s.highlightedRow, 0);
}

TEST_F(PickFileTest, NoFileShowsTheError) {
  Touch("NOTES.TXT");
  PeekIdle peek;
  peek.clock = &e_.fp.clock;
  Platform p{e_.fp.clock, e_.fp.video,   e_.fp.console, e_.fp.keyboard, e_.fp.fossil,
             peek,        e_.fp.speaker, e_.fp.child,   e_.fp.dos};
  WindowManager wm{p, e_.setup};
  std::string screen;
  peek.peek = [&] {
    screen = e_.fp.video.Dump();
    e_.fp.keyboard.Type(' ');  // the error window's key
  };
  EXPECT_EQ(PickFile(wm, 21, 3, dir_ + "*.KEY", "QUILLON.KEY"), "");
  EXPECT_NE(screen.find("No useable files found..."), std::string::npos);
  EXPECT_EQ(screen.find("(Select)"), std::string::npos);
  EXPECT_EQ(e_.fp.keyboard.Pending(), 0u);
}

}  // namespace
}  // namespace quillon
