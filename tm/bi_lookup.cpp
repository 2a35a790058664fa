// Old values: the before-image lookup of a field at an occurrence, in the
// context of the table view that tracks it, and what scripts, installed
// functions and the database manager's binding read through it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/bind_var.h"
#include "executive/field_arrays.h"
#include "executive/window_stack.h"
#include "screen/objects.h"
#include "script/calc.h"
#include "tm/bi_internal.h"

namespace {

using fw::tm::state;

// Finds the value of an entry with that text in an image's cells.
bool in_cells(tm_col_entry *list, tm_bi_cell *cell, const std::string &label, std::string *out) {
  for (tm_col_entry *e = list; e; e = e->next) {
    // Cells are paired with bound entries only: the n-th bound entry owns the n-th cell. Skipping
    // an unbound entry must not move the cell pointer, or each later column would read its
    // neighbour's value.
    if (!(e->flags & TMC_BOUND)) continue;
    // A matching entry counts as found even when the cells have run out; its value is then empty
    // text.
    if (e->text && label == e->text) {
      *out = cell ? cell->text : "";
      return true;
    }
    if (cell) cell = cell->next;
  }
  return false;
}

// The record whose images the lookup searches when no table view is named.
tm_tv_info *context_record(fld_record *f) {
  const fw::tm::CommandState &c = state().command;
  tm_tv_info *cur = tm_current_tv();
  obj_table_view *member_of = tm_member_tv(f);
  // During a fetch, a member of the current table view gets no record, so the lookup ends with
  // empty text. A field of any other view is searched in the parent of the current record.
  if (c.busy && c.fetching) return cur && cur->tv_object == member_of ? nullptr : (cur ? cur->parent : nullptr);
  // With the old context set, or during a command that is not fetching, the current record is
  // searched even when the field belongs to another view.
  if (state().old_bi_context || c.busy) return cur;
  return member_of ? tm_tv_info_of_object(member_of) : nullptr;
}

// The lookup: the old value, null when there is none to give.
const char *lookup(const char *name, int o, const char *tv_name) {
  // The kind of empty answer matters here. Null lets the callers that handle live rows fall back
  // to the text now on the screen, while "" is a final answer and stops that fallback.
  fld_record *f = fw::tm::field_named(name);
  if (!f) return nullptr;
  tm_tv_info *r = nullptr;
  if (tv_name && *tv_name) {
    obj_table_view *tv = tm_find_object(tv_name);
    if (!tv) return nullptr;
    r = tm_tv_info_of_object(tv);
  } else {
    r = context_record(f);
  }
  fw::tm::State &s = state();
  tm_transaction *was_tran = s.current;
  scr_record *was_screen = exe_current_screen();
  // The images are searched with the record's own transaction and screen as the current ones,
  // because names and numbers resolve against the current screen. Both globals have to be put back
  // before the function returns.
  const bool switch_context = !s.old_bi_context && r && r->transaction;
  if (switch_context) {
    s.current = r->transaction;
    if (r->transaction->screen && r->transaction->screen != was_screen) {
      // The name was resolved on the caller's screen. If that field is not on the transaction's
      // screen, the record cannot be asked about it; only the transaction has been switched so
      // far, so only that is put back.
      if (f->screen != r->transaction->screen) {
        s.current = was_tran;
        return fw::tm::result_text("");
      }
      exe_set_current_screen(static_cast<scr_record *>(r->transaction->screen));
    }
  }
  // The column lists know a field by its label, not by what the caller wrote: for a named field
  // reached as "#5", the search must use the name.
  const std::string label = fw::tm::field_label(f);
  bool found = false, same = false;
  std::string value = r ? fw::tm::record_lookup(r, label, o, &found, &same) : std::string();
  if (switch_context) {
    s.current = was_tran;
    exe_set_current_screen(was_screen);
  }
  if (found) return fw::tm::result_text(value);
  // Null is given when a same-server key decided, or when the field belongs to the searched
  // record's own view and nothing was kept for it. A field foreign to the record, or a lookup
  // without a record, gets empty text.
  if (same || (r && tm_member_tv(f) == r->tv_object)) return nullptr;
  return fw::tm::result_text("");
}

// Gives null when the name resolves to no field or the field cannot reference the occurrence. The
// result lies in the shared ring, so it lasts only until that slot is used again.
char *current_text(const char *name, int o) {
  std::string text;
  fld_record *f = fw::tm::field_named(name);
  if (!f || !fw::tm::occ_text(f, o, &text)) return nullptr;
  return fw::tm::result_text(text);
}

// A field number as the lookups name it.
std::string name_of_number(int n) {
  scr_record *s = exe_current_screen();
  // Field numbers start at 1 and the table at 0. A number out of range, an empty slot or an
  // unnamed field falls through to the "#" form.
  if (s && n >= 1 && static_cast<uint32_t>(n) <= s->n_elems && s->elem_table[n - 1]) {
    const char *named = tm_obj_name(s->elem_table[n - 1]->field);
    if (named && *named) return named;
  }
  return "#" + std::to_string(n);
}

// The cast matters: isspace is undefined for negative values, which plain char can hold for
// non-ASCII bytes.
const char *skip_white(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Tries the direct find first and the search by object second; the result can still be null, so
// callers test it.
tm_tv_info *record_of(void *tv_object) {
  tm_tv_info *r = tm_tv_info_find(tv_object);
  return r ? r : tm_tv_info_of_object(tv_object);
}

}  // namespace

namespace fw::tm {

// Searches the occurrence's image first, key columns before select columns, and turns to captured
// keys only when that fails. Deleted rows are asked for with negative occurrences.
std::string record_lookup(tm_tv_info *r, const std::string &label, int o, bool *found, bool *same_server) {
  *found = false;
  *same_server = false;
  std::string out;
  if (tm_bi_node *image = tm_bi_find(r, o)) {
    if (in_cells(r->key_cols, image->key_values, label, &out) ||
        in_cells(r->select_cols, image->select_values, label, &out)) {
      *found = true;
      return out;
    }
  }
  // A key captured from another table view gives its value all the same.
  for (tm_col_entry *list : {r->key_cols, r->insert_cols})
    for (tm_col_entry *e = list; e; e = e->next)
      if ((e->flags & (TMC_FOREIGN | TMC_BOUND)) == (TMC_FOREIGN | TMC_BOUND) && e->text && label == e->text) {
        // A same-server key ends the search without a value: found stays false and the second flag
        // tells the caller why. Captured values do not depend on the occurrence, so each row gets
        // the same one.
        if (e->source_kind == TM_SRC_SAME_SERVER) {
          *same_server = true;
          return out;
        }
        *found = true;
        return e->value ? e->value : "";
      }
  return out;
}

}  // namespace fw::tm

extern "C" {

char *sm_i_get_tv_bi_data(const char *field, int occurrence, const char *tv_name) {
  if (!field || !*field) return nullptr;
  const char *v = lookup(field, occurrence, tv_name);
  if (v) return const_cast<char *>(v);
  // Only positive occurrences fall back to the screen. A negative one names a deleted row, which
  // has no current text to show.
  return occurrence > 0 ? current_text(field, occurrence) : nullptr;
}

char *sm_o_get_tv_bi_data(int field, int occurrence, const char *tv_name) {
  // The name is a local string, which is enough because the returned text lies in the result ring
  // and never points into it.
  std::string name = name_of_number(field);
  return sm_i_get_tv_bi_data(name.c_str(), occurrence, tv_name);
}

char *sm_i_get_bi_data(const char *field, int occurrence) { return sm_i_get_tv_bi_data(field, occurrence, nullptr); }

char *sm_o_get_bi_data(int field, int occurrence) { return sm_o_get_tv_bi_data(field, occurrence, nullptr); }

// Reads a reference such as "@bi(total)[+3]", which gives the old value of total at occurrence 3.
// Any departure from the form gives null, the same answer as for a value that does not exist.
char *sm_bi_getval(const char *reference) {
  if (!reference) return nullptr;
  const char *p = skip_white(reference);
  if (std::strncmp(p, "@bi(", 4) != 0 && std::strncmp(p, "@BI(", 4) != 0) return nullptr;
  p = skip_white(p + 4);
  calc_ref ref{};
  const char *err = nullptr;
  const char *start = p;
  // The parser moves p past the reference; if p has not moved, the parentheses held nothing
  // usable.
  if (calc_parse_ref(&ref, &p, 0, 0, CALC_F_BLANK_ENDS, &err) != 0 || p == start) return nullptr;
  p = skip_white(p);
  // The closing parenthesis and the opening bracket must touch: "@bi(total) [3]" is refused, while
  // "@bi(total)[ 3 ]" is accepted.
  if (p[0] != ')' || p[1] != '[') return nullptr;
  p = skip_white(p + 2);
  const char *digits = p;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return nullptr;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (p - digits > 10) return nullptr;
  const int occ = std::atoi(digits);
  p = skip_white(p);
  // Only white space may follow the closing bracket, so an expression such as "@bi(total)[3]+1"
  // gives null instead of a partial result.
  if (*p != ']' || *skip_white(p + 1)) return nullptr;
  if ((ref.naming & CALC_BY_NUMBER) && ref.field_number > 0) return sm_o_get_bi_data(ref.field_number, occ);
  return sm_i_get_bi_data(ref.name, occ);
}

// Binds a live row, hence the refusal of zero and negative occurrences. Without a kept old value
// the row's current text is bound.
const char *tm_bi_bind_by_name(const char *field, int occurrence) {
  if (!state().current || occurrence <= 0) return nullptr;
  if (const char *v = lookup(field, occurrence, nullptr)) return v;
  return current_text(field, occurrence);
}

const char *tm_bi_bind_by_number(int field, int occurrence) {
  return tm_bi_bind_by_name(name_of_number(field).c_str(), occurrence);
}

const char *tm_bi_bind_deleted_by_name(const char *field, int occurrence) {
  if (!state().current) return nullptr;
  // Either sign is accepted: 2 and -2 both read deleted row -2. There is no fallback to the
  // screen, so null means no old value was found.
  return lookup(field, -std::abs(occurrence), nullptr);
}

const char *tm_bi_bind_deleted_by_number(int field, int occurrence) {
  return tm_bi_bind_deleted_by_name(name_of_number(field).c_str(), occurrence);
}

void tm_bi_install_lookups(int on) {
  // The table is static so that its address stays valid after this call returns.
  static const dbm_bi_lookups kLookups = {tm_bi_bind_by_name, tm_bi_bind_by_number, tm_bi_bind_deleted_by_name,
                                          tm_bi_bind_deleted_by_number};
  dbm_set_bi_lookups(on ? &kLookups : nullptr);
}

int sm_tm_old_bi_context(int flag) {
  int was = state().old_bi_context;
  // Any value other than 0 and 1 changes nothing, so a caller can pass -1 just to read the flag.
  if (flag == 0 || flag == 1) state().old_bi_context = flag;
  return was;
}

int sm_tm_set_save_backward(int flag) {
  int was = state().save_backward;
  // Any non-zero value becomes 1. Unlike the context flag above, this one cannot be read without
  // being set.
  state().save_backward = flag ? 1 : 0;
  return was;
}

// Each kind answers with a highest occurrence, not a number of rows: under kind 1, ranges 1-3 and
// 7-9 give 9. The result is -1 without a record and -2 for an unknown kind.
int tm_tv_occ_count(void *tv_object, int kind) {
  tm_tv_info *r = tv_object ? record_of(tv_object) : nullptr;
  if (!r) return -1;
  auto *tv = static_cast<obj_table_view *>(tv_object);
  int n = 0;
  switch (kind) {
    case 1:
      // Without image tracking the fetched ranges are not consulted; the members' present
      // occurrence counts stand in for them.
      if (r->tracking != TM_TRACK_IMAGES) return tm_tv_occ_count(tv_object, 2);
      for (tm_bi_range *g = r->ranges; g; g = g->next) n = std::max(n, g->last);
      return n;
    case 2:
      for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w))
        n = std::max(n, edit_fld_num_occurrences(w));
      return n;
    case 3:
      for (tm_bi_node *i = r->images_first; i; i = i->next)
        if (i->state != TM_BI_DELETED && tm_bi_state(r, i) == TM_BI_CHANGED) n = std::max(n, i->occurrence);
      return n;
    case 4:
      for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w))
        n = std::max(n, fw::tm::max_occurrences(w));
      return n;
    default: return -2;
  }
}

// The result is a set of bits, or negative: -1 without a view or record, -2 for a negative
// occurrence, -3 when a member cannot be read. Test the sign before the bits.
int tm_tv_occ_status(void *tv_object, tm_tv_info *r, int o) {
  if (!tv_object) return -1;
  if (!r) r = record_of(tv_object);
  if (!r) return -1;
  if (o < 0) return -2;
  int bits = 0;
  if (r->tracking == TM_TRACK_IMAGES) {
    for (tm_bi_range *g = r->ranges; g; g = g->next)
      if (o >= g->first && o <= g->last) bits |= TM_OCC_KNOWN;
  } else if (o <= tm_tv_occ_count(tv_object, 2)) {
    bits |= TM_OCC_KNOWN;
  }
  // The row is empty until a member shows otherwise, and the walk stops at the first that does. A
  // view without members therefore reports an empty row.
  bool empty = true;
  for (fld_record *w = tm_tv_first_member(static_cast<obj_table_view *>(tv_object)); w && empty;
       w = tm_next_member(w)) {
    // Under a null edit the null state alone decides, whatever text the widget displays.
    if (fw::tm::has_null_edit(w)) {
      int null = fw::tm::occ_null(w, o);
      if (null < 0) return -3;
      empty = null == 1;
    } else {
      std::string text;
      if (!fw::tm::occ_text(w, o, &text)) return -3;
      empty = text.empty();
    }
  }
  if (empty) bits |= TM_OCC_EMPTY;
  // New rows do not get this bit; only the changed state sets it.
  if (tm_bi_node *i = tm_bi_find(r, o); i && tm_bi_state(r, i) == TM_BI_CHANGED) bits |= TM_OCC_UPDATED;
  return bits;
}

int tm_tv_name_occ_status(const char *tv_name, int o) {
  obj_table_view *tv = tm_find_object(tv_name);
  return tm_tv_occ_status(tv, nullptr, o);
}

}  // extern "C"
