// Mouse support in the input loop: what lies under the mouse, and what a
// click or double click does there (fields, buttons, yes/no fields, option
// menus, list selections, window frames, help mode).
#include <algorithm>
#include <cstring>
#include <string>

#include "display/menus.h"
#include "display/display.h"
#include "display/grid_cells.h"
#include "display/grid_mouse.h"
#include "display/grids.h"
#include "display/indicators.h"
#include "display/scales.h"
#include "display/tab_decks.h"
#include "display/window_geometry.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/mouse.h"
#include "executive/mouse_internal.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/window_size.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"

using fw::exe::MouseState;

namespace fw::exe {

namespace {

// Whether a click may put the cursor on an element: hidden widgets, labels
// and blobs never; in menu mode only menu items and widgets that act on keys.
bool click_can_enter(const fld_element *e, bool menu) {
  if (!e) return false;
  const fld_record *f = e->field;
  if (f->tag_bits & FLD_HIDDEN_MASK) return false;
  if (f->widget_type == WT_LABEL || f->widget_type == WT_BLOB) return false;
  if (menu)
    return (f->widget_type == WT_DATA && (e->eflags[1] & EF1_MENU_ITEM)) || f->widget_type == WT_PUSH ||
           f->widget_type == WT_LIST;
  return true;
}

constexpr int kDoubleClickCtrl = 101;              // edit holding a double-click control string
constexpr uint32_t kAllowInactiveMdbl = 1u << 7;   // behaviour flag word
constexpr uint8_t kSystemMenuBox = 0x10;           // sflags2: the window has a system-menu box
constexpr uint8_t kBorder = 0x80;                  // sflags2: the window is framed
constexpr int kSoftKeyString = 50;                 // video string: the soft-key labels' layout

MouseState &ms() { return state().mouse; }

bool in_group(const fld_record *f) { return ext_find(const_cast<ext_node **>(&f->ext), EXT_GROUP_LINK) != nullptr; }

// The checklist mark's width when the field's group shows one (group flag
// 0x04 with edit 55, data byte 2 the width); 0 otherwise.
int mark_width(const fld_record *f) {
  auto *link = reinterpret_cast<const fld_group_link *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_GROUP_LINK));
  const grp_record *g = link ? link->group : nullptr;
  if (!g || !(g->gflags & GF_MARKS)) return 0;
  int len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node **>(&g->ext), ED_MARK_CHAR, &len);
  return d && len >= 3 ? d[2] : d && len > 0 ? 1 : 0;
}

// The hit type of one element for a cell in screen coordinates; -1 when the
// cell does not touch it.
int hit_of(const scr_record *s, const fld_element *e, int row, int col) {
  const fld_record *f = e->field;
  const int len = f->length;
  const bool first = e == &f->elems[0], last = e == &f->elems[f->n_elems - 1];
  const bool shown = !(s->sflags & SF_NOT_SHOWN);
  if (row == e->row) {
    if (col >= e->col && col < e->col + len) {
      if (f->widget_type == WT_OPTION && shown) return HIT_DROP_DOWN;
      return HIT_DATA;
    }
    if ((f->widget_type == WT_OPTION || f->widget_type == WT_COMBO) && col == e->col + len) return HIT_DROP_DOWN;
    if (f->widget_type == WT_DATA) {
      const int w = mark_width(f);
      if (w && col == e->col - w) return HIT_MARK;
    }
    const display::ScrollState scroll = display::scroll_state(f);
    if (scroll.scrolls && scroll.bar && col == e->col + len) return HIT_SCROLL_BAR;
    const display::ShiftState shift = display::shift_state(f);
    if (shift.shifts && !shift.bar) {
      const uint8_t b = display::shift_element_byte(e);
      if (col == e->col - 1 && (b & display::IND_LEFT_CELL)) return HIT_SHIFT_LEFT;
      if (col == e->col + len && (b & display::IND_RIGHT_CELL)) return HIT_SHIFT_RIGHT;
    }
    return -1;
  }
  if (col < e->col || col >= e->col + len) return -1;
  const display::ScrollState scroll = display::scroll_state(f);
  const uint8_t b = scroll.scrolls && !scroll.bar ? display::scroll_column_byte(f, col - e->col) : 0;
  if (row == e->row - 1 && first && (b & display::IND_LEFT_CELL)) return HIT_SCROLL_UP;
  if (row == e->row + 1 && last) {
    if (b & display::IND_RIGHT_CELL) return HIT_SCROLL_DOWN;
    if (display::shift_state(f).bar) return HIT_SHIFT_BAR;
  }
  return -1;
}

}  // namespace

int mouse_display_rows() {
  if (pi_notify_hook) return exe_display_lines();
  // The usable lines, the status line and, while shown, the soft-key line.
  const char *soft = video_string(kSoftKeyString);
  const bool labels = soft && std::strlen(soft) >= 3 && (static_cast<unsigned char>(soft[2]) & 2);
  const int n = sm_inquire(I_MXLINES);
  return std::max(n, exe_display_lines() + (labels ? 2 : 1));
}

scr_record *mouse_window_at(int row, int col) {
  for (scr_record *w = exe_top_screen(); w; w = w->next) {
    if (w->sflags & SF_NOT_SHOWN) continue;
    const disp_win_geom g = display::window_geom(w);
    if (row >= display::screen_top(g) && row <= display::screen_bottom(g) && col >= display::screen_left(g) &&
        col <= display::screen_right(g))
      return w;
  }
  return nullptr;
}

fld_element *mouse_element_at(scr_record *s, int row, int col, int *hit) {
  if (hit) *hit = -1;
  if (!s) return nullptr;
  const disp_win_geom g = display::window_geom(s);
  int r = row - g.org_row;
  const int c = col - g.org_col;
  // A click on the frame's top or bottom row counts as one on the first or last row.
  if (g.border && !pi_notify_hook) {
    if (r == g.first_row) r = g.first_row + 1;
    else if (r == g.last_row) r = g.last_row - 1;
  }
  const bool shown = !(s->sflags & SF_NOT_SHOWN);
  fld_element *found = nullptr;
  int found_hit = -1;
  // The elements of the current field are tested last and win.
  const fld_record *current = s->cur_elem ? s->cur_elem->field : nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      fld_element *e = s->elem_table[i];
      if ((e->field == current) != (pass == 1)) continue;
      if (shown && ((e->field->tag_bits & FLD_HIDDEN_MASK) || tab_widget_hidden(e->field))) continue;
      // A grid member is hit on its own row only, its column through the
      // grid's column mapping (its frame carries the grid's own bars).
      const bool member = !pi_notify_hook && grid_of_member(e->field);
      const int h = member ? (r == e->row && grid_column_offset(e, c) >= 0 ? HIT_DATA : -1) : hit_of(s, e, r, c);
      if (h < 0) continue;
      if (pass == 1) {
        if (hit) *hit = h;
        return e;
      }
      found = e;
      found_hit = h;
    }
  }
  if (hit) *hit = found_hit;
  return found;
}

namespace {

// ---- anchored list selections ----

bool list_pending() { return ms().list_field && ms().list_mode; }

void list_forget() {
  MouseState &m = ms();
  m.list_field = nullptr;
  m.list_mode = 0;
}

void list_repaint() {
  if (MouseState &m = ms(); m.list_field)
    for (int i = 0; i < m.list_field->n_elems; ++i) disp_mark_element(&m.list_field->elems[i]);
}

bool occurrence_enterable(fld_record *f, int occurrence) {
  int occ = occurrence;
  const int n = edit_elem_for_occ(f->elems[0].number, &occ);
  if (!n) return false;
  scr_record *s = exe_current_screen();
  return click_can_enter(s->elem_table[n - 1], (s->sflags & SF_MENU) != 0) &&
         !(occurrence_protection(n, occurrence) & PROT_ENTRY);
}

// Applies the pending range: only occurrences whose state changes, from the
// highest down, the current one last.
bool list_apply() {
  MouseState &m = ms();
  fld_record *f = m.list_field;
  scr_record *s = exe_current_screen();
  const int field = f->elems[0].number;
  const int lo = std::min(m.list_start, m.list_last), hi = std::max(m.list_start, m.list_last);
  const int current = edit_elem_occurrence(s->cur_elem);
  const int count = sm_max_occur(field);
  const int32_t serial = s->serial;
  bool complete = true;
  auto wanted = [&](int occ, bool selected) {
    const bool in = occ >= lo && occ <= hi;
    switch (m.list_mode) {
      case 1: return in;
      case 2: return in || selected;
      case 3: return selected && !in;
      default: return selected;
    }
  };
  auto change = [&](int occ, int reason) -> bool {
    const bool selected = edit_is_item_selected(field, occ) == 1;
    if (wanted(occ, selected) == selected) return true;
    if (!occurrence_enterable(f, occ)) {
      complete = false;
      return true;
    }
    sm_o_bitop(field, occ, BIT_TOGL, N_SELECTED);
    if (reason && val_fld_occ(field, occ, reason) < 0) {
      scr_record *now = exe_current_screen();
      if (!now || now->serial != serial) return false;
    }
    return true;
  };
  for (int occ = count; occ >= 1; --occ) {
    if (occ == current) continue;
    if (!change(occ, int(K_EXTEND) + K_OTHER)) return false;
  }
  if (!change(current, pi_notify_hook ? int(K_EXTEND_LAST) + K_OTHER : 0)) return false;
  if (complete) {
    f->editor_word = m.list_start;
    f->editor_state[0] = static_cast<uint8_t>(m.list_mode_bit);
  }
  return true;
}

}  // namespace

}  // namespace fw::exe

using namespace fw::exe;

extern "C" {

int inp_list_select(int flags) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  MouseState &m = ms();
  fld_element *e = s->cur_elem;
  fld_record *f = e->field;
  const int field = f->elems[0].number;
  const int occ = edit_elem_occurrence(e);
  if (edit_select_mode(f) == 1) {
    // A single-selection list takes the one occurrence.
    if (occurrence_enterable(f, occ) && edit_is_item_selected(field, occ) != 1) edit_select_toggle(field, occ);
    list_forget();
    return 0;
  }
  if (flags & 1) {
    m.list_field = f;
    m.list_serial = s->serial;
    m.list_anchor = m.list_last = occ;
  }
  // An anchor on another field or screen is stale.
  if (m.list_field && (m.list_field != f || m.list_serial != s->serial)) list_forget();
  if (!m.list_field) return -1;
  m.list_last = occ;
  if (flags & 0x10) {
    m.list_start = occ;
    m.list_mode = 1;
    m.list_mode_bit = 0;
  }
  if (flags & 0x20) {
    m.list_start = occ;
    m.list_mode = edit_is_item_selected(field, occ) == 1 ? 3 : 2;
    m.list_mode_bit = 0x40;
  }
  if (flags & 0x40) {
    m.list_start = f->editor_word > 0 ? f->editor_word : 1;
    m.list_mode_bit = f->editor_state[0] & 0x40;
    m.list_mode = m.list_mode_bit ? (edit_is_item_selected(field, m.list_start) == 1 ? 2 : 3) : 1;
  }
  if (flags & 4) list_repaint();
  if (flags & 2) {
    bool ok = true;
    if (m.list_mode) {
      scr_record *was = exe_current_screen();
      exe_set_current_screen(m.list_field->screen);
      ok = list_apply();
      if (ok && exe_window_alive(was->serial)) exe_set_current_screen(was);
    }
    list_forget();
    return ok ? 0 : -1;
  }
  return 0;
}

int inp_item_shown_selected(fld_element *e, int occurrence) {
  if (!e) return 0;
  MouseState &m = ms();
  fld_record *f = e->field;
  const bool stored = e->eflags[2] & EF2_SELECTED;
  if (!list_pending() || !f->screen || f->screen->serial != m.list_serial) return stored;
  if (m.list_mode == 4) {
    const bool same_group = in_group(f) && in_group(m.list_field) &&
                            reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK))->group ==
                                reinterpret_cast<fld_group_link *>(ext_find(&m.list_field->ext, EXT_GROUP_LINK))->group;
    if (f != m.list_field && !same_group) return stored;
    return f == m.list_field && occurrence == m.list_last;
  }
  if (f != m.list_field) return stored;
  const int lo = std::min(m.list_start, m.list_last), hi = std::max(m.list_start, m.list_last);
  const bool in = occurrence >= lo && occurrence <= hi;
  switch (m.list_mode) {
    case 1: return in;
    case 2: return in || stored;
    case 3: return stored && !in;
    default: return stored;
  }
}

}  // extern "C"

namespace fw::exe {

namespace {

bool new_press() { return ms().pressed[0] || ms().pressed[1]; }
bool button_down() { return ms().down[0] || ms().down[1]; }

// A click on a tab puts the cursor there (which raises its card); a card
// newly shown takes the cursor on to its first field, unless it came from
// a tab of the same deck or from the card itself.
void card_click(scr_record *s, fld_element *e) {
  constexpr int kOnCardFlags = 0x500;  // only widgets on the card, in tab order
  fld_element *before = s->cur_elem;
  tab_card *c = tab_card_node(e->field);
  const bool was_top = tab_card_is_top(e->field);
  sm_gofield(e->number);
  if (was_top || !c || !c->deck || exe_current_screen() != s) return;
  if (tab_fire_visibility_events(K_OTHER) != 0 || tab_enter_cards(c, K_OTHER) != 0) return;
  tab_card *from = before ? tab_card_node(before->field) : nullptr;
  if ((from && from->deck == c->deck) || (before && tab_widget_on_card(c, before))) return;
  const int next = nav_next_after(e->number - 1, kOnCardFlags | ((s->sflags & SF_MENU) ? NAV_MENU : 0));
  if (next >= 0 && next != e->number - 1) sm_gofield(next + 1);
}

// A click along a scale: on the thumb nothing; a press on an end cell
// steps by one; a press elsewhere, or a held button on an end, pages
// towards the click; a held button inside sets the value there.
int scale_click(fld_element *e, int row, int offset) {
  fld_record *f = e->field;
  const bool vertical = f->widget_type == WT_VSCALE;
  const int n = scale_track_length(f);
  const int pos = vertical ? e->row + n - 1 - row : offset;  // a vertical scale counts from its bottom
  int thumb = scale_thumb_position(e);
  if (vertical) thumb = n - 1 - thumb;
  if (pos < 0 || pos >= n || pos == thumb) return 0;
  const bool end = pos == 0 || pos == n - 1;
  if (ms().pressed[0] && end)
    return vertical ? (pos == 0 ? KEY_DARR : KEY_UARR) : (pos == 0 ? KEY_LARR : KEY_RARR);
  if (new_press() || end)
    return pos < thumb ? (vertical ? KEY_SPGU : KEY_LSHF) : (vertical ? KEY_SPGD : KEY_RSHF);
  scale_set_value(e, scale_value_at(f, pos));
  return 0;
}
bool released() { return ms().released[0] || ms().released[1]; }

bool has_mnemonic(const fld_record *f) {
  int len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node **>(&f->ext), ED_MNEMONIC, &len);
  return d && len > 0 && d[0] != 255;
}

bool menu_in_progress() { return menu_driver_mode() != -1; }

bool same_field_still(fld_element *e) {
  return !pi_notify_hook || pi_notify_hook(PI_N_MOUSE_SAME_FIELD, 0, e) != 0;
}

// A release on the field that is entered: the key the click stands for.
int release_on_entered(scr_record *s, fld_element *e) {
  if (!same_field_still(e)) return 0;
  fld_record *f = e->field;
  switch (f->widget_type) {
    case WT_DATA: return !menu_in_progress() || has_mnemonic(f) ? KEY_ACTIVATE : 0;
    case WT_PUSH: case WT_TOGGLE: case WT_RADIO: case WT_CHECK: case WT_ACTIVEX: return KEY_ACTIVATE;
    case WT_LIST:
      if (pi_notify_hook) {
        // The list control made the selection and the layer has handed it
        // over (its list-select packet comes before this release): the
        // clicked item is only validated, as the core's own range would
        // validate its current item.
        if (edit_select_mode(f) >= 0) {
          const int occ = edit_elem_occurrence(e);
          val_fld_occ(e->number, occ, edit_select_mode(f) == 2 ? int(K_EXTEND_LAST) + K_OTHER : int(K_OTHER));
        }
        return 0;
      }
      if (edit_select_mode(f) == 2) {
        inp_list_select(2);
      } else if (edit_select_mode(f) == 1) {
        const int occ = edit_elem_occurrence(e);
        if (edit_is_item_selected(f->elems[0].number, occ) != 1) edit_select_toggle(f->elems[0].number, occ);
        val_fld_occ(e->number, occ, K_OTHER);
      }
      return 0;
    case WT_BLOB: return KEY_NL;
    default: return 0;
  }
  (void)s;
}

// The yes/no letter a click types: the other one of what the field holds.
int yes_no_click(fld_element *e) {
  const int len = e->field->length;
  const char at = e->text ? e->text[(e->eflags[2] & EF2_RIGHT) ? len - 1 : 0] : ' ';
  const char *yes = msg_yes_letters(), *no = msg_no_letters();
  const bool is_yes = at != '\0' && (at == yes[0] || at == yes[1]);
  const int letter = static_cast<unsigned char>(is_yes ? no[0] : yes[0]);
  if (key_insert_mode()) {
    sm_ungetkey(letter);
    return KEY_DELE;
  }
  return letter;
}

// The field click: moves the cursor to the clicked field and offset, and
// gives the key a click stands for (0 none).
// Follows the mouse while button 1 or 2 stays down: `step` gets the mouse
// cell relative to the window after each mouse event; other keys read
// meanwhile are dropped.
template <class Step>
void follow_mouse(scr_record *s, Step step) {
  MouseState &m = ms();
  while (m.down[0] || m.down[1]) {
    const disp_win_geom g = display::window_geom(s);
    step(m.row - g.org_row, m.col - g.org_col);
    while (sm_getkey() != KEY_MOUS) {
    }
  }
}

// The vertical scroll bar beside an array's elements, one cell per element:
// its end cells scroll by one, the track around the thumb by a page, and
// the thumb follows the mouse.
void scroll_bar_click(scr_record *s, fld_element *e) {
  fld_record *f = e->field;
  fld_scroll_info *sc = f->scroll;
  if (!sc) return;
  const int n = static_cast<int>(f->n_elems), k = static_cast<int>(e - f->elems);
  const int number = f->elems[0].number;
  if (k == 0 || k == n - 1) {
    sm_rscroll(number, k == 0 ? -1 : 1);
    return;
  }
  const int bar = n - 3;
  const int thumb = sc->scale_pos == display::IND_NO_POSITION ? -1 : sc->scale_pos + 1;
  if (k != thumb) {
    if (bar > 0) sm_rscroll(number, k < thumb ? -bar : bar);
    return;
  }
  if (bar < 1) return;
  fld_scroll_info *cur = s->cur_elem ? s->cur_elem->field->scroll : nullptr;
  const int before = cur ? cur->top_occ : 0;
  follow_mouse(s, [&](int row, int col) {
    if (col != e->col + f->length) return;
    for (int i = 0; i < n; ++i) {
      if (f->elems[i].row != row) continue;
      const int p = std::clamp(i - 1, 0, bar);
      const int held = std::max(sm_num_occurs(number), n);
      scrl_set_top(number, (p * (held - n) + bar / 2) / bar + 1, -1);
      break;
    }
  });
  if (cur && s->cur_elem && s->cur_elem->field->scroll == cur && cur->top_occ != before)
    nav_scroll_refit(cur->top_occ > before ? 1 : 0);
}

// The horizontal shift bar on the row below a field: its end cells shift
// by one, anywhere else the field follows the mouse.
void shift_bar_click(scr_record *, fld_element *e) {
  fld_record *f = e->field;
  fld_shift_info *sh = edit_shift_rec(f);
  if (!sh) return;
  MouseState &m = ms();
  const disp_win_geom g = display::window_geom(f->screen);
  const int h = m.col - g.org_col - e->col, len = f->length;
  const int number = e->number;
  if (h == 0 || h == len - 1) {
    sm_oshift(number, h == 0 ? -1 : 1);
    return;
  }
  const int bar = len - 3;
  if (bar < 1) return;
  const fld_element *last = &f->elems[f->n_elems - 1];
  follow_mouse(f->screen, [&](int row, int col) {
    if (row != last->row + 1 || col < e->col || col >= e->col + len) return;
    const int p = std::clamp(col - e->col - 1, 0, bar);
    const int to = (p * (sh->max_length - len) + bar / 2) / bar;
    if (to != sh->offset) sm_oshift(number, to - sh->offset);
  });
}

int field_click(scr_record *s, fld_element *e) {
  MouseState &m = ms();
  // A click below a word-wrapped text lands on its last line.
  if ((e->eflags[1] & EF1_WORD_WRAP) && wrap_context_of(e->field))
    while (e != &e->field->elems[0] && !wrap_line_exists(e, 0, 0)) --e;
  if (released() && s->cur_elem_no == e->number) return release_on_entered(s, e);
  if (!button_down()) return 0;
  const disp_win_geom g = display::window_geom(s);
  const int offset = m.col - g.org_col - e->col;
  if (s->sflags & SF_NOT_SHOWN) {
    if (new_press()) sm_off_gofield(e->number, offset);
    else {
      s->cursor_row = static_cast<uint8_t>(m.row - g.org_row);
      s->cursor_col = static_cast<uint8_t>(m.col - g.org_col);
    }
    return 0;
  }
  fld_record *f = e->field;
  const bool entered = s->cur_elem_no == e->number;
  if (!entered) {
    if (!new_press() && !same_field_still(e)) return 0;
    const int32_t serial = s->serial;
    // The field (and a group being left) is left as a key would leave it.
    if (grp_exit_toward(K_OTHER, sm_option(OPT_IN_VALID, RT_OPTION_QUERY) ? 1 : 0, e)) return 0;
    if (exe_current_screen() != s || s->serial != serial) return 0;
    if (!click_can_enter(e, (s->sflags & SF_MENU) != 0)) return 0;
    if (f->widget_type == WT_TAB_CARD) {
      card_click(s, e);
      return 0;
    }
  }
  const bool empty = !e->text || std::string(e->text).find_first_not_of(' ') == std::string::npos;
  if ((e->eflags[0] & EF0_SELECT_ON_ENTRY) && s->cur_elem != e && empty &&
      !(prop_compat_flags() & APP_CLICK_SELECT_ON_ENTRY))
    sm_gofield(e->number);
  else
    sm_off_gofield(e->number, offset);
  edit_entry_select_off();
  if (s->sflags & SF_MENU) return 0;
  if ((e->eflags[0] & EF0_FILTER) == PV_YES_NO && !in_group(f) && new_press())
    return entered ? yes_no_click(e) : KEY_MOUS_CONTINUE;
  if (f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE) {
    if (pi_notify_hook) return 0;
    return entered ? scale_click(e, m.row - g.org_row, offset) : KEY_MOUS_CONTINUE;
  }
  // The anchored range is the character display's: with a presentation
  // driver the list control keeps its own selection (Shift and Ctrl
  // included) and reports it.
  if (f->widget_type == WT_LIST && edit_select_mode(f) >= 0 && m.down[0] && !pi_notify_hook) {
    if (m.pressed[0]) {
      inp_list_select(1 | (edit_select_mode(f) == 2 ? 0x10 : 0) | 4);
      if (edit_select_mode(f) == 1) {
        m.list_field = f;
        m.list_serial = s->serial;
        m.list_mode = 4;
        m.list_last = edit_elem_occurrence(e);
      }
    } else if (list_pending() && m.list_field == f) {
      m.list_last = edit_elem_occurrence(e);
      list_repaint();
    }
  }
  return 0;
}

// A press on a window's frame: the system-menu box opens the system menu.
int frame_click(scr_record *s) {
  MouseState &m = ms();
  if (pi_notify_hook || !(s->sflags2 & kBorder) || !m.pressed[0]) return 0;
  const disp_win_geom g = display::window_geom(s);
  const int r = m.row - display::screen_top(g), c = m.col - display::screen_left(g);
  const int right = display::screen_right(g) - display::screen_left(g);
  if (r == 0 && (s->sflags2 & kSystemMenuBox) && c >= 1 && c <= 3) {
    m.pressed[0] = false;
    inp_system_menu();
    return 1;
  }
  // A press elsewhere on the frame drags it: the top border moves the
  // window, the bottom right corner resizes it, the bottom and right
  // borders scroll its contents.
  const int bottom = display::screen_bottom(g) - display::screen_top(g);
  int mode = -1;
  if (r == 0) mode = 0;
  else if (r == bottom && c == right) mode = 1;
  else if (r == bottom) mode = 3;
  else if (c == right) mode = 4;
  if (mode < 0) return 0;
  exe_winsize_mode(mode, 1, nullptr);
  return 1;
}

}  // namespace

int mouse_act(int *key) {
  MouseState &m = ms();
  scr_record *s = exe_current_screen();
  if (list_pending()) {
    if (!s || s->serial != m.list_serial || !s->cur_elem || s->cur_elem->field != m.list_field) {
      list_forget();
    } else if (!m.down[0] && !m.released[0]) {
      list_repaint();
      list_forget();
    }
  }
  if (list_pending()) {
    if (*key == KEY_EXIT) {
      m.list_mode = 0;
      list_repaint();
    }
    if (*key != KEY_MOUS) return 1;
  }
  if (*key == KEY_MDBL) {
    fld_element *e = m.element;
    if (!e || !s || !m.screen) return 0;
    bool reachable = m.screen == s;
    for (scr_record *w = s; !reachable && w && (w->sflags & SF_SIBLING); w = w->next)
      reachable = w->next == m.screen;
    if (!reachable) return 0;
    const int occ = edit_elem_occurrence(e);
    if (sm_o_bitop(e->number, occ, BIT_TST, N_TPROTECT) == 1 && !(prop_behaviour_flags() & kAllowInactiveMdbl))
      return 0;
    if (pi_notify_hook && s->cur_elem_no && s->cur_elem && s->cur_elem->field == e->field)
      sm_off_gofield(e->number, m.col - display::window_geom(m.screen).org_col - e->col);
    inp_mouse_callback(MS_RESET, nullptr);
    switch (e->field->widget_type) {
      case WT_LABEL: case WT_TEXT: case WT_MULTILINE: case WT_LIST: case WT_COMBO: case WT_BLOB: case WT_ACTIVEX:
        break;
      default: return 0;
    }
    if (bridge_event_hook && bridge_event_hook(BRIDGE_EV_DOUBLE_CLICK, e, reinterpret_cast<void *>(intptr_t(occ)))) {
      *key = 0;
      return 2;
    }
    int len = 0;
    const uint8_t *d = ext_edit_data(&e->field->ext, kDoubleClickCtrl, &len);
    std::string text = d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
    text.resize(std::strlen(text.c_str()));
    if (exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_EXECUTIVE))
      hook(EXE_OP_JCTL, text.empty() ? nullptr : const_cast<char *>(text.c_str()));
    *key = KEY_JCTL;
    return 2;
  }
  if (*key != KEY_MOUS) return 3;
  if (!(m.down[0] || m.down[1] || m.released[0] || m.released[1])) return 0;
  if (m.help) {
    if (m.down[0] || m.down[1]) return 1;
    const bool here = m.screen == s;
    mouse_help(false);
    if (here) sm_ungetkey(KEY_CSHLP);
    return 1;
  }
  fld_element *e = m.element;
  int hit = m.hit;
  if (list_pending()) {
    if (m.list_mode == 0 && !m.released[0]) return 0;
    if (m.released[0] && (!e || e->field != m.list_field || m.list_mode == 0)) {
      // The release counts on the element that shows the range's last occurrence.
      fld_record *f = m.list_field;
      int occ = m.list_last;
      const int n = edit_elem_for_occ(f->elems[0].number, &occ);
      e = n ? s->elem_table[n - 1] : &f->elems[f->n_elems - 1];
      hit = HIT_DATA;
    }
  }
  if (s && m.screen == s && e) {
    if (hit == HIT_DATA || hit == HIT_MARK) {
      const int k = field_click(s, e);
      if (!k) return 0;
      *key = k;
      return 2;
    }
    if (!new_press()) return 0;
    switch (hit) {
      case HIT_DROP_DOWN: {
        if (!click_can_enter(e, (s->sflags & SF_MENU) != 0)) return 0;
        if (s->cur_elem_no != e->number) {
          if (grp_exit_toward(K_OTHER, sm_option(OPT_IN_VALID, RT_OPTION_QUERY) ? 1 : 0, e)) return 0;
          sm_gofield(e->number);
        }
        if (!m.pressed[0]) return 0;
        *key = KEY_OPTDN;
        return 2;
      }
      // The indicators scroll by the array's increment or shift by the
      // field's.
      case HIT_SCROLL_UP: case HIT_SCROLL_DOWN: {
        const int incr = e->field->scroll ? e->field->scroll->incr : 0;
        sm_rscroll(e->number, hit == HIT_SCROLL_UP ? -incr : incr);
        return 0;
      }
      case HIT_SHIFT_LEFT: edit_shift_step_elem(e, KEY_RSHF); return 0;
      case HIT_SHIFT_RIGHT: edit_shift_step_elem(e, KEY_LSHF); return 0;
      case HIT_SCROLL_BAR: scroll_bar_click(s, e); return 0;
      case HIT_SHIFT_BAR: shift_bar_click(s, e); return 0;
      default: return 0;
    }
  }
  if (s && m.screen == s) {
    // A grid's frame carries its scroll bars and column headers.
    if (!grid_mouse_click()) return 0;
    return frame_click(s);
  }
  if (m.screen && m.screen != s && (m.down[0] || m.down[1])) {
    if (s && (s->sflags & SF_SYSMENU_WIN)) {
      if (!new_press()) return 0;
      *key = KEY_EXIT;
      return 2;
    }
    // The clicked window comes forward; a press on a list in it goes on
    // with the list selection.
    if (disp_raise_window_at_mouse(m.row, m.col) != 0 || exe_current_screen() != m.screen) return 0;
    fld_element *clicked = m.element;
    if (clicked && m.hit == HIT_DATA && new_press() && clicked->field->widget_type == WT_LIST &&
        edit_select_mode(clicked->field) >= 0) {
      if (const int k = field_click(m.screen, clicked)) {
        *key = k;
        return 2;
      }
    }
  }
  return 0;
}

}  // namespace fw::exe
