// Reading the synchronised-array groups of a compiled form.
//
// One entry per group: entry length (counting the whole entry), number of
// members, the members' element numbers, the size of the group's edit list
// and the edit list; all numbers 16-bit big-endian, read as signed. Bytes of
// an entry beyond what was read are skipped.
#include <cstdio>

#include "executive/window_stack.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/streams.h"
#include "screen/default_names.h"
#include "screen/edits.h"
#include "screen/sync_tview.h"

namespace {

bool read_s16(cfile *s, int &out) {
  unsigned char b[2];
  if (cf_read(s, b, 2) != 2 || cf_error(s)) return false;
  out = fw::be::get_s16(b);
  return true;
}

long read_bytes(void *source, uint8_t *buf, long n) {
  auto *s = static_cast<cfile *>(source);
  long got = 0;
  while (got < n) {
    int chunk = n - got > 0x40000000L ? 0x40000000 : static_cast<int>(n - got);
    int r = cf_read(s, buf + got, chunk);
    if (r <= 0) break;
    got += r;
  }
  return got;
}

int read_entry(cfile *stream, scr_record *screen, ObjDefaultNamer &names) {
  long start = cf_seek(stream, 0, SEEK_CUR);
  int length = 0, members = 0, edit_size = 0;
  if (start < 0 || !read_s16(stream, length) || !read_s16(stream, members)) return -1;
  grp_sync *g = grp_sync_new(screen, nullptr);
  if (!g) return -1;
  for (int i = 0; i < members; ++i) {
    int elem = 0;
    if (!read_s16(stream, elem)) return -1;
    fld_record *f = scr_field_of_elem(screen, elem);
    if (!f || grp_sync_attach(g, f) != 0) return -1;
  }
  if (!read_s16(stream, edit_size)) return -1;
  if (edit_size > 0) {
    if (ext_edits_read(&g->ext, read_bytes, stream, edit_size) < 0) return -1;
    names.taken(g);
  } else if (ext_edit_set_str(&g->ext, ED_NAMED, names.next().c_str()) != 0) {
    return -1;
  }
  long end = start + length;
  long now = cf_seek(stream, 0, SEEK_CUR);
  if (now < 0) return -1;
  if (end > now && cf_seek(stream, end, SEEK_SET) != end) return -1;
  return 0;
}

}  // namespace

extern "C" {

int grp_sync_read(cfile *stream, int count) {
  scr_record *screen = exe_current_screen();
  if (!stream || !screen) return -1;
  // The groups read so far are the only names given in the meantime.
  ObjDefaultNamer names(screen, "sync_f");
  for (int i = 0; i < count; ++i)
    if (read_entry(stream, screen, names) != 0) return -1;
  return 0;
}

}  // extern "C"
