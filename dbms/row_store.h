// Positioning a cursor's row store for the CONTINUE verbs.
#pragma once

#include "dbms/records.h"

namespace fw::dbms {

// Positioning modes of the row store.
enum { STORE_TO_TOP = 1, STORE_BACK = 2, STORE_TO_END = 3 };

// To the top, back by `count` rows, or to the end (and then back by
// `count` rows when it is not 0); the next page is read from the store.
// 0, or DM_FETCH when the file cannot be read.
int dbm_store_position(dbm_cursor *cursor, int mode, int count);

}  // namespace fw::dbms
