// Snapshots of a screen's data, clearing its unprotected fields, and
// repainting the whole display.
#pragma once

extern "C" {
// A snapshot of every field of the current screen; null when there is none
// or memory runs out. The executive keeps the last ten: a snapshot stays
// valid until ten more were taken or it was freed here.
char *sm_save_data(void);
// A snapshot of fields first..last; null for a bad range or no memory.
char *edit_save_data_range(int first, int last);
// Frees a snapshot and empties its slot.
void edit_save_data_free(char *snapshot);
// Puts a snapshot back over fields first..last; 0, or -1 for a bad range, a
// pointer that is no live snapshot, or an array that cannot be cleared. A
// null snapshot does nothing.
int sm_rs_data(int first, int last, char *snapshot);
int sm_restore_data(char *snapshot);
// Clears every field of the current screen not protected against clearing,
// and the selections; the result of clearing the selections.
int sm_cl_unprot(void);
// The same with clearing protection ignored.
int edit_clear_all(void);
// Repaints the whole character display from scratch.
void sm_rescreen(void);
}

namespace fw::exe {
// Frees every snapshot; used by tests.
void reset_snapshots();
}
