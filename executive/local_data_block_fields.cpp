// Local data blocks: copying one field between a screen and the same-named
// entry of a block, occurrence by occurrence with each value converted, a
// word-wrapped text whole; and the single-field calls built on it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "executive/exe_internal.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/local_data_block_transfer.h"
#include "executive/local_data_blocks.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace fw::ldb {
namespace {

struct Ref {
  edit_item_ref r{};
  Ref() { edit_ref_init(&r); }
  ~Ref() { edit_ref_free(&r, 0); }
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
};

std::string name_of(const fld_record *f) {
  int len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node **>(&f->ext), ED_NAMED, &len);
  std::string n = d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
  n.resize(std::strlen(n.c_str()));
  return n;
}

// The block entry (field) of a name: in the transfer's block, else the
// first active block holding it.
fld_record *entry_of(const char *name, const Transfer &t) {
  scr_record *block = t.block;
  int n = 0;
  if (!ldb_find_field(name, &block, &n)) return nullptr;
  fld_element *e = block->elem_table[n - 1];
  return e ? e->field : nullptr;
}

bool read_only(const fld_record *f) { return f->screen && (f->screen->sflags & SF_LDB_READ_ONLY); }

// Occurrences to copy of a field: every one it can hold when its elements
// have a character edit or it has a null value, else those in use.
int copy_count(fld_record *f) {
  if ((f->elems[0].eflags[0] & EF0_FILTER) || ext_edit_find(&f->ext, ED_NULLFLD))
    return f->scroll ? std::max(f->scroll->store[SCRL_W_HELD], int(f->n_elems)) : f->n_elems;
  return std::max(edit_fld_num_occurrences(f), 0);
}
int capacity(const fld_record *f) { return f->scroll ? f->scroll->max_occurs : f->n_elems; }

int in_use(fld_record *f) { return f->scroll ? scrl_count_used_of(f->scroll) : edit_fld_num_occurrences(f); }

// A scrolling array holds no more occurrences than the copy needs.
void fit_ring(fld_record *f, fld_record *entry, const Transfer &t) {
  fld_scroll_info *sc = f->scroll;
  if (!sc) return;
  const int held = sc->store[SCRL_W_HELD];
  int need = f->n_elems;
  if (sm_prop_get_int(PR_APPLICATION, PR_KOV70_SCROLLING_MERGE) == 1) {
    fld_scroll_info *r = sc;
    do {
      const std::string n = name_of(r->field);
      if (fld_record *e = n.empty() ? nullptr : entry_of(n.c_str(), t)) need = std::max(need, in_use(e));
      r = r->ring_next;
    } while (r && r != sc);
  } else {
    need = in_use(entry) + held - in_use(f);
  }
  if (need >= held) return;
  // The view moves back first, so that what it shows is stored before the
  // ring shrinks.
  const int top = std::max(need - f->n_elems + 1, 1);
  if (top < sc->top_occ && f->screen) scrl_form_set_top(f->screen, f->elems[0].number, top, -1);
  scrl_ring_alloc(sc, need);
  scrl_ring_load_visible(sc);
}

// The whole text of one word-wrapped array into another; false when no
// buffer could be had, and then nothing changed.
bool copy_wrapped(fld_record *from, fld_record *to) {
  wrap_context *src = wrap_context_of(from), *dst = wrap_context_of(to);
  const int slen = wrap_text_length(src), dlen = wrap_text_length(dst);
  char *buf = nullptr;
  int size = 16384;
  if (slen > 0) {
    for (; size > 0 && !(buf = static_cast<char *>(sm_fmalloc(size_t(size)))); size /= 2) {
    }
    if (!buf) return false;
  }
  // The destination's text goes first: the copy then writes the source's
  // text in at the same offsets.
  if (dlen > 0) {
    int l1 = 0, l2 = 0;
    const int c1 = wrap_offset_to_line(dst, 0, &l1), c2 = wrap_offset_to_line(dst, dlen, &l2);
    if (c1 < 0 || c2 < 0 || wrap_delete_range(&to->elems[0], l1, c1, l2, c2) < 0) {
      wrap_text_delete(dst, dlen, 0);
      fw::exe::wrap_rebuild(dst);
    }
  }
  Ref ref;
  if (slen > 0 && edit_ref_resolve_on(&ref.r, to->screen, nullptr, to->elems[0].number, 0, 1, REF_STRUCTURE)) {
    for (int off = 0; off < slen;) {
      const int n = wrap_text_read(src, buf, std::min(size, slen - off), off);
      if (n <= 0 || edit_ww_ref_write(&ref.r, buf, n, off) <= 0) break;
      off += n;
    }
  }
  sm_ffree(buf);
  return true;
}

bool modified(const edit_item_ref *r) { return r->elem_flags[0] & EF0_MDT; }

// Converts occurrence i of `from` into occurrence i of `to` (an empty value
// beyond `from_count`); false when the store failed.
bool copy_occurrence(fld_record *from, fld_record *to, int i, int from_count) {
  Ref dst;
  if (!edit_ref_resolve_on(&dst.r, to->screen, nullptr, to->elems[0].number, 0, i, REF_WRITE)) return false;
  std::string value;
  if (i <= from_count) {
    Ref src;
    if (edit_ref_resolve_on(&src.r, from->screen, nullptr, from->elems[0].number, 0, i, REF_READ)) {
      edit_null_text null{};
      const bool has_null = edit_field_null_text(to, &null) != 0;
      value = ldb_convert_value(&src.r, &dst.r, has_null ? &null : nullptr);
    }
  }
  return edit_ref_store(&dst.r, value.c_str()) >= 0;
}

// Untouched and empty: what only-unchanged copies fill.
bool untouched(fld_record *f, int i) {
  Ref r;
  if (!edit_ref_resolve_on(&r.r, f->screen, nullptr, f->elems[0].number, 0, i, REF_READ)) return false;
  if (modified(&r.r)) return false;
  char text[300];
  const int n = edit_ref_read(text, &r.r);
  return n <= 0 || !edit_text_has_significant(r.r.elem_flags, text, n);
}

}  // namespace

void get_field(scr_record *, fld_record *f, const char *name, Transfer &t) {
  fld_record *entry = entry_of(name, t);
  if (!entry) return;
  t.found = true;
  if (!t.only_unchanged && !wrap_context_of(f)) fit_ring(f, entry, t);
  if (wrap_context_of(f) && wrap_context_of(entry)) {
    copy_wrapped(entry, f);
    return;
  }
  const int own = copy_count(f), theirs = copy_count(entry);
  const int n = std::min({std::max(own, theirs), capacity(f), capacity(entry)});
  for (int i = 1; i <= n; ++i) {
    if (t.only_unchanged && i <= own && !untouched(f, i)) continue;
    copy_occurrence(entry, f, i, theirs);
  }
}

void store_field(scr_record *, fld_record *f, const char *name, Transfer &t) {
  fld_record *entry = entry_of(name, t);
  if (!entry || read_only(entry)) return;
  t.found = true;
  if (wrap_context_of(f) && wrap_context_of(entry)) {
    if (!copy_wrapped(f, entry)) t.error = -3;
    return;
  }
  const int own = copy_count(f), theirs = copy_count(entry);
  const int n = std::min({std::max(own, theirs), capacity(f), capacity(entry)});
  for (int i = 1; i <= n; ++i)
    if (!copy_occurrence(f, entry, i, own)) t.error = -3;
}

}  // namespace fw::ldb

namespace {

// The single-field calls: the block, then the field on the current screen.
int single(scr_record *block, int field, const char *name, bool get, int only_unchanged) {
  if (!block) return -4;
  if (!ldb_is_active()) return -2;
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  edit_item_ref ref;
  edit_ref_init(&ref);
  const bool ok = edit_ref_resolve_on(&ref, s, name, name ? 0 : field, 0, 0, REF_STRUCTURE) != nullptr;
  const int kind = ref.kind & REF_KIND_MASK;
  fld_record *f = ok && kind <= REF_STORED_OCC && ref.object ? static_cast<fld_element *>(ref.object)->field : nullptr;
  edit_ref_free(&ref, 0);
  if (!f) return -1;
  const std::string own = fw::ldb::name_of(f);
  if (own.empty()) return -2;
  // The screen's own field is meant, not its block namesake.
  scr_record *fs = f->screen ? f->screen : s;
  const uint32_t pending = fs->sflags & SF_ENTRY_PENDING;
  fs->sflags &= ~SF_ENTRY_PENDING;
  fw::ldb::Transfer t;
  t.block = block;
  t.only_unchanged = only_unchanged;
  if (get) fw::ldb::get_field(s, f, own.c_str(), t);
  else fw::ldb::store_field(s, f, own.c_str(), t);
  fs->sflags |= pending;
  if (get) return t.found ? 0 : -2;
  return t.error ? t.error : (t.found ? 0 : -2);
}

}  // namespace

extern "C" {

int sm_h_ldb_fld_get(int only_unchanged, int handle, int field) {
  return single(ldb_find_by_handle(handle), field, nullptr, true, only_unchanged);
}
int sm_n_ldb_fld_get(int only_unchanged, const char *block, int field) {
  return single(block ? ldb_find(block) : nullptr, field, nullptr, true, only_unchanged);
}
int sm_h_ldb_n_fld_get(int only_unchanged, int handle, const char *name) {
  return single(ldb_find_by_handle(handle), 0, name ? name : "", true, only_unchanged);
}
int sm_n_ldb_n_fld_get(int only_unchanged, const char *block, const char *name) {
  return single(block ? ldb_find(block) : nullptr, 0, name ? name : "", true, only_unchanged);
}
int sm_h_ldb_fld_store(int handle, int field) {
  return single(ldb_find_by_handle(handle), field, nullptr, false, 0);
}
int sm_n_ldb_fld_store(const char *block, int field) {
  return single(block ? ldb_find(block) : nullptr, field, nullptr, false, 0);
}
int sm_h_ldb_n_fld_store(int handle, const char *name) {
  return single(ldb_find_by_handle(handle), 0, name ? name : "", false, 0);
}
int sm_n_ldb_n_fld_store(const char *block, const char *name) {
  return single(block ? ldb_find(block) : nullptr, 0, name ? name : "", false, 0);
}

}  // extern "C"
