// Local data blocks: copying the current screen from its blocks when it
// becomes current (sm_allget) and back into them before it is left
// (sm_lstore). Fields correspond to block fields, and groups to block
// groups, of the same name; the first active block holding a name serves it.
#include <algorithm>
#include <string>
#include <vector>

#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/local_data_block_transfer.h"
#include "executive/local_data_blocks.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr uint8_t kGroupModified = 0x40;

using Request = fw::ldb::Transfer;

std::string name_of(ext_node *const *ext) {
  int len = 0;
  const uint8_t *d = ext_edit_data(ext, ED_NAMED, &len);
  return d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
}

// The named fields of a screen, each once, as field numbers.
std::vector<std::pair<fld_record *, std::string>> named_fields(scr_record *s) {
  std::vector<std::pair<fld_record *, std::string>> out;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    if (!f || s->elem_table[i] != &f->elems[0]) continue;
    std::string name = name_of(&f->ext);
    if (!name.empty()) out.emplace_back(f, std::move(name));
  }
  return out;
}

int write_occ(scr_record *s, const char *name, int n, int occ, const std::string &text) {
  edit_item_ref ref;
  if (!edit_ref_resolve_on(&ref, s, name, name ? 0 : n, 0, occ, REF_WRITE)) return -1;
  const int r = edit_ref_store(&ref, text.c_str());
  edit_ref_free(&ref, 0);
  return r < 0 ? -1 : 0;
}

bool single_select(const grp_record *g) { return (g->gflags & (GF_SINGLE | GF_EMPTYABLE)) == GF_SINGLE; }

int selections_to_copy(grp_record *a, grp_record *b) {
  const int limit = std::min(edit_group_max_occurs(a), edit_group_max_occurs(b));
  return std::min(std::max(edit_group_selected_count(a), edit_group_selected_count(b)), limit);
}

// Stores the k-th selections of `from` as the k-th selections of `to` (an
// empty value beyond the selections of `from`); false when a store failed.
bool copy_selections(grp_record *from, grp_record *to, const std::string &name) {
  const int count = selections_to_copy(from, to);
  std::vector<int> items;
  for (int k = 1; k <= count; ++k) items.push_back(edit_group_nth_selected(from, k));
  bool ok = true;
  for (int k = 1; k <= count; ++k) {
    const int item = items[size_t(k - 1)];
    if (write_occ(to->screen, name.c_str(), 0, k, item > 0 ? std::to_string(item) : std::string()) < 0) ok = false;
  }
  return ok;
}

void get_group(scr_record *s, grp_record *g, const Request &rq) {
  if (rq.only_unchanged && (g->gflags & kGroupModified)) return;
  const std::string name = name_of(&g->ext);
  scr_record *block = nullptr;
  int index = 0;
  if (name.empty() || !ldb_find_group(name.c_str(), &block, &index)) return;
  if (rq.only_unchanged) {
    const int first = edit_group_nth_selected(g, 1);
    if (first > 1 || (first > 0 && !single_select(g))) return;
  } else if (!single_select(g)) {
    edit_group_clear(g->index);
  }
  copy_selections(block->group_table[index], g, name);
  (void)s;
}

void store_group(grp_record *g, Request &rq) {
  const std::string name = name_of(&g->ext);
  scr_record *block = nullptr;
  int index = 0;
  if (name.empty() || !ldb_find_group(name.c_str(), &block, &index) || (block->sflags & SF_LDB_READ_ONLY)) return;
  grp_record *bg = block->group_table[index];
  scr_record *prev = scr_make_current(block);
  edit_group_clear_all(bg);
  if (!copy_selections(g, bg, name)) rq.error = -3;
  scr_make_current(prev);
}

}  // namespace

extern "C" {

int sm_allget(int only_unchanged) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  s->sflags &= ~SF_ENTRY_PENDING;
  if (!ldb_is_active()) return 0;
  Request rq;
  rq.only_unchanged = only_unchanged;
  if (exe_event_hook) exe_event_hook(EXE_EV_LDB, EXE_EV_LDB_ALLGET, &rq, 0);
  for (auto &[f, name] : named_fields(s)) fw::ldb::get_field(s, f, name.c_str(), rq);
  for (uint32_t i = 1; i < s->n_groups; ++i)
    if (s->group_table[i]) get_group(s, s->group_table[i], rq);
  return 0;
}

int sm_lstore(void) {
  scr_record *s = exe_current_screen();
  if (!s || !ldb_is_active()) return 0;
  if (exe_event_hook) exe_event_hook(EXE_EV_LDB, EXE_EV_LDB_STORE, nullptr, 0);
  Request rq;
  for (auto &[f, name] : named_fields(s)) fw::ldb::store_field(s, f, name.c_str(), rq);
  for (uint32_t i = 1; i < s->n_groups; ++i)
    if (s->group_table[i]) store_group(s->group_table[i], rq);
  return rq.error;
}

}  // extern "C"
