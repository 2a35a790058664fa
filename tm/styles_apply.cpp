// Applying TM styles: a widget's class by its DM_MODALITY or its role in
// the table views, saved looks, and the menu items of the menu bars.
#include <cstdio>
#include <cstring>
#include <new>

#include "display/menus.h"
#include "dbms/db_props.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "screen/create.h"
#include "screen/objects.h"
#include "screen/properties/props_field.h"
#include "tm/styles.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

using namespace fw::tm;

namespace {

constexpr int kNoMemory = 32769;
constexpr int kLookTag = 8;
constexpr int kActiveBit = 21;  // set: the button is inactive

struct LookNode {
  ext_node node;
  tm_saved_look look;
};

bool nocase_prefix(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}
bool nocase_eq(const char *a, const char *b) { return nocase_prefix(a, b) && a[std::strlen(b)] == '\0'; }

int field_no(fld_record *f) { return f->elems[0].number; }
bool whole_array_bit(fld_record *f, int op, int bit) {
  for (int i = 0; i < int(f->n_elems); ++i) sm_bitop(f->elems[i].number, op, bit);
  return true;
}

// Calls a style function by name; its result.
int call_style_function(const tm_style *s, const char *text, scr_record *screen) {
  scr_record *prev = screen ? scr_make_current(screen) : nullptr;
  int value = 0, is_int = 0;
  const int rc = tm_call_named(text, &value, &is_int);
  if (screen) scr_make_current(prev);
  (void)s;
  return rc ? rc : value;
}

}  // namespace

extern "C" {

const tm_saved_look *tm_widget_look(fld_record *widget) {
  if (!widget) return nullptr;
  auto *n = reinterpret_cast<LookNode *>(ext_find(&widget->ext, kLookTag));
  return n ? &n->look : nullptr;
}

int tm_styles_save_looks(void) {
  if (!tm_styles_enabled()) return 0;
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    fld_record *f = e->field;
    if (&f->elems[0] != e || tm_widget_look(f)) continue;
    auto *n = reinterpret_cast<LookNode *>(ext_new(kLookTag, sizeof(LookNode)));
    if (!n) return kNoMemory;
    tm_saved_look &l = n->look;
    l = tm_saved_look{};
    l.attr = int(e->attr);
    const int bits[4] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
    for (int b = 0; b < 4; ++b)
      if (sm_bitop(e->number, BIT_TST, bits[b]) == 1) l.protection |= 1 << b;
    for (int b = N_ALL; b <= N_FCMASK && !l.char_edit; ++b)
      if (b && sm_bitop(e->number, BIT_TST, b) == 1) l.char_edit = b;
    if (!l.char_edit && sm_bitop(e->number, BIT_TST, N_EDMASK) == 1) l.char_edit = N_EDMASK;
    l.required = sm_bitop(e->number, BIT_TST, N_REQD) == 1;
    if (f->widget_type >= WT_PUSH && f->widget_type <= WT_CHECK)
      l.inactive = sm_bitop(e->number, BIT_TST, kActiveBit) == 1;
    ext_add(&f->ext, &n->node);
  }
  return 0;
}

int tm_style_role(fld_record *widget) {
  if (!widget) return 0;
  const char *column = nullptr;
  if (widget->widget_type != WT_LINK) {
    if (tm_is_yes(tm_prop_text(&widget->ext, DM_VERCOL, 0))) return TM_ROLE_NON_UPDATABLE;
    column = tm_prop_text(&widget->ext, DM_COLUMN, 0);
  }
  for (obj_table_view *tv = tm_first_tv(exe_current_screen()); tv; tv = tm_next_tv(tv))
    for (fld_record *m = tm_tv_first_member(tv); m; m = tm_next_member(m)) {
      if (m != widget) continue;
      if (!tm_is_yes(tm_tv_prop(tv, DM_UPDATABLE, 0))) return TM_ROLE_NON_UPDATABLE;
      const int keys = tm_tv_prop_count(tv, DM_PKEY);
      for (int k = 0; column && *column && k < keys; ++k) {
        const char *key = tm_tv_prop(tv, DM_PKEY, k);
        if (key && std::strcmp(key, column) == 0) return TM_ROLE_KEY;
      }
      return TM_ROLE_UPDATABLE;
    }
  return 0;
}

tm_style *tm_role_style(int mode, fld_record *widget) {
  switch (tm_style_role(widget)) {
    case TM_ROLE_KEY: return tm_style_lookup("primary_key", mode);
    case TM_ROLE_UPDATABLE: return tm_style_lookup("updatable", mode);
    case TM_ROLE_NON_UPDATABLE: return tm_style_lookup("non_updatable", mode);
    default: return nullptr;
  }
}

int tm_apply_style(tm_style *s, int mode, fld_record *f, int o) {
  if (!s || !f || !f->n_elems) return 0;
  const tm_saved_look none{};
  const tm_saved_look *L = tm_widget_look(f);
  if (!L) L = &none;
  const int type = f->widget_type;
  const bool text_kind = type <= WT_MULTILINE, button = type >= WT_PUSH && type <= WT_CHECK,
             list_kind = type >= WT_OPTION && type <= WT_COMBO;
  if (!text_kind && !button && !list_kind) return 0;
  const bool whole = o == 0 || fw::props::field_word_wrapped(f);
  const int n = field_no(f);
  // 1. Colours.
  const int a = (L->attr & ~s->colour_mask) | (s->colour_value & s->colour_mask);
  if (whole) {
    for (int i = 0; i < int(f->n_elems); ++i) {
      sm_o_achg(n, i + 1, 0);
      sm_chg_attr(f->elems[i].number, a);
    }
  } else if (s->colour_mask) {
    sm_o_achg(n, o, a);
  }
  if (text_kind || list_kind) {
    // 2. Protection.
    const int p = (L->protection & ~s->protect_mask) | (s->protect_value & s->protect_mask);
    const int bits[4] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
    if (!whole && dm_set_tm_protect_elements(-1) == 0) {
      sm_o_bitop(n, o, BIT_CLR, N_ALLPROTECT);
      for (int b = 0; b < 4; ++b)
        if (p & (1 << b)) sm_o_bitop(n, o, BIT_SET, bits[b]);
    } else if (whole || o == 1) {
      whole_array_bit(f, BIT_CLR, N_ALLPROTECT);
      whole_array_bit(f, BIT_CLR, N_OPROTECT);
      for (int b = 0; b < 4; ++b) whole_array_bit(f, (p & (1 << b)) ? BIT_SET : BIT_CLR, bits[b]);
    }
  }
  if (text_kind) {
    // 3. Character edit; 4. required.
    const int e = (s->char_edit & 0x7FFF) ? (s->char_edit & 0x7FFF) : L->char_edit;
    if (e) {
      if (whole) whole_array_bit(f, BIT_SET, e);
      else sm_o_bitop(n, o, BIT_SET, e);
    }
    const int req = L->required != 0 && L->required != 2 ? BIT_SET : BIT_CLR;
    if (o == 0) whole_array_bit(f, req, N_REQD);
    else sm_o_bitop(n, o, req, N_REQD);
  }
  if (button) {
    // 5. Button state.
    const bool inactive = s->button_state == 2 || (s->button_state == 0 && L->inactive);
    const int op = inactive ? BIT_SET : BIT_CLR;
    if (o) sm_o_bitop(n, o, op, kActiveBit);
    else whole_array_bit(f, op, kActiveBit);
  }
  // 6. The style function.
  if (!s->function[0]) return 0;
  char text[160];
  std::snprintf(text, sizeof text, "%s '%s' %d %d %d", s->function, s->name, mode, n, o);
  return call_style_function(s, text, f->screen);
}

int tm_apply_widget_style(int mode, fld_record *widget, int first, int count) {
  if (!widget) return 0;
  const char *cls = tm_prop_text(&widget->ext, DM_MODALITY, 0);
  tm_style *s;
  if (!cls || !*cls || nocase_eq(cls, "-default-")) {
    s = tm_role_style(mode, widget);
  } else if (nocase_eq(cls, "-none-")) {
    return 0;
  } else {
    s = tm_style_lookup(cls, mode);
    if (!s || nocase_prefix(s->name, "-none-")) s = tm_style_lookup("", mode);
  }
  if (!s) return 0;
  if (first == 0) return tm_apply_style(s, mode, widget, 0);
  int result = 0;
  for (int o = first; o < first + count; ++o) {
    const int r = tm_apply_style(s, mode, widget, o);
    if (!result) result = r;
  }
  return result;
}

int tm_apply_styles_tv(int mode, void *tv_object, int first, int count) {
  if (!tm_styles_enabled()) return 0;
  int result = 0;
  for (fld_record *m = tm_tv_first_member(static_cast<obj_table_view *>(tv_object)); m; m = tm_next_member(m)) {
    const int r = tm_apply_widget_style(mode, m, first, count);
    if (!result) result = r;
  }
  return result;
}

}  // extern "C"
