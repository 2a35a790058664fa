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
#include "executive/local_data_blocks.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr uint8_t kGroupModified = 0x40;

// The transfer request of one copy.
struct Request {
  int only_unchanged = 0;  // copy into the screen: fill only untouched, empty occurrences
  int error = 0;           // copy into blocks: -3 once a value could not be stored
};

std::string name_of(ext_node *const *ext) {
  int len = 0;
  const uint8_t *d = ext_edit_data(ext, ED_NAMED, &len);
  return d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
}

// Occurrences to copy for a field: those in use for a scrolling array, else
// its onscreen elements.
int occurrences_of(fld_record *f) {
  if (!f->scroll) return f->n_elems;
  return scrl_count_used_of(f->scroll);
}
int capacity_of(const fld_record *f) { return f->scroll ? f->scroll->max_occurs : f->n_elems; }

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

bool has_significant(const fld_element *e) {
  for (int i = 0; e->text && i < e->field->length && e->text[i]; ++i)
    if (e->text[i] != ' ') return true;
  return false;
}

// Reads occurrence occ of field n of screen s; false when it cannot be read.
bool read_occ(scr_record *s, int n, int occ, std::string &out) {
  edit_item_ref ref;
  if (!edit_ref_resolve_on(&ref, s, nullptr, n, 0, occ, REF_READ)) return false;
  std::string buf(size_t(ref.length) + 1, '\0');
  const int len = edit_ref_read(buf.data(), &ref);
  edit_ref_free(&ref, 0);
  if (len < 0) return false;
  out.assign(buf.data(), size_t(len));
  return true;
}

int write_occ(scr_record *s, const char *name, int n, int occ, const std::string &text) {
  edit_item_ref ref;
  if (!edit_ref_resolve_on(&ref, s, name, name ? 0 : n, 0, occ, REF_WRITE)) return -1;
  const int r = edit_ref_store(&ref, text.c_str());
  edit_ref_free(&ref, 0);
  return r < 0 ? -1 : 0;
}

// PENDING: block transfers (ldb_convert_value converts date-time, amount,
// numeric and null values between the two items' formats, and word-wrapped
// texts are copied whole); until they land a value travels as text.
void get_field(scr_record *s, fld_record *f, const std::string &name, const Request &rq) {
  scr_record *block = nullptr;
  int bn = 0;
  if (!ldb_find_field(name.c_str(), &block, &bn)) return;
  fld_record *bf = block->elem_table[bn - 1]->field;
  const int field = f->elems[0].number;
  const int own = occurrences_of(f), theirs = occurrences_of(bf);
  const int n = std::min({std::max(own, theirs), capacity_of(f), capacity_of(bf)});
  for (int occ = 1; occ <= n; ++occ) {
    if (rq.only_unchanged && occ <= own) {
      if (sm_o_bitop(field, occ, BIT_TST, N_MDT) == 1) continue;
      if (occ <= f->n_elems && has_significant(&f->elems[occ - 1])) continue;
      std::string current;
      if (occ > f->n_elems && read_occ(s, field, occ, current) && !current.empty()) continue;
    }
    std::string value;
    if (occ > theirs || !read_occ(block, bn, occ, value)) value.clear();
    write_occ(s, nullptr, field, occ, value);
  }
}

void store_field(scr_record *s, fld_record *f, const std::string &name, Request &rq) {
  scr_record *block = nullptr;
  int bn = 0;
  if (!ldb_find_field(name.c_str(), &block, &bn) || (block->sflags & SF_LDB_READ_ONLY)) return;
  fld_record *bf = block->elem_table[bn - 1]->field;
  const int field = f->elems[0].number;
  const int own = occurrences_of(f), theirs = occurrences_of(bf);
  const int n = std::min({std::max(own, theirs), capacity_of(f), capacity_of(bf)});
  for (int occ = 1; occ <= n; ++occ) {
    std::string value;
    if (occ > own || !read_occ(s, field, occ, value)) value.clear();
    if (write_occ(block, nullptr, bn, occ, value) < 0) rq.error = -3;
  }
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
  for (auto &[f, name] : named_fields(s)) get_field(s, f, name, rq);
  for (uint32_t i = 1; i < s->n_groups; ++i)
    if (s->group_table[i]) get_group(s, s->group_table[i], rq);
  return 0;
}

int sm_lstore(void) {
  scr_record *s = exe_current_screen();
  if (!s || !ldb_is_active()) return 0;
  if (exe_event_hook) exe_event_hook(EXE_EV_LDB, EXE_EV_LDB_STORE, nullptr, 0);
  Request rq;
  for (auto &[f, name] : named_fields(s)) store_field(s, f, name, rq);
  for (uint32_t i = 1; i < s->n_groups; ++i)
    if (s->group_table[i]) store_group(s->group_table[i], rq);
  return rq.error;
}

}  // extern "C"
