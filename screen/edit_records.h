// Edit records: the packed attribute lists of screen objects.
#pragma once

#define ED_SDATETIME 45  // system date-time default (format text)

extern "C" {
// The first edit record of `type` on a field of the current screen, by field
// number (whole record, header included); null when none.
unsigned char *fld_edit_num(int field, int type);
}
