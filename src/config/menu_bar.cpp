#include "config/menu_bar.h"

#include "emulation/emulations.h"

namespace quillon {

namespace {

constexpr std::uint8_t C = menukind::Command, S = menukind::Submenu, T = menukind::Title,
                       G = menukind::Greyed;
constexpr char kSeparator[] = "\xC4";

struct Item {
  const char* text;
  char hot;
  std::uint16_t value;
  std::uint8_t kind;
};

void AddItems(std::initializer_list<Item> items, PopupMenu& menu) {
  for (const Item& i : items)
    MenuAdd(i.text, static_cast<std::uint8_t>(i.hot), i.value, i.kind, nullptr, menu);
  MenuFinish(menu);
}

void DropDown(std::uint16_t valueBase, PopupMenu& menu) {
  MenuInit(0, 0, true, valueBase, nullptr, 0, menu);
}

}  // namespace

void MenuBar::BuildMenus() {
  DropDown(50, options);
  MenuSetCallback([this](std::uint16_t value, std::string&) { OptionsAction(value); }, options);
  AddItems({{"~Paths and files", 'P', setupdialog::PathsAndFiles, C},
            {"~Toggles", 'T', setupdialog::Toggles, C},
            {kSeparator, 0, 0, T},
            {"term. ~Defaults", 'D', setupdialog::TermDefaults, C},
            {"~External terminal", 'E', setupdialog::ExternalTerminal, C},
            {"modem ~Strings", 'S', setupdialog::ModemStrings, C},
            {"~Result strings", 'R', setupdialog::ResultStrings, C},
            {kSeparator, 0, 0, T},
            {"~IEMSI records", 'I', setupdialog::IemsiRecords, C},
            {"trans~Fer options", 'F', setupdialog::ProtocolList, C}},
           options);

  DropDown(kUploadBase, upload);
  DropDown(kDownloadBase, download);
  DropDown(0, iemsi);

  DropDown(0, transfer);
  MenuAdd("~Download", 'D', 1, S, &download, transfer);
  MenuAdd("~Upload", 'U', 2, S, &upload, transfer);
  MenuFinish(transfer);

  DropDown(0, utils);
  AddItems({{"~Hangup call", 'H', 1, C},
            {"~Chat mode", 'C', 2, C},
            {"~Wipe screen", 'W', 3, C},
            {"~Directory", 'D', 4, C},
            {"~Re-init modem", 'R', 5, C}},
           utils);

  DropDown(0, dial);
  AddItems({{"~Phonebook", 'P', 1, C}, {"~Manual dial", 'M', 2, C}}, dial);

  DropDown(0, general);
  AddItems({{"~Help", 'H', 1, C},
            {"~IEMSI info", 'I', 2, C},
            {"~General info", 'G', 3, C},
            {kSeparator, 0, 0, T},
            {"Select ~Terminal", 'T', 4, C},
            {"Select ~Speed", 'S', 5, C},
            {"Select ~Line set", 'L', 6, C},
            {"Select ~Keyboard", 'K', 7, C},
            {"Select ~Backspace", 'B', 8, C},
            {"Strip bit ~8", '8', 9, C},
            {kSeparator, 0, 0, T},
            {"~Quit", 'Q', 10, C}},
           general);

  DropDown(0, about);
  AddItems({{"~About", 'A', 1, C}, {"~Vantorix", 'V', 2, C}}, about);

  MenuInit(1, 1, false, 0, nullptr, 3, bar);
  MenuAdd("\xF0", 0xF0, 1, S, &about, bar);
  MenuAdd("~General", 'G', 2, S, &general, bar);
  MenuAdd("~Dial", 'D', 3, S, &dial, bar);
  MenuAdd("~Transfer", 'T', 4, S, &transfer, bar);
  MenuAdd("~Utils", 'U', 5, S, &utils, bar);
  MenuAdd("~Options", 'O', 6, S, &options, bar);
  MenuAdd("\xB3 Quillon 2.0 ", 0, 0, G, nullptr, bar);
  bar.Current = 1;
}

std::uint16_t MenuBar::RunMenuBar(std::string typeAhead) {
  if (typeAhead.size() > kTypeAheadMax) typeAhead.resize(kTypeAheadMax);
  return MenuRun(windows_, 1, 1, typeAhead, bar);
}

void MenuBar::BuildProtocolMenus(bool errorFree) {
  MenuClear(download);
  MenuClear(upload);
  autodetect_.TriggerReset();
  MenuAdd("Download", 0, 0, T, nullptr, download);
  MenuAdd("Upload", 0, 0, T, nullptr, upload);
  for (PopupMenu* m : {&download, &upload}) MenuAdd(kSeparator, 0, 0, T, nullptr, *m);
  for (int slot = 1; slot <= kProtocolSlots; ++slot) {
    const ProtocolDef& def = config_.block.protocols[slot - 1];
    if (def.MenuName.empty()) continue;
    const bool usable = !def.ErrorFreeOnly.get() || errorFree;
    const std::uint8_t kind = usable ? C : G;
    const std::string name = def.MenuName.str();
    const auto s = static_cast<std::uint16_t>(slot);
    MenuAdd(name, def.HotKey, slot < 16 ? s : kDownloadSlot16 - kDownloadBase, kind, nullptr,
            download);
    MenuAdd(name, def.HotKey, slot < 16 ? s : kUploadSlot16 - kUploadBase, kind, nullptr, upload);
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
  if (pending_.setupDialog) pending_.setupDialog(dialog);
  if (dialog == setupdialog::IemsiRecords) BuildIemsiMenu();
  if (dialog == setupdialog::ProtocolList) BuildProtocolMenus(true);
}

void MenuBar::OptionsAction(std::uint16_t value) {
  windows_.setup().CursorNormal();
  RunSetupDialog(value);
  windows_.setup().CursorHide();
  config_.rec().Changed = true;
}

}  // namespace quillon
