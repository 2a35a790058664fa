// Local data blocks: the field copies between a screen and its blocks,
// shared by the whole-screen transfers and the single-field calls.
#pragma once

struct scr_record;
struct fld_record;

namespace fw::ldb {

// One transfer: the block (null: every active block), and for a copy into
// the screen the only-unchanged flag, for a copy into blocks the error.
struct Transfer {
  scr_record *block = nullptr;
  int only_unchanged = 0;  // fill only untouched, empty occurrences
  int error = 0;           // -3 once a value could not be stored
  bool found = false;      // a corresponding entry was found
};

// Copies the entry of field f's name into f (of the current screen s).
void get_field(scr_record *s, fld_record *f, const char *name, Transfer &t);
// Copies f into the entry of its name, unless the block is read-only.
void store_field(scr_record *s, fld_record *f, const char *name, Transfer &t);

}  // namespace fw::ldb
