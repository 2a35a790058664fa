// Grids on the table control: one "CKTBL32" window per grid box, its columns
// bound to the member fields, rows kept in step with the occurrences, the
// callback that gives the control cell texts, looks and editors, and the
// subclass procedure that turns the control's mouse, scroll, move and resize
// reports into engine events.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/tab_decks.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_widget_proc.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_geometry.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_grid.h"
#include "pi/pi_menus.h"
#include "pi/pi_mouse.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "platform/cktbl32/cktbl32.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"

namespace {

// Control id given to the grid windows by wc_grid_create. wc_grid_apply_colors, the editor lookups
// and wc_grid_escape_filter recognise a grid by it, so its value must stay the same in creation
// and in those tests.
constexpr int kGridId = -3;
constexpr int kDragId = -100;
// Private message that wc_grid_post_column_change posts and wc_grid_proc handles itself: wParam is
// the hide flag, lParam the member's driver record. It must not collide with a message the control
// uses.
constexpr UINT kColumnChange = 0x432;
// Pixel width lent to column 1 while the grid has no member. Such a column normally stands 1 pixel
// wide; it is widened for the row height measurement and narrowed again afterwards.
constexpr int kPlaceholderWidth = 14;
constexpr int kMousKey = 0x126;
constexpr uint32_t kAutoResize = 0x800;        // grid_member_auto_resize
constexpr uint32_t kResizePending = 0x8;       // of the box record's flags

// The casts through short keep the sign: the release at (-1, -1) sent by cancel_release arrives as
// 0xFFFF in both words and must read as -1, not 65535. The same holds for a captured mouse left of
// or above the window.
int x_of(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
int y_of(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

// One saved procedure serves every grid window.
WNDPROC g_control_proc = nullptr;

// State shared by the grids of the process, not kept per window. It therefore describes one mouse
// gesture, one click timer and one resize at a time.
struct grid_state {
  mw_grid_title_track track{};
  // Nonzero while cancel_release is sending its release; column resizes and title clicks are not
  // reported meanwhile.
  int cancelling = 0;
  UINT_PTR timer = 0;
  // The grid whose press started the timer; null whenever no timer runs, so that
  // wc_grid_click_timer_take can tell grids apart.
  HWND timer_window = nullptr;
  UINT interval = 0;
  mw_grid_dist_state distribution{-1};
  int old_width = -1;  // client width before a resize, -1: none remembered
  // Spare width right of the last column before the resize, valid only while old_width is not -1.
  int old_spare = 0;
};
grid_state g;

// Result buffer of wc_grid_cell_text. The next call overwrites it, so a returned pointer must be
// used or copied before another cell is asked for; texts beyond 255 bytes are cut.
char g_text[256];
// Result of wc_grid_cell_look, overwritten by the next call in the same way as g_text.
// wc_grid_editor_look copies the members out for that reason.
cktbl_cell_look g_look;

mw_draw_node *node_of_box(pi_box_rec *b) { return b ? static_cast<mw_draw_node *>(pi_graphic_driver_data(b)) : nullptr; }
pi_box_rec *box_of(const mw_draw_node *n) { return n ? static_cast<pi_box_rec *>(n->object) : nullptr; }
mw_draw_node *node_of_window(HWND w) { return static_cast<mw_draw_node *>(mw_get_window_prop(w, 0)); }
// The IsWindow test turns the handle of a destroyed grid into null, so callers have a single check
// for "no grid" and return their own failure code.
HWND grid_window(const mw_draw_node *n) {
  HWND w = n ? static_cast<HWND>(n->grid_window) : nullptr;
  return w && IsWindow(w) ? w : nullptr;
}

fld_record *core_of(const mw_field_rec *f) {
  return f && f->record && f->record->element ? f->record->element->field : nullptr;
}
pi_box_rec *grid_record_of(const mw_field_rec *f) {
  return f && f->record ? pi_grid_record_of_field(f->record->node) : nullptr;
}
mw_draw_node *grid_node_of(const mw_field_rec *f) { return node_of_box(grid_record_of(f)); }
HWND grid_of(const mw_field_rec *f) { return grid_window(grid_node_of(f)); }

bool design(scr_record *s) { return s && pi_screen_design_mode(s); }
bool node_design(const mw_draw_node *n) {
  pi_box_rec *b = box_of(n);
  return b && b->box && design(b->box->screen);
}

bool list_box(const fld_record *f) { return f && f->widget_type == WT_LIST; }

// The member's control column: its grid column index + 1.
int column_number(pi_field_node *node) { return node ? pi_grid_column_index(node) + 1 : -1; }

// Control columns count from 0: column 0 is the row title column and the members start at 1. That
// is why loops over bindings run from 0 up to and including CKTBLGetColumns.
fld_record *bound(HWND grid, int column) {
  return static_cast<fld_record *>(CKTBLGetKovColumnPointer(grid, column));
}
// The control column bound to a core field, -1 when none.
int column_of_field(HWND grid, const fld_record *f) {
  const int k = CKTBLGetColumns(grid);
  for (int i = 0; i <= k; ++i)
    if (f && bound(grid, i) == f) return i;
  return -1;
}

// The occurrence shown by the first element, counted from 1. It falls back to 1 when there are no
// elements or the inquiry gives nothing positive, so row arithmetic has a valid base.
int first_shown(const fld_record *f) {
  if (!f || !f->screen || !f->n_elems) return 1;
  const int first = pi_field_inquire(f->screen, f->elems[0].number, FD_FELT);
  return first > 0 ? first : 1;
}
// The element that shows occurrence `row`, or null when it is off screen.
fld_element *element_of_row(fld_record *f, int row) {
  if (!f || !f->n_elems) return nullptr;
  // With occurrence 5 shown first and 3 elements, row 7 gives index 2, the last element; rows 4
  // and 8 give -1 and 3 and are off screen.
  const int i = row - first_shown(f);
  return i >= 0 && i < f->n_elems ? &f->elems[i] : nullptr;
}
pi_field_rec *record_of_element(fld_element *e) { return e ? static_cast<pi_field_rec *>(pi_field_record(e)) : nullptr; }
// The element's presentation record, bound to it when it has none yet, and
// with a driver record when `attach`; null when it cannot be made.
pi_field_rec *made_record(fld_element *e, bool attach) {
  pi_field_rec *r = record_of_element(e);
  if (!r) return nullptr;
  if (!r->element) {
    edit_item_ref *ref = pi_field_ref_new(e->field->screen, nullptr, e->number, 0, 0, REF_STRUCTURE);
    // The reference is needed only for the binding and is freed here whether or not the binding
    // succeeded. Binding comes before the attach below, which works on the bound record.
    const bool bound_now = ref && pi_field_rec_bind(r, ref);
    if (ref) pi_field_ref_free(ref);
    if (!bound_now) return nullptr;
  }
  if (attach && !mw_field_of(r)) pi_driver_call(PI_OP_FIELD_ATTACH, 0, r);
  return r;
}

// Falls back to 8 pixels when there is no record, the metrics fail or the width is below 1, so
// that column widths and the character counts derived from them do not rest on zero.
int char_width_of(pi_field_rec *r, int kind = 2) {
  int w = 0, h = 0;
  if (!r || mw_font_metrics(kind, r, &w, &h, nullptr) != 0 || w < 1) return 8;
  return w;
}
int form_char_width(const mw_draw_node *n) {
  return n && n->form && n->form->char_width > 0 ? n->form->char_width : 8;
}

int onscreen_rows(pi_box_rec *b) { return std::max(1, pi_grid_onscreen_rows(b)); }
// The first member column stands for the whole grid: its occurrences in use give the grid's. A
// grid without members, or whose first member has no elements, counts 0.
int occurrences(pi_box_rec *b) {
  fld_record *first = b ? pi_grid_column(b->box, 0) : nullptr;
  if (!first || !first->n_elems) return 0;
  return std::max(0, pi_field_occurrences_in_use(&first->elems[0]));
}

}  // namespace

extern "C" {

LRESULT CALLBACK wc_grid_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK wc_grid_callback(void *node, UINT code, void *window, LPARAM value);
int wc_grid_update_row_height(HWND grid);
void wc_grid_fit_window(mw_draw_node *n, int row_height, int rows, int width, int height);
void wc_grid_setup_column(HWND grid, pi_field_rec *r, fld_element *e, int width, int length, int column);
int wc_grid_member_style(mw_field_binding *binding, void **param, uint32_t *style, int *size);
void wc_grid_extend_selections(HWND grid);
void wc_grid_sync_row_count(mw_draw_node *n);

int wc_grid_row_count(pi_box_rec *b) { return mw_grid_row_count(onscreen_rows(b), occurrences(b)); }

// The creation block: the control's wire format.
void wc_grid_create_block(pi_box_rec *b, mw_draw_node *n, cktbl_create_block *out) {
  std::memset(out, 0, sizeof *out);
  obj_box *box = b->box;
  out->callback = wc_grid_callback;
  out->node = n;
  DWORD style = CKTBL_STYLE_BASE;
  const int rowsep = grid_row_separators(box), colsep = grid_column_separators(box);
  // One style bit says that there are separators at all; the extra bits below say whether they are
  // row lines, column lines or both.
  if (rowsep || colsep) style |= CKTBL_STYLE_SEPARATORS;
  if (pi_grid_row_titles(box) == 1) style |= CKTBL_STYLE_ROW_TITLES;
  const int titles = pi_grid_has_title_row(b);
  // Title texts (3) show a title row as numbered titles (1) do.
  if (titles == 1 || titles == 3) style |= CKTBL_STYLE_TITLES;
  if (titles == 2) style |= CKTBL_STYLE_TITLES_2;
  if (grid_hor_scroll_bar(box)) style |= CKTBL_STYLE_HSCROLL;
  if (grid_vert_scroll_bar(box)) style |= CKTBL_STYLE_VSCROLL;
  out->style = style;
  DWORD extra = 0;
  if (rowsep) extra |= CKTBL_EXTRA_ROW_LINES;
  if (colsep) extra |= CKTBL_EXTRA_COLUMN_LINES;
  if (app_compat_flags & APP_GRID_ROW_LINES_IN_CELL) extra |= CKTBL_EXTRA_LINES_IN_CELL;
  out->extra = extra;
  out->rows = onscreen_rows(b);
  // A grid without members still gets one column, the placeholder that later code keeps 1 pixel
  // wide.
  out->columns = std::max(1, pi_grid_column_count(box));
  out->setting = b->row_margin;
}

// The outside and line colours of a grid window from its node.
void wc_grid_set_colors(HWND grid, mw_draw_node *n) {
  if (!grid || !n) return;
  uint32_t outside;
  // A null brush means that the box has no fill of its own, so the area outside the cells takes
  // the form's background, or the system window colour when the form has no background brush.
  if (n->brush.style == BS_NULL) {
    mw_form_rec *f = n->form;
    const void *fill = f ? f->background.brush[1] : nullptr;
    outside = fill ? f->background.desc[1].color : GetSysColor(COLOR_WINDOW);
  } else {
    outside = n->brush.color;
  }
  CKTBLSetOutsideColor(grid, mw_palette_color(outside));
  const COLORREF line = mw_palette_color(n->pen.color);
  CKTBLSetGridColor(grid, line, line);
}

// Builds the window, binds the existing members and sizes the result. The order matters: columns
// set the fonts, fonts the row height, and the row height the window's height. Returns -2 when the
// node, the form window or the control window is missing.
int wc_grid_create(pi_box_rec *b) {
  mw_draw_node *n = node_of_box(b);
  mw_form_rec *form = n ? n->form : nullptr;
  HWND parent = form ? static_cast<HWND>(form->window) : nullptr;
  if (!n || !parent) return -2;
  // 1.
  cktbl_create_block block;
  wc_grid_create_block(b, n, &block);
  // 2.
  int stored_w = 0, stored_h = 0, width = 0, height = 0;
  pi_grid_size(b, &stored_w, &stored_h);
  mw_grid_default_size(stored_w, stored_h, pi_grid_length(b->box), &width, &height);
  // 3.
  HWND w = CreateWindowExA(0, "CKTBL32", nullptr, 0x44B00001, n->x - form->scroll_x, n->y - form->scroll_y, width,
                           height, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kGridId)),
                           static_cast<HINSTANCE>(mw_globals_get()->instance), &block);
  if (!w) return -2;
  // wc_grid_callback finds its window through this member, so it answers 0 to what the control
  // asks during creation, before the window is recorded here.
  n->grid_window = w;
  // 4.
  mw_set_window_prop(w, 0, n);
  const WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_grid_proc)));
  // The windows share one class and so one original procedure. Saving it once also keeps
  // wc_grid_proc from being stored as its own predecessor.
  if (!g_control_proc) g_control_proc = old;
  pi_driver_call(PI_OP_NOTE_GRID_WINDOW, 0, w);
  // 5.
  CKTBLSetFixedColumns(w, pi_grid_fixed_columns(b) + 1);
  // 6.
  obj_box *box = b->box;
  const int count = pi_grid_column_count(box);
  // With row titles of kind 2 a member at grid index -1 supplies the titles, which lands in
  // control column 0. It does not count for `any`, since column 1 would still be empty.
  const int from = pi_grid_row_titles(box) == 2 ? -1 : 0;
  bool any = false;
  for (int i = from; i < count; ++i) {
    fld_record *f = pi_grid_column(box, i);
    pi_field_rec *r = f && f->n_elems ? record_of_element(&f->elems[0]) : nullptr;
    if (!r) continue;
    wc_grid_setup_column(w, r, &f->elems[0], pi_element_display_length(&f->elems[0]),
                         pi_element_length(&f->elems[0]), i + 1);
    CKTBLAddKovColumnPointer(w, i + 1, f);
    if (i >= 0) any = true;
  }
  // 7.
  if (!any) CKTBLSetColumnWidth(w, 1, kPlaceholderWidth);
  const int h = wc_grid_update_row_height(w);
  if (!any) CKTBLSetColumnWidth(w, 1, 1);
  if (pi_grid_row_titles(box) == 0) CKTBLSetColumnWidth(w, 0, 1);
  if (!pi_grid_has_title_row(b)) CKTBLSetRowHeight(w, 0, 1);
  // 8.
  wc_grid_fit_window(n, h, onscreen_rows(b), stored_w, stored_h);
  CKTBLSetRows(w, wc_grid_row_count(b));
  // 9.
  wc_grid_set_colors(w, n);
  // 10.
  if (fld_record *first = pi_grid_column(box, 0)) CKTBLScrollToRow(w, first_shown(first));
  if (!pi_graphic_hidden(b)) ShowWindow(w, SW_SHOWNORMAL);
  return 0;
}

void wc_grid_setup_column(HWND grid, pi_field_rec *r, fld_element *e, int width, int length, int column) {
  const int cw = char_width_of(r);
  // The width is in characters of the member's own font plus 5 pixels: 10 characters of 7 pixels
  // give 75.
  CKTBLSetColumnWidth(grid, column, width * cw + 5);
  // The control uses a RECT as a block of cells: left and right are columns, top and bottom rows.
  // It ends at the last row existing now, so wc_grid_sync_rows has to mark rows inserted later.
  const RECT cells{column, 0, column, CKTBLGetRows(grid)};
  cktbl_attr_block attr{};
  // The two values differ in bit 2, the right justification that wc_grid_sync_rows also sets on
  // the cells of inserted rows.
  attr.style = pi_element_right_justified(e) ? 0x8082 : 0x8080;
  attr.max_length = static_cast<WORD>(length);
  CKTBLModifyRectAttr(grid, &cells, &attr, 0x401, 3);
}

// Measures row 1 and makes its height that of the other rows and the default for new ones. Returns
// 0 without measuring when there are no rows, which a caller that divides by the result must allow
// for.
int wc_grid_update_row_height(HWND grid) {
  if (!grid || CKTBLGetRows(grid) <= 0) return 0;
  if (CKTBLGetFlags(grid) & (CKTBL_STYLE_TITLES | CKTBL_STYLE_TITLES_2)) CKTBLUpdateRowHeight(grid, 0);
  CKTBLUpdateRowHeight(grid, 1);
  const int h = CKTBLGetRowHeight(grid, 1);
  if (h != CKTBLGetDefaultRowHeight(grid)) {
    CKTBLSetRowHeight(grid, -1, h);
    CKTBLSetDefaultRowHeight(grid, h);
  }
  return h;
}

void wc_grid_fit_window(mw_draw_node *n, int row_height, int rows, int width, int height) {
  HWND grid = grid_window(n);
  if (!grid) return;
  // A size with both dimensions set is taken as it is. If one is 0, only that one is computed
  // below and the other is kept. The node's width and height are updated in both cases so that
  // they match the window.
  if (width && height) {
    SetWindowPos(grid, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    n->width = width;
    n->height = height;
    return;
  }
  const DWORD flags = CKTBLGetFlags(grid);
  if (!width) {
    const int k = CKTBLGetColumns(grid);
    std::vector<mw_grid_size_column> columns(static_cast<size_t>(std::max(k, 0)));
    for (int i = 1; i <= k; ++i) {
      mw_grid_size_column &c = columns[static_cast<size_t>(i - 1)];
      fld_record *f = bound(grid, i);
      pi_field_rec *r = f && f->n_elems ? record_of_element(&f->elems[0]) : nullptr;
      // A column without a usable record is measured with the form's character width. Entry i - 1
      // describes control column i; the title column is passed to the fit separately.
      c.bound = r != nullptr;
      c.char_width = r ? char_width_of(r) : form_char_width(n);
      c.width = CKTBLGetColumnWidth(grid, i);
      c.display = r ? pi_element_display_length(&f->elems[0]) : 0;
    }
    pi_box_rec *b = box_of(n);
    obj_box *box = b ? b->box : nullptr;
    // The room left for member columns is the grid's length less the row titles and less one for
    // each gap between columns: length 60, titles 6 and 4 columns leave 51. It is held at 0 or
    // above in the call.
    int room = pi_grid_length(box);
    if (pi_grid_row_titles(box)) room -= grid_title_width(box);
    room -= std::max(0, k - 1);
    const unsigned compat = mw_compat_flags();
    width = mw_grid_fit_width(CKTBLGetColumnWidth(grid, 0), (flags & CKTBL_STYLE_VSCROLL) ? 1 : 0,
                              GetSystemMetrics(SM_CXVSCROLL), (compat & (MW_COMPAT_ZOR420 | MW_COMPAT_ZOR426)) ? 1 : 0,
                              std::max(room, 0), columns.data(), k, form_char_width(n));
  }
  if (!height)
    height = mw_grid_fit_height(CKTBLGetRowHeight(grid, 0), rows, row_height, (flags & CKTBL_STYLE_HSCROLL) ? 1 : 0,
                                GetSystemMetrics(SM_CYHSCROLL));
  // This reaches wc_grid_proc as position messages before it returns, so a pending automatic
  // resize can redistribute the column widths from inside this call.
  SetWindowPos(grid, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  n->width = width;
  n->height = height;
}

// Stretches the selections down to the last row. Callers run it after the row count has changed,
// because a selection keeps the bottom row it had. Selections are numbered from 1.
void wc_grid_extend_selections(HWND grid) {
  const int rows = CKTBLGetRows(grid);
  for (int i = 1, k = CKTBLGetSelectionSize(grid); i <= k; ++i) {
    RECT r{};
    if (!CKTBLGetSelection(grid, &r, i)) continue;
    r.bottom = rows;
    CKTBLChangeSelection(grid, &r, i);
  }
}

void wc_grid_sync_row_count(mw_draw_node *n) {
  HWND grid = grid_window(n);
  pi_box_rec *b = box_of(n);
  if (!grid || !b) return;
  // The count is raised only to the rows on screen and lowered only to the wanted count; anything
  // between is left alone. With 5 rows on screen, 3 rows gain 2 after row 3; with 8 wanted, 12
  // rows lose 9 to 12.
  const int rows = CKTBLGetRows(grid), want = wc_grid_row_count(b), onscreen = onscreen_rows(b);
  if (rows < onscreen) {
    CKTBLInsertRowsAfter(grid, rows, onscreen - rows);
    wc_grid_update_row_height(grid);
  } else if (rows > want) {
    CKTBLRemoveRows(grid, want + 1, rows);
  }
  wc_grid_extend_selections(grid);
}

int wc_grid_set_fixed_columns(mw_draw_node *n) {
  HWND grid = grid_window(n);
  if (!grid) return -2;
  CKTBLSetFixedColumns(grid, pi_grid_fixed_columns(box_of(n)) + 1);
  return 0;
}

// Repeats the sizing part of wc_grid_create for an existing window: measure the row height, fit
// the window, then set the row count. Bindings and column widths are left alone, apart from the
// placeholder.
int wc_grid_relayout(mw_draw_node *n) {
  HWND grid = grid_window(n);
  pi_box_rec *b = box_of(n);
  if (!grid || !b) return -2;
  const bool placeholder = bound(grid, 1) == nullptr;
  if (placeholder) CKTBLSetColumnWidth(grid, 1, kPlaceholderWidth);
  const int h = wc_grid_update_row_height(grid);
  if (placeholder) CKTBLSetColumnWidth(grid, 1, 1);
  int w = 0, hh = 0;
  pi_grid_size(b, &w, &hh);
  wc_grid_fit_window(n, h, onscreen_rows(b), w, hh);
  CKTBLSetRows(grid, wc_grid_row_count(b));
  return 0;
}

// ---- members and their columns ----

int wc_grid_member_style(mw_field_binding *binding, void **, uint32_t *, int *) {
  mw_field_rec *f = binding ? binding->field : nullptr;
  pi_box_rec *b = grid_record_of(f);
  mw_draw_node *n = node_of_box(b);
  HWND grid = grid_window(n);
  // 1.
  if (!grid || pi_field_widget_hidden(f->record)) return -14;
  obj_box *box = b->box;
  // 2.
  const int col = column_number(f->record->node);
  if (col < 0) return -14;
  const int k = CKTBLGetColumns(grid);
  // Missing columns are appended: 2 columns and a member for column 4 add two. If the grid has
  // fewer columns than the box has members, one is inserted in front: for column 2 it goes after
  // column 1, and the old column 2 becomes 3.
  if (k < col) CKTBLInsertColumnsAfter(grid, k, col - k);
  else if (k < pi_grid_column_count(box)) CKTBLInsertColumnsAfter(grid, col > 0 ? col - 1 : 0, 1);
  // 3.
  for (int i = 0, last = CKTBLGetColumns(grid); i <= last; ++i) {
    fld_record *c = pi_grid_column(box, i - 1);
    pi_field_rec *r = c && c->n_elems ? record_of_element(&c->elems[0]) : nullptr;
    if (i == 0 && !c) continue;
    CKTBLAddKovColumnPointer(grid, i, c);
    if (r) wc_grid_setup_column(grid, r, &c->elems[0], pi_element_display_length(&c->elems[0]),
                                pi_element_length(&c->elems[0]), i);
  }
  // 4.
  if (CKTBLGetColumns(grid) < col && design(box->screen)) {
    fld_record *c = core_of(f);
    for (int i = 1; c && i < c->n_elems; ++i) made_record(&c->elems[i], false);
    CKTBLShowCell(grid, 0, col);
  }
  // 5.
  const int h = wc_grid_update_row_height(grid);
  // Sent, not posted: the control has to remeasure the column before the window is fitted to the
  // column widths below.
  SendMessageA(grid, CKTBL_MSG_REMEASURE, static_cast<WPARAM>(col), 0);
  int w = 0, hh = 0;
  pi_grid_size(b, &w, &hh);
  // Without a stored size and without one of these compatibility flags the window keeps its
  // present size, even though a column was added.
  if (w || hh || (mw_compat_flags() & (MW_COMPAT_ZOR420 | MW_COMPAT_ZOR426 | MW_COMPAT_ZOR450)))
    wc_grid_fit_window(n, h, onscreen_rows(b), w, hh);
  CKTBLSetRows(grid, wc_grid_row_count(b));
  wc_tooltip_add_tools(grid);
  return -14;
}

int wc_grid_style(mw_field_binding *binding, void **param, uint32_t *style, int *size) {
  return wc_grid_member_style(binding, param, style, size);
}

// Undoes wc_grid_member_style: closes an open editor, takes the member out of the bindings, then
// removes the control's column and brings row count and height back in step.
void wc_grid_remove_column(mw_field_rec *f) {
  HWND grid = grid_of(f);
  fld_record *core = core_of(f);
  if (!grid || !core) return;
  // 1.
  if (f->window && CKTBLGetEditHandle(grid) == f->window) CKTBLEndEdit(grid, 0);
  // 2.
  const int k = CKTBLGetColumns(grid);
  const int i = column_of_field(grid, core);
  if (i < 0) return;
  // 3.
  for (int c = i; c < k; ++c) CKTBLAddKovColumnPointer(grid, c, bound(grid, c + 1));
  CKTBLRemoveKovColumnPointer(grid, k);
  // 4.
  if (k > 1) {
    CKTBLRemoveColumns(grid, i > 0 ? i : k, i > 0 ? i : k);
    InvalidateRect(grid, nullptr, TRUE);
  } else if (i > 0) {
    // The last column is not removed but becomes the placeholder again. Selections go from the
    // highest number down, so that the numbers still to be deleted stay valid. The column is
    // narrowed to 1 pixel at the end, after the height is measured.
    for (int s = CKTBLGetSelectionSize(grid); s >= 1; --s) CKTBLDelSelection(grid, s);
    CKTBLSetColumnWidth(grid, 1, kPlaceholderWidth);
  }
  // 5.
  if (f->form && (f->form->flags & MW_FORM_CLOSING)) return;
  pi_box_rec *b = grid_record_of(f);
  const int rows = wc_grid_row_count(b);
  if (rows != CKTBLGetRows(grid) && k > 1) {
    CKTBLSetRows(grid, rows);
    InvalidateRect(grid, nullptr, TRUE);
  }
  wc_grid_update_row_height(grid);
  if (!bound(grid, 1)) CKTBLSetColumnWidth(grid, 1, 1);
}

// ---- field-op branches ----

int wc_grid_top_row(mw_field_rec *f, int32_t *top, int32_t *visible) {
  HWND grid = grid_of(f);
  if (!grid) return -2;
  *top = CKTBLGetTopRow(grid) - 1;
  *visible = CKTBLGetVisibleRows(grid);
  return 0;
}

int wc_grid_save_top(mw_field_rec *f) {
  HWND grid = grid_of(f);
  if (!grid) return -14;
  pi_node_set_pending_top(f->record, CKTBLGetTopRow(grid) - 1, CKTBLGetVisibleRows(grid));
  return 0;
}
int wc_grid_set_top(mw_field_rec *f) { return wc_grid_save_top(f); }

// Normally the cell is just invalidated, and the control fetches the new text through
// wc_grid_cell_text when it paints. Only the cell under the editor needs the text handed over,
// since the editor holds its own copy.
int wc_grid_set_cell_text(mw_field_rec *f, const pi_text_request *q) {
  HWND grid = grid_of(f);
  if (!grid || !q) return -2;
  const int col = column_number(f->record->node);
  // A request without an occurrence means the one that the member's element shows now.
  const int row = q->occurrence > 0 ? q->occurrence : pi_element_occurrence(f->record->element);
  HWND editor = CKTBLGetEditHandle(grid);
  if (!editor || CKTBLGetCurrentRow(grid) != row || CKTBLGetCurrentColumn(grid) != col) {
    CKTBLInvalidateAndEraseCell(grid, row, col);
    return 0;
  }
  // The cell being edited: its editor is a single-line text widget of the
  // row's element, and takes the text as one.
  pi_text_request text = *q;
  if (row > 1)
    if (pi_field_rec *own = made_record(element_of_row(core_of(f), row), true)) text.record = own;
  return pi_driver_call(PI_OP_WIDGET_SET_TEXT, PI_WK_TEXT, &text);
}

int wc_grid_invalidate_cell(mw_field_rec *f, int row) {
  HWND grid = grid_of(f);
  if (!grid) return -2;
  const int col = column_number(f->record->node);
  HWND editor = CKTBLGetEditHandle(grid);
  // The editor covers its cell, so repainting the cell would not show; the editor is repainted
  // instead. A list box column is left out and has its cell redrawn.
  if (editor && !list_box(core_of(f)) && CKTBLGetCurrentRow(grid) == row && CKTBLGetCurrentColumn(grid) == col) {
    InvalidateRect(editor, nullptr, TRUE);
    return 0;
  }
  CKTBLInvalidateAndEraseCell(grid, row, col);
  return 0;
}

int wc_grid_invalidate_column(mw_field_rec *f) {
  HWND grid = grid_of(f);
  if (!grid) return -2;
  const int col = column_number(f->record->node);
  HWND editor = CKTBLGetEditHandle(grid);
  // The editor is a window of its own and is not repainted with the column, so both are
  // invalidated.
  if (editor && CKTBLGetCurrentColumn(grid) == col) InvalidateRect(editor, nullptr, TRUE);
  CKTBLInvalidateAndEraseColumn(grid, col);
  return 0;
}

int wc_grid_refresh_column(mw_field_rec *f) {
  HWND grid = grid_of(f);
  fld_record *core = core_of(f);
  const int i = grid ? column_of_field(grid, core) : -1;
  if (i < 0) return -2;
  wc_grid_setup_column(grid, f->record, &core->elems[0], pi_element_display_length(&core->elems[0]),
                       pi_element_length(&core->elems[0]), i);
  // Posted, so the control remeasures after the current message has been handled;
  // wc_grid_member_style sends the same message because it needs the result at once.
  PostMessageA(grid, CKTBL_MSG_REMEASURE, static_cast<WPARAM>(i), 0);
  return 0;
}

// Defers the change to the grid's message queue. The field record travels as a bare pointer and
// must still exist when wc_grid_proc takes the message.
int wc_grid_post_column_change(int hide, mw_field_rec *f) {
  HWND grid = grid_of(f);
  if (!grid) return -2;
  PostMessageA(grid, kColumnChange, static_cast<WPARAM>(hide), reinterpret_cast<LPARAM>(f));
  return 0;
}
int wc_grid_show_column(mw_field_rec *f, int show) { return wc_grid_post_column_change(show ? 0 : 1, f); }

void wc_grid_column_change(int hide, mw_field_rec *f) {
  if (!f) return;
  if (hide) {
    wc_grid_remove_column(f);
    return;
  }
  // The binding serves just this call: wc_grid_member_style reads the field from it, and it is
  // freed straight afterwards.
  if (mw_field_binding *b = mw_field_binding_create(f)) {
    wc_grid_member_style(b, nullptr, nullptr, nullptr);
    mw_field_binding_free(b);
  }
}

int wc_grid_refresh_title_cell(pi_field_rec *r) {
  mw_field_rec *f = r ? mw_field_of(r) : nullptr;
  if (!f || r->widget_kind != PI_WK_GRID_CELL) return -2;
  HWND grid = grid_of(f);
  if (!grid) return -2;
  CKTBLInvalidateAndEraseCell(grid, 0, column_number(r->node));
  return 0;
}

// The field's own window comes first; a grid cell without one answers with the editor open in its
// grid, whichever cell that edits. `kind` may be null and is left untouched when there is no
// window.
void *wc_widget_text_window(pi_field_rec *r, int *kind) {
  mw_field_rec *f = r ? mw_field_of(r) : nullptr;
  if (!f) return nullptr;
  if (f->window) {
    if (kind) *kind = r->widget_kind == PI_WK_NONE ? PI_WK_GRID_CELL : r->widget_kind;
    return f->window;
  }
  HWND grid = r->widget_kind == PI_WK_GRID_CELL ? grid_of(f) : nullptr;
  HWND editor = grid ? CKTBLGetEditHandle(grid) : nullptr;
  if (editor && kind) *kind = PI_WK_GRID_CELL;
  return editor;
}

// Goes through the form's child windows and picks the grids by control id, then checks for the
// node property before colouring, so a child with the same id but no node is passed over.
int wc_grid_apply_colors(mw_form_rec *form) {
  HWND fw = form ? static_cast<HWND>(form->window) : nullptr;
  if (!fw) return 0;
  for (HWND c = GetWindow(fw, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == kGridId)
      if (mw_draw_node *n = node_of_window(c)) wc_grid_set_colors(c, n);
  return 0;
}

// ---- rows ----

int wc_grid_sync_rows(int count, pi_grid_rows_request *q) {
  mw_draw_node *n = q ? node_of_box(static_cast<pi_box_rec *>(q->grid)) : nullptr;
  HWND grid = grid_window(n);
  if (!grid) return -2;
  // p is the first occurrence affected. With p = 4, a count of -2 removes rows 4 and 5, and a
  // count of 2 inserts two rows after row 3, so that the new ones become 4 and 5.
  const int p = q->occurrence;
  if (count < 0) {
    // The scroll comes before the removal because the new top is worked out from the row numbers
    // as they still are; 0 or less means that no scroll is needed.
    const int top = mw_grid_delete_scroll_top(CKTBLGetTopRow(grid), CKTBLGetVisibleRows(grid), CKTBLGetRows(grid), count);
    if (top > 0) CKTBLScrollToRow(grid, top);
    CKTBLRemoveRows(grid, p, p - count - 1);
    wc_grid_extend_selections(grid);
  } else if (count > 0) {
    CKTBLInsertRowsAfter(grid, p - 1, count);
    wc_grid_update_row_height(grid);
    wc_grid_extend_selections(grid);
    const int rows = CKTBLGetRows(grid);
    for (int c = 0, k = CKTBLGetColumns(grid); c <= k; ++c) {
      fld_record *f = bound(grid, c);
      if (!f || !f->n_elems || !pi_element_right_justified(&f->elems[0])) continue;
      const DWORD right = 2;
      // Inserted rows lack the justification set by wc_grid_setup_column, which covered just the
      // rows of its time. The loop runs on to the last row, so cells that were already marked are
      // simply marked again.
      for (int r = p; r <= rows; ++r) CKTBLModifyAttr(grid, r, c, &right, 1, 3);
    }
  }
  return 0;
}

void wc_grid_follow_row(obj_box *box) {
  if (!box || !pi_grid_highlights_current_row(box)) return;
  HWND grid = grid_window(node_of_box(pi_graphic_record(box)));
  if (!grid) return;
  const int now = pi_grid_current_occurrence(box), old = CKTBLGetCurrentRow(grid);
  if (now == old) return;
  // The current cell moves to the new row in the same column. The look depends on the current row,
  // so the member cells of both the row left and the row entered are redrawn.
  CKTBLSetCurrentCell(grid, now, CKTBLGetCurrentColumn(grid));
  for (int c = CKTBLGetColumns(grid); c >= 1; --c) {
    CKTBLInvalidateAndEraseCell(grid, old, c);
    CKTBLInvalidateAndEraseCell(grid, now, c);
  }
}

void wc_grid_follow_rows(scr_record *s) {
  for (obj_box *b = s ? pi_screen_first_box(s) : nullptr; b; b = pi_box_next(b))
    if (pi_object_is_grid(b)) wc_grid_follow_row(b);
}

const char *wc_grid_cell_text(HWND grid, int row, int column);

// Opens the editor on the cell of the current field, if that is a grid member of this screen and
// its cell can be seen. The cases that rule this out return 0 as well, so the answer does not tell
// whether an edit began.
int wc_grid_set_cell(scr_record *s) {
  // 1.
  if (!s || design(s)) return 0;
  wc_grid_follow_rows(s);
  // 2.
  fld_element *e = pi_current_element();
  // List box members get no cell editor, and a current field on another screen must not open one
  // in this screen's grid.
  if (!e || !e->field || e->field->screen != s || !pi_field_in_grid(e->field) || list_box(e->field)) return 0;
  // The grid is found through the member's first element, which has the
  // driver record from the member's creation.
  pi_field_rec *r = record_of_element(e);
  pi_field_rec *first = record_of_element(&e->field->elems[0]);
  mw_field_rec *f = first ? mw_field_of(first) : nullptr;
  if (!r || !f || first->widget_kind != PI_WK_GRID_CELL) return 0;
  HWND grid = grid_of(f);
  if (!grid) return 0;
  // 3.
  HWND active = GetActiveWindow();
  if (active && GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId()) return 0;
  // An edit already open, or a column being moved or sized by the user, is left undisturbed.
  // wc_grid_caret_target therefore ends an edit of another cell before it calls here.
  if (CKTBLGetEditHandle(grid) || CKTBLIsMoveResizing(grid)) return 0;
  // 4. The column from the first element's record: the records of the
  // other occurrences may not be bound.
  const int row = pi_element_occurrence(e), col = column_number(first->node);
  // The row must lie in the visible range and the column be fully in view: with top row 5 and 4
  // visible rows, rows 5 to 8 qualify.
  const int top = CKTBLGetTopRow(grid), last = top + CKTBLGetVisibleRows(grid) - 1;
  if (row < top || row > last || !CKTBLTestColumnFullyVisible(grid, col)) return 0;
  // 5.
  CKTBLStartEditRequest(grid, row, col, wc_grid_cell_text(grid, row, col));
  if (obj_box *box = pi_grid_of_field(e->field)) wc_grid_follow_row(box);
  pi_active_form_reset();
  return 0;
}

// The caret on a grid member (op 0xB03): an edit of another cell ends
// first, so that the member's cell can become current and be edited; the
// window that takes the caret, null when none.
void *wc_grid_caret_target(pi_field_rec *r, int occurrence) {
  fld_element *e = r ? r->element : nullptr;
  if (!e || !e->field || !e->field->n_elems) return nullptr;
  pi_field_rec *first = record_of_element(&e->field->elems[0]);
  HWND grid = grid_of(first ? mw_field_of(first) : nullptr);
  if (!grid) return nullptr;
  // The occurrence's record (made with its driver record when missing);
  // without an editor open it holds no window.
  fld_element *own = element_of_row(e->field, occurrence);
  pi_field_rec *o = own && own != &e->field->elems[0] ? made_record(own, true) : first;
  // A window left in the record from an earlier edit would be returned by wc_widget_text_window in
  // place of the editor about to open.
  if (mw_field_rec *of = o ? mw_field_of(o) : nullptr; of && !CKTBLGetEditHandle(grid)) of->window = nullptr;
  const int col = column_number(first->node);
  if (CKTBLGetEditHandle(grid) && (CKTBLGetCurrentRow(grid) != occurrence || CKTBLGetCurrentColumn(grid) != col))
    CKTBLEndEdit(grid, 0);
  // This goes by the current element, not by `occurrence`, so the caller must already have made
  // the wanted occurrence current.
  wc_grid_set_cell(e->field->screen);
  int kind = 0;
  return wc_widget_text_window(r, &kind);
}

// The presentation layer's request of op 0xD03 is this block.
static_assert(sizeof(mw_grid_cell_rect_block) == sizeof(pi_grid_cell_request) &&
                  offsetof(mw_grid_cell_rect_block, element) == offsetof(pi_grid_cell_request, element) &&
                  offsetof(mw_grid_cell_rect_block, left) == offsetof(pi_grid_cell_request, left),
              "op 0xD03 block");
int wc_grid_cell_rect(mw_grid_cell_rect_block *q) {
  pi_field_node *node = q ? q->node : nullptr;
  mw_draw_node *n = node_of_box(pi_grid_record_of_field(node));
  HWND grid = grid_window(n);
  if (!grid || !q->element) return -2;
  RECT r{};
  CKTBLGetCellRect(grid, pi_element_occurrence(q->element), column_number(node), &r);
  RECT client{};
  GetClientRect(grid, &client);
  int cell[4] = {r.left, r.top, r.right, r.bottom};
  const int c[4] = {client.left, client.top, client.right, client.bottom};
  // Clips the cell to the visible client area while both rectangles are in the grid's client
  // coordinates, before the shift into form coordinates.
  mw_grid_clip_rect(cell, c);
  // The grid window's place in the form (its property 0 is the drawing
  // node, not a field record, so the field windows' helper cannot serve).
  // The cell is in client coordinates: its origin, inside the border, counts.
  POINT p{0, 0};
  MapWindowPoints(grid, GetParent(grid), &p, 1);
  // Adding the scroll turns window positions into form positions: a cell at 50 in a grid whose
  // client origin is at 82, on a form scrolled by 120, starts at 252.
  const int x = p.x + (n->form ? n->form->scroll_x : 0), y = p.y + (n->form ? n->form->scroll_y : 0);
  q->left = cell[0] + x;
  q->top = cell[1] + y;
  q->right = cell[2] + x;
  q->bottom = cell[3] + y;
  return 0;
}

// ---- ops ----

int mw_grid_sync_rows(void *data, int arg) { return wc_grid_sync_rows(arg, static_cast<pi_grid_rows_request *>(data)); }
int wc_grid_scroll(int top, pi_box_rec *b) {
  HWND grid = grid_window(node_of_box(b));
  if (!grid) return -2;
  CKTBLScrollToRow(grid, top + 1);
  return 0;
}
int mw_grid_scroll(void *data, int arg) { return wc_grid_scroll(arg, static_cast<pi_box_rec *>(data)); }
int mw_grid_set_cell(void *data, int) { return wc_grid_set_cell(static_cast<scr_record *>(data)); }
int mw_grid_cell_rect(void *data, int) { return wc_grid_cell_rect(static_cast<mw_grid_cell_rect_block *>(data)); }
int mw_grid_cell_refresh(void *data, int) { return wc_grid_refresh_title_cell(static_cast<pi_field_rec *>(data)); }

// Op 0xC10 for a grid: the lines and columns that fit width x height.
int wc_grid_cells(pi_box_rec *b, int width, int height, int *lines, int *columns) {
  mw_draw_node *n = node_of_box(b);
  HWND grid = grid_window(n);
  if (!grid) return -2;
  const bool placeholder = bound(grid, 1) == nullptr;
  if (placeholder) CKTBLSetColumnWidth(grid, 1, kPlaceholderWidth);
  // The measurement gives 0 for a grid without rows, and the height divides the lines below, hence
  // at least 1.
  const int h = std::max(1, wc_grid_update_row_height(grid));
  if (placeholder) CKTBLSetColumnWidth(grid, 1, 1);
  *lines = std::max(1, (height + GetSystemMetrics(SM_CYHSCROLL) + CKTBLGetRowHeight(grid, 0)) / h);
  // Character widths as the fonts give them: the rule counts one of 0 or
  // less as 15. A column without a member takes the form's font.
  const int form_cw = n->form ? n->form->char_width : 0;
  const int k = CKTBLGetColumns(grid);
  std::vector<mw_grid_size_column> cols(static_cast<size_t>(std::max(k, 0)));
  for (int i = 1; i <= k; ++i) {
    fld_record *f = bound(grid, i);
    pi_field_rec *r = f && f->n_elems ? record_of_element(&f->elems[0]) : nullptr;
    int cw = form_cw, ch = 0;
    // A member without a record or readable metrics gets 0, which makes the sizing rule use its
    // own default instead of the form's width set just above.
    if (f && (!r || mw_font_metrics(2, r, &cw, &ch, nullptr) != 0)) cw = 0;
    cols[static_cast<size_t>(i - 1)] = {f != nullptr, cw, CKTBLGetColumnWidth(grid, i), 0};
  }
  const int title_chars = pi_grid_row_titles(b->box) ? grid_row_title_text(b->box, 1, nullptr) : -1;
  const int vshown = (CKTBLGetFlags(grid) & CKTBL_STYLE_VSCROLL) != 0;
  *columns = mw_grid_cells_columns(width, vshown, GetSystemMetrics(SM_CXVSCROLL), CKTBLGetColumnWidth(grid, 0),
                                   cols.data(), k, form_cw, title_chars);
  return 0;
}

// ---- the callback ----

const char *wc_grid_cell_text(HWND grid, int row, int column) {
  // 1.
  if (row == 0 && column == 0) return nullptr;
  fld_record *f = bound(grid, column);
  mw_draw_node *n = node_of_window(grid);
  pi_box_rec *b = box_of(n);
  if (!f || !b) return nullptr;
  // 2.
  edit_item_ref ref;
  edit_ref_init(&ref);
  edit_item_ref *v = grid_cell_value(&ref, b->box, row, column);
  if (!v) return nullptr;
  if (!v->length || !v->data) {
    edit_ref_free(v, 0);
    return nullptr;
  }
  // 3.
  if ((v->kind & 0x6F) > 2) {
    // The value is counted, not terminated, so it is copied into a string before translation. The
    // result goes into g_text because this copy ends with the block.
    std::string text(v->data, v->length);
    const char *t = pi_translate_text(1, text.c_str());
    std::snprintf(g_text, sizeof g_text, "%s", t ? t : text.c_str());
  } else {
    const char *t = nullptr;
    fld_element *e = element_of_row(f, row);
    if (e) t = pi_field_text(e, 0);
    else if (f->n_elems) t = pi_field_text(&f->elems[0], row);
    std::snprintf(g_text, sizeof g_text, "%s", t ? t : "");
  }
  // 4.
  if (column == 0) mw_grid_trim_row_title(g_text);
  // 5.
  edit_ref_free(v, 0);
  return g_text;
}

// Works out the colours, brushes, font and caret mark of a cell in g_look. Null means that there
// is nothing to apply: the corner cell, or a title cell in a column without a member.
cktbl_cell_look *wc_grid_cell_look(HWND grid, int row, int column) {
  g_look.brush_created = 0;
  // 1.
  if (row == 0 && column == 0) return nullptr;
  fld_record *f = bound(grid, column);
  if (!f) {
    if (row <= 0 || column <= 0) return nullptr;
    // A data cell without a member is drawn in the window colour on the window colour, so nothing
    // shows. The reset clears the brushes and font left by the cell before.
    g_look = {};
    g_look.text_color = g_look.fill_color = GetSysColor(COLOR_WINDOW);
    return &g_look;
  }
  mw_draw_node *n = node_of_window(grid);
  pi_box_rec *b = box_of(n);
  // 2. The cell's value gives its element: an occurrence off the screen
  // is kept in the array's store and names the first element (type 2).
  int value_type = REF_STORED_OCC;
  fld_element *e = nullptr;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (edit_item_ref *v = b && b->box ? grid_cell_value(&ref, b->box, row, column) : nullptr) {
    value_type = v->kind & REF_KIND_MASK;
    if (value_type <= REF_STORED_OCC) e = static_cast<fld_element *>(v->object);
    edit_ref_free(v, 0);
  }
  // If the value names no element, the element showing the row is used, and failing that the
  // member's first one, so a row scrolled off still has a font and colours.
  if (!e && row > 0) e = element_of_row(f, row);
  if (!e && f->n_elems) e = &f->elems[0];
  pi_field_rec *r = record_of_element(e);
  mw_field_rec *own = r ? mw_field_of(r) : nullptr;
  void *fg_brush = nullptr, *bg_brush = nullptr;
  uint32_t fg = 0, bg = 0;
  int count = 0;
  // Only the member's colour settings colour its cells: the palette colours
  // of an element's attribute alone leave a cell in the grid's colours. The
  // colour record is read for every cell, made when the element has none
  // yet (only elements with a driver record have one), so that the cells of
  // a column look alike whichever of them were visited.
  const bool set_fg = fld_widget_color(f, ED_FG_COLOR, nullptr) != 0;
  const bool set_bg = fld_widget_color(f, ED_BG_COLOR, nullptr) != 0;
  if (r && e && (set_fg || set_bg)) {
    int changed = 0;
    if (r->colors) pi_object_colors_update(&r->colors, OBJ_FIELD, e, &changed);
    else pi_object_colors_of(&r->colors, OBJ_FIELD, e, nullptr, nullptr, nullptr, nullptr);
  }
  // The element's colour record is preferred. If it yields no brush, the colours kept in the
  // driver record are used, each of them only when the member itself sets that colour.
  if (!r || !(set_fg || set_bg) ||
      !mw_color_pair_of_record(r->colors, &fg_brush, &fg, &bg_brush, &bg, &count) || (!fg_brush && !bg_brush)) {
    fg_brush = bg_brush = nullptr;
    if (set_fg && own && own->foreground.brush[1]) {
      fg_brush = own->foreground.brush[1];
      fg = own->foreground.desc[1].color;
    }
    if (set_bg && own && own->background.brush[1]) {
      bg_brush = own->background.brush[1];
      bg = own->background.desc[1].color;
    }
  }
  // The colour record can supply a pair although just one of the two was set; the other is dropped
  // so that the grid's own colour applies to it.
  if (!set_fg) fg_brush = nullptr;
  if (!set_bg) bg_brush = nullptr;
  g_look.font = static_cast<HFONT>(r ? mw_font_of_object(2, r) : nullptr);
  // 3.
  const bool in_design = b && b->box && design(b->box->screen);
  const int selected = row > 0 && edit_bitop_in_screen(f, row, 4, N_SELECTED) == 1;
  const int stripe = b && b->box ? pi_grid_highlights_current_row(b->box) : 0;
  mw_grid_look_in in{};
  in.has_fg_brush = fg_brush != nullptr;
  in.has_bg_brush = bg_brush != nullptr;
  in.fg = fg;
  in.bg = bg;
  // Title cells do not take part in highlighting. For data rows the rule weighs design mode, the
  // occurrence's selected bit, the current row and the box's striping setting.
  in.highlighted = row > 0 && mw_grid_highlighted(in_design, selected, row == CKTBLGetCurrentRow(grid), stripe);
  in.highlight = GetSysColor(COLOR_HIGHLIGHT);
  in.highlight_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  in.window = GetSysColor(COLOR_WINDOW);
  in.window_text = GetSysColor(COLOR_WINDOWTEXT);
  mw_grid_look_out out{};
  // 4., 5.
  mw_grid_look(&in, &out);
  g_look.text_color = out.text;
  g_look.fill_color = out.fill;
  HBRUSH fgb = static_cast<HBRUSH>(fg_brush), bgb = static_cast<HBRUSH>(bg_brush);
  if (out.create_fill) {
    // The rule may ask for a fill that no existing brush has. brush_created marks a brush made for
    // this one look, as opposed to the brushes that belong to colour or driver records; nothing in
    // this function deletes it.
    HBRUSH made = CreateSolidBrush(out.fill);
    if (out.fill_brush == MW_GRID_FILL_FG) fgb = made;
    else bgb = made;
    g_look.brush_created = made ? 1 : 0;
  }
  // The rule can fill with the foreground brush, which swaps the two roles; the remaining brush
  // becomes other_brush.
  g_look.fill_brush = out.fill_brush == MW_GRID_FILL_FG ? fgb : bgb;
  g_look.other_brush = out.fill_brush == MW_GRID_FILL_FG ? bgb : fgb;
  // 6.
  fld_element *current = pi_current_element();
  mw_grid_caret_in c{};
  c.design = in_design;
  c.has_current_field = current != nullptr;
  c.is_current_element = current && current == e;
  c.value_type = value_type;
  c.list_box_column = list_box(f);
  c.grid_focused = GetFocus() == grid;
  c.grid_captures = GetCapture() == grid;
  c.is_current_cell = CKTBLGetCurrentRow(grid) == row && CKTBLGetCurrentColumn(grid) == column;
  g_look.caret_cell = mw_grid_caret_cell(&c);
  return &g_look;
}

// The cell editor: a single-line text widget of the row's element.
HWND wc_grid_create_editor(HWND parent, HWND grid, const cktbl_editor_request *q) {
  // 1.
  fld_record *core = bound(grid, q->column);
  fld_element *e = element_of_row(core, q->row);
  pi_field_rec *r = e ? made_record(e, true) : nullptr;
  if (!r) return nullptr;
  mw_field_rec *f = mw_field_of(r);
  if (!f) return nullptr;
  // 2.
  mw_field_binding *b = mw_field_binding_create(f);
  if (!b) return nullptr;
  pi_field_rec *first = record_of_element(&core->elems[0]);
  const int old_kind = r->widget_kind;
  const int first_kind = first ? first->widget_kind : 0;
  // Window creation has to see a text widget, not a grid cell, in both the row's record and the
  // member's first one. The first gets its kind back right after creation; another row's record
  // stays a text widget until wc_grid_give_back_editor.
  r->widget_kind = PI_WK_TEXT;
  if (first && first != r) first->widget_kind = PI_WK_TEXT;
  // 3.
  HWND w = static_cast<HWND>(mw_widget_window_create(PI_WK_TEXT, b));
  if (first == r) r->widget_kind = old_kind;
  else if (first) first->widget_kind = first_kind;
  // 4.
  if (w && f->prev_proc) {
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(f->prev_proc));
    f->prev_proc = nullptr;
  }
  mw_field_binding_free(b);
  if (!w) return nullptr;
  // 5.
  const int j = pi_element_right_justified(e) ? 1 : 0;
  SetParent(w, parent);
  // A right-justified editor starts 1 pixel further left with the same right edge: x 100 and width
  // 60 become 99 and 62, against 100 and 61 otherwise; both end at 161.
  SetWindowPos(w, nullptr, q->x - j, q->y, q->width + 1 + j, q->height, SWP_SHOWWINDOW | SWP_NOZORDER);
  if (j) {
    const int length = pi_element_length(e);
    // Anchor and caret both go to the full length, so the edit begins at the right end with
    // nothing selected.
    SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(length), 0);
    SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(length), 0);
    SendMessageA(w, MTM_SHOWCARET, 0, 0);
  }
  // 6.
  return w;
}

// Answers the row being edited, or 0 when the window is not the open editor of a grid. Rows start
// at 1 there, so 0 cannot be mistaken for one.
int wc_grid_editor_row(void *editor) {
  HWND parent = editor ? GetParent(static_cast<HWND>(editor)) : nullptr;
  if (!parent || GetDlgCtrlID(parent) != kGridId || CKTBLGetEditHandle(parent) != editor) return 0;
  return CKTBLGetCurrentRow(parent);
}

// Gives an open editor the colours of the cell it covers. `created` passes on whether the brush
// was made for this call, which the receiver needs in order to know which brushes are its own to
// dispose of.
int wc_grid_editor_look(void *editor, uint32_t *text, uint32_t *fill, void **brush, int *created) {
  HWND parent = editor ? GetParent(static_cast<HWND>(editor)) : nullptr;
  if (!parent || GetDlgCtrlID(parent) != kGridId || CKTBLGetEditHandle(parent) != editor) return 0;
  const cktbl_cell_look *l = wc_grid_cell_look(parent, CKTBLGetCurrentRow(parent), CKTBLGetCurrentColumn(parent));
  if (!l) return 0;
  *text = l->text_color;
  *fill = l->fill_color;
  *brush = l->fill_brush;
  *created = l->brush_created;
  return 1;
}

void wc_grid_end_edit(void *grid) {
  if (grid && CKTBLGetEditHandle(static_cast<HWND>(grid))) CKTBLEndEdit(static_cast<HWND>(grid), 0);
}

void *wc_grid_editor_saved_proc(mw_field_rec *f) { return f ? f->prev_proc : nullptr; }

void wc_grid_take_editor(HWND grid) {
  HWND editor = CKTBLGetEditHandle(grid);
  mw_field_rec *f = editor ? mw_field_of_window(editor) : nullptr;
  if (!f) return;
  f->prev_proc = reinterpret_cast<void *>(
      SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_widget_child_proc)));
  // Sent after the subclassing so that mw_widget_child_proc sees the focus arrive, as it would in
  // a widget created with it.
  SendMessageA(editor, WM_SETFOCUS, 0, 0);
  if (fld_record *core = core_of(f)) core->state_flags &= ~MW_FS_TOOLTIP_RELAY;
  wc_tooltip_add_tools(editor);
}

void wc_grid_release_editor(mw_field_rec *f) {
  HWND editor = f ? static_cast<HWND>(f->window) : nullptr;
  f->window = nullptr;
  if (!editor) return;
  // The saved procedure goes back only if the window still exists; prev_proc is cleared either
  // way, so that a later edit does not restore an old one.
  if (f->prev_proc && IsWindow(editor)) SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(f->prev_proc));
  f->prev_proc = nullptr;
  mw_remove_window_prop(editor, 0);
}

void wc_grid_give_back_editor(HWND editor) {
  mw_field_rec *f = editor ? mw_field_of_window(editor) : nullptr;
  if (!f) return;
  wc_tooltip_remove_tools(editor);
  // The kind goes back to grid cell, since creating the editor made the record a text widget. The
  // release comes last because it removes the window's link to the field record.
  if (f->record) f->record->widget_kind = PI_WK_GRID_CELL;
  wc_grid_release_editor(f);
}

namespace {
struct paint_call {
  cktbl_paint_block *block;
  LPARAM value;
};
// Fits the control's paint function to mw_paint_per_monitor, which passes one untyped pointer. The
// device context and rectangle are ignored, as the block already carries its own.
void paint_once(HDC, const RECT *, void *data) {
  auto *p = static_cast<paint_call *>(data);
  p->block->paint(p->block, p->value);
}
}  // namespace

// Answers the control's questions about a grid. `value` changes meaning with the code: a packed
// cell, a column number or a pointer to a request. Once the node's window is gone, the answer is
// 0.
LRESULT CALLBACK wc_grid_callback(void *node, UINT code, void *window, LPARAM value) {
  auto *n = static_cast<mw_draw_node *>(node);
  HWND grid = grid_window(n);
  if (!grid) return 0;
  pi_box_rec *b = box_of(n);
  int row = 0, column = 0;
  // Done for each code, but row and column mean something only where `value` is a packed cell, as
  // for the text and look codes.
  mw_grid_cell_of_value(static_cast<int32_t>(value), &row, &column);
  switch (code) {
    case CKTBL_CB_POPUP:
      mw_popup_menu_request(grid);
      return 0;
    case CKTBL_CB_TEXT: return reinterpret_cast<LRESULT>(wc_grid_cell_text(grid, row, column));
    case CKTBL_CB_PAINT_MONITORS: {
      auto *block = static_cast<cktbl_paint_block *>(window);
      if (!block || !block->paint) return 0;
      // Painting may change the thread's last error, so the value from before is put back for the
      // code that was interrupted.
      const DWORD error = GetLastError();
      paint_call p{block, value};
      mw_paint_per_monitor(block->head.dc, &block->head.area, paint_once, &p);
      SetLastError(error);
      return 0;
    }
    case CKTBL_CB_LOOK:
      if (window) mw_palette_realize(window);
      return reinterpret_cast<LRESULT>(wc_grid_cell_look(grid, row, column));
    case CKTBL_CB_DESIGN_MODE: return node_design(n) ? 1 : 0;
    case CKTBL_CB_CREATE_EDITOR:
      return reinterpret_cast<LRESULT>(
          wc_grid_create_editor(static_cast<HWND>(window), grid, reinterpret_cast<const cktbl_editor_request *>(value)));
    case CKTBL_CB_MOVE_RESIZE_ALLOWED: return b && b->box ? pi_grid_move_resize_allowed(b->box) : 0;
    case CKTBL_CB_ARROW_DOWN:
    case CKTBL_CB_ARROW_HIDDEN: {
      fld_record *f = bound(grid, static_cast<int>(value));
      // Without a member, a property id or a readable property, the arrow counts as hidden and as
      // not pointing down. In particular, an unreadable hidden property answers 1.
      if (!f) return code == CKTBL_CB_ARROW_HIDDEN ? 1 : 0;
      const int id = obj_id_of(PROP_SPACE_API, f);
      if (id <= 0) return code == CKTBL_CB_ARROW_HIDDEN ? 1 : 0;
      // The property error a script may be looking at is kept.
      const int saved = sm_prop_error();
      const int v = sm_prop_get_int(id, code == CKTBL_CB_ARROW_HIDDEN ? PR_COLUMN_ARROW_HIDDEN : PR_COLUMN_ARROW_DIRECTION);
      const bool ok = sm_prop_error() == 0;
      prop_set_last_error(saved);
      if (code == CKTBL_CB_ARROW_HIDDEN) return ok ? (v ? 1 : 0) : 1;
      return ok && v == 1 ? 1 : 0;
    }
    case CKTBL_CB_SET_CURSOR:
      // The form's cursor is not set while the wait cursor is up, or moving over the grid would
      // replace it.
      if (!(mw_globals_get()->flags & MW_F_WAIT_CURSOR) && n->form && n->form->cursor)
        SetCursor(static_cast<HCURSOR>(n->form->cursor));
      return 0;
    case CKTBL_CB_LAST_KEY_MOUSE: {
      const int key = inp_last_key();
      return key == kMousKey || key == PI_KEY_SCROLL_FIELD ? 1 : 0;
    }
    case CKTBL_CB_TEXT_AND_LOOK: {
      auto *q = reinterpret_cast<cktbl_text_look_request *>(value);
      if (!q) return 0;
      q->text = wc_grid_cell_text(grid, q->row, q->column);
      if (window) mw_palette_realize(window);
      return reinterpret_cast<LRESULT>(wc_grid_cell_look(grid, q->row, q->column));
    }
    default: return 0;
  }
}

// ---- input ----

void CALLBACK click_timer_done(HWND, UINT, UINT_PTR, DWORD) {
  if (g.timer) KillTimer(nullptr, g.timer);
  g.timer = 0;
  g.timer_window = nullptr;
}

void wc_grid_click_timer_start(HWND grid) {
  // A running timer is left as it is, with the grid that started it; a press in another grid does
  // not restart it.
  if (g.timer) return;
  g.interval = GetDoubleClickTime();
  g.timer_window = grid;
  g.timer = SetTimer(nullptr, 0, g.interval, click_timer_done);
  if (!g.timer) g.timer_window = nullptr;
}

// Answers 1 once per started timer: taking it ends it. A question for a different window gets 0
// and leaves the timer running.
int wc_grid_click_timer_take(void *window) {
  if (!g.timer || g.timer_window != window) return 0;
  KillTimer(nullptr, g.timer);
  g.timer = 0;
  g.timer_window = nullptr;
  return 1;
}

// n is the control's column number; the grid's own index is one lower, so control column 1 asks
// about index 0.
int wc_grid_may_move_column(HWND grid, int n) {
  mw_draw_node *node = node_of_window(grid);
  pi_box_rec *b = box_of(node);
  const int exists = b && pi_grid_column_node(b, n - 1) != nullptr;
  return mw_grid_may_move_column(n, exists, node_design(node), pi_grid_fixed_columns(b));
}

// Converts the pixel width to characters and offers it to the layer. An answer of 0 makes
// wc_grid_proc drop the control's report; during a cancelled drag the answer is 0 as well.
int wc_grid_column_resized(HWND grid, int n, int width) {
  if (g.cancelling) return 0;
  pi_box_rec *b = box_of(node_of_window(grid));
  pi_field_node *node = b ? pi_grid_column_node(b, n - 1) : nullptr;
  fld_record *f = node ? node->field : nullptr;
  pi_field_rec *r = f && f->n_elems ? record_of_element(&f->elems[0]) : nullptr;
  if (!node) return 0;
  return pi_grid_set_column_width(node, mw_grid_resized_chars(width, char_width_of(r, 103)));
}

// The spare width right of the last column.
int wc_grid_spare_width(HWND grid) {
  const int k = CKTBLGetColumns(grid);
  // A grid holding just the 1 pixel placeholder has no column that could take up space.
  if (k == 1 && !bound(grid, 1) && CKTBLGetColumnWidth(grid, 1) == 1) return 0;
  RECT client{};
  GetClientRect(grid, &client);
  int used = 0;
  // The title column counts as used: a client width of 400 with columns of 30, 150 and 120 leaves
  // 100. Columns wider than the window leave 0, not a negative amount.
  for (int i = 0; i <= k; ++i) used += CKTBLGetColumnWidth(grid, i);
  return std::max(0, static_cast<int>(client.right) - used);
}

int wc_grid_distribute_width(HWND grid, int d) {
  mw_draw_node *n = node_of_window(grid);
  pi_box_rec *b = box_of(n);
  if (!b) return 0;
  const int k = CKTBLGetColumns(grid);
  // The frozen columns keep their widths (the layer refuses to change them).
  const int fixed = pi_grid_fixed_columns(b);
  std::vector<mw_grid_dist_column> cols;
  std::vector<pi_field_node *> nodes;
  for (int i = 1; i <= k; ++i) {
    pi_field_node *node = pi_grid_column_node(b, i - 1);
    // The layer may not have built the column's node yet, so the form is refreshed once and the
    // node asked for again. If it is still missing, the columns from here on are left out, which
    // keeps the index in cols one below the control's column number.
    if (!node) {
      pi_form_refresh_all(b->form);
      node = pi_grid_column_node(b, i - 1);
    }
    if (!node) break;
    fld_record *f = node->field;
    pi_field_rec *r = f && f->n_elems ? record_of_element(&f->elems[0]) : nullptr;
    cols.push_back({CKTBLGetColumnWidth(grid, i), char_width_of(r), f && f->n_elems ? pi_element_length(&f->elems[0]) : 1,
                    i <= fixed ? 1 : 0});
    nodes.push_back(node);
  }
  std::vector<int> before;
  for (const auto &c : cols) before.push_back(c.width);
  const int changed = mw_grid_distribute(cols.data(), static_cast<int>(cols.size()), d, wc_grid_spare_width(grid),
                                         &g.distribution);
  for (size_t i = 0; i < cols.size(); ++i) {
    // Only columns whose width changed are set. The layer is told only when the character count
    // differs too, because a few pixels more or less can still be the same number of characters.
    if (cols[i].width == before[i]) continue;
    CKTBLSetColumnWidth(grid, static_cast<int>(i) + 1, cols[i].width);
    const int chars = mw_grid_width_chars(cols[i].width, cols[i].char_width);
    fld_record *f = nodes[i]->field;
    if (f && f->n_elems && chars != pi_element_display_length(&f->elems[0])) pi_grid_set_column_width(nodes[i], chars);
  }
  return changed;
}

// The release at (-1, -1) that cancels what the mouse was doing in a grid;
// nothing is reported until it is through, also when the control cancels
// again from inside it.
static void cancel_release(HWND w) {
  const int was = g.cancelling;
  g.cancelling = 1;
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
  g.cancelling = was;
}

// Escape while a grid holds the mouse for a drag: the drag ends as a
// release at (-1, -1), and the character is eaten.
int wc_grid_escape_filter(const MSG *msg) {
  // 27 is the Escape character. The drag may be held by the grid itself or by the window with the
  // drag id; a capture by any other window leaves the character alone.
  if (!msg || msg->message != WM_CHAR || msg->wParam != 27) return 0;
  HWND capture = GetCapture();
  if (!capture) return 0;
  const int id = GetDlgCtrlID(capture);
  if (id != kGridId && id != kDragId) return 0;
  cancel_release(capture);
  return 1;
}

namespace {

LRESULT pass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return g_control_proc ? CallWindowProcA(g_control_proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// A cell mouse event (0x498 .. 0x49B): queued, a popup request, or passed on.
LRESULT cell_mouse(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_draw_node *n = node_of_window(w);
  pi_box_rec *b = box_of(n);
  mw_grid_mouse mouse{};
  mw_grid_mouse_decode(static_cast<uint32_t>(wp), &mouse);
  fld_record *f = bound(w, mouse.column);
  pi_field_node *node = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
  mw_globals *gl = mw_globals_get();
  mw_grid_event_in in{};
  in.message = static_cast<int>(m);
  in.wparam = static_cast<uint32_t>(wp);
  in.row = static_cast<int>(lp);
  in.column_node = node != nullptr;
  in.list_box = list_box(f);
  in.button_down = (gl->flags & MW_F_MOUSE_PENDING) != 0;
  in.cancelling = g.cancelling;
  int down = in.button_down;
  const int verdict = mw_grid_event_rule(&in, &down);
  pi_mouse_event_rec e{};
  e.form = b ? b->form : nullptr;
  if (verdict == MW_GRID_EV_POPUP) {
    pi_popup_menu_request(&e);
    return 0;
  }
  if (verdict == MW_GRID_EV_PASS) return pass(w, m, wp, lp);
  const int row = static_cast<int>(lp);
  fld_element *el = element_of_row(f, row);
  // A row that no element shows is reported through the member's first element; the occurrence
  // below still names the row meant.
  e.field = record_of_element(el ? el : &f->elems[0]);
  e.occurrence = row;
  // The control names the button a release lets go of; the event holds the
  // buttons still down, none after a release (else it reads as the press
  // again, the layer drops it, and the engine takes the button as held).
  const bool release = m == CKTBL_MSG_RELEASE;
  e.button[0] = mouse.left && !release;
  // The left button wins when both are down, so the event does not hold the two together.
  e.button[2] = mouse.right && !mouse.left && !release;
  e.modifier[0] = mouse.shift;
  e.modifier[1] = mouse.control;
  int offset = mouse.offset, index = row - 1;
  if (f->n_elems && pi_element_word_wrapped(&f->elems[0])) {
    int adjusted = offset;
    pi_adjust_caret_position(&f->elems[0], &index, &adjusted);
    // In wrapped text the offset within the row is mapped to a place in the whole text, and a
    // mapping that comes out smaller is moved on by one: 12 mapped to 5 gives 6, while 12 mapped
    // to 12 stays.
    if (adjusted < offset) ++adjusted;
    e.wrap_offset = adjusted;
  }
  e.line = 1;
  e.column = offset + 1;
  e.double_click = m == CKTBL_MSG_DOUBLE_CLICK;
  // The pending flag is updated before the event is handed over, so that code run by it sees the
  // new button state.
  if (down) gl->flags |= MW_F_MOUSE_PENDING;
  else gl->flags &= ~MW_F_MOUSE_PENDING;
  pi_mouse_event(&e);
  return pass(w, m, wp, lp);
}

bool over_title(HWND w, int x, int y) {
  int column = 0, row = 0;
  if (!CKTBLGetCellUnderPoint(w, x, y, &column, &row)) return false;
  return row < CKTBLGetLabelRows(w);
}

// A press may first be held back by the title tracking, which decides between a click on the title
// and a drag. A consumed press does not reach the control until WM_MOUSEMOVE replays it.
LRESULT left_press(HWND w, WPARAM wp, LPARAM lp) {
  mw_draw_node *n = node_of_window(w);
  const bool in_design = node_design(n);
  const int x = x_of(lp), y = y_of(lp);
  HCURSOR cursor = GetCursor();
  const int t = mw_grid_track_press(&g.track, w, x, y, wp, cursor, over_title(w, x, y) ? 1 : 0,
                                    cursor == LoadCursorA(nullptr, IDC_ARROW) ? 1 : 0, in_design ? 1 : 0);
  if (t == MW_GRID_TRACK_CONSUME) return 0;
  const DWORD flags = CKTBLGetFlags(w);
  // Outside design mode the column and row selection styles are taken away before the control sees
  // the press, so that it cannot select a whole column or row.
  if (!in_design && (flags & (CKTBL_STYLE_COLUMN_SELECT | CKTBL_STYLE_ROW_SELECT)))
    CKTBLSetFlags(w, flags & ~(CKTBL_STYLE_COLUMN_SELECT | CKTBL_STYLE_ROW_SELECT));
  if (!in_design) wc_grid_click_timer_start(w);
  return pass(w, WM_LBUTTONDOWN, wp, lp);
}

// Lets the control scroll first and compares its top row before and after. Only a real change is
// reported, to the member's array counted from 0 and to the engine counted from 1.
LRESULT vertical_scroll(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const int before = CKTBLGetFullTopRow(w);
  const LRESULT answer = pass(w, m, wp, lp);
  const int after = CKTBLGetFullTopRow(w);
  fld_record *f = bound(w, 1);
  int top = 0;
  if (after != before && f && f->n_elems &&
      mw_grid_scroll_report(before, after, CKTBLGetRows(w), CKTBLGetVisibleRows(w), &top)) {
    if (pi_field_rec *r = record_of_element(&f->elems[0])) pi_array_scroll_to(r, top - 1);
    pi_queue_scroll_field(f->screen, f->elems[0].number, top, -1);
  }
  return answer;
}

void clear_pending_tops(HWND w) {
  for (int i = 0, k = CKTBLGetColumns(w); i <= k; ++i)
    if (fld_record *f = bound(w, i))
      if (auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f))) node->flags &= ~PI_NF_VISIBLE_ASKED;
}

// A grid with tips hands the tooltip control the mouse over its data cells;
// over the cell being edited the editor relays its own.
void relay_tip(HWND w, const mw_draw_node *n, UINT m, WPARAM wp, LPARAM lp) {
  // Keeps to mouse moves and plain presses and releases; the left and right double clicks inside
  // the range are excluded.
  if (m < WM_MOUSEMOVE || m > WM_MBUTTONUP || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK) return;
  pi_box_rec *b = box_of(n);
  if (!b || !b->box || !(b->box->bflags & MW_BOX_TOOLTIPS)) return;
  POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  int col = 0, row = 0;
  if (!CKTBLGetCellUnderPoint(w, p.x, p.y, &col, &row) || col < 1 || row < 1) return;
  if (HWND editor = CKTBLGetEditHandle(w); editor && IsWindowVisible(editor)) {
    RECT r{};
    GetWindowRect(editor, &r);
    // A RECT is two POINTs in memory, so both corners are converted from screen to client
    // coordinates in one call, matching the point tested next.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT *>(&r), 2);
    if (PtInRect(&r, p)) return;
  }
  wc_tooltip_relay_mouse(w, m, wp, lp);
}

}  // namespace

// Subclass procedure of the grid windows. Leaving the switch with break hands the message to the
// control; returning 0 keeps it away, which for drag, resize and move reports means a refusal. The
// node may be null once the property is gone, so the cases test for it.
LRESULT CALLBACK wc_grid_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_draw_node *n = node_of_window(w);
  relay_tip(w, n, m, wp, lp);
  switch (m) {
    case kColumnChange:
      wc_grid_column_change(static_cast<int>(wp), reinterpret_cast<mw_field_rec *>(lp));
      return 0;
    case CKTBL_MSG_EDITOR_CREATED: {
      // The control finishes its own handling of the new editor before the subclass procedure goes
      // onto it.
      const LRESULT r = pass(w, m, wp, lp);
      wc_grid_take_editor(w);
      return r;
    }
    case CKTBL_MSG_EDIT_ENDED:
    case CKTBL_MSG_EDIT_ENDED_CALL:
      // The message may name the editor in lParam; if it does not, the one the control still holds
      // is given back.
      wc_grid_give_back_editor(reinterpret_cast<HWND>(lp) ? reinterpret_cast<HWND>(lp) : CKTBLGetEditHandle(w));
      return 0;
    case CKTBL_MSG_MAY_DRAG:
      if (!wc_grid_may_move_column(w, static_cast<int>(wp))) return 0;
      break;
    case CKTBL_MSG_RESIZED:
      if (!wc_grid_column_resized(w, static_cast<int>(wp), static_cast<int>(lp))) return 0;
      break;
    case CKTBL_MSG_MOVED: {
      // The source column drops by one to become a grid index, while the target is passed as the
      // control gives it. If the layer refuses the move, the control does not get the message.
      const int from = LOWORD(lp) - 1, to = HIWORD(lp);
      pi_box_rec *b = box_of(n);
      pi_field_node *node = b ? pi_grid_column_node(b, from) : nullptr;
      if (!node || !pi_grid_move_column(node, to)) return 0;
      break;
    }
    case CKTBL_MSG_PRESS:
    case CKTBL_MSG_DOUBLE_CLICK:
    case CKTBL_MSG_MOVE:
    case CKTBL_MSG_RELEASE: return cell_mouse(w, m, wp, lp);
    case CKTBL_MSG_SCROLLED:
      clear_pending_tops(w);
      return 0;
    case CKTBL_MSG_MAY_SET_CURRENT:
    case CKTBL_MSG_MAY_SELECT: return 1;
    case CKTBL_MSG_CANCEL_MOUSE:
      cancel_release(w);
      return 0;
    case WM_LBUTTONDOWN: return left_press(w, wp, lp);
    case WM_MOUSEMOVE:
      switch (mw_grid_track_move(&g.track, w, x_of(lp), node_design(n) ? 1 : 0)) {
        case MW_GRID_TRACK_CONSUME: return 0;
        case MW_GRID_TRACK_DRAG:
          // The tracked press has turned into a drag, so the press held back earlier is replayed
          // at its original place before the control receives this move.
          pass(w, WM_LBUTTONDOWN, g.track.wparam, MAKELPARAM(g.track.x, g.track.y));
          SendMessageA(w, CKTBL_MSG_BEGIN, 4, 0);
          break;
        default: break;
      }
      break;
    case WM_LBUTTONUP: {
      // Without a tracked press, or during a cancel, the release goes on to the control, which has
      // to see it to end its own gesture.
      if (!g.track.tracking || g.cancelling) break;
      int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
      const bool a = CKTBLGetCellUnderPoint(w, g.track.x, g.track.y, &c1, &r1) != 0;
      const bool bb = CKTBLGetCellUnderPoint(w, x_of(lp), y_of(lp), &c2, &r2) != 0;
      // It counts as a title click only if press and release fall in the same cell; a point
      // outside the cells on either side rules that out.
      const int t = mw_grid_track_release(&g.track, w, GetCursor(), a && bb && c1 == c2 && r1 == r2,
                                          node_design(n) ? 1 : 0, g.cancelling);
      if (t == MW_GRID_TRACK_CLICK) {
        pi_box_rec *b = box_of(n);
        // The packet names the member of that column (the writer counts columns from 1).
        if (b && b->box) pi_queue_grid_col_click(b->box->screen, b->box, c1);
      }
      return 0;
    }
    case WM_NCRBUTTONDOWN:
      mw_popup_menu_request(w);
      return 0;
    // Kept from the control and from DefWindowProc, which would turn it into WM_CONTEXTMENU.
    case WM_RBUTTONUP: return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: return vertical_scroll(w, m, wp, lp);
    case WM_WINDOWPOSCHANGING: {
      pi_box_rec *b = box_of(n);
      // The old client width and spare width must be taken here, since they are gone by
      // WM_WINDOWPOSCHANGED. The pending flag is cleared so that one request redistributes once;
      // other position changes reset old_width to -1.
      if (b && (b->flags & kResizePending) && (prop_behaviour_flags() & kAutoResize)) {
        b->flags &= ~kResizePending;
        RECT client{};
        GetClientRect(w, &client);
        g.old_width = client.right;
        g.old_spare = wc_grid_spare_width(w);
      } else {
        g.old_width = -1;
      }
      break;
    }
    case WM_WINDOWPOSCHANGED: {
      const LRESULT r = pass(w, m, wp, lp);
      if (g.old_width >= 0) {
        RECT client{};
        GetClientRect(w, &client);
        // The columns receive the change in client width plus the space that was already spare:
        // from 400 with 20 spare to 460 makes 460 - 400 + 20 = 80.
        if (client.right != g.old_width) wc_grid_distribute_width(w, client.right - g.old_width + g.old_spare);
        g.old_width = -1;
      }
      return r;
    }
    case WM_NOTIFY:
      if (wc_tooltip_need_text(w, reinterpret_cast<void *>(lp))) return 1;
      break;
    case WM_DESTROY: {
      // The node was read on entry, so the property can go first. The control's own procedure is
      // then put back, and the final pass call hands it this message; later ones reach it
      // directly.
      mw_remove_window_prop(w, 0);
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_control_proc));
      // The node's handle is cleared only if it still names this window, so that a newer grid
      // window on the same node is not lost.
      if (n && n->grid_window == w) n->grid_window = nullptr;
      // The layer hears that the pointer left the grid (it drops the event
      // when it does not track the mouse).
      if (!(mw_globals_get()->flags & MW_F_MOUSE_PENDING)) {
        pi_mouse_event_rec e{};
        pi_box_rec *b = box_of(n);
        e.form = b ? b->form : nullptr;
        pi_mouse_event(&e);
      }
      return pass(w, m, wp, lp);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The editor is a child of the grid, but its colours are answered by the grid's parent, as
      // for a text widget placed directly on the form.
      if (reinterpret_cast<HWND>(lp) == CKTBLGetEditHandle(w)) return SendMessageA(GetParent(w), m, wp, lp);
      break;
    case WM_NCHITTEST: {
      pi_box_rec *b = box_of(n);
      // HTTRANSPARENT makes Windows look for the window underneath, so a grid on a hidden tab card
      // does not catch the mouse.
      if (b && b->box && tab_widget_hidden(b->box)) return HTTRANSPARENT;
      break;
    }
    case WM_SETCURSOR: return mw_widget_set_cursor(pass(w, m, wp, lp), m, n ? n->form : nullptr);
    default: break;
  }
  return pass(w, m, wp, lp);
}

}  // extern "C"
