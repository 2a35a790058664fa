// The binary record container every engine file shares.
//
// A file is a file-header record ("QV", type and versions), typed records
// each with a 6-byte (short) or 12-byte (long) header carrying type, subtype,
// whole length and item count, and an end record FF 00 00 06 00 00.
#pragma once

#include <cstdint>

#include "foundation/streams/streams.h"

#define CF_FILE_HEADER 256   // record type of a file-header record
#define CF_END_RECORD 255
#define CF_SHORT_HEADER 6
#define CF_LONG_HEADER 12
#define CF_FILE_HEADER_MAX 256
#define CF_PRODUCT_VERSION 1876  // 7.84

// File types.
enum {
  CF_TYPE_SCREEN = 0,
  CF_TYPE_MESSAGES = 5,
  CF_TYPE_LIBRARY = 6,
  CF_TYPE_KEYS = 7,
  CF_TYPE_VIDEO = 8,
  CF_TYPE_SETUP = 9,
  CF_TYPE_SCRIPT = 11,
  CF_TYPE_MENU = 12,
  CF_TYPE_REPORT = 13,
  CF_TYPE_DEVICE = 14,
  CF_TYPE_COLOURS = 15,
  CF_TYPE_INTERFACE = 17,
  CF_TYPE_SERVICE = 18,
  CF_TYPE_SPLIT_SCREEN = 19,
  CF_TYPE_TEXT = 253,
  CF_TYPE_RAW = 254
};

struct cf_record_header {
  long start;      // stream position of the header's first byte
  int short_form;  // 1: 6-byte header, 0: 12-byte header
  int type;        // 0-255, or CF_FILE_HEADER
  int subtype;     // for a file header: 1 when its letters were 'Q','D'
  long length;     // the whole record, header included
  uint16_t count;  // items in the record
};

struct cf_file_header {
  int product_version;
  int format_version;  // 0 when the record has no such field
  uint8_t file_type;
  uint8_t lock_mode;
};

extern "C" {
// 0, or -1 on a short read or a damaged length (shorter than its header,
// past the end of the stream); a damaged length also marks the stream (5).
int cf_read_header(cfile *s, cf_record_header *h);
int cf_read_file_header(cfile *s, cf_file_header *fh);
int cf_write_header(cfile *s, const cf_record_header *h);
int cf_write_file_header(cfile *s, const cf_file_header *fh);
int cf_write_end_mark(cfile *s, long position);
int cf_begin_record(cfile *s, cf_record_header *h);
int cf_count_item(cfile *s, cf_record_header *h);
int cf_end_record(cfile *s, cf_record_header *h);
int cf_split_record(cfile *s, cf_record_header *h, int n);
const char *cf_type_extension(int type);
// A new temporary file name with the type's extension, in `out` (261 bytes).
char *cf_temp_name(char *out, int type);
int cf_type_matches(int type, int wanted);
}

namespace fw::records {
// Size of a header in its form.
inline int header_size(const cf_record_header &h) { return h.short_form ? CF_SHORT_HEADER : CF_LONG_HEADER; }
// Whether a record ends within its stream (a stream of unknown size passes):
// readers check this before they allocate a body of the record's length. A
// header found damaged leaves the stream's error set, and fails here too.
inline bool fits_stream(cfile *s, const cf_record_header &h) {
  if (cf_error(s)) return false;
  const long size = cf_size(s);
  return size < 0 || (h.length >= 0 && h.start + h.length <= size);
}
}  // namespace fw::records
