// Position synchronisation: brings the entered element, occurrence and group
// of the current screen in step with the cursor by running exit and entry
// processing, and chooses the widget key handler for the field entered.
#include <cstring>
#include <string>

#include "display/grids.h"
#include "display/display.h"
#include "display/tab_decks.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/field_props.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/window_stack.h"
#include "executive/key_state.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace fw::exe {

namespace {

// The same sflags bit that inp_sync_position sets and clears as the literal 0x800, so the two must
// change together.
constexpr uint32_t kCursorOff = 0x800;

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

// The position under the cursor, in the numbers that cur_elem_no, cur_occ and cur_group_no use for
// the position already entered. Zero stands for none, and comparing the two sides tells which
// exits and entries are due.
struct Context {
  int element = 0, occurrence = 0, group = 0;
};

Context context_of(scr_record *s) {
  Context c;
  if (s->cur_elem) {
    c.element = s->cur_elem->number;
    c.occurrence = edit_elem_occurrence(s->cur_elem);
  }
  c.group = s->cur_group ? s->cur_group->index : 0;
  return c;
}

bool in_group(const fld_element *e) { return ext_find(&e->field->ext, EXT_GROUP_LINK) != nullptr; }

bool word_wrapped(const fld_element *e) { return e->eflags[1] & EF1_WORD_WRAP; }

// The menu-mode check: the cursor must stand on a field the mode allows;
// else the mode is toggled; when neither fits, a screen synchronised before
// keeps data entry, a fresh one toggles back and tries again, moving the
// cursor this time.
void ensure_mode(scr_record *s, bool may_move) {
  // With may_move false the first round tries both modes without moving, toggles back, and the
  // second round repeats both with moving allowed. With may_move true one round settles it, ending
  // in data entry when neither mode fits.
  for (int round = 0; round < 2; ++round) {
    if (inp_ensure_enterable(may_move)) return;
    sm_mnutogl(IN_TOGL);
    if (inp_ensure_enterable(may_move)) return;
    if (may_move) {
      s->sflags &= ~SF_MENU;
      return;
    }
    sm_mnutogl(IN_TOGL);
    may_move = true;
  }
}

void set_aux_table(const char *name, bool on) {
  // The walk goes on after a match, so tables sharing the name switch together, and flag bits
  // other than the active one survive.
  for (key_xlate_table *t = key_tables_in_use(); t; t = t->next)
    if (t->name && std::strcmp(t->name, name) == 0) t->flags = on ? t->flags | KEY_TABLE_ACTIVE : t->flags & ~KEY_TABLE_ACTIVE;
}

// The cursor offset fitted to the text: past the last non-blank of left-
// justified data when only blanks follow, onto the first non-blank of
// right-justified data when only blanks precede.
int fitted_offset(const fld_element *e, int offset) {
  const int len = e->field->length;
  std::string text(e->text ? e->text : "", size_t(len));
  text.resize(size_t(len), ' ');
  // For a length of 10 and "ABC" at the right end, the first non-blank is at 7: offset 2 becomes
  // 7, while offset 8 stays. An all-blank field keeps the offset it was given.
  if (e->eflags[2] & EF2_RIGHT) {
    size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && offset < static_cast<int>(first)) return static_cast<int>(first);
    return offset;
  }
  size_t last = text.find_last_not_of(' ');
  // For a length of 10 and "ABC" at the left, end is 3: offset 7 becomes 3, the position just
  // after the text, and offset 2 stays. All blanks give end 0, so the cursor goes to the start.
  const int end = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  if (offset > end) return end < len ? end : len - 1;
  return offset;
}

int shift_offset(const fld_record *f) {
  auto *sh = reinterpret_cast<const fld_shift_info *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_SHIFT));
  return sh ? sh->offset : 0;
}

}  // namespace

// The entry, tab, clear and validation protection of an occurrence on the
// current screen.
int occurrence_protection(int element, int occurrence) {
  return edit_occ_protection_cur(element, occurrence, EDIT_PROTECT_ALL);
}

// Chooses by widget type, then by menu mode and group membership, and leaves the result in the
// input state. Placement is a data offset plus one; 0 leaves the cursor where it is within the
// field. Auxiliary key tables are only switched on here, so the caller must switch both off first.
void choose_handler(scr_record *s, fld_element *e) {
  InputState &st = input_state();
  const bool menu = s->sflags & SF_MENU;
  bool cursor_off = false;
  inp_key_handler h = inp_key_field;
  int placement = 1;
  switch (e->field->widget_type) {
    case WT_DATA:
      if (menu) {
        h = inp_key_menu_item;
        cursor_off = true;
      } else if (in_group(e)) {
        h = inp_key_select;
        int len = 0;
        const grp_record *g = s->cur_group;
        // The bit stays clear only if the current group has GF_MARKS and its ED_MARK_CHAR edit;
        // missing either, or having no current group, sets it.
        cursor_off = !(g && (g->gflags & GF_MARKS) && ext_edit_data(&g->ext, ED_MARK_CHAR, &len));
      } else {
        h = word_wrapped(e) ? inp_key_wrap : inp_key_field;
        if (word_wrapped(e)) set_aux_table("wordwrap", true);
        placement = 0;
      }
      break;
    case WT_PUSH: h = inp_key_menu_item; cursor_off = true; break;
    case WT_TOGGLE: h = inp_key_select; cursor_off = true; break;
    case WT_RADIO: case WT_CHECK: h = inp_key_select; break;
    case WT_OPTION:
      h = inp_key_optmenu;
      set_aux_table("optionmenu", true);
      break;
    case WT_LIST:
      // A list field with neither a group link nor a listbox extension takes keys as a menu item
      // does; the others select.
      h = (!in_group(e) && !ext_find(&e->field->ext, EXT_LISTBOX)) ? inp_key_menu_item : inp_key_select;
      cursor_off = true;
      // A shift offset of 4 gives placement 5, which inp_sync_position turns back into offset 4.
      // With a presentation hook installed the position is left alone.
      placement = pi_notify_hook ? 0 : ext_find(&e->field->ext, EXT_SHIFT) ? shift_offset(e->field) + 1 : 1;
      break;
    case WT_HSCALE: case WT_VSCALE: h = inp_key_scale; break;
    case WT_COMBO:
      h = inp_key_optmenu;
      set_aux_table("optionmenu", true);
      placement = 0;
      break;
    // These widgets get no key handler, so whoever reads the handler must expect null.
    case WT_BLOB: case WT_TAB_CARD: case WT_ACTIVEX: h = nullptr; cursor_off = true; break;
    default:
      h = word_wrapped(e) ? inp_key_wrap : inp_key_field;
      if (word_wrapped(e)) set_aux_table("wordwrap", true);
      placement = 0;
      break;
  }
  st.handler = h;
  st.placement = placement;
  // Both branches write the bit, so a setting left by the field before cannot carry over.
  if (cursor_off) s->sflags |= kCursorOff;
  else s->sflags &= ~kCursorOff;
}

}  // namespace fw::exe

using namespace fw::exe;

extern "C" {

// Compares the entered position with the cursor, runs one exit or entry at a time and starts over
// after it. Exits go from the field outwards and entries from the tab card inwards to the field.
// Returns 1 after a full synchronisation, 0 when nothing was due or no element is current, and -1
// when there is no screen or the starting window no longer qualifies.
int inp_sync_position(int32_t start_serial, int change_flag) {
  InputState &st = input_state();
  scr_record *s = exe_current_screen();
  // The quick way out needs screen, menu bit, submenu flag, element, occurrence and group all
  // unchanged. Resetting synced_serial to 0 or last_menu_bit to -1 is therefore enough to force
  // the full check.
  if (s && s->serial == st.synced_serial && s->cur_elem && ((s->sflags & SF_MENU) ? 1 : 0) == st.last_menu_bit &&
      windows().submenu_flag == st.seen_submenu_flag) {
    Context c = context_of(s);
    if (s->cur_elem_no == c.element && s->cur_occ == c.occurrence && s->cur_group_no == c.group) return 0;
  }
  // Must be read before the loop stores the new serial. It becomes may_move for ensure_mode, so
  // only a start from serial 0 first tries both modes without moving.
  const bool was_synced = st.synced_serial != 0;
  bool entered = false;
  bool opened_submenu = false;
  // Each exit or entry operation may move the cursor, open or close windows
  // or change modes: after each the checks start again. The bound keeps a
  // pair of hooks that move the cursor back and forth from looping for ever.
  for (int round = 0; round < 1000; ++round) {
    s = exe_current_screen();
    if (!s) return -1;
    if (s->serial != st.synced_serial) {
      st.synced_serial = s->serial;
      // The menu bit is 0 or 1, so -1 can't match and the mode check below is bound to run on a
      // newly current screen.
      st.last_menu_bit = -1;
    }
    // A start_serial of 0 switches this check off. With change_flag set any other current screen
    // ends the call; otherwise it goes on as long as the starting window still exists.
    if (start_serial && s->serial != start_serial) {
      if (change_flag) return -1;
      if (!exe_window_alive(start_serial)) return -1;
    }
    const int menu_bit = (s->sflags & SF_MENU) ? 1 : 0;
    if (menu_bit != st.last_menu_bit) {
      ensure_mode(s, was_synced);
      // Read again because ensure_mode may have toggled the mode.
      st.last_menu_bit = (s->sflags & SF_MENU) ? 1 : 0;
    }
    // Taken only now, since ensure_mode may have moved the cursor.
    Context c = context_of(s);
    if (s->cur_elem_no && (s->cur_elem_no != c.element || s->cur_occ != c.occurrence)) {
      fld_element *old = s->cur_elem_no <= static_cast<int>(s->n_elems) ? s->elem_table[s->cur_elem_no - 1] : nullptr;
      // Moving between the lines of one word-wrapped field is no exit. Going from element 4 to 5,
      // the entered numbers are simply updated, so the entry test further down finds them equal
      // and runs nothing either, unless OPT_WW_COMPATIBLE is 1.
      if (old && s->cur_elem && old->field == s->cur_elem->field && word_wrapped(old) &&
          opt(OPT_WW_COMPATIBLE) != 1) {
        s->cur_elem_no = c.element;
        s->cur_occ = c.occurrence;
      } else {
        val_field_exit(K_OTHER, 0);
        continue;
      }
    }
    obj_box *grid = s->cur_elem ? grid_of_member(s->cur_elem->field) : nullptr;
    const int grid_row = grid ? grid_elem_row(s->cur_elem) : 0;
    // An entered row of 0 means none. Going from row 3 to row 5 of one grid leaves row 3 here, and
    // row 5 is entered in a later round; leaving the grid also closes its row before the grid
    // itself.
    if (s->cur_grid && grid_entered_row() && (grid != s->cur_grid || grid_row != grid_entered_row())) {
      grid_row_exit(st.exit_reason);
      continue;
    }
    if (s->cur_group_no && s->cur_group_no != c.group) {
      grp_exit_pending(st.exit_reason, 0);
      continue;
    }
    if (s->cur_grid && grid != s->cur_grid) {
      grid_exit_pending(st.exit_reason, 0);
      continue;
    }
    tab_card *card = tab_card_of_position(s->cur_elem);
    // A card that belongs to no deck counts as no card, so it is not entered and a card entered
    // earlier is still left.
    if (card && !card->deck) card = nullptr;
    tab_card *entered_card = tab_entered_card(s);
    if (entered_card && entered_card != card && tab_exit_cards(entered_card, card, st.exit_reason) != 0) continue;
    if (tab_fire_visibility_events(st.exit_reason) != 0) continue;
    // Tested after the exits, so what was entered is left properly even when the cursor now stands
    // on no element.
    if (!s->cur_elem) {
      st.handler = nullptr;
      if (opt(OPT_IN_VARROW) && opt(OPT_IN_HARROW)) s->sflags |= 0x800;
      else s->sflags &= ~0x800u;
      mline_update_status();
      return 0;
    }
    // The entered card is asked for again, because the exit above may have changed it without
    // starting a new round.
    if (card && card != tab_entered_card(s) && tab_enter_cards(card, st.exit_reason) != 0) continue;
    if (c.group && s->cur_group_no != c.group) {
      // Restarts also when the call reports nothing but the group is still not recorded as
      // entered, so the grid and field steps don't run outside their group.
      if (grp_enter(st.exit_reason) || s->cur_group_no != c.group) continue;
    }
    if (grid && s->cur_grid != grid) {
      grid_enter(st.exit_reason);
      continue;
    }
    if (grid && grid_entered_row() != grid_row) {
      grid_row_enter(st.exit_reason);
      continue;
    }
    if (s->cur_elem_no != c.element) {
      val_field_enter(st.exit_reason);
      // Remembered for the forced item selection or help after the loop, which only a field
      // entered during this call may trigger.
      entered = true;
      continue;
    }
    // Menu mode: the submenu of the current item opens (once the submenu
    // flag allows), and the checks start again on its window.
    if ((s->sflags & SF_MENU) && !windows().submenu_flag && !opened_submenu) {
      // Set before the attempt, so one call tries this once and does not open a chain of nested
      // submenus.
      opened_submenu = true;
      if (inp_submenu_open() == 0) continue;
    }
    break;
  }
  s = exe_current_screen();
  if (!s || !s->cur_elem) return s ? 0 : -1;
  fld_element *e = s->cur_elem;
  // With both arrow options on, the mode follows the field: a field without EF1_MENU_ITEM drops
  // menu mode except in a submenu, and an entry-protected menu item turns it on. An unprotected
  // menu item keeps the mode as it is. This must come before choose_handler, which reads the bit.
  if (opt(OPT_IN_VARROW) && opt(OPT_IN_HARROW)) {
    if (!(e->eflags[1] & EF1_MENU_ITEM)) {
      if (!(s->sflags & SF_SUBMENU)) s->sflags &= ~SF_MENU;
    } else if (occurrence_protection(e->number, s->cur_occ) & PROT_ENTRY) {
      s->sflags |= SF_MENU;
    }
  }
  st.last_menu_bit = (s->sflags & SF_MENU) ? 1 : 0;
  // Both off first, so that only the table choose_handler wants for this field remains active.
  set_aux_table("wordwrap", false);
  set_aux_table("optionmenu", false);
  s->sflags &= ~0x800u;
  choose_handler(s, e);
  if (st.placement > 0) {
    sm_off_gofield(e->number, st.placement - 1);
  } else if (st.select_pending && !word_wrapped(e)) {
    const int reset = opt(OPT_IN_RESET);
    // Value 1 goes to the field's starting position, which is its last column when
    // right-justified.
    if (reset == 1) {
      sm_gofield(e->number);
    } else {
      if (reset == 2) {
        // With the element at column 20 and the cursor at 27 the offset is 7; if the field is 10
        // long and holds "ABC", it is fitted to 3 and the cursor lands on column 23.
        const int offset = s->cursor_col - e->col;
        const int fitted = fitted_offset(e, offset);
        if (fitted != offset) sm_off_gofield(e->number, fitted);
      }
      if (pi_notify_hook) pi_notify_hook(PI_N_CURSOR_MOVED, e->number, nullptr);
    }
  }
  st.protection = occurrence_protection(e->number, s->cur_occ);
  scr_mark_element(e);
  if (st.select_pending) mline_update_status();
  // Stored last because opening a submenu in the loop changes the flag; an older value would
  // defeat the quick check on the next call.
  st.seen_submenu_flag = windows().submenu_flag;
  // The key is pushed back, so the selection or help starts through the normal key path. Item
  // selection wins when the field has both edits, and a field already marked EF0_VALIDED triggers
  // neither.
  if (entered && !(e->eflags[0] & EF0_VALIDED)) {
    if (ext_edit_find(&e->field->ext, ED_HARDITM)) sm_ungetkey(KEY_HARD_ITSEL);
    else if (ext_edit_find(&e->field->ext, ED_HARDHLP)) sm_ungetkey(KEY_HARD_HELP);
  }
  return 1;
}

}  // extern "C"
