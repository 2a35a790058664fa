// Field windows: the widget-kind table, native control creation and the
// field ops of the presentation interface (0x400-0x425) on Windows.
#include <windows.h>

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "mswin/activex/ax_container.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_colors.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Turns presentation-interface field records into native child windows and carries out later
// requests on them. An attach op builds an mw_field_rec as the field's driver data. The create op
// then uses the kind table to pick a window class, style function and init function, and
// subclasses the new control. Later ops find the record through rec_of, check its window with
// hwnd_of, and branch on the widget kind. Grid cells and tab cards may have no window of their
// own, so several ops pass them to the wc_grid and wc_tab routines first. Colours, picture and
// font live in the records from attach to detach, while the window and its extra block can come
// and go in between.
constexpr uint32_t kBaseStyle = WS_CHILD | WS_CLIPSIBLINGS;
constexpr uint8_t kElementDisabled = 0x2;  // second flag byte of an element
constexpr uint32_t kSkipPaint = 0x8;       // second flag word of a screen

// The table below takes the addresses of these functions, so they are declared before it. A style
// function may change the style, the size and the creation parameter, and a nonzero result cancels
// the window.
int button_style(mw_field_binding *b, void **, uint32_t *style, int *);
int static_style(mw_field_binding *b, void **, uint32_t *style, int *);
int slider_style(mw_field_binding *b, void **param, uint32_t *style, int *);
// The result 1 makes mw_widget_window_create give up before CreateWindowExA, so a tab deck gets no
// window there although its row names a class.
int tab_style(mw_field_binding *, void **, uint32_t *, int *) { return 1; }
int check_init(mw_field_rec *f, int creating);
int static_init(mw_field_rec *f, int creating);
int slider_init(mw_field_rec *f, int creating);
int drawing_init(mw_field_rec *f, int creating);

// The columns are kind, window class, starting style, size of the extra block, style function,
// init function and clean-up function. The list box, multitext and text rows carry 0x00800000, the
// border bit that mw_widget_3d_border tests. A row without a window class never yields a window,
// but its style function still runs: wc_grid_style is called for a grid cell before creation
// stops.
const mw_widget_kind kKinds[] = {
    {0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {PI_WK_CHECK_BOX, "button", 0, sizeof(wc_button_extra), button_style, check_init, wc_button_term},
    {PI_WK_LABEL, "static", 0, sizeof(wc_button_extra), static_style, static_init, wc_button_term},
    {PI_WK_LIST_BOX, "listbox", 0x00800100, sizeof(mw_list_extra), wc_list_style, wc_list_init, nullptr},
    {PI_WK_MULTI_TEXT, "QuorvexMultitext", 0x008000C4, sizeof(mw_text_extra), wc_text_style_multi,
     wc_text_init_multi, nullptr},
    {PI_WK_OPTION_MENU, "combobox", 0x00200003, sizeof(wc_combo_extra), nullptr, wc_combo_init, nullptr},
    {PI_WK_COMBO_BOX, "combobox", 0x00200042, sizeof(wc_combo_extra), nullptr, wc_combo_init, nullptr},
    {PI_WK_PUSH_BUTTON, "button", 0, sizeof(wc_button_extra), button_style, wc_button_init, wc_button_term},
    {PI_WK_RADIO_BUTTON, "button", 0, sizeof(wc_button_extra), button_style, check_init, wc_button_term},
    {PI_WK_SCALE, "QuorvexSlider", 0, sizeof(mw_slider_extra), slider_style, slider_init, nullptr},
    {PI_WK_TEXT, "QuorvexMultitext", 0x00800080, 0, wc_text_style_single, wc_text_init_single, nullptr},
    {PI_WK_TOGGLE_BUTTON, "button", 0, sizeof(wc_button_extra), button_style, check_init, wc_button_term},
    {PI_WK_NONE, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {PI_WK_DRAWN_BUTTON, "button", 0x0000000B, sizeof(wc_button_extra), nullptr, wc_button_init, wc_button_term},
    {PI_WK_DRAWN_LABEL, "static", 0x08000006, sizeof(mw_drawing_extra), nullptr, drawing_init, nullptr},
    {PI_WK_GRID_CELL, nullptr, 0, 0, wc_grid_style, nullptr, nullptr},
    {PI_WK_TAB_DECK, "SysTabControl32", 0x54000000, 0, tab_style, nullptr, nullptr},
    {PI_WK_ACTIVEX, "QuorvexActiveX", 0, 0, ax_widget_style, ax_widget_init, nullptr},
};
static_assert(sizeof kKinds / sizeof kKinds[0] == 18);

// Gives null for a null record, so an op can pass its data on unchecked and test the result once.
mw_field_rec *rec_of(void *record) {
  if (!record) return nullptr;
  pi_driver_data_request q{2, record, 0};
  return static_cast<mw_field_rec *>(pi_field_driver_data(&q));
}
// Gives null for a null record, for a field without a window and for a handle Windows no longer
// knows. Callers can therefore use a non-null result without a further IsWindow test.
HWND hwnd_of(const mw_field_rec *f) {
  return f && f->window && IsWindow(static_cast<HWND>(f->window)) ? static_cast<HWND>(f->window) : nullptr;
}
// The fallback 0 matches the empty first row of the table, so looking it up finds a row with no
// functions instead of null.
int kind_of(const mw_field_rec *f) { return f && f->record ? f->record->widget_kind : 0; }
fld_element *element_of(const mw_field_rec *f) { return f && f->record ? f->record->element : nullptr; }
scr_record *screen_of(const mw_field_rec *f) {
  fld_element *e = element_of(f);
  return e && e->field ? e->field->screen : nullptr;
}
bool design_mode(const mw_field_rec *f) {
  scr_record *s = screen_of(f);
  return s && pi_screen_design_mode(s);
}
mw_form_rec *form_record_of(pi_field_rec *r) {
  pi_form_rec *form = r && r->node ? r->node->form : nullptr;
  return form ? static_cast<mw_form_rec *>(pi_get_driver_data(form)) : nullptr;
}
// With APP_WIDGET_SIZE_420 set, the windows of these kinds are 2 pixels lower than the field.
// Creation, mw_widget_get_size and mw_widget_place must agree on this: a field height of 24 makes
// a window of 22, which is reported as 24 again.
bool sized_down(int kind) { return (kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) && mw_zor420(); }
bool grid_member(const mw_field_rec *f) { return kind_of(f) == PI_WK_GRID_CELL; }
// Tests the core field's widget type, not the record's widget kind. Text and window of such a card
// are reached through the wc_tab routines.
bool is_tab_card(pi_field_rec *r) {
  return r && r->element && r->element->field && r->element->field->widget_type == WT_TAB_CARD;
}

// Clearing the pointer matters because mw_field_detach frees f->extra again after the window is
// destroyed.
void free_extra(mw_field_rec *f) {
  sm_ffree(f->extra);
  f->extra = nullptr;
}

// ---- kind functions of this file ----

int button_style(mw_field_binding *b, void **, uint32_t *style, int *) {
  // The style chosen here must fit check_init and mw_widget_set_state: an owner-drawn button keeps
  // its checked state in the extra block, a system button keeps it in the control.
  mw_field_rec *f = b->field;
  const int kind = kind_of(f);
  // Without pictures, check boxes, radio buttons and push buttons are the
  // system's own controls; a toggle button is always painted here.
  if (f->picture) {
    *style |= BS_OWNERDRAW;
  } else if (kind == PI_WK_CHECK_BOX || kind == PI_WK_RADIO_BUTTON) {
    *style |= kind == PI_WK_CHECK_BOX ? BS_CHECKBOX : BS_RADIOBUTTON;
    if (design_mode(f)) *style |= WS_BORDER;
  } else if (kind == PI_WK_PUSH_BUTTON) {
    *style |= BS_PUSHBUTTON;
  } else {
    *style |= BS_OWNERDRAW;
  }
  return 0;
}

int static_style(mw_field_binding *b, void **, uint32_t *style, int *) {
  mw_field_rec *f = b->field;
  // A label with a picture keeps the plain child style, and static_init loads its images instead
  // of setting a text.
  if (f->picture) return 0;
  *style |= pi_element_right_justified(element_of(f)) ? SS_RIGHT : SS_LEFTNOWORDWRAP;
  if (design_mode(f)) *style |= WS_BORDER;
  return 0;
}

// Runs at creation with 1 and from mw_widget_reinit with 0. Only creation takes the checked state
// from the field; a refresh leaves the present state alone.
int check_init(mw_field_rec *f, int creating) {
  // Comes first because the choice below depends on whether f->extra still exists after it.
  wc_button_init(f, creating);
  if (creating != 1) return 0;
  fld_element *e = element_of(f);
  // Only a positive result counts as checked; zero and negative results both give an unchecked
  // button.
  const int checked = e && pi_field_bitop(screen_of(f), e->number, 4, 25) > 0 ? 1 : 0;
  // With an extra block the state is a bit in it; without one the system control holds the state
  // itself.
  if (auto *x = static_cast<wc_button_extra *>(f->extra)) {
    x->state = checked ? (x->state | WC_BUTTON_CHECKED) : (x->state & ~WC_BUTTON_CHECKED);
  } else if (HWND w = hwnd_of(f)) {
    SendMessageA(w, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return 0;
}

int static_init(mw_field_rec *f, int creating) {
  if (f->picture) {
    if (auto *x = static_cast<wc_button_extra *>(f->extra)) {
      x->window = f->window;
      wc_button_load_images(f);
      wc_button_set_default(pi_field_is_default_button(element_of(f)), f->record);
    }
    return 0;
  }
  // Creation allocated a button block for this kind, but a text label has no use for it. Without a
  // picture it is dropped before the text is set.
  free_extra(f);
  mw_widget_set_label(f, creating);
  return 0;
}

// Measures the font that a fresh screen device context holds, which is not the field's own font.
// The result is 0 if the metrics cannot be read, since the structure starts zeroed.
int slider_text_height() {
  HDC dc = GetDC(nullptr);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

// Hands the slider its range through the creation parameter. The block passes to
// mw_widget_window_create, which frees it as soon as CreateWindowExA returns, so the slider must
// take what it needs during creation.
int slider_style(mw_field_binding *b, void **param, uint32_t *style, int *) {
  mw_field_rec *f = b->field;
  pi_field_rec *r = f->record;
  // Without memory, or without the form's presentation record, the slider
  // is made without its range.
  if (f->form && f->form->form) {
    if (auto *p = static_cast<mw_slider_params *>(sm_fmalloc(sizeof(mw_slider_params)))) {
      std::memset(p, 0, sizeof *p);
      p->decimals = pi_scale_decimals(r);
      p->minimum = static_cast<float>(pi_scale_min(r));
      p->maximum = static_cast<float>(pi_scale_max(r));
      // The range is put in order first: 10 to 2 becomes 2 to 10, and an empty range such as 5 to
      // 5 becomes 0 to 100.
      mw_slider_range(&p->minimum, &p->maximum);
      p->text_height = slider_text_height();
      p->flags = pi_field_is_scale(r) ? MW_SLIDER_HORIZONTAL : 0;
      *param = p;
    }
  }
  fld_element *e = element_of(f);
  if (e && (e->eflags[1] & kElementDisabled)) *style |= WS_DISABLED;
  return 0;
}

// Sends decimals and range on creation and on each refresh, so a changed field reaches an existing
// slider. Only the subclassing of the inner window is limited to creation.
int slider_init(mw_field_rec *f, int creating) {
  HWND w = hwnd_of(f);
  auto *x = static_cast<mw_slider_extra *>(f->extra);
  if (!w) return 0;
  // A second pass would store mw_widget_child_proc as its own predecessor in inner_proc and lose
  // the original procedure.
  if (creating == 1 && x) {
    x->inner = reinterpret_cast<void *>(SendMessageA(w, WM_USER + 6, 0, 0));
    if (HWND inner = static_cast<HWND>(x->inner))
      x->inner_proc = reinterpret_cast<void *>(
          SetWindowLongPtrA(inner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_widget_child_proc)));
  }
  pi_field_rec *r = f->record;
  int decimals = pi_scale_decimals(r);
  float minimum = static_cast<float>(pi_scale_min(r)), maximum = static_cast<float>(pi_scale_max(r));
  mw_slider_range(&minimum, &maximum);
  SendMessageA(w, WM_USER + 7, 1, decimals);
  // The addresses of local variables can be sent because SendMessageA returns only after the
  // message has been handled.
  SendMessageA(w, WM_USER + 7, 2, reinterpret_cast<LPARAM>(&minimum));
  SendMessageA(w, WM_USER + 7, 3, reinterpret_cast<LPARAM>(&maximum));
  mw_widget_set_label(f, creating);
  return 0;
}

int drawing_init(mw_field_rec *f, int creating) {
  // A new drawing area has no paint routine yet; until one is set, mw_drawing_area_paint only
  // validates the window.
  if (creating == 1)
    if (auto *x = static_cast<mw_drawing_extra *>(f->extra)) x->draw = nullptr;
  return 0;
}

// Shows a new widget with the screen's skip-painting bit cleared meanwhile.
void show_new_widget(mw_field_rec *f, HWND w) {
  scr_record *s = screen_of(f);
  pi_field_rec *r = f->record;
  const uint32_t saved = s ? s->sflags_second : 0;
  // ShowWindow sends messages before it returns, so code they reach sees the bit cleared. The
  // saved word is put back afterwards.
  if (s) s->sflags_second &= ~kSkipPaint;
  // The window stays hidden when its node is not shown or the field itself is hidden, so creating
  // a widget need not make it visible.
  if (r->node && pi_node_shown(r->node) && !pi_field_widget_hidden(r)) ShowWindow(w, SW_SHOW);
  if (s) s->sflags_second = saved;
}

bool has_name(fld_element *e) {
  const char *name = e ? pi_field_name(e->field) : nullptr;
  return name && *name;
}

// 1 when the text widget W has a non-empty selection: the multitext
// control's anchor and caret differ, or an edit's selection has length.
bool has_text_selection(HWND w) {
  char name[32] = {};
  if (GetClassNameA(w, name, sizeof name) > 0 && std::strcmp(name, "QuorvexMultitext") == 0) {
    int anchor_line = 0, caret_line = 0;
    const LRESULT anchor = SendMessageA(w, MTM_GETANCHOR, 0, reinterpret_cast<LPARAM>(&anchor_line));
    const LRESULT caret = SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&caret_line));
    return anchor != caret || anchor_line != caret_line;
  }
  // The limits are taken through pointers because the packed return value of EM_GETSEL has only 16
  // bits for each.
  DWORD start = 0, end = 0;
  SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

}  // namespace

extern "C" {

const mw_widget_kind *mw_widget_kind_table(int *rows) {
  if (rows) *rows = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
  return kKinds;
}

// Searches by kind and not by index, so the order of the rows does not matter. An unknown kind
// gives null, while 0 finds the empty first row.
const mw_widget_kind *mw_widget_kind_find(int kind) {
  for (const mw_widget_kind &k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

mw_field_rec *mw_field_of(pi_field_rec *record) { return rec_of(record); }

// Reads the property that mw_widget_window_create puts on the window. It finds nothing while
// CreateWindowExA is still running, because the property is set after that call.
mw_field_rec *mw_field_of_window(void *window) {
  return window ? static_cast<mw_field_rec *>(mw_get_window_prop(window, 0)) : nullptr;
}

// Bundles what a style function needs while a window is made. The caller owns the result and ends
// it with mw_field_binding_free. Null means a missing record or element, or that the memory or the
// field reference could not be had.
mw_field_binding *mw_field_binding_create(mw_field_rec *f) {
  if (!f || !f->record || !f->record->element) return nullptr;
  auto *b = static_cast<mw_field_binding *>(sm_fmalloc(sizeof(mw_field_binding)));
  if (!b) return nullptr;
  b->field = f;
  b->screen = screen_of(f);
  b->record = f->record;
  b->field_number = f->record->element->number;
  b->ref = pi_field_ref_new(b->screen, nullptr, b->field_number, 0, 0, 2);
  if (!b->ref) {
    sm_ffree(b);
    return nullptr;
  }
  return b;
}

// The link's clean-up is not done here: it belongs to the field's detach
// and to the link's disconnection.
void mw_field_binding_free(mw_field_binding *b) {
  if (!b) return;
  pi_field_ref_free(b->ref);
  sm_ffree(b);
}

// Makes the native window in a fixed order: extra block, size, style, border, window, init
// function, subclassing, notices to the driver. On failure it frees the creation parameter and the
// extra block and returns null, leaving f->window unset.
void *mw_widget_window_create(int kind, mw_field_binding *b) {
  mw_field_rec *f = b ? b->field : nullptr;
  const mw_widget_kind *row = mw_widget_kind_find(kind);
  if (!f || !row) return nullptr;
  // 1.
  if (row->extra) {
    // This overwrites f->extra, so a block from an earlier window must have been freed before, as
    // mw_widget_window_destroy does.
    f->extra = sm_fmalloc(row->extra);
    if (!f->extra) return nullptr;
    // The init functions and later ops read this block, so its fields must start as zero and null,
    // not as leftover memory.
    std::memset(f->extra, 0, row->extra);
  }
  // 2.
  int size[2] = {0, 0};
  pi_field_widget_size(f->record, &size[0], &size[1]);
  if (sized_down(kind)) size[1] -= 2;
  // 3.
  uint32_t style = row->style | kBaseStyle;
  void *param = nullptr;
  // The style function may already have allocated the parameter when it fails, so it is freed on
  // this path too.
  if (row->style_fn && row->style_fn(b, &param, &style, size) != 0) {
    sm_ffree(param);
    free_extra(f);
    return nullptr;
  }
  mw_form_rec *form = f->form;
  HWND parent = form ? static_cast<HWND>(form->window) : nullptr;
  // Stops for kinds that have no class of their own, such as grid cells, and for a field whose
  // form has no window to serve as the parent.
  if (!row->window_class || !parent) {
    sm_ffree(param);
    free_extra(f);
    return nullptr;
  }
  // 4., 5.
  uint32_t ex_style = f->transparent ? WS_EX_TRANSPARENT : 0;
  // The window grows with its border so the content keeps its room. A bordered list box of 100 by
  // 60 with only APP_BIG_LIST_BOX set becomes 104 by 64; with APP_LIST_HEIGHT_W16 set it becomes
  // 102 by 62.
  if (form->flags & MW_FORM_3D) {
    const int growth = mw_widget_3d_border(kind, app_compat_flags, &style, &ex_style);
    size[0] += growth;
    size[1] += growth;
  }
  // 6.
  const int id = pi_element_field_number(f->record->element);
  // The window starts at the parent's origin; mw_widget_set_pos moves it to its place later.
  HWND w = CreateWindowExA(ex_style, row->window_class, nullptr, style, 0, 0, size[0], size[1], parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           static_cast<HINSTANCE>(mw_globals_get()->instance), param);
  // Freed whether or not the window was made, which is why the control may not keep this pointer.
  sm_ffree(param);
  if (!w) {
    free_extra(f);
    return nullptr;
  }
  // 7.
  f->window = w;
  // The property comes before the init function and the subclassing, so mw_field_of_window already
  // works when either of them needs the record.
  mw_set_window_prop(w, 0, f);
  // Runs before the procedure is replaced, so messages it sends to the control do not pass through
  // mw_widget_proc.
  if (row->init_fn) row->init_fn(f, 1);
  f->prev_proc =
      reinterpret_cast<void *>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_widget_proc)));
  // 8.
  pi_driver_call(PI_OP_NOTE_WIDGET_WINDOW, 0, w);
  // 9.
  if (!pi_field_widget_active(f->record->element)) pi_driver_call(PI_OP_WIDGET_ENABLE, 0, f->record);
  return w;
}

// Undoes mw_widget_window_create but keeps the field record, its picture and its colours, so a
// window can be made again. For a grid cell it removes the column, as there is no window to
// destroy.
void mw_widget_window_destroy(mw_field_rec *f) {
  if (!f) return;
  const int kind = kind_of(f);
  if (kind == PI_WK_GRID_CELL) {
    wc_grid_remove_column(f);
  } else {
    // The kind's own releases need the window and the extra block, so they come before
    // DestroyWindow.
    if (kind == PI_WK_ACTIVEX) ax_widget_release(f);
    HWND w = hwnd_of(f);
    if (w && (kind == PI_WK_TEXT || kind == PI_WK_MULTI_TEXT)) mw_revoke_drop_window(w);
    if (w && kind == PI_WK_COMBO_BOX) wc_combo_release(f);
    if (w) DestroyWindow(w);
    // With the handle cleared, hwnd_of gives null, and a later mw_field_detach does not destroy
    // the window a second time.
    f->window = nullptr;
  }
  // DestroyWindow sends messages before it returns, and their handlers may still use the extra
  // block. It is therefore freed last.
  free_extra(f);
}

// Calls the kind's init function with 0, which tells it that the window already exists. A kind
// without one counts as refreshed; only a missing record or an unknown kind gives -2.
int mw_widget_reinit(mw_field_rec *f) {
  const mw_widget_kind *row = f ? mw_widget_kind_find(kind_of(f)) : nullptr;
  if (!row) return -2;
  return row->init_fn ? row->init_fn(f, 0) : 0;
}

void mw_set_widget_font(mw_field_rec *f) {
  HWND w = hwnd_of(f);
  if (!w) return;
  void *font = mw_font_of_object(2, f->record);
  // A control without WM_SETFONT already draws in the system font, so that font is not sent.
  if (font && font != GetStockObject(SYSTEM_FONT)) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

void mw_widget_set_label(mw_field_rec *f, int flag) {
  if (!f) return;
  if (flag == 1) mw_set_widget_font(f);
  // The -2 asks mw_field_label_text to look up the mnemonic itself, and the null text makes it use
  // the field's own text. The result lies in one of ten rotating buffers, so it must be used at
  // once and not kept.
  if (HWND w = hwnd_of(f)) SetWindowTextA(w, mw_field_label_text(element_of(f), nullptr, -2));
}

// Gives the outer size, borders included. A window that cannot be measured gives 0 by 0.
void mw_widget_window_size(void *window, int *width, int *height) {
  RECT r{};
  GetWindowRect(static_cast<HWND>(window), &r);
  if (width) *width = r.right - r.left;
  if (height) *height = r.bottom - r.top;
}

// Gives the position in form coordinates, independent of scrolling. A window at -30 in the
// parent's client area, on a form scrolled by 50, is reported at 20.
void mw_widget_position(void *window, int *x, int *y) {
  HWND w = static_cast<HWND>(window);
  RECT r{};
  GetWindowRect(w, &r);
  POINT p{r.left, r.top};
  if (HWND parent = GetParent(w)) ScreenToClient(parent, &p);
  mw_field_rec *f = mw_field_of_window(w);
  if (mw_form_rec *form = f ? f->form : nullptr) {
    p.x += form->scroll_x;
    p.y += form->scroll_y;
  }
  if (x) *x = p.x;
  if (y) *y = p.y;
}

// The reverse of mw_widget_position: it takes form coordinates and subtracts the scroll offset, so
// 20 on a form scrolled by 50 puts the window at -30. Both must treat the offset alike, or a
// position read and written back would move the widget.
int mw_widget_move(void *window, int x, int y) {
  HWND w = static_cast<HWND>(window);
  if (!w || !IsWindow(w)) return -2;
  mw_field_rec *f = mw_field_of_window(w);
  mw_form_rec *form = f ? f->form : nullptr;
  if (form) {
    x -= form->scroll_x;
    y -= form->scroll_y;
  }
  SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
  return 0;
}

// A callback for a child window enumeration. The parameter points to the HWND that receives the
// match, and FALSE ends the search there; without a match the caller's variable stays as it was.
BOOL CALLBACK mw_find_edit_child(HWND w, LPARAM param) {
  char name[5] = {};
  GetClassNameA(w, name, sizeof name);
  if (std::strcmp(name, "Edit") != 0) return TRUE;
  *reinterpret_cast<HWND *>(param) = w;
  return FALSE;
}

const char *mw_slider_class_name(void) { return "QuorvexSlider"; }

intptr_t mw_drawing_area_paint(mw_field_rec *f) {
  HWND w = hwnd_of(f);
  auto *x = f ? static_cast<mw_drawing_extra *>(f->extra) : nullptr;
  if (x && x->draw) return x->draw(w, WM_PAINT, 0, 0);
  // Even with nothing to draw, the update region must be validated, or Windows would go on sending
  // WM_PAINT.
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  EndPaint(w, &ps);
  return 0;
}

// Occurrences count from 1 and slots from 0, so with 5 elements occurrence 3 uses slots[2]. An
// occurrence out of range, such as 0 or 6, falls back to the record passed in.
void *mw_occurrence_window(pi_field_rec *r, int occurrence) {
  if (!r || !r->node || !r->element) return nullptr;
  if (is_tab_card(r)) return wc_tab_card_window(r->element->field);
  pi_field_node *n = r->node;
  pi_field_rec *target = r;
  const int count = r->element->field ? r->element->field->n_elems : 0;
  // One window serves all occurrences here, and it belongs to the first slot, whatever occurrence
  // was asked for.
  if (pi_widget_shows_all_occurrences(r)) target = n->slots;
  else if (occurrence >= 1 && occurrence <= count && n->slots) target = &n->slots[occurrence - 1];
  mw_field_rec *f = rec_of(target);
  return f ? f->window : nullptr;
}

void mw_field_set_window_text(pi_field_rec *r, const char *text) {
  if (is_tab_card(r)) {
    wc_tab_set_item(r, text);
    return;
  }
  if (HWND w = static_cast<HWND>(mw_occurrence_window(r, 0))) SetWindowTextA(w, text ? text : "");
}

// MW_COLORS_SET only loads, for a new record whose brushes are still zero. MW_COLORS_RELEASE only
// gives brushes back, and other modes do both. The order matters: the release relies on
// f->transparent still describing the old brushes, so the flag is worked out anew only afterwards.
void mw_field_colors(mw_field_rec *f, int mode) {
  if (!f) return;
  if (mode != MW_COLORS_SET) {
    mw_brush_pair_release(0, &f->foreground);
    // A transparent background did not come from mw_color_brushes, so it is not released but
    // merely cleared in the branch below.
    if (!f->transparent) mw_brush_pair_release(0, &f->background);
    else std::memset(&f->background, 0, sizeof f->background);
    if (mode == MW_COLORS_RELEASE) return;
  }
  pi_field_rec *r = f->record;
  const char *fg = nullptr, *bg = nullptr;
  int flags = 0;
  void *owner = nullptr;
  if (r && r->element) pi_object_colors_of(&r->colors, OBJ_FIELD, r->element, &fg, &bg, &flags, &owner);
  f->transparent = mw_field_is_transparent(kind_of(f), f->picture != nullptr, mw_transparent_labels(), flags);
  // At attach there is no window yet. The flag stored above is then turned into WS_EX_TRANSPARENT
  // by mw_widget_window_create.
  HWND w = hwnd_of(f);
  const LONG_PTR ex = w ? GetWindowLongPtrA(w, GWL_EXSTYLE) : 0;
  LONG_PTR want = ex;
  if (f->transparent) {
    mw_brush_pair_transparent(&f->background);
    want |= WS_EX_TRANSPARENT;
  } else {
    // Without a colour name and without one of the form or box flags, no background brush is made.
    if ((bg && *bg) || (flags & (PI_CF_BG_FORM | PI_CF_BG_BOX))) mw_color_brushes(bg, 0, flags, 0, &f->background, owner);
    want &= ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT);
  }
  if (w && want != ex) SetWindowLongPtrA(w, GWL_EXSTYLE, want);
  if (fg && *fg) mw_color_brushes(fg, 0, flags, 1, &f->foreground, owner);
}

// ---- the ops ----

int mw_widget_create(void *data, int arg) {
  // Here arg is the widget kind. The result is 0 once the binding exists, even if no window came
  // of it, as with grid cells. A caller that needs the window must look for it in the record.
  auto *r = static_cast<pi_field_rec *>(data);
  mw_field_rec *f = rec_of(r);
  if (!f) return -2;
  // 1.
  mw_field_binding *b = mw_field_binding_create(f);
  if (!b) return -1;
  // 2.
  if (HWND w = static_cast<HWND>(mw_widget_window_create(arg, b))) {
    f->window = w;
    // Tool tips are set up only outside design mode, and the relay flag is cleared first so that a
    // new window starts without it.
    if (!design_mode(f)) {
      if (fld_record *core = r->element ? r->element->field : nullptr) core->state_flags &= ~MW_FS_TOOLTIP_RELAY;
      wc_tooltip_add_tools(w);
    }
    show_new_widget(f, w);
  }
  // 3.
  fld_element *e = r->element;
  // A named field's link is made again: the one its record still holds,
  // else the one the ini file keeps for it.
  if (!core_editor_flag && has_name(e)) {
    // The default kind is set only while no link exists, so a link the record still holds keeps
    // its kind.
    if (!f->dde_link) f->dde_kind = MW_DDE_HOT;
    // Element places count from 1: the link belongs to the field's first.
    if (pi_element_index(e) == 1 && !f->dde_link)
      f->dde_link = dde_client_relink(f, pi_field_name(e->field), screen_of(f));
  }
  // 4.
  mw_field_binding_free(b);
  return 0;
}

int mw_widget_destroy(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  if (!f) return 0;
  // The form is marked before the window goes, so code reached during the destruction can see that
  // the form is closing.
  if (arg && f->form) f->form->flags |= MW_FORM_CLOSING;
  wc_tooltip_remove_tools(f->window);
  mw_widget_window_destroy(f);
  return 0;
}

// Builds the record that the other ops look up, so it must run before them. No window exists yet;
// mw_widget_create adds it.
int mw_field_attach(void *data, int) {
  auto *r = static_cast<pi_field_rec *>(data);
  if (!r) return -2;
  auto *f = static_cast<mw_field_rec *>(sm_fmalloc(sizeof(mw_field_rec)));
  if (!f) return -1;
  std::memset(f, 0, sizeof *f);
  f->size = sizeof *f;
  // Read once here, so mw_array_attach must already have run on the node for the field to see its
  // array record.
  f->node = r->node ? static_cast<mw_array_rec *>(r->node->head.driver_data) : nullptr;
  f->record = r;
  f->form = form_record_of(r);
  pi_field_set_driver_data(r, f);
  // The picture is loaded before the colours because a check box, label or radio button with a
  // picture is treated as transparent.
  f->picture = img_load_for_object(r);
  mw_field_colors(f, MW_COLORS_SET);
  return 0;
}

// Gives back what attach and create took. The window goes first, then brushes and picture, then
// the link and its strings, and last the record itself.
int mw_field_detach(void *data, int) {
  auto *r = static_cast<pi_field_rec *>(data);
  mw_field_rec *f = rec_of(r);
  if (!f) return -2;
  // A window still there would keep a pointer to the record.
  if (hwnd_of(f)) mw_widget_window_destroy(f);
  mw_field_colors(f, MW_COLORS_RELEASE);
  if (f->picture) img_release(f->picture, f->window);
  dde_client_field_gone(f);
  sm_ffree(f->dde_service);
  sm_ffree(f->dde_topic);
  sm_ffree(f->dde_item);
  sm_ffree(f->extra);
  sm_ffree(f);
  // Without this, rec_of would still hand out the freed record.
  pi_field_set_driver_data(r, nullptr);
  return 0;
}

int mw_array_attach(void *data, int) {
  auto *n = static_cast<pi_field_node *>(data);
  if (!n) return -2;
  auto *a = static_cast<mw_array_rec *>(sm_fmalloc(sizeof(mw_array_rec)));
  if (!a) return -1;
  std::memset(a, 0, sizeof *a);
  a->size = sizeof *a;
  a->node = n;
  const char *spec = nullptr;
  pi_display_prop_request q{0, &spec, 1, n};
  // A missing or unusable font specification is no error: the array record is attached without a
  // font of its own.
  if (pi_widget_display_prop(&q) == 0 && spec && *spec) {
    auto *lf = static_cast<mw_logfont *>(sm_fmalloc(sizeof(mw_logfont)));
    if (lf) {
      std::memset(lf, 0, sizeof *lf);
      // The descriptor is kept only when the font was acquired, so in mw_array_detach a non-null
      // font_desc means there is a font to release.
      if (mw_font_spec_to_logfont(lf, spec) && (a->font = mw_font_acquire(lf)) != nullptr) a->font_desc = lf;
      else sm_ffree(lf);
    }
  }
  n->head.driver_data = a;
  return 0;
}

int mw_array_detach(void *data, int) {
  auto *n = static_cast<pi_field_node *>(data);
  auto *a = n ? static_cast<mw_array_rec *>(n->head.driver_data) : nullptr;
  if (!a) return -2;
  // The release takes the descriptor, so this must happen before the memory is freed.
  if (a->font_desc) mw_font_release(a->font_desc);
  sm_ffree(a->font_desc);
  sm_ffree(a);
  n->head.driver_data = nullptr;
  return 0;
}

int mw_widget_lines(void *data, int arg) {
  auto *q = static_cast<pi_lines_request *>(data);
  mw_field_rec *f = q ? rec_of(q->record) : nullptr;
  if (!hwnd_of(f)) return -2;
  switch (kind_of(f)) {
    case PI_WK_LIST_BOX: return wc_list_lines(f, q->occurrence, arg, q->text);
    case PI_WK_MULTI_TEXT: return mw_text_lines_changed(f, q->occurrence, arg);
    default: return 0;
  }
}

int mw_widget_get_size(void *data, int) {
  auto *q = static_cast<pi_size_request *>(data);
  mw_field_rec *f = q ? rec_of(q->record) : nullptr;
  if (!f) return -2;
  int width = 0, height = 0;
  if (HWND w = hwnd_of(f)) {
    mw_widget_window_size(w, &width, &height);
    // Adds back the 2 pixels taken at creation, so the caller gets the field's height and not the
    // window's.
    if (sized_down(kind_of(f))) height += 2;
  } else if (wc_tab_card_size(f, &width, &height) != 0) {
    return -2;
  }
  q->width_or_rows = static_cast<int16_t>(width);
  q->height_or_cols = static_cast<int16_t>(height);
  return 0;
}

int mw_widget_get_pos(void *data, int arg) {
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_field_rec *f = q ? rec_of(q->object) : nullptr;
  if (!f) return -2;
  int x = 0, y = 0;
  if (HWND w = hwnd_of(f)) {
    mw_widget_position(w, &x, &y);
    HWND parent = GetParent(w);
    // With arg 1 the position counts from the parent's outer corner, not from its client area. If
    // the client area starts 4 pixels right of and 23 below that corner, a widget at 10, 10 is
    // reported at 14, 33.
    if (arg == 1 && parent) {
      RECT outer{};
      GetWindowRect(parent, &outer);
      POINT origin{0, 0};
      ClientToScreen(parent, &origin);
      x += origin.x - outer.left;
      y += origin.y - outer.top;
    }
  } else if (wc_tab_card_origin(f, &x, &y) != 0) {
    return -2;
  }
  q->x = static_cast<int16_t>(x);
  q->y = static_cast<int16_t>(y);
  return 0;
}

int mw_widget_top_line(void *data, int) {
  auto *q = static_cast<pi_top_request *>(data);
  mw_field_rec *f = q ? rec_of(q->record) : nullptr;
  HWND w = hwnd_of(f);
  // A grid cell has no window of its own but can still report its row, so only the other kinds
  // fail here.
  if (!w && !grid_member(f)) return -2;
  switch (kind_of(f)) {
    case PI_WK_LIST_BOX: {
      auto *x = static_cast<mw_list_extra *>(f->extra);
      // The result -17 tells a widget whose extra block is missing from one that has no window,
      // which gives -2.
      if (!x) return -17;
      q->top = static_cast<int32_t>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
      q->visible = x->visible;
      return 0;
    }
    case PI_WK_MULTI_TEXT: {
      auto *x = static_cast<mw_text_extra *>(f->extra);
      if (!x) return -17;
      q->top = wc_text_first_visible_line(f);
      q->visible = x->visible;
      return 0;
    }
    case PI_WK_GRID_CELL: return wc_grid_top_row(f, &q->top, &q->visible);
    default: return -2;
  }
}

int mw_widget_line_height(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  if (!hwnd_of(f)) return -2;
  // The caller names the kind it expects. The extra block is read only if the field really is of
  // that kind, because each kind lays out its block differently.
  if (arg == PI_WK_LIST_BOX) {
    auto *x = kind_of(f) == PI_WK_LIST_BOX ? static_cast<mw_list_extra *>(f->extra) : nullptr;
    return x ? x->row_height : -17;
  }
  if (arg == PI_WK_MULTI_TEXT) {
    auto *x = kind_of(f) == PI_WK_MULTI_TEXT ? static_cast<mw_text_extra *>(f->extra) : nullptr;
    return x ? x->line_height : -17;
  }
  return -2;
}

int mw_widget_set_pos(void *data, int) {
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_field_rec *f = q ? rec_of(q->object) : nullptr;
  HWND w = hwnd_of(f);
  if (!w) return -2;
  return mw_widget_move(w, q->x, q->y);
}

int mw_widget_set_text(void *data, int arg) {
  // With -1 the data is a field record and not a text request, so this case must be settled before
  // the cast below.
  if (arg == -1) {
    auto *r = static_cast<pi_field_rec *>(data);
    if (!is_tab_card(r)) return rec_of(r) ? 0 : -2;
    wc_tab_set_item(r, nullptr);
    return 0;
  }
  auto *q = static_cast<pi_text_request *>(data);
  mw_field_rec *f = q ? rec_of(q->record) : nullptr;
  if (!f) return -2;
  const char *text = q->text ? q->text : "";
  switch (arg) {
    case PI_WK_LABEL: {
      HWND w = hwnd_of(f);
      fld_element *e = element_of(f);
      if (w && e && pi_field_size_to_contents(e->field)) {
        // Trailing blanks are left out of the measurement only; the window text set below still
        // has them.
        std::string trimmed = text;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        HDC dc = GetDC(w);
        // A fresh device context holds the system font, so the label's own font is selected for
        // measuring, and the old one is put back before the release.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32A(dc, trimmed.c_str(), static_cast<int>(trimmed.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        int width = 0, height = 0;
        mw_widget_window_size(w, &width, &height);
        // The label only grows: a text 120 pixels wide widens a window of 90 to 120, while a text
        // of 60 leaves it at 90.
        if (width < size.cx)
          SetWindowPos(w, nullptr, 0, 0, size.cx, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      mw_field_set_window_text(q->record, mw_field_label_text(e, text, -2));
      break;
    }
    // Occurrences count from 1 and list items from 0. Occurrence 0 also means the first item.
    case PI_WK_LIST_BOX: wc_list_set_item(f, q->occurrence > 0 ? q->occurrence - 1 : 0, text); break;
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT: wc_text_replace_range(f, arg, text, q->first, q->last, q->occurrence); break;
    case PI_WK_OPTION_MENU: wc_optmenu_set_text(f, text); break;
    case PI_WK_COMBO_BOX: wc_combo_set_edit_text(f, text); break;
    case PI_WK_GRID_CELL: wc_grid_set_cell_text(f, q); break;
    default: mw_field_set_window_text(q->record, mw_field_label_text(element_of(f), text, -2)); break;
  }
  // Tells the DDE server side about the new text, except when the program runs as the editor.
  if (!core_editor_flag) dde_server_field_changed(f);
  return 0;
}

int mw_widget_set_state(void *data, int arg) {
  auto *q = static_cast<pi_state_request *>(data);
  mw_field_rec *f = q ? rec_of(q->record) : nullptr;
  HWND w = hwnd_of(f);
  if (!w && !grid_member(f)) return -2;
  switch (kind_of(f)) {
    case PI_WK_CHECK_BOX:
    case PI_WK_RADIO_BUTTON:
    case PI_WK_TOGGLE_BUTTON:
      // The same split as in check_init: the extra block holds the state of a painted button, the
      // control that of a system button.
      if (auto *x = static_cast<wc_button_extra *>(f->extra)) {
        const uint32_t now = arg ? (x->state | WC_BUTTON_CHECKED) : (x->state & ~WC_BUTTON_CHECKED);
        // Repaints only on a real change, so setting the same state again causes no flicker.
        if (now != x->state) {
          x->state = now;
          InvalidateRect(w, nullptr, TRUE);
        }
      } else {
        SendMessageA(w, BM_SETCHECK, arg ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      return 0;
    case PI_WK_LIST_BOX: return wc_list_set_state(f, q->occurrence - 1, arg);
    case PI_WK_GRID_CELL: return wc_grid_invalidate_cell(f, q->occurrence);
    default: return 0;
  }
}

int mw_list_redraw_hold(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  if (!hwnd_of(f)) return -2;
  if (kind_of(f) == PI_WK_LIST_BOX) mw_list_hold_redraw(arg, f);
  return 0;
}
int mw_list_redraw_hold2(void *data, int arg) { return mw_list_redraw_hold(data, arg); }

int mw_widget_scroll(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  if (!hwnd_of(f)) return -2;
  if (kind_of(f) == PI_WK_LIST_BOX) return mw_list_set_top(f, arg);
  if (kind_of(f) == PI_WK_MULTI_TEXT) return wc_text_scroll(f, arg);
  return 0;
}

int mw_widget_set_caret(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  if (!hwnd_of(f)) return -2;
  // While the left mouse button is down, the caret and scroll position are left to the user.
  if (GetKeyState(VK_LBUTTON) < 0) return 0;
  const int kind = kind_of(f);
  // A selection the user made stays as it is.
  if ((kind == PI_WK_TEXT || kind == PI_WK_MULTI_TEXT) && has_text_selection(hwnd_of(f))) return 0;
  switch (kind) {
    case PI_WK_LIST_BOX: return wc_list_scroll_to_column(f, arg);
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT: return wc_text_show_column(f, arg);
    // The other kinds have no column to scroll to, and -14 tells the caller so.
    default: return -14;
  }
}

int mw_widget_set_attr(void *data, int arg) {
  auto *r = static_cast<pi_field_rec *>(data);
  mw_field_rec *f = rec_of(r);
  HWND w = hwnd_of(f);
  if (!w && !grid_member(f)) return -2;
  const int kind = kind_of(f);
  if (kind == PI_WK_GRID_CELL) {
    // A positive arg names one cell, and only that cell is repainted; the colours are not loaded
    // again.
    if (arg > 0) return wc_grid_invalidate_cell(f, arg);
    fld_element *e = r->element;
    // An element whose override attribute differs from its own does not stand for the whole
    // column, so the column is left as it is.
    if (e && e->override_attr && e->override_attr != e->attr) return 0;
  }
  // The brushes are replaced before the invalidation, so the next paint uses the new colours.
  mw_field_colors(f, MW_COLORS_REFRESH);
  switch (kind) {
    case PI_WK_LIST_BOX: mw_list_invalidate_rows(w, static_cast<mw_list_extra *>(f->extra), -1, 0); break;
    case PI_WK_GRID_CELL: wc_grid_invalidate_column(f); break;
    case PI_WK_ACTIVEX: ax_widget_colors_changed(f); break;
    default: InvalidateRect(w, nullptr, TRUE); break;
  }
  return 0;
}

int mw_widget_place(void *data, int) {
  // The request starts with the presentation field record.
  auto *q = static_cast<pi_place_request *>(data);
  pi_field_rec *r = q ? q->record : nullptr;
  mw_field_rec *f = rec_of(r);
  if (grid_member(f)) return wc_grid_refresh_column(f);
  HWND w = hwnd_of(f);
  if (!w) return -2;
  int width = 0, height = 0;
  if (pi_field_widget_size(r, &width, &height) != 0) return -2;
  // Option menus and combo boxes keep the 2 pixels their creation took.
  if (sized_down(kind_of(f))) height -= 2;
  SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Comes after the resize, so the init function sees the window at its new size.
  if (pi_widget_shows_all_occurrences(r)) mw_widget_reinit(f);
  return 0;
}

int mw_widget_refresh(void *data, int) {
  mw_field_rec *f = rec_of(data);
  if (!hwnd_of(f)) return -2;
  return mw_widget_reinit(f);
}
int mw_widget_refresh2(void *data, int arg) { return mw_widget_refresh(data, arg); }

int mw_widget_show(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  // In this op arg 1 means hide, while wc_grid_show_column gets the opposite flag, true for show.
  if (grid_member(f)) return wc_grid_show_column(f, arg != 1);
  HWND w = hwnd_of(f);
  if (!w) return -2;
  ShowWindow(w, arg == 1 ? SW_HIDE : SW_SHOW);
  return 0;
}

int mw_widget_visibility(void *data, int) {
  auto *r = static_cast<pi_field_rec *>(data);
  HWND w = hwnd_of(rec_of(r));
  if (!w) return -2;
  // This op only shows. A field marked hidden is left as it is and not hidden here.
  if (!pi_field_widget_hidden(r)) ShowWindow(w, SW_SHOW);
  return 0;
}

// The data is the presentation field record, whose first member is the
// element.
int mw_widget_label(void *data, int arg) {
  auto *r = static_cast<pi_field_rec *>(data);
  mw_field_rec *f = rec_of(r);
  // A tab card has no window but does have a label, so it is let through.
  if (!f || (!hwnd_of(f) && !is_tab_card(r))) return -2;
  // Below -1, arg becomes -2 and the mnemonic is looked up. With -1 there is no mnemonic, and from
  // 0 on it is the position in the text.
  mw_field_set_window_text(r, mw_field_label_text(r->element, nullptr, arg < -1 ? -2 : arg));
  return 0;
}

int mw_widget_restyle(void *data, int arg) {
  mw_field_rec *f = rec_of(data);
  if (grid_member(f)) return wc_grid_refresh_column(f);
  HWND w = hwnd_of(f);
  if (!w) return -2;
  const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  switch (kind_of(f)) {
    case PI_WK_LABEL:
      if (!f->picture) {
        // The static types are numbers and not separate bits, so the old one must be cleared
        // first. SS_RIGHT (2) added to SS_LEFTNOWORDWRAP (12) would give 14, which is SS_BITMAP.
        const LONG_PTR want = (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | (arg ? SS_RIGHT : SS_LEFTNOWORDWRAP);
        if (want != style) {
          SetWindowLongPtrA(w, GWL_STYLE, want);
          InvalidateRect(w, nullptr, TRUE);
        }
      }
      return 0;
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT: {
      const LONG_PTR want = arg ? (style | MT_STYLE_RIGHT) : (style & ~static_cast<LONG_PTR>(MT_STYLE_RIGHT));
      SetWindowLongPtrA(w, GWL_STYLE, want);
      InvalidateRect(w, nullptr, TRUE);
      return wc_text_caret_to_edge(f, arg);
    }
    default: return 0;
  }
}

int mw_widget_set_top(void *data, int arg) {
  auto *r = static_cast<pi_field_rec *>(data);
  mw_field_rec *f = rec_of(r);
  // Grid cells come before the window test because they have no window of their own.
  if (arg == PI_WK_GRID_CELL) return f ? wc_grid_set_top(f) : -2;
  if (!hwnd_of(f)) return -2;
  // A word-wrapped text is refused with -14, as is any kind other than multitext.
  if (arg != PI_WK_MULTI_TEXT || pi_element_word_wrapped(r->element)) return -14;
  auto *x = static_cast<mw_text_extra *>(f->extra);
  if (!x) return -17;
  pi_node_set_pending_top(r, wc_text_first_visible_line(f), x->visible);
  return 0;
}

// An area's origin is its own 0, 0; the op only checks that the driver knows the area.
int mw_area_origin(void *data, int) {
  auto *q = static_cast<pi_geometry_request *>(data);
  auto *area = q ? static_cast<pi_area_rec *>(q->object) : nullptr;
  if (!area || !area->driver_data) return -2;
  q->x = 0;
  q->y = 0;
  return 0;
}

}  // extern "C"
