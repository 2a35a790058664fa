// Compiled form sections: the readers the screen-file reader hands each
// record to, and the close that frees a screen.
#pragma once

struct cfile;
struct cf_record_header;
struct scr_record;

// What the screen-file reader passes to the section readers.
struct ffile_read_context {
  cfile *stream;
  const cf_record_header *header;
  int data_length;      // record length less its header
  int file_type;
  int product_version;
  int row, col;         // where the screen record reader pushes the screen (-1: base form)
};

extern "C" {
// 1 when the screen-file reader knows the record type (reads or skips it on
// purpose); others go to the foreign-record hook.
int ffile_known_record(int type);
// Reads one record of a compiled screen into the screen being read (the
// screen record pushes it on the window stack); 0 or a negative open code.
int ffile_read_section(const ffile_read_context *context);
}
