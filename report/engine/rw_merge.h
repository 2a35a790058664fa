// Merging the screens a report format includes: their component trees are
// appended to the format's tree and their boxes, fields and display texts
// are copied below the format's own content.
#pragma once

#include "report/engine/format.h"

extern "C" {

enum {
  RW_MERGE_TOO_LONG = -2,
  RW_MERGE_NO_BOX = -3,
  RW_MERGE_NO_FIELD = -4,
  RW_MERGE_NO_NAME = -5,
  RW_MERGE_NO_MEMORY = -1
};

// Handles every included screen of an open format; 0 or a failure.
int rw_merge_includes(rw_format *format, rw_handle parent);
// Merges one screen into another; 0 or one of the RW_MERGE_ codes.
int rw_merge_screen(scr_record *including, scr_record *included, int recursion);

}  // extern "C"
