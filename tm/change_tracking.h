// Change tracking: what the screen manager reports about the rows of table
// views becomes before images, deleted images and renumbered images, fetched
// ranges and parent occurrences. The screen-manager hook calls these for its
// ops 1 to 4, 14 and 15.
#pragma once

#include <cstddef>

#include "tm/tm_records.h"

struct fld_record;

extern "C" {

// The record that tracks a field (own: its own transaction, else the
// current one must be in update or new mode); null when none does.
tm_tv_info *tm_tracking_tv(fld_record *field, int own);
// Takes or invalidates the image of one occurrence; 0, or 1 when nothing is
// tracked or the image could not be taken.
int dm_fld_changed(int field, int occurrence, int own);

// Op 1: a field occurrence is about to receive a different text.
int tm_track_field_change(int field, int occurrence);
// Op 2: the current field is changing.
int tm_track_current_field(void);
// Op 3: a range of occurrences changes; all zero toggles the suppression.
int tm_track_range(int field, int first, int count);
// Op 4: count occurrences are about to be inserted (> 0) or deleted (< 0)
// at the occurrence; count 0 after the move.
int dm_insdel(int count, int field, int occurrence);
int tm_insdel_tv(int count, void *tv_object, int first);
// Op 14: a sort of arrays begins; the tracking flag is returned and cleared
// and the images renumbered. `order` holds the element addresses in their
// new order, computed against `base` and `size`.
int tm_track_sort_begin(fld_record *array, void *const *order, const void *base, size_t size, int ascending,
                        int n);
// Op 15: the sort has ended; the flag op 14 returned is put back.
int tm_track_sort_end(int flag);
void tm_bi_sort_remap(fld_record *array, void *const *order, const void *base, size_t size, int ascending,
                      int n);

// The change-tracking flag (1 on) and its setter; the previous value.
int tm_change_tracking(void);
int tm_set_change_tracking(int on);
// The synchronisation kind of a member widget for an updatable flag.
int tm_widget_role(fld_record *widget, int updatable);

}  // extern "C"
