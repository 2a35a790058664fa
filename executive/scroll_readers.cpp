// Screen-file records of scrolling arrays and shifting fields: the scroll
// and shift settings (13), the older synchronised groups (17, 18) and the
// initial occurrence texts (22), read into the screen being built.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/create.h"
#include "screen/default_names.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"

namespace {

enum { RD_ERROR = -1, RD_MEMORY = -5 };

int read_failure(cfile *s) {
  const int e = s ? cf_error(s) : 0;
  return e < 0 ? e : RD_MEMORY;
}

fld_element *element_no(scr_record *s, int n) {
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems) return nullptr;
  return s->elem_table[n - 1];
}

// Gives a field a new shift record over `total` characters: every element
// gets a blank buffer of that length (last element first).
int reshift(fld_record *f, int total, int incr) {
  std::vector<char *> bufs(f->n_elems, nullptr);
  for (int i = f->n_elems - 1; i >= 0; --i) {
    bufs[size_t(i)] = static_cast<char *>(sm_fmalloc(size_t(total) + 1));
    if (!bufs[size_t(i)]) {
      for (char *b : bufs) sm_ffree(b);
      return RD_MEMORY;
    }
  }
  fld_ext_remove(f, EXT_SHIFT, 1);
  f->tag_bits &= static_cast<uint16_t>(~0x1);
  if (edit_fld_add_shift(f, total, incr) != 0) {
    for (char *b : bufs) sm_ffree(b);
    return RD_MEMORY;
  }
  for (int i = f->n_elems - 1; i >= 0; --i) {
    char *b = bufs[size_t(i)];
    std::memset(b, ' ', size_t(total));
    b[total] = '\0';
    sm_ffree(f->elems[i].text);
    f->elems[i].text = b;
  }
  fld_shift_info *sh = edit_shift_rec(f);
  sh->offset = (f->elems[0].eflags[2] & EF2_RIGHT) ? static_cast<uint8_t>(total - f->length) : 0;
  return 0;
}

int present_data_length(const fld_record *f) {
  const fld_shift_info *sh = edit_shift_rec(f);
  return sh ? sh->max_length : f->length;
}

// The arrays of a screen that close their ring in screen order: the member
// with the largest first element number.
bool last_of_ring(const fld_scroll_info *sc) {
  const int mine = sc->field->elems[0].number;
  for (const fld_scroll_info *r = sc->ring_next; r && r != sc; r = r->ring_next)
    if (r->field->elems[0].number > mine) return false;
  return true;
}

// Gathers the texts of a word-wrapped array's entries into one text.
struct WrapGather {
  int field = 0;
  int last_occ = 0;
  int owed = 0;
  std::string text;

  void flush() {
    if (field && !text.empty()) sm_ww_write(field, text.c_str(), sm_ww_length(field));
    *this = WrapGather{};
  }
  void add(int f, int occ, int width, const char *t, int n) {
    if (f != field) {
      flush();
      field = f;
    }
    const int skipped = std::max(0, occ - last_occ - 1);
    text.append(size_t(skipped) * size_t(width) + size_t(owed), ' ');
    text.append(t, size_t(n));
    owed = n > 0 && t[n - 1] == '\n' ? 0 : std::max(0, width - n);
    last_occ = occ;
  }
};

}  // namespace

extern "C" {

int scrl_read_scroll_records(cfile *s, const cf_record_header *h) {
  scr_record *screen = exe_current_screen();
  if (!s || !h || !screen) return RD_ERROR;
  const long data = h->length - (h->short_form ? 6 : 12);
  if (data < 0 || data < long(h->count) * 8) return RD_ERROR;
  std::vector<uint8_t> bytes(static_cast<size_t>(data));
  if (data > 0 && cf_read(s, bytes.data(), static_cast<int>(data)) != data) return read_failure(s);
  for (int k = 0; k < h->count; ++k) {
    const uint8_t *p = bytes.data() + size_t(k) * 8;
    const int elem = (p[0] << 8) | p[1], max = (p[2] << 8) | p[3];
    const int incr = p[4], flags = p[5] & ~0x04, shift_len = p[6], shift_incr = p[7];
    fld_element *e = element_no(screen, elem);
    if (!e || !e->field) continue;
    fld_record *f = e->field;
    // A shift length at or below the display is no shift at all.
    if (shift_len != present_data_length(f) && shift_len > f->length) {
      if (int rc = reshift(f, shift_len, shift_incr); rc != 0) return rc;
    }
    if (incr || (e->eflags[1] & EF1_WORD_WRAP)) {
      fld_scroll_info *sc = fld_make_scrolling(f, max ? max : INT_MAX, flags, incr);
      if (!sc) return RD_MEMORY;
      sc->incr = static_cast<uint8_t>(incr);
    }
  }
  return 0;
}

int grp_sync_read_old(cfile *s, int count) {
  scr_record *screen = exe_current_screen();
  if (!s || !screen) return RD_ERROR;
  ObjDefaultNamer names(screen, "sync");  // the same names as grp_sync_new_default, read once
  for (int g = 0; g < count; ++g) {
    // A group's first number must be there: a count larger than the record
    // would otherwise make empty groups until it runs out.
    unsigned char b[2];
    if (cf_read(s, b, 2) != 2 || cf_error(s)) return RD_ERROR;
    const int first = fw::be::get_u16(b);
    grp_sync *group = grp_sync_new(screen, names.next().c_str());
    if (!group) return RD_MEMORY;
    if (first == 0) continue;
    fld_record *head = scr_field_of_elem(screen, first);
    if (!head || grp_sync_attach(group, head) != 0) return RD_ERROR;
    // The list closes with the first number again; a list longer than the
    // screen's elements cannot close.
    for (uint32_t listed = 0;; ++listed) {
      if (listed > screen->n_elems) return RD_ERROR;
      const int n = cf_read_u16(s);
      if (n < 0 || cf_error(s)) return RD_ERROR;
      if (n == first) break;
      fld_record *f = scr_field_of_elem(screen, n);
      if (!f) return RD_ERROR;
      // An array of another height stays out of the group.
      if (f->n_elems != head->n_elems) continue;
      if (grp_sync_attach(group, f) != 0) return RD_ERROR;
    }
  }
  return 0;
}

int scrl_read_initial_texts(cfile *s, const cf_record_header *h, int data_length) {
  scr_record *screen = exe_current_screen();
  if (!s || !h || !screen) return RD_ERROR;
  int left = data_length;
  WrapGather wrap;
  for (int k = 0; k < h->count; ++k) {
    if (left < 6) return RD_ERROR;
    const int len = cf_read_u16(s), field = cf_read_u16(s), occ = cf_read_u16(s);
    if (len < 6 || len > left || cf_error(s)) return RD_ERROR;
    left -= len;
    std::string v(size_t(len - 6), '\0');
    if (len > 6 && cf_read(s, v.data(), len - 6) != len - 6) return read_failure(s);
    // The entry's last byte closes the text and is not part of it.
    const int n = len > 6 ? len - 7 : 0;
    fld_element *e = element_no(screen, field);
    if (!e || !e->field) continue;
    fld_record *f = e->field;
    if (e->eflags[1] & EF1_WORD_WRAP) {
      wrap.add(field, occ, f->length, v.data(), n);
      continue;
    }
    std::string text(v.data(), size_t(n));
    if (occ == 0) {
      // Laid over what the element holds: a right-justified element from its
      // start, any other from its display length on.
      const int total = present_data_length(f);
      std::string merged(size_t(total), ' ');
      if (e->text) merged.replace(0, strnlen(e->text, size_t(total)), e->text, strnlen(e->text, size_t(total)));
      const size_t at = (e->eflags[2] & EF2_RIGHT) ? 0 : size_t(std::min<int>(f->length, total));
      merged.replace(at, std::min(text.size(), merged.size() - at), text.substr(0, merged.size() - at));
      text = merged;
    }
    text.resize(std::strlen(text.c_str()));
    sm_o_putfield(field, occ, text.c_str());
  }
  wrap.flush();
  for (uint32_t i = 0; i < screen->n_elems; ++i) {
    fld_element *e = screen->elem_table[i];
    if (!e || !e->field || e != &e->field->elems[0]) continue;
    edit_shift_ind_update(e->field);
    if (e->field->scroll && last_of_ring(e->field->scroll)) edit_scroll_ind_mark(e);
  }
  return 0;
}

}  // extern "C"
