// Character font sets: the escape sequences of a character printer that
// switch bold, italic, underline and named fonts, and the attributes the
// printer has switched on now. Filled from a capability file.
#pragma once

#include "report/engine/handles.h"
#include "report/output/output_object.h"
#include <string>

#include "foundation/streams/streams.h"

extern "C" {

enum { RWD_FS_BOLD_ON, RWD_FS_BOLD_OFF, RWD_FS_ITALIC_ON, RWD_FS_ITALIC_OFF, RWD_FS_UNDERLINE_ON,
       RWD_FS_UNDERLINE_OFF, RWD_FS_SEQUENCES };

// A named font: the sequences that switch the printer to it and back.
struct rw_named_font {
  char *name;
  int on_length;
  char *on;
  int off_length;
  char *off;
  rw_named_font *next;
};

// The block of a type-6 handle.
struct rw_fontset {
  int length[RWD_FS_SEQUENCES];
  char *sequence[RWD_FS_SEQUENCES];  // owned, null while empty
  int state;                         // bit 0 bold, bit 1 italic, bit 2 underline: on at the device
  rw_named_font *active;             // the named font switched on, or none
  rw_named_font *named;              // newest first
  char result[256];                  // what rw_fontset_sequence last returned
};

rw_handle rw_fontset_new(void);
// Reads the value of capability entry `code` (100-105, 230, 231) from the
// stream into the set; the length of the sequence read, 0 when none.
int rw_fontset_read_entry(rw_handle fontset, int code, cfile *stream);
void rw_fontset_free(rw_handle fontset);
// The sequence (at most 255 bytes, in a buffer the next call reuses) that
// brings the device from its state to the text's attributes; with no text,
// every attribute off. The state follows: write what comes back.
const char *rw_fontset_sequence(rw_handle fontset, const rwd_text_data *text, int *length);

}  // extern "C"

namespace fw::report {
// Reads one counted string (16-bit big-endian length, then the bytes) of a
// capability file: false on a stream error before any byte of it; a string
// cut short keeps what was read.
bool read_cap_string(cfile *stream, std::string &out);
}
