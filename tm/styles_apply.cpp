// Applying TM styles: a widget's class by its DM_MODALITY or its role in
// the table views, saved looks, and the menu items of the menu bars.
#include <cstdio>
#include <cstring>
#include <new>

#include "display/menus.h"
#include "executive/field_arrays.h"
#include "executive/inquire_screen.h"
#include "foundation/hooks/events.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/texts_boxes.h"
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

// Chooses the style of a widget and carries it out on its colours, protection, edits and button
// state, then calls the style's function. tm_styles_save_looks must run first: it records each
// widget's own look in a node on the widget's extension list. Applying a style combines that look
// with the style's masks, so a change of mode starts from the original look and not from what the
// last style left. The class comes from the DM_MODALITY text or, by default, from the widget's
// role in the table views.
constexpr int kNoMemory = 32769;
constexpr int kLookTag = 8;
constexpr int kEntextOption = 37;  // run-time option: ENTEXT

struct LookNode {
  // Must stay the first member, because node pointers are cast to LookNode.
  ext_node node;
  tm_saved_look look;
};

bool nocase_prefix(const char *text, const char *prefix) {
  // Only the text is lowered, so the prefix must be given in lower case. A shorter text fails at
  // its zero byte and is not read further.
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}
bool nocase_eq(const char *a, const char *b) { return nocase_prefix(a, b) && a[std::strlen(b)] == '\0'; }

int field_no(fld_record *f) { return f->elems[0].number; }

// The colour kind of a widget's colour setting (low two bits) and its name.
int colour_kind(fld_record *f, int type, char (&name)[32]) {
  const char *stored = nullptr;
  const int kind = int(fld_widget_color(f, type, &stored) & 3);
  // Only kind 1 carries a name; the others get an empty one.
  std::snprintf(name, sizeof name, "%s", kind == 1 && stored ? stored : "");
  return kind;
}

// Puts one colour setting of the widget back to kind and name, touching it
// only where it differs (a change recomputes the screen's colours).
void restore_colour(fld_record *f, int type, int kind, const char *name) {
  char now_name[32];
  const int now = colour_kind(f, type, now_name);
  const bool fg = type == ED_FG_COLOR;
  const int id = obj_id_get(0, OBJ_FIELD, f);
  if (id <= 0) return;
  // A widget already of kind 1 but with another name skips this step and changes only its name.
  if (now != kind) sm_prop_set_int(id, fg ? PR_FG_COLOR_TYPE : PR_BG_COLOR_TYPE, kind);
  if (kind == 1 && *name && std::strcmp(now_name, name) != 0)
    sm_prop_set_str(id, fg ? PR_FG_COLOR_NAME : PR_BG_COLOR_NAME, name);
}

}  // namespace

extern "C" int tm_style_call(const char *text, scr_record *screen) {
  // The hook hears 1 before the call, 2 with the message text if the call fails, and 3 at the end
  // in either case.
  if (exe_event_hook) exe_event_hook(EXE_EV_TM, 1, const_cast<char *>(text), 0);
  // The widget's screen is made current for the call without a window
  // selection: that would run exit and entry processing (and change the
  // current transaction) in the middle of a TM command.
  scr_record *current = exe_current_screen();
  const bool other = screen && screen != current;
  if (other) scr_make_current(screen);
  int value = 0, is_int = 0;
  const int rc = tm_call_named(text, &value, &is_int);
  if (other) scr_make_current(current);
  if (rc && exe_event_hook) {
    const char *m = sm_msg_get(rc);
    exe_event_hook(EXE_EV_TM, 2, const_cast<char *>(m ? m : ""), 0);
  }
  if (exe_event_hook) exe_event_hook(EXE_EV_TM, 3, const_cast<char *>(text), 0);
  // An error of the call itself wins over the value the function returned.
  return rc ? rc : value;
}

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
    // The table lists elements, so a field is taken at its first one only. A look already saved is
    // kept, since the widget may be wearing a style by now.
    if (&f->elems[0] != e || tm_widget_look(f)) continue;
    auto *n = reinterpret_cast<LookNode *>(ext_new(kLookTag, sizeof(LookNode)));
    if (!n) return kNoMemory;
    tm_saved_look &l = n->look;
    // The protection bits are or-ed in and the edit search stops at a non-zero value, so both must
    // start at zero.
    l = tm_saved_look{};
    l.attr = int(fld_elem_attr(e));
    // The order gives the bit values 1, 2, 4, 8 that styles use: entry and clearing protection are
    // saved as 5. tm_apply_style relies on the same order.
    const int bits[4] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
    for (int b = 0; b < 4; ++b)
      if (sm_bitop(e->number, BIT_TST, bits[b]) == 1) l.protection |= 1 << b;
    // The first edit found wins. Zero is passed over because it stands for no special edit.
    for (int b = N_ALL; b <= N_FCMASK && !l.char_edit; ++b)
      if (b && sm_bitop(e->number, BIT_TST, b) == 1) l.char_edit = b;
    if (!l.char_edit && sm_bitop(e->number, BIT_TST, N_EDMASK) == 1) l.char_edit = N_EDMASK;
    l.required = sm_bitop(e->number, BIT_TST, N_REQD) == 1;
    if (f->widget_type >= WT_LABEL && f->widget_type <= WT_CHECK && f->widget_type != WT_TEXT &&
        f->widget_type != WT_MULTILINE)
      l.inactive = edit_is_inactive(f->screen ? f->screen : s, e->number, 1) == 1;
    l.fg_kind = colour_kind(f, ED_FG_COLOR, l.fg_name);
    l.bg_kind = colour_kind(f, ED_BG_COLOR, l.bg_name);
    // Attached only when complete, so tm_widget_look does not find a half-filled look.
    ext_add(&f->ext, &n->node);
  }
  return 0;
}

int tm_style_role(fld_record *widget) {
  if (!widget) return 0;
  const char *column = nullptr;
  // Links skip both properties; their column stays null, so they cannot become a key.
  if (widget->widget_type != WT_LINK) {
    if (tm_is_yes(tm_prop_text(&widget->ext, DM_VERCOL, 0))) return TM_ROLE_NON_UPDATABLE;
    column = tm_prop_text(&widget->ext, DM_COLUMN, 0);
  }
  for (obj_table_view *tv = tm_first_tv(exe_current_screen()); tv; tv = tm_next_tv(tv))
    for (fld_record *m = tm_tv_first_member(tv); m; m = tm_next_member(m)) {
      if (m != widget) continue;
      // Decided before the key test: a key column of a view that is not updatable is still
      // non-updatable. The first view holding the widget settles the role.
      if (!tm_is_yes(tm_tv_prop(tv, DM_UPDATABLE, 0))) return TM_ROLE_NON_UPDATABLE;
      const int keys = tm_tv_prop_count(tv, DM_PKEY);
      // With key columns order and id, a widget on column id matches at k = 1 and gets the key
      // role.
      for (int k = 0; column && *column && k < keys; ++k) {
        const char *key = tm_tv_prop(tv, DM_PKEY, k);
        if (key && std::strcmp(key, column) == 0) return TM_ROLE_KEY;
      }
      return TM_ROLE_UPDATABLE;
    }
  // A widget in no table view has no role, and tm_role_style then gives no style.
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
  // Without a saved look an all-zero one serves, so whatever the style leaves open is cleared
  // rather than kept.
  if (!L) L = &none;
  const int type = f->widget_type;
  const bool text_kind = type <= WT_MULTILINE, button = type >= WT_PUSH && type <= WT_CHECK,
             list_kind = type >= WT_OPTION && type <= WT_COMBO;
  if (!text_kind && !button && !list_kind) return 0;
  // Occurrence 0 means the whole field, and a word-wrapped field is treated as a whole even when
  // one occurrence is asked for.
  const bool whole = o == 0 || fw::props::field_word_wrapped(f);
  const int n = field_no(f);
  // Set to 1 for the changes below and put back before the button state and the style function,
  // which run under the caller's setting.
  const int entext = sm_option(kEntextOption, 1);
  // 1. Colours: the saved colour settings come back unless the style
  // decides those bits.
  const int a = (L->attr & ~s->colour_mask) | (s->colour_value & s->colour_mask);
  // Testing for any bit is enough for styles from the file, as widen() has completed their groups.
  // Kind 0 drops the widget's own colour setting so that the attribute decides.
  restore_colour(f, ED_BG_COLOR, (s->colour_mask & 0xC700) ? 0 : L->bg_kind, L->bg_name);
  restore_colour(f, ED_FG_COLOR, (s->colour_mask & 0x87) ? 0 : L->fg_kind, L->fg_name);
  if (whole) {
    int occurrences = sm_finquire(n, FD_LUID);
    if (occurrences < 0) occurrences = int(f->n_elems);
    // Clears attributes that earlier calls gave to single occurrences, before every element gets
    // the common one.
    for (int i = 1; i <= occurrences; ++i) sm_o_achg(n, i, 0);
    for (int i = 0; i < int(f->n_elems); ++i) sm_chg_attr(f->elems[i].number, a);
  } else if (s->colour_mask) {
    sm_o_achg(n, o, a);
  }
  if (text_kind || list_kind) {
    // 2. Protection.
    const int p = (L->protection & ~s->protect_mask) | (s->protect_value & s->protect_mask);
    // The saved look fills the bits outside the mask: look 2 under a style with mask and value 5
    // gives 7, which protects entry, tabbing and clearing.
    const int bits[4] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
    // Single occurrences are protected only while this setting is 0. Otherwise protection belongs
    // to the whole field and occurrence 1 alone sets it, so a run over occurrences 3 to 5 leaves
    // it as it is.
    if (!whole && dm_set_tm_protect_elements(-1) == 0) {
      sm_o_bitop(n, o, BIT_CLR, N_ALLPROTECT);
      for (int b = 0; b < 4; ++b)
        if (p & (1 << b)) sm_o_bitop(n, o, BIT_SET, bits[b]);
    } else if (whole || o == 1) {
      sm_t_bitop(n, BIT_CLR, N_ALLPROTECT);
      sm_t_bitop(n, BIT_CLR, N_OPROTECT);
      edit_fld_protect_bits(&f->elems[0], EDIT_PROTECT_ALL, 0);
      if (p) edit_fld_protect_bits(&f->elems[0], p, 1);
    }
  }
  if (text_kind) {
    // 3. Character edit (0 is the plain one, N_ALL); 4. required.
    const int e = (s->char_edit & 0x7FFF) ? (s->char_edit & 0x7FFF) : L->char_edit;
    if (whole) sm_t_bitop(n, BIT_SET, e);
    else sm_o_bitop(n, o, BIT_SET, e);
    // Required comes from the saved look alone; a style has no say in it.
    const int req = L->required != 0 && L->required != 2 ? BIT_SET : BIT_CLR;
    if (o == 0) sm_t_bitop(n, req, N_REQD);
    else sm_o_bitop(n, o, req, N_REQD);
  }
  sm_option(kEntextOption, entext);
  if (button) {
    // 5. Button state, on every occurrence in use or on screen.
    const bool inactive = s->button_state == 2 || (s->button_state == 0 && L->inactive);
    scr_record *screen = f->screen ? f->screen : exe_current_screen();
    if (o) {
      edit_set_selected(screen, n, o, inactive ? 1 : 0);
    } else {
      // Takes the larger count: 10 used with 4 on screen runs to 10, 2 used with 4 on screen runs
      // to 4.
      const int used = sm_num_occurs(n), last = used > int(f->n_elems) ? used : int(f->n_elems);
      for (int i = 1; i <= last; ++i) edit_set_selected(screen, n, i, inactive ? 1 : 0);
    }
  }
  // 6. The style function.
  if (!s->function[0]) return 0;
  char text[160];
  // For function f and style edit in mode 2 on field 7 as a whole the text is f 'edit' 2 7 0.
  // Function and style name have at most 31 characters each, so the buffer holds the longest text.
  std::snprintf(text, sizeof text, "%s '%s' %d %d %d", s->function, s->name, mode, n, o);
  return tm_style_call(text, f->screen);
}

int tm_apply_widget_style(int mode, fld_record *widget, int first, int count) {
  if (!widget) return 0;
  const char *cls = tm_prop_text(&widget->ext, DM_MODALITY, 0);
  tm_style *s;
  if (!cls || !*cls || nocase_eq(cls, "-default-")) {
    s = tm_role_style(mode, widget);
  } else if (nocase_eq(cls, "-none-")) {
    // The widget is left entirely alone, without even its saved look being put back.
    return 0;
  } else {
    s = tm_style_lookup(cls, mode);
    // An unknown class gets a second lookup before the widget is given up.
    if (!s || nocase_prefix(s->name, "-none-")) s = tm_style_lookup("", mode);
  }
  if (!s) return 0;
  // With first at 0 the count is ignored.
  if (first == 0) return tm_apply_style(s, mode, widget, 0);
  int result = 0;
  for (int o = first; o < first + count; ++o) {
    const int r = tm_apply_style(s, mode, widget, o);
    // The first non-zero result is kept, but the remaining occurrences are still styled.
    if (!result) result = r;
  }
  return result;
}

int tm_apply_styles_tv(int mode, void *tv_object, int first, int count) {
  if (!tm_styles_enabled()) return 0;
  int result = 0;
  // The object must be a table view, as the cast checks nothing.
  for (fld_record *m = tm_tv_first_member(static_cast<obj_table_view *>(tv_object)); m; m = tm_next_member(m)) {
    const int r = tm_apply_widget_style(mode, m, first, count);
    if (!result) result = r;
  }
  return result;
}

}  // extern "C"
