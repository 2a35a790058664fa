// Form file section readers: fill the current screen from the records of a
// compiled form, and open, close and free the screens they build.
//
// Every reader takes the stream positioned after the record header and reads
// exactly the record's content. Results: 0; -1 short read or bad data (every
// length, count, element number and position is checked against what the
// record and the screen hold); -5 out of memory; -6 the screen's edits
// cannot be read; -3 the window could not be opened.
#pragma once

#include "foundation/streams/record_file.h"
#include "screen/objects.h"

extern "C" {

int ffile_read_screen(cfile *s, const cf_record_header *h, int file_type, int row, int col);
int ffile_read_field_count(cfile *s, const cf_record_header *h);
int ffile_read_fields(cfile *s, const cf_record_header *h, int version);
int ffile_read_table_views(cfile *s, const cf_record_header *h);
int ffile_read_texts(cfile *s, const cf_record_header *h, int version);
int ffile_read_text_edits(cfile *s, const cf_record_header *h);
int ffile_read_boxes(cfile *s, const cf_record_header *h);
int ffile_read_card_members(cfile *s, const cf_record_header *h);
int ffile_read_screen_edits(cfile *s, const cf_record_header *h, int version);
int ffile_read_selections(cfile *s, const cf_record_header *h);
int ffile_finish_fields(void);
void ffile_relink_table_views(scr_record *screen);

// Puts a template (no name) or a kept screen record on the stack as the base
// form or as a window; the record now current, or null.
scr_record *ffile_open_form(scr_record *screen);
scr_record *ffile_open_window(scr_record *screen, int row, int col);
// Frees the contents of a kept screen record (given), or closes the current
// screen (null).
void ffile_close_screen(scr_record *screen);
// A screen something works inside (a transaction command, a control string,
// its entry or exit function) is held: a close meanwhile takes it off the
// stack as usual but frees it only when the last holder lets go, so that
// the holder returns to a record and objects still there.
void ffile_screen_hold(scr_record *screen);
void ffile_screen_release(scr_record *screen);

}  // extern "C"

// Holds a screen for a scope (nothing for null).
class ScreenHold {
 public:
  explicit ScreenHold(scr_record *screen) : screen_(screen) {
    if (screen_) ffile_screen_hold(screen_);
  }
  ~ScreenHold() {
    if (screen_) ffile_screen_release(screen_);
  }
  ScreenHold(const ScreenHold &) = delete;
  ScreenHold &operator=(const ScreenHold &) = delete;

 private:
  scr_record *screen_;
};
