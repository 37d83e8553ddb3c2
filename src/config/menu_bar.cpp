/*
 * Lays out the menu tree and turns configuration slots into menu items. BuildMenus comes first, as
 * it initialises the protocol and IEMSI menus that the other builders only clear and refill.
 * Choices in the options drop-down go through a callback to a setup dialog, after which the menus
 * fed by that dialog are rebuilt from the edited slots.
 */
#include "config/menu_bar.h"

#include "emulation/emulations.h"

namespace quillon {

namespace {

constexpr std::uint8_t C = menukind::Command, S = menukind::Submenu, T = menukind::Title,
                       G = menukind::Greyed;
constexpr char kSeparator[] = "\xC4";

// A drop-down's line that is no command.
constexpr Command kRule{0, kSeparator, 0};

// The commands of a drop-down in their order, kRule between groups.
void AddCommands(std::initializer_list<Command> commands, PopupMenu& menu) {
  // The code alone decides the kind of line: 0 makes a title line such as kRule, so a command
  // listed here needs a nonzero code.
  for (const Command& c : commands)
    MenuAdd(c.text, static_cast<std::uint8_t>(c.hotKey), c.code, c.code != 0 ? C : T, nullptr,
            menu);
  MenuFinish(menu);
}

void DropDown(std::uint16_t valueBase, PopupMenu& menu) {
  MenuInit(0, 0, true, valueBase, nullptr, 0, menu);
}

}  // namespace

void MenuBar::BuildMenus() {
  DropDown(50, options);
  // The callback captures this, so the menu may only be used while this object stays where it is.
  MenuSetCallback([this](std::uint16_t code, std::string&) { OptionsAction(code); }, options);
  AddCommands({cmd::SetupPaths, cmd::SetupToggles, kRule, cmd::SetupTermDefaults,
               cmd::SetupExternalTerminal, cmd::SetupModemStrings, cmd::SetupResultStrings, kRule,
               cmd::SetupIemsiRecords, cmd::SetupProtocolList},
              options);

  // Item codes in these two menus are offsets from the bases given here, which is why
  // BuildProtocolMenus passes slot 16 as a difference of two command codes.
  DropDown(cmd::UploadBase, upload);
  DropDown(cmd::DownloadBase, download);
  DropDown(0, iemsi);

  DropDown(0, transfer);
  // The submenus are linked by address while still empty. Later rebuilds refill the same objects,
  // so these links stay valid.
  MenuAdd("~Download", 'D', 1, S, &download, transfer);
  MenuAdd("~Upload", 'U', 2, S, &upload, transfer);
  MenuFinish(transfer);

  DropDown(0, utils);
  AddCommands(
      {cmd::Hangup, cmd::Chat, cmd::WipeScreen, cmd::Directory, cmd::ReinitModem, cmd::Scrollback},
      utils);

  DropDown(0, dial);
  AddCommands({cmd::Phonebook, cmd::ManualDial}, dial);

  DropDown(0, general);
  AddCommands(
      {
          cmd::Help,
          cmd::IemsiInfo,
          cmd::GeneralInfo,
          kRule,
          cmd::SelectTerminal,
          cmd::SelectSpeed,
          cmd::SelectLineSet,
          cmd::SelectKeyboard,
          cmd::SelectBackspace,
          cmd::StripBit8,
          kRule,
          cmd::Quit,
      },
      general);

  DropDown(0, about);
  AddCommands({cmd::About, cmd::Credits}, about);

  MenuInit(1, 1, false, 0, nullptr, 3, bar);
  MenuAdd("\xF0", 0xF0, 1, S, &about, bar);
  MenuAdd("~General", 'G', 2, S, &general, bar);
  MenuAdd("~Dial", 'D', 3, S, &dial, bar);
  MenuAdd("~Transfer", 'T', 4, S, &transfer, bar);
  MenuAdd("~Utils", 'U', 5, S, &utils, bar);
  MenuAdd("~Options", 'O', 6, S, &options, bar);
  MenuAdd("\xB3 Quillon 2.0 ", 0, 0, G, nullptr, bar);
  // Items count from 0, so 1 is "~General" and 0 the about entry before it.
  bar.Current = 1;
}

std::uint16_t MenuBar::RunMenuBar(std::string typeAhead) {
  if (typeAhead.size() > kTypeAheadMax) typeAhead.resize(kTypeAheadMax);
  return MenuRun(windows_, 1, 1, typeAhead, bar);
}

void MenuBar::BuildProtocolMenus(bool errorFree) {
  // Menus and trigger set are emptied together before refilling. Otherwise a second call would
  // list each protocol twice and leave triggers of deleted protocols active.
  MenuClear(download);
  MenuClear(upload);
  autodetect_.TriggerReset();
  MenuAdd("Download", 0, 0, T, nullptr, download);
  MenuAdd("Upload", 0, 0, T, nullptr, upload);
  for (PopupMenu* m : {&download, &upload}) MenuAdd(kSeparator, 0, 0, T, nullptr, *m);
  for (int slot = 1; slot <= kProtocolSlots; ++slot) {
    const ProtocolDef& def = config_.block.protocols[slot - 1];
    // Skipping a free slot does not renumber the others: with slots 1 and 3 filled, the items
    // carry codes 1 and 3.
    if (def.MenuName.empty()) continue;
    const bool usable = !def.ErrorFreeOnly.get() || errorFree;
    const std::uint8_t kind = usable ? C : G;
    const std::string name = def.MenuName.str();
    const auto s = static_cast<std::uint16_t>(slot);
    MenuAdd(name, def.HotKey, slot < 16 ? s : cmd::DownloadSlot16 - cmd::DownloadBase, kind,
            nullptr, download);
    MenuAdd(name, def.HotKey, slot < 16 ? s : cmd::UploadSlot16 - cmd::UploadBase, kind, nullptr,
            upload);
    // The trigger gets the plain slot number, 16 included, without the special code the menus use
    // for slot 16.
    if (usable && !def.AutoDetect.empty())
      autodetect_.TriggerAdd(DecodeCaretNotation(def.AutoDetect.str()), s);
  }
  MenuFinish(download);
  MenuFinish(upload);
}

void MenuBar::BuildIemsiMenu() {
  MenuClear(iemsi);
  MenuAdd("IEMSI records", 0, 0, T, nullptr, iemsi);
  MenuAdd(kSeparator, 0, 0, T, nullptr, iemsi);
  for (int slot = 1; slot <= kIemsiSlots; ++slot) {
    const IemsiRecord& r = config_.block.iemsi[slot - 1];
    if (!r.MenuName.empty())
      MenuAdd(r.MenuName.str(), r.HotKey, static_cast<std::uint16_t>(slot), C, nullptr, iemsi);
  }
  MenuAdd("Don't use IEMSI", '-', kNoIemsi, C, nullptr, iemsi);
  MenuFinish(iemsi);
}

void MenuBar::RunSetupDialog(int dialog) {
  // The dialog runs before the rebuild so that the menus read the edited slots. The handler is
  // optional, and without one the rebuild still takes place.
  if (pending_.setupDialog) pending_.setupDialog(dialog);
  if (dialog == setupdialog::IemsiRecords) BuildIemsiMenu();
  if (dialog == setupdialog::ProtocolList) BuildProtocolMenus(true);
}

void MenuBar::OptionsAction(std::uint16_t code) {
  // The dialogs take typed input and need a visible cursor, which is hidden again before control
  // returns to the menu.
  windows_.setup().CursorNormal();
  RunSetupDialog(code - cmd::SetupBase);
  windows_.setup().CursorHide();
  config_.rec().Changed = true;
}

}  // namespace quillon
