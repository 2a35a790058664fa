// Finding an item of a selection screen by its text, and the table-lookup
// check that opens a screen of allowed values to look for one.
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/tab_decks.h"
#include "executive/executive_state.h"
#include "executive/exe_internal.h"
#include "executive/entry_exit.h"
#include "executive/field_checks.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_store.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "screen/objects.h"

namespace {

constexpr int kOpenChanges = 0x100;  // screen flag the lookup's open may change

bool menu_field(const fld_element *e) { return e->eflags[1] & EF1_MENU_ITEM; }

bool hidden(fld_element *e) {
  return (e->field->tag_bits & FLD_HIDDEN_MASK) || tab_widget_hidden(e->field);
}

}  // namespace

extern "C" {

int itsel_match(int t, int n, int l, const char *item, const char *text) {
  std::string it(item ? item : "", size_t(n > 0 ? n : 0));
  if (l < n) {
    it.resize(size_t(l > 0 ? l : 0));
    while (!it.empty() && it.back() == ' ') it.pop_back();
    n = static_cast<int>(it.size());
  }
  if (n < t) return 0;
  // The text counts as ended by zeros: only the trimmed item equals it.
  const std::string tx(text ? text : "", size_t(t));
  for (int i = 0; i < n; ++i)
    if (it[size_t(i)] != (i < t ? tx[size_t(i)] : '\0')) return 0;
  return 1;
}

int itsel_find_occ(int first, const char *text, char *buffer, int length) {
  scr_record *s = exe_current_screen();
  if (!s || first < 1 || first > static_cast<int>(s->n_elems)) return 0;
  fld_element *e = s->elem_table[first - 1];
  fld_record *f = e->field;
  const int held = f->scroll ? scrl_count_used_of(f->scroll) : f->n_elems;
  const bool template_menu = f->scroll ? (f->scroll->elem_flags[1] & EF1_MENU_ITEM) != 0 : menu_field(e);
  const int t = static_cast<int>(std::strlen(text));
  for (int occ = 1; occ <= held; ++occ) {
    const bool tab_protected = edit_occ_protection_cur(first, occ, EDIT_TPROTECT) != 0;
    if (occ <= f->n_elems) {
      if (tab_protected && !menu_field(&f->elems[occ - 1])) continue;
    } else if (tab_protected && !template_menu) {
      break;
    }
    const int n = sm_o_getfield(buffer, first, occ);
    if (n < 0) continue;
    if (itsel_match(t, n, length, buffer, text)) return occ;
  }
  return 0;
}

int itsel_find(const char *text, int *occurrence, int length) {
  if (occurrence) *occurrence = 0;
  scr_record *s = exe_current_screen();
  if (!s || !text || !*text) return 0;
  const int t = static_cast<int>(std::strlen(text));
  std::string buffer(512, '\0');
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (hidden(e)) continue;
    if (e->field->scroll) {
      if (e != &e->field->elems[0]) continue;  // an array once, at its first element
      if (int occ = itsel_find_occ(e->number, text, buffer.data(), length)) {
        if (occurrence) *occurrence = occ;
        return e->number;
      }
      continue;
    }
    if (!menu_field(e) && edit_occ_protection_cur(e->number, 0, EDIT_TPROTECT)) continue;
    const int n = edit_field_read(buffer.data(), e);
    if (n >= 0 && itsel_match(t, n, length, buffer.c_str(), text)) return e->number;
  }
  return 0;
}

int nav_goto_field_spec(const char *text, int length) {
  int occ = 0;
  const int field = itsel_find(text, &occ, length);
  if (!field) return -1;
  sm_o_gofield(field, occ);
  return 0;
}

int itsel_tablook_check(int field, int occurrence, const char *text, const char *lookup, int length) {
  scr_record *s = exe_current_screen();
  if (!s || !lookup) return -1;
  const std::string value(text ? text : "");
  const uint32_t kept = s->sflags & kOpenChanges;
  fw::exe::State &st = fw::exe::state();
  // Installed functions that run while the lookup screen opens ask about
  // the field being checked through the current event record.
  const grid_func_event event = st.grid_event;
  st.grid_event = grid_func_event{field, 0, occurrence, 0};
  // The lookup screen opens unseen and without linking to the blocks.
  auto &loading = st.ldb.loading;
  ++loading;
  const int nodisp = sm_iset(I_NODISP, 1);
  scr_record *below = exe_top_screen();
  const char *at = lookup;
  int found = 0;
  if (exe_open_at_spec(&at, 0) == 0 && exe_top_screen() != below) {
    int occ = 0;
    found = itsel_find(value.c_str(), &occ, length);
    sm_close_window();
    if (scr_record *now = exe_current_screen()) now->sflags = (now->sflags & ~kOpenChanges) | kept;
  }
  // The open and close may have moved the cursor unseen: the next placement
  // is sent whatever was sent before.
  st.cursor = fw::exe::CursorState{};
  sm_iset(I_NODISP, nodisp);
  --loading;
  st.grid_event = event;
  if (found) return 0;
  sm_o_gofield(field, occurrence);
  sm_fquiet_err(SM_TABLOOK, nullptr);
  return -1;
}

}  // extern "C"
