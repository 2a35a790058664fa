// The older library format, read only: a table layout (a name pool, a member
// table and one data record) and a record layout (a header record and a
// content record per member). The tables are read once, at open.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "foundation/datetime.h"
#include "foundation/library/library.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace {

// Reads an older library's directory into memory and then serves member data from the file through
// the kLib6Ops table. lib6_open checks the file header, picks a layout from the product version
// and runs one of two readers. These walk the records in file order and leave one entry per
// member, whose map_slot holds the absolute file position of the data; o_seek_data relies on that.
// The helpers share the stream position, so each header read must start exactly at a record. The
// first error stays in L->error while false travels back up to lib6_open.
enum { LAYOUT_TABLE = 0, LAYOUT_RECORD = 1, LAYOUT_TABLE_TYPES = 2 };
enum { C_CONTENT = 0, C_FREE = 1, C_OVERHEAD = 2, C_TABLE = 3, C_UNUSED = 4 };

struct lib6 : klib {
  long counters[5] = {};
  int layout = LAYOUT_TABLE;
  long cm_offset = 0;  // the configuration-management record, 0 when none
  long trailer_offset = 0;
};

lib6 *L6(klib *lib) { return static_cast<lib6 *>(lib); }

// Keeps the first error: a later, more general failure doesn't overwrite it. The result is false
// so that callers can return it directly.
bool fail(lib6 *L, int code) {
  if (!L->error.code) LIB_ERROR(L, code, code == LIB_ERR_FILE ? cf_error(L->stream) : 0);
  return false;
}

bool header(lib6 *L, cf_record_header *h) {
  // A record that reaches past the file is damage, not a read failure; the
  // header reader reports it through the stream's error.
  if (cf_read_header(L->stream, h) == 0 && !cf_error(L->stream)) return true;
  return fail(L, cf_error(L->stream) == EIO ? LIB_ERR_FORMAT : LIB_ERR_FILE);
}

// Seeks to an absolute position, so it works whether or not the body has been read.
bool skip_to_end(lib6 *L, const cf_record_header &h) {
  const long end = h.start + h.length;
  return cf_seek(L->stream, end, SEEK_SET) == end || fail(L, LIB_ERR_FILE);
}

// Expects the stream just after the header of h. The length is checked against the stream before
// the buffer is sized, so a damaged length can't ask for a huge allocation. An empty body succeeds
// without a read.
bool read_body(lib6 *L, const cf_record_header &h, std::vector<unsigned char> &out) {
  const long n = h.length - fw::records::header_size(h);
  if (n < 0 || !fw::records::fits_stream(L->stream, h)) return fail(L, LIB_ERR_FORMAT);
  out.resize(static_cast<size_t>(n));
  if (n > 0 && cf_read(L->stream, out.data(), static_cast<int>(n)) != n) return fail(L, LIB_ERR_FILE);
  return true;
}

void count_record(lib6 *L, const cf_record_header &h, int body_counter) {
  const int hs = fw::records::header_size(h);
  L->counters[C_OVERHEAD] += hs;
  L->counters[body_counter] += h.length - hs;
}

// Tries the compact form with seconds, then the slashed form without them; text that fits neither
// yields the current time. A negative hour, minute or second counts as 0. With tm_isdst at -1,
// mktime takes the text as local time and works out daylight saving itself.
int32_t stamp_time(const char *text) {
  if (rt_date_parse("n%4y%0m%0d %0h%0M%0s", text) != 0 && rt_date_parse("n%2y/%0m/%0d@ %0h:%0M", text) != 0)
    return static_cast<int32_t>(std::time(nullptr));
  const date_work *w = rt_date_work();
  std::tm t{};
  t.tm_year = w->year;
  t.tm_mon = w->mon;
  t.tm_mday = w->mday;
  t.tm_hour = w->hour < 0 ? 0 : w->hour;
  t.tm_min = w->min < 0 ? 0 : w->min;
  t.tm_sec = w->sec < 0 ? 0 : w->sec;
  t.tm_isdst = -1;
  return static_cast<int32_t>(std::mktime(&t));
}

// A stamp takes 25 bytes: 9 of user name, then 16 of date text. The zeroed buffers are one byte
// longer than what is copied, which keeps both strings terminated. With an empty user the stamp
// stays all zero and the date is not parsed.
void read_stamp(const unsigned char *p, lib_stamp *s) {
  char user[10] = {}, date[17] = {};
  std::memcpy(user, p, 9);
  std::memcpy(date, p + 9, 16);
  user[LIB_USER_MAX] = '\0';
  std::memset(s, 0, sizeof *s);
  if (!user[0]) return;
  std::strcpy(s->user, user);
  s->time = stamp_time(date);
}

// Expects the records in a fixed order: name pool (10), member table (11), data (20), member types
// (30, only with LAYOUT_TABLE_TYPES), end record. The data record is skipped, not loaded.
bool read_table_layout(lib6 *L, long data_size_limit) {
  cf_record_header h;
  std::vector<unsigned char> pool, table, types;
  if (!header(L, &h)) return false;
  if (h.type != 10 || !h.short_form) return fail(L, LIB_ERR_FORMAT);
  count_record(L, h, C_TABLE);
  if (!read_body(L, h, pool) || !header(L, &h)) return false;
  if (h.type != 11 || !h.short_form) return fail(L, LIB_ERR_FORMAT);
  count_record(L, h, C_TABLE);
  // Taken now because the next header call overwrites h.
  const int members = h.count;
  // A table too short for its member count sets no error by itself, unlike a failed read, so the
  // format error is added below.
  if (!read_body(L, h, table) || table.size() < static_cast<size_t>(members) * 8 || !header(L, &h)) {
    return L->error.code ? false : fail(L, LIB_ERR_FORMAT);
  }
  if (h.type != 20 || h.short_form) return fail(L, LIB_ERR_FORMAT);
  count_record(L, h, C_CONTENT);
  const long data_start = h.start + CF_LONG_HEADER, data_length = h.length - CF_LONG_HEADER;
  if (!skip_to_end(L, h) || !header(L, &h)) return false;
  if (L->layout == LAYOUT_TABLE_TYPES) {
    if (h.type != 30 || !h.short_form) return fail(L, LIB_ERR_FORMAT);
    count_record(L, h, C_TABLE);
    if (!read_body(L, h, types) || types.size() < static_cast<size_t>(members) * 4 || !header(L, &h))
      return L->error.code ? false : fail(L, LIB_ERR_FORMAT);
  }
  if (h.type != CF_END_RECORD || !h.short_form) return fail(L, LIB_ERR_FORMAT);
  L->trailer_offset = h.start;
  L->counters[C_OVERHEAD] += 6;
  for (int i = 0; i < members; ++i) {
    // Each row has 8 bytes: name offset in the pool (2), data offset (4), low 16 bits of the size
    // (2).
    const unsigned char *r = table.data() + i * 8;
    const size_t name_at = fw::be::get_u16(r);
    const long offset = static_cast<long>(fw::be::get_u32(r + 2));
    long size = fw::be::get_u16(r + 6);
    // 255 marks a type still to be found from the member's content in the loop further down.
    int type = 255;
    if (L->layout == LAYOUT_TABLE_TYPES) {
      const int t = fw::be::get_s16(types.data() + i * 4);
      if (t != -1) type = t & 0xff;
      // The type row supplies the upper half of the size: a low part of 100 and a high part of 2
      // give 100 + 131072 = 131172.
      size += static_cast<long>(fw::be::get_u16(types.data() + i * 4 + 2)) * 65536;
    }
    // The offset is tested before it is subtracted. With 100 data bytes, offset 60 and size 40
    // pass, while size 41 is refused.
    if (name_at >= pool.size() || offset > data_length || size > data_length - offset) return fail(L, LIB_ERR_FORMAT);
    auto *e = new lib_member_entry{};
    // The name ends at its null byte or at the end of the pool, whichever comes first.
    e->name.assign(reinterpret_cast<const char *>(pool.data() + name_at), strnlen(reinterpret_cast<const char *>(pool.data() + name_at), pool.size() - name_at));
    e->name_length = static_cast<int>(e->name.size());
    e->type = type;
    e->size = static_cast<int>(size);
    e->map_slot = static_cast<int>(data_start + offset);
    e->flags = LME_NAME_LOADED;
    e->pending_map_slot = LIB_NO_SLOT;
    L->entries.push_back(e);
  }
  (void)data_size_limit;
  // Probing moves the stream, so it waits until all records are read. A member stays CF_TYPE_RAW
  // unless its data starts with QV or QD, in which case byte 8 gives the type.
  for (auto *e : L->entries) {
    if (e->type != 255) continue;
    e->type = CF_TYPE_RAW;
    if (e->size >= 10 && cf_seek(L->stream, e->map_slot, SEEK_SET) == e->map_slot) {
      unsigned char b[10];
      if (cf_read(L->stream, b, 10) == 10 && b[0] == 'Q' && (b[1] == 'V' || b[1] == 'D')) e->type = b[8];
    }
    // A failed probe only leaves the member raw; its stream error must not show up in later calls.
    cf_clear_error(L->stream);
  }
  fw::library::sort_entries(L);
  return true;
}

// Loops until the end record; a failed read or an unknown record type ends it with an error. Each
// header record (40) must be followed directly by its content record (41), even for a deleted
// member.
bool read_record_layout(lib6 *L) {
  for (;;) {
    cf_record_header h;
    if (!header(L, &h)) return false;
    if (h.type == 40) {
      if (!h.short_form) return fail(L, LIB_ERR_FORMAT);
      const bool deleted = h.subtype == 1 || h.subtype == 2;
      std::vector<unsigned char> body;
      if (!read_body(L, h, body) || !skip_to_end(L, h)) return false;
      cf_record_header c;
      if (!header(L, &c)) return false;
      if (c.type != 41 || c.short_form) return fail(L, LIB_ERR_FORMAT);
      if (deleted) {
        L->counters[C_FREE] += h.length + c.length;
      } else {
        // Two 25-byte stamps come before the name, so a live member's body needs at least 50
        // bytes.
        if (body.size() < 50) return fail(L, LIB_ERR_FORMAT);
        L->counters[C_OVERHEAD] += h.length + CF_LONG_HEADER;
        auto *e = new lib_member_entry{};
        read_stamp(body.data(), &e->reserved);
        read_stamp(body.data() + 25, &e->modified);
        e->name.assign(reinterpret_cast<const char *>(body.data() + 50),
                       strnlen(reinterpret_cast<const char *>(body.data() + 50), body.size() - 50));
        e->name_length = static_cast<int>(e->name.size());
        e->type = c.subtype;
        e->size = static_cast<int>(c.length - CF_LONG_HEADER);
        e->map_slot = static_cast<int>(c.start + CF_LONG_HEADER);
        e->dir_slot = static_cast<int>(h.start);
        e->flags = LME_NAME_LOADED;
        e->pending_map_slot = LIB_NO_SLOT;
        // The first live member of a name wins. A later one is not yet in the list, so it is
        // deleted here.
        const bool duplicate = std::any_of(L->entries.begin(), L->entries.end(),
                                           [&](const lib_member_entry *o) { return o->name == e->name; });
        if (duplicate) {
          delete e;
        } else {
          if (e->reserved.user[0]) ++L->reserved_count;
          L->counters[C_CONTENT] += e->size;
          L->entries.push_back(e);
        }
      }
      if (!skip_to_end(L, c)) return false;
    } else if (h.type == 42) {
      if (h.subtype == 1 || h.subtype == 2) {
        L->counters[C_FREE] += h.length;
      } else {
        count_record(L, h, C_CONTENT);
        // Holds the start of the header, not of the body, because o_cm_info reads the header
        // again. With several live records the last one counts.
        L->cm_offset = h.start;
      }
      if (!skip_to_end(L, h)) return false;
    } else if (h.type == CF_END_RECORD) {
      L->counters[C_OVERHEAD] += h.length;
      L->trailer_offset = h.start;
      fw::library::sort_entries(L);
      return true;
    } else {
      return fail(L, LIB_ERR_FORMAT);
    }
  }
}

int o_status(klib *lib) { return L6(lib)->cm_offset ? LIB_ST_CM : 0; }
// The library leaves the list of open libraries before it is freed, so the list never points to
// freed memory.
void o_destroy(klib *lib) {
  fw::library::klib_unlist(lib);
  lib->magic = 0;
  delete L6(lib);
}
int o_sync(klib *) { return 0; }
lib_member_entry *o_create(klib *, const char *) { return nullptr; }
int o_delete(klib *, lib_member_entry *) { return -1; }
int o_write_begin(lib_member_stream *ms) {
  ms->length = ms->entry->size;
  return 0;
}
int o_write_end(lib_member_stream *) { return 0; }
// Length is the wanted count on entry and the available count on return: for a member of 100
// bytes, offset 90 and length 50 give 10. Offset 100 succeeds with 0; offset 101 is an error.
int o_seek_data(klib *lib, lib_member_entry *e, long offset, long *length) {
  if (offset < 0 || offset > e->size) return lib_set_error(lib, LIB_ERR_FORMAT);
  if (*length > e->size - offset) *length = e->size - offset;
  const long at = e->map_slot + offset;
  if (cf_seek(lib->stream, at, SEEK_SET) != at) return lib_set_error(lib, LIB_ERR_FILE);
  return 0;
}
// Returns 1 with the text, 0 when there is no record, and -1 on failure or on an attempt to set
// it. The text buffer needs room for 309 bytes: up to 308 plus the terminator.
int o_cm_info(klib *lib, int set, char *text) {
  lib6 *L = L6(lib);
  if (set) return -1;
  if (!L->cm_offset) return 0;
  cf_record_header h;
  if (cf_seek(lib->stream, L->cm_offset, SEEK_SET) != L->cm_offset || !header(L, &h)) return -1;
  std::vector<unsigned char> body;
  if (!read_body(L, h, body)) return -1;
  const size_t n = std::min<size_t>(body.size(), 308);
  std::memcpy(text, body.data(), n);
  text[n] = '\0';
  return 1;
}
int o_set_reserved(klib *, lib_member_entry *, const char *, int32_t) { return -1; }
int o_load_long_name(klib *, lib_member_entry *) { return 0; }
int o_space_info(klib *lib, long c[5]) {
  std::copy(L6(lib)->counters, L6(lib)->counters + 5, c);
  return 0;
}
int o_copy_compacted(klib *, klib *) { return -1; }
uint32_t o_serial(klib *, lib_member_entry *) { return 0; }
int o_rewrite(klib *, lib_member_entry *) { return 0; }

// Filled by position, so the order must follow the fields of klib_ops.
const klib_ops kLib6Ops = {o_status,     o_destroy,   o_sync,         o_create,         o_delete,
                           o_write_begin, o_write_end, o_seek_data,   o_cm_info,        o_set_reserved,
                           o_load_long_name, o_space_info, o_copy_compacted, o_serial, o_rewrite,
                           nullptr};

}  // namespace

extern "C" {

// On failure the result is null and the stream remains the caller's; error_out may be null.
klib *lib6_open(cfile *stream, lib_error_info *error_out) {
  auto out = [&](int code, int err_no) {
    if (error_out) *error_out = lib_error_info{code, "qvlib6", __LINE__, err_no};
  };
  const int mode = cf_mode(stream);
  if (mode & (CF_MODE_WRITABLE | CF_MODE_LOCKABLE)) {
    // This notice doesn't stop the open: error_out can carry it even when a library is returned.
    if (mode & CF_MODE_WRITABLE) out(LIB_ERR_ROVERS, 1);
    if (cf_reopen(stream, 0) != 0) {
      out(LIB_ERR_FILE, cf_error(stream));
      return nullptr;
    }
  }
  cf_file_header fh{};
  if (cf_seek(stream, 0, SEEK_SET) != 0 || cf_read_file_header(stream, &fh) != 0) {
    out(LIB_ERR_FILE, cf_error(stream) ? cf_error(stream) : EIO);
    return nullptr;
  }
  if (fh.product_version == 1538) {
    out(LIB_ERR_BADVERS, fh.product_version);
    return nullptr;
  }
  lib6 *L = new (std::nothrow) lib6();
  if (!L) {
    out(LIB_ERR_MEMORY, 0);
    return nullptr;
  }
  if (!fw::library::klib_init(L, &kLib6Ops, LIB_FORMAT_OLD, stream)) {
    fw::library::klib_unlist(L);
    delete L;
    out(LIB_ERR_MEMORY, 0);
    return nullptr;
  }
  const int high = fh.product_version >> 8, low = fh.product_version & 0xff;
  // 0x05xx selects the plain table and 0x0601 the table with types; every other version that gets
  // here, such as 0x0600, is read as records.
  L->layout = high == 5 ? LAYOUT_TABLE : (high == 6 && low == 1) ? LAYOUT_TABLE_TYPES : LAYOUT_RECORD;
  L->counters[C_OVERHEAD] = 12;
  bool ok;
  // The buffers and entries can throw on lack of memory; that becomes an ordinary error here
  // instead of leaving a function with C linkage.
  try {
    ok = L->layout == LAYOUT_RECORD ? read_record_layout(L) : read_table_layout(L, 0);
  } catch (const std::bad_alloc &) {
    ok = fail(L, LIB_ERR_MEMORY);
  }
  if (!ok) {
    // Copied before o_destroy frees the object that holds it.
    if (error_out) *error_out = L->error;
    L->stream = nullptr;  // the caller still owns the stream
    o_destroy(L);
    return nullptr;
  }
  return L;
}

int lib6_register(void) {
  lib_register_opener(LIB_FORMAT_OLD, lib6_open);
  return 0;
}

}
