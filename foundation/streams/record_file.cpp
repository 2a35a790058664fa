// The binary record container: record and file headers, writing records, file types.
#include "foundation/streams/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/filenames.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "foundation/streams/bigendian.h"

namespace {

// Report and split-screen files count as screens once the report writer or
// the splitter component has installed its hook.
bool reports_are_screens() { return rw_hook != nullptr; }
// The test is made at each call, so the answer changes as soon as the hook is installed.
bool splitters_are_screens() { return splitter_hook != nullptr; }

// The record is damaged: the stream is marked, so every later call fails
// too, and the reader is told at once.
int damaged(cfile *s) {
  cf_fail(s, EIO);
  return -1;
}

}  // namespace


extern "C" {

// Reads the 6 short bytes first; a zero in their 16-bit length field says that 6 more follow, with
// the real length as 32 bits at offset 6. On success the stream stands at the first body byte. A
// short read returns -1 without marking the stream as damaged.
int cf_read_header(cfile *s, cf_record_header *h) {
  std::memset(h, 0, sizeof *h);
  h->start = cf_seek(s, 0, SEEK_CUR);
  if (h->start < 0) return -1;
  unsigned char b[CF_LONG_HEADER];
  if (cf_read(s, b, CF_SHORT_HEADER) != CF_SHORT_HEADER) return -1;
  h->type = b[0];
  h->subtype = b[1];
  h->length = fw::be::get_u16(b + 2);
  h->count = fw::be::get_u16(b + 4);
  // File headers are known by their letters alone, so an ordinary record cannot use type 'Q' with
  // subtype 'V' or 'D'.
  if (b[0] == 'Q' && (b[1] == 'V' || b[1] == 'D')) {
    h->type = CF_FILE_HEADER;
    h->subtype = b[1] == 'D' ? 1 : 0;
  }
  if (h->length != 0) {
    h->short_form = 1;
  } else {
    if (cf_read(s, b + CF_SHORT_HEADER, CF_LONG_HEADER - CF_SHORT_HEADER) != CF_LONG_HEADER - CF_SHORT_HEADER)
      return -1;
    h->length = fw::be::get_u32(b + 6);
    h->short_form = 0;
    if (h->length <= CF_LONG_HEADER) return damaged(s);
  }
  // A length shorter than its own header would walk backwards, one longer
  // than what remains would send the reader past the data.
  if (h->length < fw::records::header_size(*h)) return damaged(s);
  // A negative size means it is unknown, and the check is then passed over.
  long size = cf_size(s);
  if (size >= 0 && h->start + h->length > size) return damaged(s);
  return 0;
}

// Fields missing from a short body stay 0, and bytes beyond the first 6 are skipped by the seek,
// so shorter and longer headers both load. A record of another type gives -1 with its header
// already consumed.
int cf_read_file_header(cfile *s, cf_file_header *fh) {
  cf_record_header h;
  if (cf_read_header(s, &h) != 0) return -1;
  if (h.type != CF_FILE_HEADER || h.length > CF_FILE_HEADER_MAX) return -1;
  std::memset(fh, 0, sizeof *fh);
  int body = static_cast<int>(h.length) - fw::records::header_size(h);
  if (body > 6) body = 6;
  unsigned char b[6] = {};
  if (body > 0 && cf_read(s, b, body) != body) return -1;
  if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return -1;
  if (body >= 2) fh->product_version = fw::be::get_u16(b);
  if (body >= 3) fh->file_type = b[2];
  if (body >= 4) fh->lock_mode = b[3];
  // The letters 'Q','D' override whatever lock mode the body holds.
  if (h.subtype == 1) fh->lock_mode = 2;
  if (body > 4) fh->format_version = fw::be::get_u16(b + 4);
  return 0;
}

// A file header is always written with 'Q','V', whatever its subtype. In the long form bytes 2 and
// 3 stay zero, which is how cf_read_header recognises it.
int cf_write_header(cfile *s, const cf_record_header *h) {
  unsigned char b[CF_LONG_HEADER] = {};
  if (h->type == CF_FILE_HEADER) {
    b[0] = 'Q';
    b[1] = 'V';
  } else {
    b[0] = static_cast<unsigned char>(h->type);
    b[1] = static_cast<unsigned char>(h->subtype);
  }
  if (h->short_form) {
    if (h->length >= 65536 || h->length < 0) return -1;
    fw::be::put_u16(b + 2, static_cast<uint16_t>(h->length));
    fw::be::put_u16(b + 4, h->count);
    return cf_write(s, b, CF_SHORT_HEADER) == CF_SHORT_HEADER ? 0 : -1;
  }
  if (h->length < 0 || (static_cast<unsigned long long>(h->length) >> 32) != 0) return -1;
  fw::be::put_u16(b + 4, h->count);
  fw::be::put_u32(b + 6, static_cast<uint32_t>(h->length));
  return cf_write(s, b, CF_LONG_HEADER) == CF_LONG_HEADER ? 0 : -1;
}

int cf_write_file_header(cfile *s, const cf_file_header *fh) {
  cf_record_header h{};
  h.short_form = 1;
  h.type = CF_FILE_HEADER;
  // 6 header bytes plus the 6 body bytes written below.
  h.length = 12;
  if (cf_write_header(s, &h) != 0) return -1;
  unsigned char b[6];
  fw::be::put_u16(b, static_cast<uint16_t>(fh->product_version));
  b[2] = fh->file_type;
  b[3] = fh->lock_mode;
  fw::be::put_u16(b + 4, static_cast<uint16_t>(fh->format_version));
  return cf_write(s, b, 6) == 6 ? 0 : -1;
}

// Position -1 writes the mark where the stream stands.
int cf_write_end_mark(cfile *s, long position) {
  if (position != -1 && cf_seek(s, position, SEEK_SET) != position) return -1;
  static const unsigned char kEnd[6] = {0xFF, 0x00, 0x00, 0x06, 0x00, 0x00};
  return cf_write(s, kEnd, 6) == 6 ? 0 : -1;
}

// The header written here only reserves its place, as length and count are not yet known. Keep h
// until cf_end_record, which needs start to go back and write the final values.
int cf_begin_record(cfile *s, cf_record_header *h) {
  h->start = cf_seek(s, 0, SEEK_CUR);
  if (h->start < 0) return -1;
  return cf_write_header(s, h);
}

int cf_count_item(cfile *, cf_record_header *h) {
  ++h->count;
  return 0;
}

// Takes the length from the current position, so the stream must stand at the end of the body. A
// record begun at 100 and ended at 150 gets length 50; its header is rewritten and the stream
// returns to 150.
int cf_end_record(cfile *s, cf_record_header *h) {
  long pos = cf_seek(s, 0, SEEK_CUR);
  if (pos < 0) return -1;
  h->length = pos - h->start;
  if (cf_seek(s, h->start, SEEK_SET) != h->start) return -1;
  // The stream is left at the record's start, so the next record overwrites the unused header.
  if (h->length == fw::records::header_size(*h)) return 0;  // empty: dropped
  if (cf_write_header(s, h) != 0) return -1;
  return cf_seek(s, h->start + h->length, SEEK_SET) == h->start + h->length ? 0 : -1;
}

// Call before writing n more bytes. A short header holds lengths up to 65535, so with 65000 bytes
// in the record n = 500 continues it, while n = 600 ends it and begins another of the same type
// and subtype. Gives 1 after a split; long records are never split.
int cf_split_record(cfile *s, cf_record_header *h, int n) {
  if (!h->short_form) return 0;
  long pos = cf_seek(s, 0, SEEK_CUR);
  if (pos < 0 || pos + n - h->start < 65536) return 0;
  cf_end_record(s, h);
  h->length = 0;
  h->count = 0;
  cf_begin_record(s, h);
  return 1;
}

const char *cf_type_extension(int type) {
  switch (type) {
    case CF_TYPE_SCREEN: {
      // The SMFEXTENSION option string, else the default.
      const char *ext = cfg_term_value(cfg_option_value(SO_FEXTENSION), 1);
      return ext && *ext ? ext : "scr";
    }
    case CF_TYPE_LIBRARY: return "lib";
    case CF_TYPE_SCRIPT: return "vorl";
    case CF_TYPE_MENU: return "mnu";
    case CF_TYPE_REPORT: return "rpt";
    case CF_TYPE_SERVICE: return "svr";
    case CF_TYPE_TEXT: return "asc";
    default: return "bin";
  }
}

char *cf_temp_name(char *out, int type) {
  const char *name = sm_tmpnam();
  if (!out || !name) return nullptr;
  return rt_make_file_name_into(out, name, nullptr, cf_type_extension(type), FN_ADD_IF_NONE);
}

// An equal type or wanted -1 matches at once. Wanted -2 asks for anything that is not a screen,
// script or menu; a report falls under it until the report hook is set, and under CF_TYPE_SCREEN
// afterwards.
int cf_type_matches(int type, int wanted) {
  if (type == wanted || wanted == -1) return 1;
  const bool report_screen = type == CF_TYPE_REPORT && reports_are_screens();
  const bool split_screen = type == CF_TYPE_SPLIT_SCREEN && splitters_are_screens();
  if (wanted == CF_TYPE_SCREEN) return report_screen || split_screen;
  if (wanted == -2) {
    if (type == CF_TYPE_SCREEN || type == CF_TYPE_SCRIPT || type == CF_TYPE_MENU) return 0;
    return !(report_screen || split_screen);
  }
  return 0;
}

}
