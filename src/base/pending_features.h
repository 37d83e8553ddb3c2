// Entry points of features that live in other parts of the program (dialer, phonebook,
// transfers, browser, IEMSI, setup dialogs). The program object fills them in as those
// parts arrive; a hook left empty does nothing, so the command dispatcher and the menus
// work before every feature exists.
#pragma once

#include <functional>
#include <string>

namespace quillon {

// The setup dialogs, in the order of their command codes (cmd::SetupPaths ... : the
// dialog's number is the code less cmd::SetupBase).
namespace setupdialog {
inline constexpr int PathsAndFiles = 1, Toggles = 2, ExternalTerminal = 3, TermDefaults = 4,
                     ModemStrings = 5, ResultStrings = 6, IemsiRecords = 7, ProtocolList = 8;
}

struct PendingFeatures {
  // The name of the current phonebook entry, for the status line and the general info.
  std::function<std::string()> currentEntryName;
  // The same, empty while the hook is unset.
  std::string EntryName() const { return currentEntryName ? currentEntryName() : std::string(); }

  // The IEMSI information screen.
  std::function<void()> showIemsiInfo;
  // The IEMSI chat in the split screen.
  std::function<void(bool remoteStarted)> iemsiChat;

  // The dialer, with or without the phonebook; true when the connected entry's terminal
  // type is External.
  std::function<bool(bool usePhonebook)> dial;
  std::function<void()> startExternalTerminal;
  // Writes the phonebook only when it was changed.
  std::function<void()> savePhonebook;

  // Protocol slot 1..16.
  std::function<void(int slot)> startDownload;
  std::function<void(int slot)> startUpload;

  // The directory prompt; empty when cancelled.
  std::function<std::string(const std::string& title, const std::string& preset)> askDirectory;
  // The directory list of dir with mask "*.*", no list file, no tagging, then the browser.
  std::function<void(const std::string& dir)> browseDirectory;

  // One setup dialog (setupdialog::...) on the configuration block.
  std::function<void(int dialog)> setupDialog;

  // The scrollback viewer over the terminal area.
  std::function<void()> viewScrollback;
};

}  // namespace quillon
