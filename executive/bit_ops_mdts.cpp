// Shortcuts over the edit bits: clearing the validated mark in every
// addressing form, clearing and testing the modified mark, and the
// screen-wide modified-mark calls.
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

namespace {
// Puts the validated and modified marks of fields behind short calls, each a fixed operation
// passed to the matching bit function, and adds two calls that cover every field of the current
// screen. The clearing one hands each field once to the whole-array form, and the testing one
// walks the element table and stops at the first mark it finds. This helper counts a refused test
// as not modified.
bool modified(int field, int occ) { return sm_o_bitop(field, occ, BIT_TST, N_MDT) == 1; }
}  // namespace

extern "C" {

int sm_novalbit(int n) { return sm_bitop(n, BIT_CLR, N_VALIDED); }
int sm_n_novalbit(const char *name) { return sm_n_bitop(name, BIT_CLR, N_VALIDED); }
int sm_e_novalbit(const char *name, int element) { return sm_e_bitop(name, element, BIT_CLR, N_VALIDED); }
int sm_i_novalbit(const char *name, int occ) { return sm_i_bitop(name, occ, BIT_CLR, N_VALIDED); }
int sm_o_novalbit(int n, int occ) { return sm_o_bitop(n, occ, BIT_CLR, N_VALIDED); }

int edit_mdt_clear(int n) { return sm_bitop(n, BIT_CLR, N_MDT); }
int edit_n_mdt_clear(const char *name) { return sm_n_bitop(name, BIT_CLR, N_MDT); }
int edit_o_mdt_clear(int n, int occ) { return sm_o_bitop(n, occ, BIT_CLR, N_MDT); }
int edit_mdt_test(int n) { return sm_bitop(n, BIT_TST, N_MDT); }
int edit_n_mdt_test(const char *name) { return sm_n_bitop(name, BIT_TST, N_MDT); }
int edit_o_mdt_test(int n, int occ) { return sm_o_bitop(n, occ, BIT_TST, N_MDT); }

// The result is always 0, also without a current screen.
int sm_cl_all_mdts(void) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // Only a field's first element triggers the call, since sm_t_bitop() already covers the whole
    // array.
    if (e && e->field && e == &e->field->elems[0]) sm_t_bitop(e->number, BIT_CLR, N_MDT);
  }
  return 0;
}

// Returns the number of the field element where a modified mark was found, or 0; the occurrence is
// stored only on a hit, and the pointer may be null.
int sm_tst_all_mdts(int *occurrence) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  auto hit = [&](int field, int occ) {
    if (occurrence) *occurrence = occ;
    return field;
  };
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (!e || !e->field) continue;
    fld_record *f = e->field;
    const int index = static_cast<int>(e - f->elems);
    if (!f->scroll) {
      // Without scrolling, each element is its own occurrence, so the third element reports 3.
      if (e->eflags[0] & 0x40) return hit(e->number, index + 1);
      continue;
    }
    const int c = edit_elem_occurrence(e);
    // The first element also answers for the occurrences scrolled off above it. With three
    // elements showing 4 to 6 out of 10, it tests 1 to 3 before its own flags.
    if (index == 0)
      for (int o = 1; o < c; ++o)
        if (modified(e->number, o)) return hit(e->number, o);
    if (e->eflags[0] & 0x40) return hit(e->number, c);
    const int count = scrl_count_used_of(f->scroll);
    // The last element likewise covers what lies below, 7 to 10 in that case.
    if (index == f->n_elems - 1 && c < count && c >= f->scroll->top_occ)
      for (int o = c + 1; o <= count; ++o)
        if (modified(e->number, o)) return hit(e->number, o);
  }
  return 0;
}

}  // extern "C"
