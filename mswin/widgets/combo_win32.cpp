// Option menus (kind 5) and combo boxes (kind 14) on the native
// "combobox": the items filled from the field's item list, the field's
// value shown (the foreign item when it is no item), the height of the
// drop-down, closing a dropped list, and driver ops 0x41A and 0x41B.
#include <windows.h>

#include <cstring>

#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_queue.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

constexpr int kTextMax = 256;  // texts in these controls are at most 255 characters
constexpr int kEntryProtect = 1;  // the core's entry protection bit
constexpr int kGotoFieldAction = 15;

// The selection of a list that is still open when the choice is cancelled,
// kept for the accepting notification that may follow; index -1 when empty.
struct SelectionCache {
  int index = -1;
  char text[kTextMax] = {};
};
SelectionCache g_cache;

void cache_clear() {
  g_cache.index = -1;
  g_cache.text[0] = '\0';
}

HWND hwnd_of(const mw_field_rec *f) { return f ? static_cast<HWND>(f->window) : nullptr; }
wc_combo_extra *extra_of(const mw_field_rec *f) { return f ? static_cast<wc_combo_extra *>(f->extra) : nullptr; }
fld_element *element_of(const mw_field_rec *f) { return f && f->record ? f->record->element : nullptr; }

bool dropped(HWND w) { return w && SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0) != 0; }

int count_of(HWND w) {
  const LRESULT n = SendMessageA(w, CB_GETCOUNT, 0, 0);
  return n == CB_ERR ? 0 : static_cast<int>(n);
}

// An item's text into out (kTextMax bytes): its length, or -1 when there
// is no such item or it would not fit.
int item_text(HWND w, int index, char *out, int size) {
  out[0] = '\0';
  const LRESULT n = SendMessageA(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR || n >= size) return -1;
  const LRESULT got = SendMessageA(w, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(out));
  return got == CB_ERR ? -1 : static_cast<int>(got);
}

int find_exact(void *list, int after, const char *text) {
  const LRESULT i = SendMessageA(static_cast<HWND>(list), CB_FINDSTRINGEXACT, static_cast<WPARAM>(after),
                                 reinterpret_cast<LPARAM>(text));
  return i == CB_ERR ? -1 : static_cast<int>(i);
}
int get_text(void *list, int index, char *out, int size) { return item_text(static_cast<HWND>(list), index, out, size); }

int text_height(HWND w) {
  HDC dc = GetDC(w);
  if (!dc) return 0;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  return tm.tmHeight;
}

// The field's value that is no item, shown as item 0 (replacing an earlier one).
void wc_combo_put_foreign(mw_field_rec *f, const char *text) {
  HWND w = hwnd_of(f);
  wc_combo_extra *x = extra_of(f);
  if (!w || !x || dropped(w)) return;
  if (x->flags & WC_COMBO_FOREIGN) SendMessageA(w, CB_DELETESTRING, 0, 0);
  else x->flags |= WC_COMBO_FOREIGN;
  SendMessageA(w, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  SendMessageA(w, CB_SETCURSEL, 0, 0);
  if (x->rows == 0) wc_combo_fit_height(f, count_of(w));
}

// The foreign item goes, unless it is the only item.
void drop_foreign(mw_field_rec *f) {
  HWND w = hwnd_of(f);
  wc_combo_extra *x = extra_of(f);
  if (!w || !x || !(x->flags & WC_COMBO_FOREIGN)) return;
  const int n = count_of(w);
  if (n < 2) return;
  SendMessageA(w, CB_DELETESTRING, 0, 0);
  x->flags &= ~WC_COMBO_FOREIGN;
  if (x->rows == 0) wc_combo_fit_height(f, n - 1);
}

// The field's value shown: the occurrence's item, the edit part's text, or
// the item equal to it; a value that is no item becomes the foreign item.
void show_value(mw_field_rec *f) {
  HWND w = hwnd_of(f);
  wc_combo_extra *x = extra_of(f);
  fld_element *e = element_of(f);
  if (!w || !x || !e) return;
  const char *text = wc_combo_field_text(f);
  LRESULT selected = 0;
  if (pi_optmenu_selects_occurrence(f->record)) {
    selected = SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(edit_elem_occurrence(e) - 1), 0);
  } else if (x->edit) {
    SetWindowTextA(w, text);
  } else {
    selected = wc_combo_select_exact(w, text);
  }
  if (selected == CB_ERR) wc_combo_put_foreign(f, text);
}

// CBN_DROPDOWN: the list filled afresh; an empty one closes again at once.
void dropped_down(mw_field_rec *f, HWND w) {
  cache_clear();
  pi_active_form_reset();
  fld_element *e = element_of(f);
  scr_record *s = e && e->field ? e->field->screen : nullptr;
  if (!s) return;
  const int field = pi_field_number(f->record);
  if (edit_occ_protection(s, field, pi_element_occurrence(e), kEntryProtect)) return;
  if (s != pi_current_screen()) pi_queue_goto_form(s);
  if (wc_combo_fill(f, 1) < 1) {
    PostMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
    pi_queue_goto_field(kGotoFieldAction, 2, f->record);
    return;
  }
  pi_optmenu_request(f->record, 1);
}

// CBN_SELENDOK: the chosen item goes to the field.
void selection_accepted(mw_field_rec *f, HWND w) {
  fld_element *e = element_of(f);
  scr_record *s = e && e->field ? e->field->screen : nullptr;
  if (!s) return;
  const int field = pi_field_number(f->record);
  const int chosen = static_cast<int>(SendMessageA(w, CB_GETCURSEL, 0, 0));
  if (pi_optmenu_selects_occurrence(f->record)) {
    if (chosen >= 0) pi_queue_scroll_field(s, field, chosen + 1, -1);
  } else if (g_cache.index >= 0) {
    pi_queue_put_field(s, field, pi_element_occurrence(e), g_cache.text);
  } else if (chosen >= 0) {
    char text[kTextMax];
    if (item_text(w, chosen, text, sizeof text) >= 0) pi_queue_put_field(s, field, pi_element_occurrence(e), text);
  }
  pi_post_activate(f->record);
}

// CBN_SELENDCANCEL: with the list still open its selection is kept, and
// put into the field at once when a selection is closing the menu.
void selection_cancelled(mw_field_rec *f, HWND w) {
  if (!dropped(w)) {
    cache_clear();
    return;
  }
  fld_element *e = element_of(f);
  if (!e) return;
  pi_force_text_update(f->record, pi_element_occurrence(e));
  g_cache.index = static_cast<int>(SendMessageA(w, CB_GETCURSEL, 0, 0));
  if (g_cache.index < 0 || item_text(w, g_cache.index, g_cache.text, sizeof g_cache.text) < 0) g_cache.text[0] = '\0';
  if (pi_optmenu_closing(f->record) && e->field && e->field->screen == pi_current_screen())
    sm_putfield(pi_field_number(f->record), g_cache.text);
}

}  // namespace

extern "C" {

int wc_combo_command(mw_field_rec *f, void *window, int code) {
  HWND w = static_cast<HWND>(window);
  if (!f || !f->record || !w) return 0;
  switch (code) {
    case CBN_DROPDOWN:
      dropped_down(f, w);
      return 1;
    case CBN_CLOSEUP:
      if (GetCapture() == w) ReleaseCapture();
      pi_optmenu_request(f->record, 0);
      return 1;
    case CBN_SELENDOK:
      selection_accepted(f, w);
      return 1;
    case CBN_SELENDCANCEL:
      selection_cancelled(f, w);
      return 1;
    default:
      return 0;
  }
}

const char *wc_combo_field_text(mw_field_rec *f) {
  static char text[kTextMax];
  fld_element *e = element_of(f);
  return wc_combo_trim(e ? pi_field_text(e, 0) : "", text, sizeof text);
}

int wc_combo_is_dropped(void *window) { return dropped(static_cast<HWND>(window)) ? 1 : 0; }

int wc_combo_init(mw_field_rec *f, int creating) {
  HWND w = hwnd_of(f);
  wc_combo_extra *x = extra_of(f);
  fld_element *e = element_of(f);
  if (!w || !x || !e) return 0;
  // 1.
  if (creating == 1) {
    *x = wc_combo_extra{};
    if ((GetWindowLongPtrA(w, GWL_STYLE) & 3) != CBS_DROPDOWNLIST) {
      HWND edit = nullptr;
      EnumChildWindows(w, mw_find_edit_child, reinterpret_cast<LPARAM>(&edit));
      if (edit) {
        x->edit = edit;
        x->edit_proc = reinterpret_cast<void *>(
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_widget_child_proc)));
        scr_record *s = e->field ? e->field->screen : nullptr;
        if (!(s && pi_screen_design_mode(s))) ole_register_drop_target(edit);
      }
    }
    mw_set_widget_font(f);
  }
  // 2.
  wc_combo_fill(f, 0);
  // 3., 4.
  show_value(f);
  return 0;
}

int wc_combo_fill(mw_field_rec *f, int forced) {
  HWND w = hwnd_of(f);
  wc_combo_extra *x = extra_of(f);
  if (!w || !x || !f->record) return 0;
  // 1. Never rebuilt under the user's eyes.
  if (!pi_optmenu_closing(f->record) && dropped(w)) return x->count;
  // 2.
  if (pi_optmenu_iterator *it = pi_optmenu_items_begin(f->record->node, forced)) {
    x->rows = pi_optmenu_items_rows(it);
    SendMessageA(w, CB_RESETCONTENT, 0, 0);
    int n = 0;
    char text[kTextMax];
    while (const char *item = pi_optmenu_items_next(it)) {
      SendMessageA(w, CB_INSERTSTRING, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(wc_combo_trim(item, text, sizeof text)));
      ++n;
    }
    // The placeholder of an empty list stays in the control but counts as
    // no item, so that its drop-down closes again.
    x->count = pi_optmenu_placeholder(element_of(f)) ? 0 : n;
    x->flags &= ~WC_COMBO_FOREIGN;
    wc_combo_fit_height(f, x->rows ? x->rows : n);
    // The emptied control lost the value: the list that opens shows it
    // selected (other callers show the value themselves).
    if (forced) show_value(f);
    return x->count;
  }
  // 3. Nothing to rebuild: the list is unchanged, or there is none.
  if (forced) {
    drop_foreign(f);
    x->count = pi_optmenu_item_count(element_of(f));
  }
  return x->count;
}

int wc_combo_drop(int show, pi_field_rec *record) {
  HWND w = hwnd_of(mw_field_of(record));
  if (!w) return 0;
  SendMessageA(w, CB_SHOWDROPDOWN, show ? TRUE : FALSE, 0);
  return 1;
}

int wc_combo_set_selection(int index, pi_field_rec *record) {
  mw_field_rec *f = mw_field_of(record);
  HWND w = hwnd_of(f);
  if (!w) return -2;
  SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  wc_combo_extra *x = extra_of(f);
  if (x && x->edit) SetWindowTextA(w, wc_combo_field_text(f));
  return 0;
}

int wc_combo_select_exact(void *window, const char *text) {
  HWND w = static_cast<HWND>(window);
  if (!w) return -1;
  const int i = wc_combo_exact_index(find_exact, get_text, w, text ? text : "");
  if (i >= 0) SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  return i;
}

void wc_optmenu_set_text(mw_field_rec *f, const char *text) {
  HWND w = hwnd_of(f);
  if (!w) return;
  char t[kTextMax];
  wc_combo_trim(text, t, sizeof t);
  wc_combo_fill(f, 0);
  if (wc_combo_select_exact(w, t) < 0) wc_combo_put_foreign(f, t);
}

void wc_combo_set_edit_text(mw_field_rec *f, const char *text) {
  HWND w = hwnd_of(f);
  wc_combo_extra *x = extra_of(f);
  if (!w || dropped(w)) return;
  char now[kTextMax], old[kTextMax] = {};
  wc_combo_trim(text, now, sizeof now);
  HWND edit = x && x->edit ? static_cast<HWND>(x->edit) : nullptr;
  if (!edit) {
    SetWindowTextA(w, now);
    return;
  }
  SendMessageA(edit, WM_GETTEXT, sizeof old, reinterpret_cast<LPARAM>(old));
  int first = 0, end = 0, count = 0;
  if (!wc_combo_replace_range(old, now, &first, &end, &count)) return;
  // Only the part that differs is replaced: the caret and selection stay.
  const LRESULT sel = SendMessageA(edit, EM_GETSEL, 0, 0);
  char piece[kTextMax];
  std::memcpy(piece, now + first, static_cast<size_t>(count));
  piece[count] = '\0';
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(first), end);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece));
  SendMessageA(edit, EM_SETSEL, LOWORD(sel), HIWORD(sel));
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void wc_combo_fit_height(mw_field_rec *f, int rows) {
  HWND w = hwnd_of(f);
  if (!w || dropped(w)) return;
  RECT area{};
  mw_display_area(w, &area);
  const mw_globals *g = mw_globals_get();
  const int margin = g->metrics ? g->metrics->widget_margin_y : 8;
  const int height =
      wc_combo_height_for_rows(rows, text_height(w), GetSystemMetrics(SM_CYBORDER), margin, area.bottom - area.top);
  RECT r{};
  GetWindowRect(w, &r);
  SetWindowPos(w, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int wc_combo_close_dropdown(void *window) {
  HWND stop = static_cast<HWND>(window);
  for (HWND w = GetFocus(); w; w = GetParent(w)) {
    char name[10] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::strcmp(name, "ComboBox") == 0) {
      if (!dropped(w)) return 0;
      SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
      return 1;
    }
    if (std::strcmp(name, "Edit") != 0 || w == stop) return 0;
  }
  return 0;
}

void wc_combo_sync_on_release(mw_field_rec *f, void *window) {
  HWND w = static_cast<HWND>(window);
  if (!w || w != hwnd_of(f) || !dropped(w)) return;
  wc_combo_select_exact(w, wc_combo_field_text(f));
}

void wc_combo_release(mw_field_rec *f) {
  wc_combo_extra *x = extra_of(f);
  if (x && x->edit) mw_revoke_drop_window(x->edit);
}

}  // extern "C"
