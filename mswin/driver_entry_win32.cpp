// The driver entry: every op of the presentation interface that the Windows
// driver answers, matched exactly and handed to the routine that carries it
// out. Ops it does not answer return 0.
#include <windows.h>

#include <cstring>

#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_form_picture.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_frame.h"
#include "mswin/mw_menus.h"
#include "mswin/dialogs/mw_dialogs.h"
#include "mswin/dialogs/mw_help.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "pi/pi.h"
#include "pi/pi_io.h"
#include "pi/pi_ops.h"
#include "pi/pi_status.h"

namespace {

// The record op 0x0C0E fills.
struct HelpHookRec {
  // The op's caller owns this record and passes it as an untyped pointer, so the order and types
  // of the fields must match the caller's own view of it.
  int flags;
  int (*hook)(const char *, ...);
  unsigned char state[4];
};

// Returns 2 for a maximised window, 1 for a minimised one and 0 otherwise. A form without a window
// also gives 0, so that answer does not prove that a window exists.
int form_state(void *form) {
  HWND window = static_cast<HWND>(mw_form_hwnd(form));
  if (!window) {
    // Handling waiting events can change which window the form has, so the handle is asked for a
    // second time afterwards. This is done once only; a form still without a window is not waited
    // for.
    pi_pump_events();
    window = static_cast<HWND>(mw_form_hwnd(form));
  }
  if (!window) return 0;
  if (IsZoomed(window)) return 2;
  return IsIconic(window) ? 1 : 0;
}

}  // namespace

extern "C" {

// Adds a message to the collected output instead of showing it; it appears at the next
// mw_output_flush, or at once if memory runs out while collecting. Text and line end are handled
// separately, so null or empty text with line_end set still adds an empty line.
int mw_print_hook(const char *text, int line_end) {
  if (text && *text) mw_output_collect(text);
  // A bare line feed is enough here, because output_pend turns it into CR LF when the text goes to
  // the output window.
  if (line_end) mw_output_collect("\n");
  return 0;
}

// Also the answer to PI_OP_DRIVER_KIND, which calls this function, so a direct call and the op
// cannot disagree.
int mw_driver_kind(void) { return 3; }

// Dispatches on op alone; what arg and data mean depends on the op. Nothing here checks that data
// points to the type a case casts it to, so the caller must pair op and pointer correctly. Most
// cases return their routine's result, while some return a fixed value whatever happened.
int mw_driver_entry(int op, int arg, void *data) {
  // Used directly only by the timer test, the status bar repaint and the frame window query; the
  // other cases leave driver state to the routines they call.
  mw_globals *g = mw_globals_get();
  switch (op) {
    case PI_OP_INIT:
      return mw_init(data);
    case PI_OP_TERM:
      // Charts are ended before the driver itself shuts down, and only mw_term's result reaches
      // the caller.
      wc_chart_end();
      return mw_term();
    case PI_OP_ALIAS_OPEN:
      // The alias routines take arg before data, unlike most routines further down; freeing and
      // closing take data alone.
      return mw_alias_open(arg, data);
    case PI_OP_ALIAS_NEXT:
      return mw_alias_next(arg, data);
    case PI_OP_ALIAS_FREE:
      return mw_alias_free(data);
    case PI_OP_ALIAS_CLOSE:
      return mw_alias_close(data);
    case PI_OP_COLOR_TABLE:
      return mw_palette_colors(arg, static_cast<char **>(data));
    case PI_OP_FONTS_INIT:
      return mw_fonts_init();
    case PI_OP_OPTIONS:
      return mw_read_options(data);
    case PI_OP_KEY_TABLE:
    case PI_OP_KEY_TABLE2:
      // Both key table ops share one routine, which gets the op so that it can tell them apart.
      return mw_key_tables(op, data);
    case PI_OP_FRAME_TITLE:
      mw_frame_property(data, arg);
      // Always 1, since no result is taken from mw_frame_property.
      return 1;
    case PI_OP_EVENT_STEP:
      return mw_event_step(arg);
    case PI_OP_TIMER_START:
      return mw_timer_start(arg);
    case PI_OP_TIMER_TEST:
      // -1 means that the timer has an id, 0 that it has none. The timer record itself must exist
      // before this op is used.
      return g->timer->id ? -1 : 0;
    case PI_OP_FORM_MISC:
      // Accepted without doing anything; the 1 sets it apart from an op that is not answered.
      return 1;
    case PI_OP_FORM_STATE:
      return form_state(data);
    case PI_OP_WIDGET_VSCROLL_BAR:
    case PI_OP_WIDGET_HSCROLL_BAR:
      // A fixed answer for both scroll bar ops, which callers can tell from the 0 of an unanswered
      // op.
      return -14;
    // These three get the same 0 as the default would give; listing them shows that the driver
    // knows the ops and has nothing to do for them.
    case PI_OP_SCROLL_BAR_QUERY:
    case PI_OP_GEOMETRY_METRIC:
    case PI_OP_MSGBOX_EXTRA:
      return 0;
    case PI_OP_WIDGET_KIND_QUERY:
      // Only kind 4 is answered with 1.
      return arg == 4 ? 1 : 0;
    case PI_OP_CHARTS_REDRAW:
      mw_charts_mark_redraw(data);
      return 0;
    case PI_OP_STATUS_SYNC:
      // Without data the op only repaints: UpdateWindow paints any invalid part of the status bar
      // at once instead of waiting for the message loop. With no status bar there is nothing to
      // do, and the result is 0 either way.
      if (!data) {
        if (g->status_bar) UpdateWindow(static_cast<HWND>(g->status_bar));
        return 0;
      }
      return mw_status_sync(data, arg);
    case PI_OP_SPAWN:
      // data is read as a C string here, not as a record.
      return mw_spawn(static_cast<const char *>(data), arg);
    case PI_OP_BEEP:
      // 0xFFFFFFFF asks Windows for the simple beep rather than one of the configured system
      // sounds.
      MessageBeep(0xFFFFFFFF);
      return 0;
    case PI_OP_TERMINAL_CTL:
      // Only arg 0 installs the help hook, and the test keeps a repeated op from installing it
      // again. The caller gets 0 in every case, so it cannot see whether anything was installed.
      if (arg == 0 && !mw_help_hook_installed()) mw_help_install();
      return 0;
    case PI_OP_HELP_HOOK_REC:
      // A null record is skipped, yet the op still returns 1; the result therefore does not prove
      // that a hook was delivered.
      if (auto *rec = static_cast<HelpHookRec *>(data)) {
        rec->flags = 0;
        rec->hook = sm_dynatext_help_hook;
        std::memset(rec->state, 0, sizeof rec->state);
      }
      return 1;
    case PI_OP_DRIVER_KIND:
      return mw_driver_kind();
    case PI_OP_FRAME_WINDOW:
      // The handle is written through data and not returned, because the result is an int. The
      // caller must supply room for one HWND and may receive null when there is no frame.
      if (data) *static_cast<HWND *>(data) = static_cast<HWND>(g->frame);
      return 0;
    case PI_OP_INTRO_PIXMAP:
      return mw_intro_pixmap_name(data);
    case PI_OP_CHART_AVAILABLE:
      return wc_chart_available();
    case PI_OP_TABDECK:
      return mw_tabdeck(arg, data);
    // All eight split ops end in mw_split_call, which gets the op to tell them apart. These five
    // return its result, because the caller needs to know how creating, reading or setting went.
    case PI_OP_SPLIT_CREATE:
    case PI_OP_SPLIT_CREATE_EXT:
    case PI_OP_SPLIT_GET_PANE:
    case PI_OP_SPLIT_GET_SIZES:
    case PI_OP_SPLIT_SET_SIZES:
      return mw_split_call(op, arg, data);
    case PI_OP_SPLIT_DESTROY:
    case PI_OP_SPLIT_DESTROY_EXT:
    case PI_OP_SPLIT_RECALC:
      // For destroying and recalculating, the routine's result is dropped and the caller sees 0.
      mw_split_call(op, arg, data);
      return 0;
    // From here to the default, cases hand data and arg on unread and return the routine's own
    // result. The two option menu ops and the chart metafile op differ only in the order, type or
    // number of arguments. Since an int and a pointer do not convert to each other implicitly,
    // swapping the two variables in a call does not compile.
    case PI_OP_FONT_CELL:
      return mw_font_cell(data, arg);
    case PI_OP_BASIC_COLORS:
      return mw_basic_colors(data, arg);
    case PI_OP_TOOLTIP_GET:
      return mw_tooltip_get(data, arg);
    case PI_OP_TOOLTIP_SET:
      return mw_tooltip_set(data, arg);
    case PI_OP_CLIP_GET_TEXT:
      return clip_get_text(data, arg);
    case PI_OP_CLIP_FREE_TEXT:
      return mw_clip_free_text(data, arg);
    case PI_OP_CLIP_COPY:
      return clip_copy_selection(data, arg);
    case PI_OP_SEL_GET:
      return mw_sel_get(data, arg);
    case PI_OP_SEL_SET:
      return mw_sel_set(data, arg);
    case PI_OP_SEL_CLEAR:
      return mw_sel_clear(data, arg);
    case PI_OP_SEL_ALL:
      return mw_sel_all(data, arg);
    case PI_OP_DROP_GET_TEXT:
      return mw_drop_get_text(data, arg);
    case PI_OP_DROP_FREE_TEXT:
      return mw_drop_free_text(data, arg);
    case PI_OP_FORM_CREATE:
      return mw_form_create(data, arg);
    case PI_OP_FORM_DESTROY:
      return mw_form_destroy(data, arg);
    case PI_OP_FORM_ENABLE:
      return mw_form_enable_top(data, arg);
    case PI_OP_FORM_SHOW:
      return mw_form_show(data, arg);
    case PI_OP_FORM_HIDE:
      return mw_form_hide(data, arg);
    case PI_OP_FORM_HAS_WINDOW:
      return mw_form_has_window(data, arg);
    case PI_OP_FORM_GET_POS:
      return mw_form_get_pos(data, arg);
    case PI_OP_FORM_CELL_SIZE:
      return mw_form_cell_size(data, arg);
    case PI_OP_FORM_GET_WSIZE:
      return mw_form_get_wsize(data, arg);
    case PI_OP_FORM_GET_SIZE:
      return mw_form_get_size(data, arg);
    case PI_OP_FORM_GET_CSIZE:
      return mw_form_get_csize(data, arg);
    case PI_OP_FORM_GET_SCROLL:
      return mw_form_get_scroll(data, arg);
    case PI_OP_DESKTOP_SIZE:
      return mw_desktop_size(data, arg);
    case PI_OP_FORM_ORIGIN:
      return mw_form_origin(data, arg);
    case PI_OP_FORM_MOVE:
      return mw_form_move(data, arg);
    case PI_OP_FORM_SCROLL_TO:
      return mw_form_scroll(data, arg);
    case PI_OP_FORM_COLORS:
      return mw_form_colors(data, arg);
    case PI_OP_FORM_TITLE:
      return mw_form_title(data, arg);
    case PI_OP_FORM_STYLE:
      return mw_form_restyle(data, arg);
    case PI_OP_FORM_CURSOR:
      return mw_form_cursor_set(data, arg);
    case PI_OP_FORM_FONT:
      return mw_form_font(data, arg);
    case PI_OP_FORM_SET_SIZE:
      return mw_form_set_size(data, arg);
    case PI_OP_FORM_RESIZE:
      return mw_form_resize(data, arg);
    case PI_OP_FORM_REAPPLY_SIZE:
      return mw_form_reapply_size(data, arg);
    case PI_OP_FORM_ICON:
      return mw_form_icon_set(data, arg);
    case PI_OP_FORM_3D:
      return mw_form_3d(data, arg);
    case PI_OP_FORM_PICTURE:
      return mw_form_picture(data, arg);
    case PI_OP_FORM_LAYOUT_TABS:
      return mw_form_layout_tabs(data, arg);
    case PI_OP_FORM_PARK:
      return mw_form_park(data, arg);
    case PI_OP_WIDGET_CREATE:
      return mw_widget_create(data, arg);
    case PI_OP_WIDGET_DESTROY:
      return mw_widget_destroy(data, arg);
    case PI_OP_FIELD_ATTACH:
      return mw_field_attach(data, arg);
    case PI_OP_FIELD_DETACH:
      return mw_field_detach(data, arg);
    case PI_OP_ARRAY_ATTACH:
      return mw_array_attach(data, arg);
    case PI_OP_ARRAY_DETACH:
      return mw_array_detach(data, arg);
    case PI_OP_WIDGET_LINES:
      return mw_widget_lines(data, arg);
    case PI_OP_WIDGET_MEASURE:
      return mw_widget_measure(data, arg);
    case PI_OP_WIDGET_GET_SIZE:
      return mw_widget_get_size(data, arg);
    case PI_OP_WIDGET_GET_POS:
      return mw_widget_get_pos(data, arg);
    case PI_OP_WIDGET_TOP_LINE:
      return mw_widget_top_line(data, arg);
    case PI_OP_WIDGET_LINE_HEIGHT:
      return mw_widget_line_height(data, arg);
    case PI_OP_WIDGET_SET_POS:
      return mw_widget_set_pos(data, arg);
    case PI_OP_WIDGET_SET_TEXT:
      return mw_widget_set_text(data, arg);
    case PI_OP_WIDGET_SET_STATE:
      return mw_widget_set_state(data, arg);
    case PI_OP_LIST_REDRAW_HOLD:
      // This op and PI_OP_LIST_REDRAW_HOLD2 go to two different routines, so a change to one does
      // not reach the other. The same holds for PI_OP_WIDGET_REFRESH and PI_OP_WIDGET_REFRESH2.
      return mw_list_redraw_hold(data, arg);
    case PI_OP_WIDGET_SCROLL:
      return mw_widget_scroll(data, arg);
    case PI_OP_WIDGET_SET_CARET:
      return mw_widget_set_caret(data, arg);
    case PI_OP_WIDGET_SET_ATTR:
      return mw_widget_set_attr(data, arg);
    case PI_OP_WIDGET_PLACE:
      return mw_widget_place(data, arg);
    case PI_OP_WIDGET_REFRESH:
      return mw_widget_refresh(data, arg);
    case PI_OP_WIDGET_SHOW:
      return mw_widget_show(data, arg);
    case PI_OP_WIDGET_VISIBILITY:
      return mw_widget_visibility(data, arg);
    case PI_OP_OPTMENU_DROP:
      // The two combo routines take arg first and a typed field record second. The cast is
      // unchecked, so data must really point to a pi_field_rec.
      return wc_combo_drop(arg, static_cast<pi_field_rec *>(data));
    case PI_OP_OPTMENU_SET:
      return wc_combo_set_selection(arg, static_cast<pi_field_rec *>(data));
    case PI_OP_WIDGET_SET_LABEL:
      return mw_widget_label(data, arg);
    case PI_OP_WIDGET_RESTYLE:
      return mw_widget_restyle(data, arg);
    case PI_OP_WIDGET_REFRESH2:
      return mw_widget_refresh2(data, arg);
    case PI_OP_LIST_REDRAW_HOLD2:
      return mw_list_redraw_hold2(data, arg);
    case PI_OP_GRID_CELL_REFRESH:
      return mw_grid_cell_refresh(data, arg);
    case PI_OP_LIST_SEL_SAVE:
      return wc_list_sel_save(data, arg);
    case PI_OP_TEXT_REPLACE:
      return mw_text_replace(data, arg);
    case PI_OP_WIDGET_SET_TOP:
      return mw_widget_set_top(data, arg);
    case PI_OP_LABEL_CREATE:
      return mw_label_create(data, arg);
    case PI_OP_LABEL_DESTROY:
      return mw_label_destroy(data, arg);
    case PI_OP_LABEL_ATTACH:
      return mw_label_attach(data, arg);
    case PI_OP_LABEL_DETACH:
      return mw_label_detach(data, arg);
    case PI_OP_LABEL_GET_SIZE:
      return mw_label_get_size(data, arg);
    case PI_OP_LABEL_GET_POS:
      return mw_label_get_pos(data, arg);
    case PI_OP_LABEL_SET_POS:
      return mw_label_set_pos(data, arg);
    case PI_OP_LABEL_SET_TEXT:
      return mw_label_set_text(data, arg);
    case PI_OP_BOX_ATTACH:
      return wc_box_attach(data, arg);
    case PI_OP_BOX_CREATE_WINDOW:
      return wc_box_create_window(data, arg);
    case PI_OP_BOX_DETACH:
      return wc_box_detach(data, arg);
    case PI_OP_BOX_KIND:
      return wc_box_kind(data, arg);
    case PI_OP_BOX_PLACE:
      return wc_box_place(data, arg);
    case PI_OP_BOX_LAYOUT:
      return wc_box_layout(data, arg);
    case PI_OP_BOX_GET_RECT:
      return wc_box_get_rect(data, arg);
    case PI_OP_AREA_ATTACH:
      return wc_area_attach(data, arg);
    case PI_OP_AREA_DETACH:
      return wc_area_detach(data, arg);
    case PI_OP_AREA_ORIGIN:
      return mw_area_origin(data, arg);
    case PI_OP_AREA_INVALIDATE:
      return wc_area_invalidate(data, arg);
    case PI_OP_MENU_POPUP:
      return mw_popup_menu_show(data, arg);
    case PI_OP_TOOLBAR_CREATE:
      return mw_toolbar_create(data, arg);
    case PI_OP_TOOLBAR_DESTROY:
      return mw_toolbar_destroy(data, arg);
    case PI_OP_TOOLBAR_SHOW:
      return mw_toolbar_show(data, arg);
    case PI_OP_TOOLBAR_ADD:
      return mw_toolbar_add(data, arg);
    case PI_OP_TOOLBAR_DELETE:
      return mw_toolbar_delete(data, arg);
    case PI_OP_TOOLBAR_CHANGE:
      return mw_toolbar_change(data, arg);
    case PI_OP_TOOLBAR_SYNC:
      return mw_toolbar_sync(data, arg);
    case PI_OP_MENU_REMOVE_ITEMS:
      // Not to be confused with PI_OP_MENU_REMOVE below, which has a similar name but its own
      // routine.
      return mw_menu_remove_item(data, arg);
    case PI_OP_MENU_REDRAW:
      return mw_menu_redraw(data, arg);
    case PI_OP_MENU_REMOVE:
      return mw_menu_remove(data, arg);
    case PI_OP_MENU_ADD_ITEM:
      return mw_menu_add_item(data, arg);
    case PI_OP_MENU_INSTALL:
      return mw_menu_install(data, arg);
    case PI_OP_MENU_CHANGE_ITEM:
      return mw_menu_change_item(data, arg);
    case PI_OP_TOOLBAR_FLAG:
      return mw_toolbar_flag(data, arg);
    case PI_OP_TOOLBAR_GET_INFO:
      return mw_toolbar_get_info(data, arg);
    case PI_OP_TOOLBAR_SET_INFO:
      return mw_toolbar_set_info(data, arg);
    case PI_OP_TOOLTIP_DELAY:
      return mw_tooltip_delay(data, arg);
    case PI_OP_STATUS_SET:
      return mw_status_set(data, arg);
    case PI_OP_STATUS_LAYOUT:
      return mw_status_layout(data, arg);
    case PI_OP_MSGBOX_SHOW:
      // The result does not tell which button was chosen: the answer is queued as a key, so the
      // caller has to read it from the input.
      return mw_msgbox_show(data, arg);
    case PI_OP_CARET_GET_POS:
      return mw_caret_get_pos(data, arg);
    case PI_OP_CARET_VISIBILITY:
      return mw_caret_visibility(data, arg);
    case PI_OP_CARET_INSERT_MODE:
      return mw_caret_insert_mode(data, arg);
    case PI_OP_CARET_PLACE:
      return mw_caret_place(data, arg);
    case PI_OP_FILE_DIALOG:
      // 0 means that a file was chosen, which is also what an unanswered op returns; cancelling
      // and lack of memory come back as negative values.
      return mw_file_dialog(data, arg);
    case PI_OP_UNITS_TO_PIXELS:
      return mw_units_to_pixels(data, arg);
    case PI_OP_WAIT_CURSOR:
      return mw_wait_cursor(data, arg);
    case PI_OP_BUTTON_DEFAULT:
      return mw_button_default(data, arg);
    case PI_OP_WIDGET_ENABLE:
      return mw_widget_enable(data, arg);
    case PI_OP_MDI_ORIGIN:
      return mw_mdi_origin(data, arg);
    case PI_OP_TOOLTIPS_ADD:
      return mw_tooltips_add(data, arg);
    case PI_OP_COLOR_CHECK:
      return mw_color_check(data, arg);
    case PI_OP_HELP_INDEX:
      return mw_help_index(data, arg);
    case PI_OP_OBJECT_CELLS:
      return mw_object_cells(data, arg);
    case PI_OP_FONT_LIST:
      return mw_font_list(data, arg);
    case PI_OP_FONT_SPEC:
      return mw_font_spec(data, arg);
    case PI_OP_TEXT_LINE_BOUNDS:
      return mw_text_line_bounds(data, arg);
    case PI_OP_TEXT_LINE_MOVE:
      return mw_text_line_move(data, arg);
    case PI_OP_TEXT_SIZE:
      return mw_text_size(data, arg);
    case PI_OP_CHART_METAFILE:
      // data is the only input, read as a C string; arg is ignored.
      return wc_chart_export_metafile(static_cast<const char *>(data));
    case PI_OP_HELP_MODE:
      return mw_help_mode(data, arg);
    case PI_OP_FOLDER_DIALOG:
      // The result is 1 whatever the user did, so a cancelled dialog cannot be recognised from it.
      return mw_folder_dialog(data, arg);
    case PI_OP_GRID_SYNC_ROWS:
      return mw_grid_sync_rows(data, arg);
    case PI_OP_GRID_SCROLL:
      return mw_grid_scroll(data, arg);
    case PI_OP_GRID_SET_CELL:
      return mw_grid_set_cell(data, arg);
    case PI_OP_GRID_CELL_RECT:
      return mw_grid_cell_rect(data, arg);
    case PI_OP_CHART_DRAW:
      return wc_chart_draw(data, arg);
    case PI_OP_BOX_COLOR_PAIR:
      return wc_box_color_pair(data, arg);
    default:
      // Several answered ops also return 0, so a caller cannot use this value to find out whether
      // an op is supported. A new op needs a case of its own above, or it ends here without any
      // message.
      return 0;
  }
}

}  // extern "C"
