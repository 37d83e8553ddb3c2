// The setup dialogs: every setting of the configuration block edited on screen, in place.
// Paths and files, Toggles, External terminal, Term. defaults, Modem strings, Result
// strings, the protocol list with its Protocol options, the IEMSI records list, and the
// port mappings (the Quillon.ports file) reached from the port menu of Term. defaults.
// Each dialog draws all its fields once, then moves the focus among them until Esc.
#pragma once

#include <functional>
#include <string>

#include "config/config_file.h"
#include "emulation/emulations.h"
#include "platform/port_map.h"
#include "screen/field.h"
#include "screen/menu.h"
#include "screen/window.h"

namespace quillon {

// The program search of the dialogs: name itself when it exists, else the full path of the
// first PATH directory that holds it; empty when it is found nowhere.
std::string FindProgram(const Dos& dos, const std::string& name);

class SetupDialogs {
 public:
  SetupDialogs(WindowManager& wm, FieldEditor& fields, Configuration& config,
               Emulations& emulations, PortMap ports);

  // One dialog by its number in the Options menu (setupdialog::...).
  void RunSetupDialog(int dialog);

  void PathsAndFiles();
  void Toggles();
  void ExternalTerminal();
  // Works on the given block: on a first start it runs inside the factory defaults.
  void TermDefaults(ConfigBlock& block);
  void ModemStrings();
  void ResultStrings();
  void EditProtocolList();
  // One slot; leaves Changed alone (the list sets it).
  void ProtocolOptions(ProtocolDef& p);
  void IemsiRecordsList();
  // The COM port mappings and the virtual modem's settings, saved to Quillon.ports.
  void PortMappings();

  // True when the FOSSIL driver answers the initialisation of the port (0-based). The
  // owner fills it so that the line in use stays open; unset, the driver is asked directly.
  std::function<bool(int port)> portAnswers;

  // Menu values of the port menu beyond COM1..COM4.
  static constexpr std::uint16_t kPortMappingsItem = 9;

 private:
  using FieldFn = std::function<void(DialogState&)>;
  // Opens the window, runs the field protocol, closes the window.
  void Dialog(int x, int y, int width, int height, std::string_view title, std::string_view status,
              int fieldCount, const FieldFn& field);
  // A text field on a stored string; true when it was edited.
  template <std::size_t N>
  bool Text(int row, DialogState& d, std::string_view label, int width, PString<N>& value,
            int maxLength = static_cast<int>(N));
  void Toggle(int row, DialogState& d, std::string_view label, Bool8& value,
              std::string_view trueText, std::string_view falseText);
  // After a program field was edited: the PATH search, the message and where the focus
  // goes (stays on index, or moves on).
  template <std::size_t N>
  void ProgramCheck(int row, DialogState& d, int index, std::string_view label, int width,
                    PString<N>& value, std::string_view message, bool moveOn);
  // A directory text field: an edited path that is no directory is refused with the
  // message, keeps the value the field had, and the focus stays on index.
  template <std::size_t N>
  void DirField(int row, DialogState& d, int index, std::string_view label, PString<N>& value,
                std::string_view message);
  // Runs a pick menu with the dialog's frame inactive; the focus moves to the next field.
  std::uint16_t Pick(const Window& dialog, DialogState& d, PopupMenu& menu, int ox, int oy);
  // A list of the 16 slot names; open(k) edits slot k (0-based).
  void SlotList(std::string_view title, std::string_view status, int width,
                const std::function<std::string(int)>& name, const std::function<void(int)>& open);
  bool PortAnswers(int port);
  const Dos& dos() { return wm_.platform().dos; }

  WindowManager& wm_;
  FieldEditor& fields_;
  Configuration& config_;
  Emulations& emulations_;
  PortMap ports_;
  const Window* window_ = nullptr;  // of the dialog being run
};

}  // namespace quillon
