/*
 * Drives the menu bar with type-ahead strings and queued keys, and checks the menus' contents, the
 * command codes returned and the setup dialogs started. Protocol and IEMSI menus are built from
 * the configuration block, so a change to a slot shows only after the matching build call, which
 * for protocols also renews the autodetect triggers. RunMenuBar follows one letter per menu level
 * and returns the chosen code, or 0 when Esc leaves the bar.
 */
#include "config/menu_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/utils.h"
#include "screen_env.h"

namespace quillon {
namespace {

// Slots count from 1 while the array counts from 0, so slot 16 is protocols[15]. This changes the
// configuration only; call BuildProtocolMenus afterwards.
void SetProtocol(ConfigBlock& b, int slot, const char* name, char hot, const char* autoDetect,
                 bool errorFreeOnly) {
  ProtocolDef& p = b.protocols[slot - 1];
  p.MenuName = name;
  p.HotKey = static_cast<std::uint8_t>(hot);
  p.AutoDetect = autoDetect;
  p.ErrorFreeOnly = errorFreeOnly;
}

struct Env : ScreenEnv {
  Configuration config;
  PendingFeatures pending;
  TriggerSet autodetect;
  // Must stay below config, pending and autodetect: members are built in order of declaration, and
  // this constructor is given all three.
  MenuBar menus{wm, config, autodetect, pending};
  std::vector<int> dialogs;

  Env() {
    // Records the dialog's number instead of opening it, so a test can compare the order of the
    // calls.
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
  // A protocol's code is this base plus its slot: slot 3 gives 303 for download and, from base
  // 315, 318 for upload.
  EXPECT_EQ(e.menus.download.ValueBase, 300);
  EXPECT_EQ(e.menus.upload.ValueBase, 315);

  // The bar is drawn on the top line and gives the line back when it closes.
  const std::string before = e.fp.video.RowText(0);
  // Queued beforehand, because RunMenuBar gets no type-ahead here and needs a key to end on.
  e.fp.keyboard.Type(key::Esc);
  EXPECT_EQ(e.menus.RunMenuBar(""), 0);
  EXPECT_EQ(e.fp.video.RowText(0), before);
}

// Each drop-down shows these lines (padded to its width), in this order, with these command
// codes (value/kind: 0 a command, 1 a submenu, 3 a line that cannot be chosen).
TEST(MenuBarTest, DropDownTextsAndCodes) {
  Env e;
  // One \xC4 stands for a separator of any width; the loop below shortens the real ones to this
  // before comparing.
  const std::string rule = "\xC4=0/3";
  struct Case {
    const PopupMenu& menu;
    std::vector<std::string> items;
  } cases[] = {
      {e.menus.about, {"~About   =1/0", "~Vantorix=2/0"}},
      {e.menus.general,
       {"~Help            =101/0", "~IEMSI info      =102/0", "~General info    =103/0", rule,
        "Select ~Terminal =104/0", "Select ~Speed    =105/0", "Select ~Line set =106/0",
        "Select ~Keyboard =107/0", "Select ~Backspace=108/0", "Strip bit ~8     =109/0", rule,
        "~Quit            =110/0"}},
      {e.menus.dial, {"~Phonebook  =201/0", "~Manual dial=202/0"}},
      {e.menus.transfer, {"~Download \x10=1/1", "~Upload   \x10=2/1"}},
      {e.menus.utils,
       {"~Hangup call  =401/0", "~Chat mode    =402/0", "~Wipe screen  =403/0",
        "~Directory    =404/0", "~Re-init modem=405/0", "~Scrollback   =406/0",
        "~UTF-8 / CP437=407/0"}},
      {e.menus.options,
       {"~Paths and files  =501/0", "~Toggles          =502/0", rule, "term. ~Defaults   =504/0",
        "~External terminal=503/0", "modem ~Strings    =505/0", "~Result strings   =506/0", rule,
        "~IEMSI records    =507/0", "trans~Fer options =508/0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> items = Env::Items(c.menu);
    // A separator fills the menu's width.
    for (std::string& i : items)
      if (i.starts_with("\xC4\xC4")) i = rule;
    EXPECT_EQ(items, c.items);
  }
}

// Menus without handlers give their items' command codes; Transfer reaches the protocol
// menus.
TEST(MenuBarTest, TypeAheadGivesCodes) {
  // Slot 2 stays empty to show that codes follow the slot and not the position in the menu: Xmodem
  // is the second protocol listed but gives 303. "TDM" and "TDm" show that the case of a letter
  // does not matter.
  Env e;
  SetProtocol(e.config.block, 1, "Z~modem", 'M', "", false);
  SetProtocol(e.config.block, 3, "~Xmodem", 'X', "", false);
  e.menus.BuildProtocolMenus(true);
  struct Case {
    const char* typeAhead;
    std::uint16_t code;
  } cases[] = {
      {"TDM", 301}, {"TDm", 301}, {"TDX", 303}, {"TUM", 316}, {"TUX", 318},
      {"DP", 201},  {"DM", 202},  {"UH", 401},  {"UR", 405},  {"\xF0V", 2},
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
  // The heading and the separator are both of kind 3, which leaves nothing to select.
  EXPECT_EQ(e.menus.download.SelectableCount, 0);
  // "D" in Transfer does not open it: Transfer stays open, the second Esc closes the bar.
  e.fp.keyboard.Type(key::Esc);
  EXPECT_EQ(e.menus.RunMenuBar("TD\x1B"), 0);
  // Nothing left over means that both Escs were used, one for Transfer and one for the bar.
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
}

TEST(MenuBarTest, ErrorFreeOnlyProtocolsGreyedAndNotDetected) {
  Env e;
  SetProtocol(e.config.block, 1, "~Zmodem", 'Z', "**^XB00", false);
  SetProtocol(e.config.block, 2, "~Hydra", 'H', "^BHYD", true);
  // The error-free pass comes first, so the second pass also proves that rebuilding drops the
  // Hydra trigger set by the first.
  for (bool errorFree : {true, false}) {
    e.menus.BuildProtocolMenus(errorFree);
    const std::uint8_t hydra = errorFree ? menukind::Command : menukind::Greyed;
    for (const PopupMenu* m : {&e.menus.download, &e.menus.upload}) {
      // Heading, separator and two protocols; the protocols start at index 2.
      ASSERT_EQ(m->Count, 4);
      EXPECT_TRUE(m->Items[2].Text.starts_with("~Zmodem"));
      EXPECT_TRUE(m->Items[3].Text.starts_with("~Hydra"));
      EXPECT_EQ(m->Items[2].Kind, menukind::Command);
      EXPECT_EQ(m->Items[3].Kind, hydra) << errorFree;
      EXPECT_EQ(m->Items[3].Value, 2);
    }
    TriggerSet& t = e.menus.autodetect();
    std::uint8_t id = 0;
    // TriggerFeed gives the slot number on the byte that completes a trigger, so id must be read
    // after the last byte. "^X" in the setting matches the control byte 0x18. The literal is split
    // because "\x18B00" would be read as one long hex escape.
    for (char c : std::string("xx**\x18"
                              "B00"))
      id = t.TriggerFeed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(id, 1);
    for (char c : std::string("\x02HYD")) id = t.TriggerFeed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(id, errorFree ? 2 : 0) << errorFree;
  }
  // The greyed Hydra is reached by its letter but cannot be chosen.
  e.fp.keyboard.Type(key::Esc);
  // The last pass left Hydra greyed. Three Escs, two in the text and one queued, leave Download,
  // Transfer and the bar.
  EXPECT_EQ(e.menus.RunMenuBar("TDH\x1B\x1B"), 0);
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
}

// Base plus slot would give 300 + 16 = 316 for the last download, which is already the upload code
// of slot 1, so slot 16 uses separate constants.
TEST(MenuBarTest, SixteenthSlotHasCodesOfItsOwn) {
  Env e;
  SetProtocol(e.config.block, 16, "~Last", 'L', "", false);
  e.menus.BuildProtocolMenus(true);
  EXPECT_EQ(e.menus.RunMenuBar("TDL"), cmd::DownloadSlot16);
  EXPECT_EQ(e.menus.RunMenuBar("TUL"), cmd::UploadSlot16);
}

TEST(MenuBarTest, OptionsRunDialogsAndMarkChanged) {
  Env e;
  // Cleared first so that the check below means something; the recording hook never sets it, so
  // the menu code must.
  e.config.rec().Changed = false;
  // Every item, then Esc twice: the drop-down stays open after each dialog.
  EXPECT_EQ(e.menus.RunMenuBar("OPTDESRIF\x1B\x1B"), 0);
  // Numbers are the item codes less 500, in the order typed: D (504) comes before E (503), hence 4
  // before 3.
  EXPECT_EQ(e.dialogs, (std::vector<int>{1, 2, 4, 3, 5, 6, 7, 8}));
  EXPECT_TRUE(e.config.rec().Changed.get());
  EXPECT_EQ(e.fp.video.Shape(), CursorShape::Normal);
}

TEST(MenuBarTest, DialogsRebuildTheirMenus) {
  Env e;
  // Replaces the recording hook with one that edits the configuration as a user would in the
  // dialog.
  e.pending.setupDialog = [&](int d) {
    if (d == setupdialog::IemsiRecords) {
      e.config.block.iemsi[2].MenuName = "~Home board";
      e.config.block.iemsi[2].HotKey = 'H';
    }
    if (d == setupdialog::ProtocolList) SetProtocol(e.config.block, 1, "~Zmodem", 'Z', "", true);
  };
  // Built as for a connection with errors, so an error-free-only protocol that is selectable at
  // the end shows that the dialog's rebuild used the other setting.
  e.menus.BuildProtocolMenus(false);
  e.menus.RunSetupDialog(setupdialog::IemsiRecords);
  // Only the named record is listed, and its value is the slot counted from 1: iemsi[2] gives 3.
  EXPECT_EQ(Env::Items(e.menus.iemsi),
            (std::vector<std::string>{"IEMSI records  =0/3", std::string(15, '\xC4') + "=0/3",
                                      "~Home board     =3/0", "Don't use IEMSI=16/0"}));
  e.menus.RunSetupDialog(setupdialog::ProtocolList);
  // Rebuilt as for an error-free connection.
  ASSERT_EQ(e.menus.download.Count, 3);
  EXPECT_EQ(e.menus.download.Items[2].Kind, menukind::Command);
}

}  // namespace
}  // namespace quillon
