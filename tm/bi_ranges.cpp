// Fetched ranges: the blocks of occurrences a table view fetched, kept
// sorted; an occurrence outside every range is a new row.
#include <algorithm>
#include <vector>

#include "executive/field_arrays.h"
#include "foundation/memory.h"
#include "tm/bi_internal.h"

namespace {

// The new range points at its successor, but the caller still has to hook it into the list. Null
// means memory ran out.
tm_bi_range *new_range(int first, int last, tm_bi_range *next) {
  auto *g = static_cast<tm_bi_range *>(mem_zalloc(sizeof(tm_bi_range)));
  if (!g) return nullptr;
  g->first = first;
  g->last = last;
  g->next = next;
  return g;
}

}  // namespace

extern "C" {

void tm_bi_free_ranges(tm_tv_info *r) {
  while (r && r->ranges) {
    tm_bi_range *g = r->ranges;
    // The head is unlinked before it is freed, so the list stays valid throughout and ends up
    // null.
    r->ranges = g->next;
    sm_ffree(g);
  }
}

void tm_bi_normalize(tm_tv_info *r) {
  if (!r || !r->ranges) return;
  std::vector<tm_bi_range *> all;
  for (tm_bi_range *g = r->ranges; g; g = g->next) all.push_back(g);
  std::stable_sort(all.begin(), all.end(), [](tm_bi_range *a, tm_bi_range *b) { return a->first < b->first; });
  for (size_t i = 0; i + 1 < all.size(); ++i) all[i]->next = all[i + 1];
  all.back()->next = nullptr;
  r->ranges = all.front();
  // Overlapping ranges merge; ranges that merely touch stay apart.
  for (tm_bi_range *g = r->ranges; g && g->next;) {
    tm_bi_range *n = g->next;
    // Ranges 1-5 and 4-8 become 1-8, while 1-5 and 6-8 stay two. After a merge g does not advance,
    // because the longer range may also reach the next one.
    if (n->first <= g->last) {
      // The maximum is needed for a contained range: 3-4 inside 1-9 must not shorten it to 4.
      g->last = std::max(g->last, n->last);
      g->next = n->next;
      sm_ffree(n);
    } else {
      g = n;
    }
  }
}

// Marks one occurrence as fetched, growing a neighbouring range where possible. It relies on the
// list being sorted and free of overlaps, and keeps it so.
int set_status(tm_tv_info *r, int o) {
  if (!r) return -1;
  for (tm_bi_range *g = r->ranges; g; g = g->next) {
    if (o >= g->first && o <= g->last) return 0;
    if (g->last == o - 1) {
      g->last = o;
      // The occurrence may close a gap: with 1-3 and 5-7, adding 4 gives 1-7 and frees the second
      // range.
      if (tm_bi_range *n = g->next; n && n->first == o + 1) {
        g->last = n->last;
        g->next = n->next;
        sm_ffree(n);
      }
      return 0;
    }
    if (g->first == o + 1) {
      g->first = o;
      return 0;
    }
  }
  tm_bi_range **pp = &r->ranges;
  while (*pp && (*pp)->first <= o) pp = &(*pp)->next;
  tm_bi_range *g = new_range(o, o, *pp);
  if (!g) {
    sm_tm_msg_emsg("mkitso: set_status", SM_MALLOC);
    return -1;
  }
  *pp = g;
  return 0;
}

int tm_bi_fetch_end(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return 0;
  int n = 0;
  bool wrapped = false;
  for (tm_col_entry *e = r->insert_cols; e; e = e->next) {
    if ((e->flags & (TMC_BOUND | TMC_FOREIGN)) != TMC_BOUND) continue;
    fld_record *f = fw::tm::field_named(e->text);
    if (!f) continue;
    n = std::max(n, edit_fld_num_occurrences(f));
    wrapped = wrapped || fw::tm::is_wrapped(f);
  }
  // A word-wrapped array is one value spread over several lines, so it counts as a single row.
  return n > 0 && wrapped ? 1 : n;
}

int sm_bi_copy(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  if (!r->updatable) return 0;
  const int first = r->occ;
  // A count of -1 takes the end from the widgets. Otherwise the block is counted from its start:
  // occurrence 4 with count 3 covers 4 to 6.
  const int last = r->occ_count == -1 ? tm_bi_fetch_end() : r->occ + r->occ_count - 1;
  if (last < first) return 0;
  // Rows fetched again lose their images: they are as fetched now.
  for (tm_bi_node *n = r->images_first; n;) {
    // The successor is read first because the image may be freed. Deleted images stay, as they do
    // not stand for a row on the screen.
    tm_bi_node *next = n->next;
    if (n->state != TM_BI_DELETED && n->occurrence >= first && n->occurrence <= last) tm_bi_free_image(r, n);
    n = next;
  }
  tm_bi_range *g = new_range(first, last, r->ranges);
  if (!g) return DM_TM_ERR_MALLOC;
  // Putting the range at the head may break the order; the normalizing call right after restores
  // it.
  r->ranges = g;
  tm_bi_normalize(r);
  return 0;
}

}  // extern "C"
