// Edit records.
#include "screen/edit_records.h"

extern "C" {
// PENDING: edit records (fld_edit_num over the current screen's field edit
// lists); no screen is open yet, so no field carries an edit.
unsigned char *fld_edit_num(int field, int type) { return nullptr; }
}
