/*
 * Edits one IEMSI record in place through a loop that handles the field numbered by the shared
 * DialogState, until that state says to leave. The helpers copy a value out of the record, hand it
 * to the FieldEditor and store the result at once, so there is no untouched copy to go back to.
 */
#include "config/iemsi_editor.h"

namespace quillon {

namespace {

constexpr int kFieldCount = 15;
constexpr int kCol = 2;
// Fields 0 to 6 are handled one by one and 7 to 14 come from kToggles. Its eight rows must
// therefore fill exactly the gap up to kFieldCount.
constexpr int kFirstToggle = 7;

struct ToggleRow {
  int row;
  const char* label;
  Bool8 IemsiRecord::*flag;
};
constexpr ToggleRow kToggles[] = {
    {10, "Read News         : ", &IemsiRecord::ReadNews},
    {11, "New Mail Scan     : ", &IemsiRecord::NewMailScan},
    {12, "New Files Scan    : ", &IemsiRecord::NewFilesScan},
    {13, "HotKeys           : ", &IemsiRecord::HotKeys},
    {14, "ScreenClearing    : ", &IemsiRecord::ScreenClearing},
    {15, "QuietMode         : ", &IemsiRecord::QuietMode},
    {16, "More Prompt       : ", &IemsiRecord::MorePrompt},
    {17, "FullScreen Editor : ", &IemsiRecord::FullScreenEditor},
};

// A text field of the dialog: shown at width, edited up to the record field's capacity.
template <std::size_t N>
void TextField(FieldEditor& f, DialogState& d, int row, const char* label, int width,
               PString<N>& field) {
  std::string value = field.str();
  // When the field is not taken for editing, the record keeps its bytes untouched.
  if (!f.FieldSelect(kCol, row, d, label, value, width)) return;
  f.FieldEdit(kCol, row, d, label, width, static_cast<int>(N), value);
  field = value;
}

void Toggle(FieldEditor& f, DialogState& d, int row, const char* label, Bool8& field) {
  bool value = field.get();
  f.ToggleField(kCol, row, d, label, value, "Yes", "No ");
  field = value;
}

void MenuNameField(FieldEditor& f, DialogState& d, IemsiRecord& r) {
  std::string value = r.MenuName.str();
  if (!f.FieldSelect(kCol, 2, d, "Menuname: ", value, 20)) return;
  f.FieldEdit(kCol, 2, d, "Menuname: ", 20, 20, value);
  r.MenuName = value;
  // Only a tilde with a character behind it sets HotKey: "~Default" gives 'D', while "Default~"
  // fails the second test and leaves HotKey as it is.
  const std::size_t tilde = value.find('~');
  if (tilde != std::string::npos && tilde + 1 < value.size())
    r.HotKey = static_cast<std::uint8_t>(value[tilde + 1]);
}

}  // namespace

void EditIemsiRecord(FieldEditor& fields, WindowManager& wm, IemsiRecord& r) {
  Window w;
  // If the window cannot be opened, the record is left unchanged.
  if (!wm.OpenWindow(15, 3, 50, 19, "(IEMSI)", 1, w)) return;
  DialogState d{.Current = 0, .FieldCount = kFieldCount, .Leave = false, .FirstPass = true};
  while (!d.Leave) {
    switch (d.Current) {
      case 0:
        MenuNameField(fields, d, r);
        break;
      case 1:
        TextField(fields, d, 3, "Name    : ", 36, r.UserName);
        break;
      case 2:
        TextField(fields, d, 4, "Alias   : ", 36, r.Alias);
        break;
      case 3:
        TextField(fields, d, 5, "Location: ", 20, r.Location);
        break;
      case 4:
        TextField(fields, d, 6, "Voice   : ", 20, r.VoicePhone);
        break;
      case 5:
        TextField(fields, d, 7, "Data    : ", 20, r.DataPhone);
        break;
      case 6: {
        std::string date = r.BirthDate.str();
        fields.DateField(kCol, 9, d, "Birthdate         : ", date);
        r.BirthDate = date;
        break;
      }
      default:
        // The bounds keep the table index within 0 to 7. Field 9, for example, is kToggles[2], the
        // new files toggle on row 12.
        if (d.Current >= kFirstToggle && d.Current < kFieldCount) {
          const ToggleRow& t = kToggles[d.Current - kFirstToggle];
          Toggle(fields, d, t.row, t.label, r.*t.flag);
        }
        break;
    }
    // Running past the last field ends the first pass and wraps 15 to 0. The status line is
    // written here, so it first appears once the fields have been gone through.
    if (d.Current == d.FieldCount) {
      d.FirstPass = false;
      d.Current = 0;
      wm.WindowStatus(" Press [ESC] to leave window.", w);
    }
  }
  wm.CloseWindow(w);
}

}  // namespace quillon
