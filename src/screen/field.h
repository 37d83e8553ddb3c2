// Dialog fields and the two stock prompts. A dialog is a numbered list of fields inside a
// Window; one field has the focus, the cursor keys move it, Enter edits, Esc leaves:
//
//   DialogState d{.FieldCount = n};
//   while (!d.Leave) {
//     switch (d.Current) { case 0: ...field routine...; break; ... }
//     if (d.Current == d.FieldCount) { d.FirstPass = false; d.Current = 0; WindowStatus(...); }
//   }
//
// During the first pass every field only draws itself and adds one to Current.
// Positions are 1-based columns and rows of the label inside the dialog window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace quillon {

struct DialogState {
  int Current = 0;  // the field with the focus, 0-based
  int FieldCount = 0;
  bool Leave = false;
  bool FirstPass = true;
};

inline constexpr int DialogColourSet = 1;
inline constexpr char kDateTemplate[] = "  -  -    ";

class FieldEditor {
 public:
  explicit FieldEditor(WindowManager& wm) : wm_(wm) {}

  // Toggled by Ins in any text field and kept across fields.
  bool InsertMode = true;
  // While set, text fields show every non-blank character as FEh (password prompts).
  bool MaskInput = false;

  // Draws label and value; unless FirstPass, waits on the field. True when the user
  // pressed Enter to edit it.
  bool FieldSelect(int x, int y, DialogState& d, std::string_view label, std::string_view value,
                   int width);
  // The line editor, called right after FieldSelect returned true.
  void FieldEdit(int x, int y, DialogState& d, std::string_view label, int width, int maxLength,
                 std::string& value);
  // Label and value at rest; masked shows as many FEh as the value is long.
  void FieldShow(int x, int y, bool masked, std::string_view label, std::string_view value,
                 int width);
  void ToggleField(int x, int y, DialogState& d, std::string_view label, bool& value,
                   std::string_view trueText, std::string_view falseText);
  // A date DD-MM-YYYY; an invalid date is replaced by kDateTemplate on leaving.
  void DateField(int x, int y, DialogState& d, std::string_view label, std::string& value);

 private:
  const ColourSet& Colours() const { return wm_.Colours(DialogColourSet); }
  int DrawLabel(int x, int y, std::string_view label);
  void DrawValue(int col, int y, std::string_view value, int width, bool masked, std::uint8_t attr);

  WindowManager& wm_;
};

// Valid when 1900 <= year < currentYear and the day exists (29 February always does).
bool DateValid(std::string_view date, int currentYear);

// The error window: the message and " Press [ANY KEY] to continue..".
void ErrorBox(WindowManager& wm, std::string_view message);
// A Yes/No bar under the question; true only for Yes. Esc answers no.
bool AskYesNo(WindowManager& wm, std::string_view question, bool defaultYes);

}  // namespace quillon
