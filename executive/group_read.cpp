// Reading a compiled screen's selection groups (one record of group
// entries) into group objects linked to their member fields.
#include <algorithm>
#include <climits>
#include <vector>

#include "executive/groups_selection.h"
#include "executive/screen_upkeep.h"
#include "executive/window_stack.h"
#include "foundation/streams/bigendian.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// A short read with no stream error, or with no stream at all, still gives -5, so it never returns
// 0 and passes for success.
int read_error(cfile *st) {
  const int e = st ? cf_error(st) : 0;
  return e ? e : -5;
}

// The element-table index of a field's last element.
int32_t last_index(const scr_record *s, const fld_record *f, uint32_t first) {
  // The scan runs to the end of the table instead of stopping at the first other field, so a
  // field's elements need not be adjacent.
  uint32_t last = first;
  for (uint32_t i = first; i < s->n_elems; ++i)
    if (s->elem_table[i]->field == f) last = i;
  return static_cast<int32_t>(last);
}

}  // namespace

extern "C" {

int edit_groups_read(cfile *st, const cf_record_header *h) {
  scr_record *s = exe_current_screen();
  if (!s || !h) return -1;
  const long size = h->length - fw::records::header_size(*h);
  if (size < 0 || size > (1L << 24)) return -1;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0 && cf_read(st, data.data(), static_cast<int>(size)) != size) return read_error(st);
  const int n = h->count;
  // Slot 0 stays null because groups are numbered from 1. Allocating before the old groups go
  // means a failure here leaves them in place.
  auto **table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * (size_t(n) + 1)));
  if (!table) return -5;
  // Groups of an earlier read go with their links.
  while (s->group_table && s->n_groups > 1) {
    grp_record *old = s->group_table[s->n_groups - 1];
    const uint32_t before = s->n_groups;
    if (old) grp_delete(old);
    // Counts down only if grp_delete did not, so the loop always ends and skips no group.
    if (s->n_groups == before) --s->n_groups;
  }
  sm_ffree(s->group_table);
  s->group_table = table;
  s->n_groups = 1;
  const uint8_t *p = data.data(), *end = p + data.size();
  for (int i = 1; i <= n; ++i) {
    if (end - p < 5) return -1;
    const int length = fw::be::get_u16(p);
    const int members = fw::be::get_u16(p + 2);
    // The length covers the whole entry: 5 fixed bytes, 2 per member, then the edits. With 3
    // members and length 20, 11 bytes are used and 9 are left for edits.
    if (length < 5 + 2 * members || end - p < length) return -1;
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    if (!g) return -5;
    g->screen = s;
    g->index = i;
    g->n_members = members;
    g->n_occurs = 0;
    g->gflags = p[4];
    // Starts past the last valid index so that the first accepted member lowers it.
    g->first_elem = static_cast<int32_t>(s->n_elems);
    g->last_elem = 0;
    // Entered before its members are read, so after an early return the next read still finds the
    // group and deletes it.
    table[i] = g;
    s->n_groups = static_cast<uint32_t>(i) + 1;
    for (int m = 0; m < members; ++m) {
      const int e = fw::be::get_u16(p + 5 + 2 * m);
      if (e < 1 || static_cast<uint32_t>(e) > s->n_elems) return -1;
      fld_element *el = s->elem_table[e - 1];
      fld_record *f = el ? el->field : nullptr;
      // Only a field's first element counts; entries for its other elements are skipped.
      if (!f || el != &f->elems[0]) continue;
      g->first_elem = std::min(g->first_elem, static_cast<int32_t>(e - 1));
      g->last_elem = std::max(g->last_elem, last_index(s, f, static_cast<uint32_t>(e - 1)));
      if (fld_group_attach(f, g) != 0) return -5;
      auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
      const int occurrences = link ? link->occurrences : 0;
      g->n_occurs = occurrences > INT_MAX - g->n_occurs ? INT_MAX : g->n_occurs + occurrences;
    }
    // Needs the member range and links set above, and replaces the running sum.
    edit_group_count_occurrences(g);
    const long edits = length - 5 - 2L * members;
    if (edits > 1 && ext_edits_replace(&g->ext, p + 5 + 2 * members, static_cast<int>(edits)) != 0) return -5;
    p += length;
  }
  return 0;
}

}  // extern "C"
