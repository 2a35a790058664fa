// Occurrences inserted into or deleted from the arrays of table views: the
// images become deleted images or move, fetched ranges shrink, split and
// move, and the children's parenting occurrences follow their parent rows.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"
#include "tm/change_tracking.h"

namespace fw::tm {
// Renumbers what is kept about table view rows when occurrences come or go; a positive count
// inserts, a negative one deletes. dm_insdel turns a field into the table views of its scrolling
// ring and passes each to insdel_tv, which tm_insdel_tv also reaches for a single table view.
// There the images and ranges are updated first and the children's parenting occurrences after
// them. A set of children already handled keeps one from being moved twice in a call.
tm_bi_node *capture_image(tm_tv_info *r, int o, int *error);
}  // namespace fw::tm

namespace {

using fw::tm::state;

const char *kCaller = "mkitso: dm_insdel";

bool in_ranges(const tm_tv_info *r, int o) {
  for (const tm_bi_range *g = r->ranges; g; g = g->next)
    if (o >= g->first && o <= g->last) return true;
  return false;
}

fld_record *field_number(int n) {
  scr_record *s = exe_current_screen();
  // Field numbers start at 1. Zero, a negative number or one past the last element gives null,
  // which dm_insdel takes as nothing to do.
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems || !s->elem_table[n - 1]) return nullptr;
  return s->elem_table[n - 1]->field;
}

// Deleted occurrences b..e: fetched ones leave deleted images, numbered
// from the last of the block down.
int delete_images(tm_tv_info *r, int b, int c) {
  const int e = b + c - 1;
  for (int d = e; d >= b; --d) {
    if (!in_ranges(r, d)) continue;
    tm_bi_node *image = tm_bi_find(r, d);
    if (!image) {
      int error = 0;
      image = fw::tm::capture_image(r, d, &error);
      if (!image) {
        if (error == DM_TM_ERR_MALLOC) sm_tm_msg_emsg(kCaller, SM_MALLOC);
        return -1;
      }
      tm_bi_append(r, image);
    }
    image->state = TM_BI_DELETED;
    // With no earlier deleted images, deleting fetched rows 3..4 numbers row 4 as 1 and row 3 as
    // 2. move_children counts on this order.
    image->occurrence = ++r->deleted_images;
  }
  for (tm_bi_node *n = r->images_first; n;) {
    // Read before the node can be freed below. Images just marked deleted are passed over, because
    // their numbers no longer stand for array positions.
    tm_bi_node *next = n->next;
    if (n->state != TM_BI_DELETED) {
      if (n->occurrence > e) n->occurrence -= c;
      else if (n->occurrence >= b) tm_bi_free_image(r, n);
    }
    n = next;
  }
  for (tm_bi_range **pp = &r->ranges; *pp;) {
    tm_bi_range *g = *pp;
    // Clips the range around the block and closes the gap. Deleting 3..4 turns 2..8 into 2..6,
    // while a range 3..4 becomes 3..2, which is empty and gets unlinked.
    const int first = g->first < b ? g->first : g->first > e ? g->first - c : b;
    const int last = g->last < b ? g->last : g->last > e ? g->last - c : b - 1;
    if (first > last) {
      *pp = g->next;
      sm_ffree(g);
      continue;
    }
    g->first = first;
    g->last = last;
    pp = &g->next;
  }
  return 0;
}

int insert_images(tm_tv_info *r, int b, int c) {
  for (tm_bi_node *n = r->images_first; n; n = n->next)
    if (n->state != TM_BI_DELETED && n->occurrence >= b) n->occurrence += c;
  for (tm_bi_range *g = r->ranges; g; g = g->next) {
    // A range that spans the insertion point is cut in two, so the new rows count as not fetched.
    // Inserting 2 rows at 4 turns 2..8 into 2..3 and 6..10.
    if (g->first < b && g->last >= b) {
      auto *split = static_cast<tm_bi_range *>(mem_zalloc(sizeof(tm_bi_range)));
      if (!split) {
        sm_tm_msg_emsg(kCaller, SM_MALLOC);
        return -1;
      }
      split->first = b;
      split->last = g->last;
      split->next = g->next;
      g->last = b - 1;
      g->next = split;
      // Going on with the new half lets the shift below apply to it and keeps the loop from
      // visiting it a second time.
      g = split;
    }
    if (g->last >= b) {
      g->first += c;
      g->last += c;
    }
  }
  return 0;
}

// The parenting occurrences of the table views below the direct children.
void move_children(tm_tv_info *r, int k, int b, int deleted_before, std::set<tm_tv_info *> &done) {
  const int c = std::abs(k);
  const int e = b + c - 1;
  tm_tvlist *children = nullptr;
  if (tm_tvlist_open(&children, r->name, nullptr) != 0) return;
  const char *name;
  void *link;
  for (tm_tvlist_next(children, &name, &link); name; tm_tvlist_next(children, &name, &link)) {
    if (tm_tvlist_level(children) != 1) continue;
    tm_tvlist *served = nullptr;
    if (tm_tvlist_build(&served, name, link) != 0) continue;
    const char *sname;
    void *slink;
    for (tm_tvlist_next(served, &sname, &slink); sname; tm_tvlist_next(served, &sname, &slink)) {
      tm_tv_info *child = tm_lookup_tv(sname);
      // A child found in the set has already been moved; shifting it again would tie it to the
      // wrong parent row.
      if (!child || !done.insert(child).second) continue;
      int &p = child->parenting_occ;
      // Rows before the block keep their number, and so do the negative numbers given below to
      // children of deleted parents.
      if (p < b) continue;
      if (k > 0 || p > e) p += k;
      else p = (p - b) - deleted_before - c;
    }
    tm_tvlist_free(served);
  }
  tm_tvlist_free(children);
}

int insdel_tv(int k, void *tv_object, int b, std::set<tm_tv_info *> &done) {
  tm_tv_info *r = tm_tv_info_find(tv_object);
  if (!r || !r->updatable || r->tracking != TM_TRACK_IMAGES || k == 0) return 0;
  // Must be read before delete_images, which raises this counter, as move_children needs the old
  // value.
  const int deleted_before = r->deleted_images;
  int rc = k < 0 ? delete_images(r, b, -k) : insert_images(r, b, k);
  if (rc) return rc;
  move_children(r, k, b, deleted_before, done);
  return 0;
}

bool updatable_tv(void *tv) {
  const char *u = tm_tv_prop(tv, DM_UPDATABLE, 0);
  return u && u[0] == 'Y';
}

// Deleting from synchronised arrays empties the word-wrapped members of the
// table views one select serves.
void synchronised_clear(fld_record *f) {
  obj_table_view *tv = tm_member_tv(f);
  tm_tv_info *r = tv ? tm_tv_info_find(tv) : nullptr;
  if (!r || !r->server) return;
  int role = tm_widget_role(f, updatable_tv(tv));
  if (role == 0 || role == 4) return;
  tm_tvlist *list = nullptr;
  if (tm_tvlist_build(&list, r->server->name, r->server->link) != 0) return;
  const char *name;
  void *link;
  for (tm_tvlist_next(list, &name, &link); name; tm_tvlist_next(list, &name, &link)) {
    obj_table_view *other = tm_find_object(name);
    const int upd = updatable_tv(other);
    for (fld_record *w = tm_tv_first_member(other); w; w = tm_next_member(w)) {
      if (!fw::tm::is_wrapped(w)) continue;
      int kind = tm_widget_role(w, upd);
      if (kind != 0 && kind != 4) edit_clear_field_array(w, 1);
    }
  }
  tm_tvlist_free(list);
}

}  // namespace

extern "C" {

int dm_insdel(int count, int field, int occurrence) {
  // A zero count changes no rows: it sets this state to 1 and leaves. Any other count sets it to
  // 0, even if a check below ends the call early.
  state().tracking = count == 0 ? 1 : 0;
  const int mode = tm_current_mode();
  if (count == 0 || !state().current || (mode != TM_UPDATE_MODE && mode != TM_NEW_MODE)) return 0;
  fld_record *f = field_number(field);
  if (!f) return 0;
  if (state().command.synchronization && count < 0 && !fw::tm::is_wrapped(f) && f->n_elems == 1)
    synchronised_clear(f);
  // Each array of the ring once, each table view once.
  std::vector<fld_record *> ring;
  if (f->scroll) {
    fld_scroll_info *start = f->scroll;
    fld_scroll_info *sc = start;
    // The ring is circular, so the walk stops on coming back to its start, or at a null link. The
    // search keeps a field from being listed twice.
    do {
      if (sc->field && std::find(ring.begin(), ring.end(), sc->field) == ring.end()) ring.push_back(sc->field);
      sc = sc->ring_next;
    } while (sc && sc != start);
  } else {
    ring.push_back(f);
  }
  std::vector<obj_table_view *> tvs;
  for (fld_record *a : ring)
    if (obj_table_view *tv = tm_member_tv(a); tv && std::find(tvs.begin(), tvs.end(), tv) == tvs.end())
      tvs.push_back(tv);
  // Shared by all table views of this call, so a child reached through two of them moves once.
  std::set<tm_tv_info *> done;
  for (obj_table_view *tv : tvs)
    if (int rc = insdel_tv(count, tv, occurrence, done)) return rc;
  return 0;
}

int tm_insdel_tv(int count, void *tv_object, int first) {
  std::set<tm_tv_info *> done;
  return insdel_tv(count, tv_object, first, done);
}

}  // extern "C"
