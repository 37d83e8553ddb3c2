// The editor of one IEMSI record: a dialog of fifteen fields (menu name, the caller's
// details, birth date and the eight request toggles), edited in place until Esc. Saving is
// the caller's business.
#pragma once

#include "config/config_record.h"
#include "screen/field.h"

namespace quillon {

// After the menu name is edited, a "~" in it makes the character after the first "~" the
// record's HotKey.
void EditIemsiRecord(FieldEditor& fields, WindowManager& wm, IemsiRecord& record);

}  // namespace quillon
