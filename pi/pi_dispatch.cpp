// The notification dispatcher: the contract between the core and the
// presentation layer. It does no work of its own beyond a few one-line
// cases; a row naming a driver op passes its arg and data on unchanged.
#include "pi/pi_dispatch.h"

#include <cstdint>

#include "display/grid_descriptor.h"
#include "display/object_rect.h"
#include "executive/field_ref.h"
#include "foundation/hooks/presentation.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_display.h"
#include "pi/pi_field.h"
#include "pi/pi_labels.h"
#include "pi/pi_io.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"
#include "screen/objects.h"
#include "screen/properties/props_pi.h"

namespace {

constexpr uint32_t kHiddenStayHidden = 0x8;  // driver option: hidden windows stay hidden

// The op's answer comes back raw, and its meaning differs from op to op, so a row that needs the
// core's own codes must translate it, as toolbar_info does.
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// The toolbar information ops answer 0 for "nothing there" and -18 for done.
int toolbar_info(int op, int arg, void *data) {
  // Zero changes meaning here: a driver 0 leaves as -6, and only a driver -18 leaves as 0. A
  // driver -1 becomes -2, and any other answer, a positive one included, becomes -1. Returning the
  // raw code would make an empty toolbar slot look like success.
  switch (drv(op, arg, data)) {
    case 0: return -6;
    case -18: return 0;
    case -1: return -2;
    default: return -1;
  }
}

void frame_property(int arg, void *data) {
  auto *request = static_cast<pi_frame_prop_request *>(data);
  // The caller gets its answer through request->value, so without that record there is nothing to
  // fill and the driver isn't asked.
  if (!request || !request->value) return;
  // Set before either path runs, so the value is marked filled both for the help book below and
  // for the driver's answer, whatever the driver call returns.
  request->value->filled = 1;
  // A help file query with arg 0 is answered from the presentation layer's own help state and
  // never reaches the driver.
  if (request->property == PR_PI_HELPFILE && arg == 0) {
    request->value->text = fw::pi::state().help_state->book;
    return;
  }
  // One driver op serves both properties and tells them apart by arg: a help file request arrives
  // as -1, and any other property keeps the caller's arg. The op's result is dropped, since the
  // row in the dispatcher answers 0.
  drv(PI_OP_FRAME_TITLE, request->property == PR_PI_HELPFILE ? -1 : arg, request);
}

// A dialog counts as modal while it runs: caret and focus stay quiet.
int modal_dialog(int op, int arg, void *data) {
  // The depth is a count and not a flag, so a dialog opened while another one runs doesn't end the
  // quiet state when it closes. Each increment needs its decrement, which is why the driver's
  // answer is held in r until the count is back.
  pi_caret_state &caret = *fw::pi::state().caret_state;
  ++caret.modal_depth;
  const int r = drv(op, arg, data);
  --caret.modal_depth;
  return r;
}

// The object's window rectangle in driver units over all its elements.
int object_rect(void *data) {
  auto *request = static_cast<disp_rect_request *>(data);
  // A missing request answers 0 just as success does, so the return code alone doesn't prove that
  // a rectangle was filled in; gui_valid does.
  if (!request) return 0;
  int x = 0, y = 0, width = 0, height = 0;
  // On failure the code goes straight to the caller, and the gui_ fields keep what they held
  // before.
  if (int r = pi_object_bounds(request, 1, &x, &y, &width, &height); r != 0) return r;
  // Four zeros mean that no rectangle was found and give -4. An object at the origin with a real
  // size still passes, because its width and height aren't zero.
  if (!x && !y && !width && !height) return -4;
  request->gui_left = static_cast<int16_t>(x);
  request->gui_top = static_cast<int16_t>(y);
  // Right and bottom are inclusive, hence the -1: x = 10 with width = 20 gives left 10 and right
  // 29. A reader that wants the width back must add 1 to the difference.
  request->gui_right = static_cast<int16_t>(x + width - 1);
  request->gui_bottom = static_cast<int16_t>(y + height - 1);
  // Set only once all four edges are stored, so no early return above marks a rectangle as valid.
  request->gui_valid = 1;
  return 0;
}

// A re-created grid takes its columns anew first.
int box_free(int recreate, void *data) {
  auto *box = static_cast<obj_box *>(data);
  // The old box goes first in both cases; recreate only decides whether a new one is built
  // afterwards from the same object.
  pi_n_box_free(box);
  if (!recreate) return 0;
  if (box && (box->bflags & BF_GRID)) {
    // Members are counted from 1, and the first index without a member ends the loop. Each one is
    // removed and added again before the box itself is made, so that the new grid finds fresh
    // columns.
    for (int i = 1; fld_record *member = grid_member_at(box, i); ++i) {
      pi_field_removed(member);
      pi_field_added(member);
    }
  }
  // Only the making of the box decides the answer; the results of adding the columns don't enter
  // into it.
  return pi_n_box_new(box);
}

// A null element becomes field number 0, so the edit row can pass its data on without a check of
// its own.
int element_field(void *element) { return element ? static_cast<fld_element *>(element)->number : 0; }

}  // namespace

// The code alone fixes what data points to, so each row's cast or handler must match what the core
// sends with that code. Rows that return a call hand its result to the core, while rows that end
// in "return 0" drop it on purpose or call something without a result. Changing a row from one
// form to the other changes what the core sees.
extern "C" int pi_notify_dispatch(int code, int arg, void *data) {
  switch (code) {
    // keys and packets
    case PI_N_KEY: return pi_key_execute(arg);
    case PI_N_KEY_PENDING: return pi_key_pending();
    case PI_N_MOUSE_FIELD: pi_mouse_note_field(data); return 0;
    case PI_N_MOUSE_SAME_FIELD: return pi_mouse_same_field(arg, data);
    // the application and the driver's set-up
    case PI_N_APP_EXIT: drv(PI_OP_TERM, 0, nullptr); return 0;
    case PI_N_FLUSH: pi_event_drain(); return 0;
    case PI_N_OPTION: pi_units_option(static_cast<const char *>(data)); return 0;
    case PI_N_WIDGET_CURSOR: drv(PI_OP_HELP_MODE, arg, data); return 0;
    case PI_N_KEY_TABLES: pi_load_key_tables(); return 0;
    // The get row ignores the caller's arg and the set row below ignores data; each passes a fixed
    // 0 or null in its place.
    case PI_N_TOOLTIP_GET: return drv(PI_OP_TOOLTIP_GET, 0, data);
    case PI_N_TOOLTIP_SET: return drv(PI_OP_TOOLTIP_SET, arg, nullptr);
    case PI_N_FRAME_PROP: frame_property(arg, data); return 0;
    // screens and form windows
    case PI_N_SCREEN_OPEN: return pi_screen_open(data);
    case PI_N_SCREEN_CLOSE: return pi_screen_close(arg, data);
    case PI_N_SCREEN_VIEWPORT: return pi_viewport_changed(data);
    // Two codes share one answer: a screen counts as open here exactly when it has a window.
    case PI_N_SCREEN_IS_OPEN:
    case PI_N_SCREEN_HAS_WINDOW: return pi_screen_has_window(data);
    case PI_N_SCREEN_COLORS: return pi_screen_colors(data);
    case PI_N_SCREEN_RESCALE: return pi_rescale_requested(data);
    case PI_N_VIEW_SAVE: return pi_view_save(data);
    case PI_N_VIEW_RESTORE: return pi_view_restore(data);
    case PI_N_VIEW_FREE: pi_view_free(data); return 0;
    case PI_N_SCREEN_POSITIONS: return pi_layout_form(static_cast<pi_form_rec *>(data));
    case PI_N_SCREEN_MEASURE: pi_measure_form(static_cast<pi_form_rec *>(data)); return 0;
    // Without the driver option bit the request is answered 0 and nothing is scheduled, so the
    // window isn't hidden by this row. The show row below has no such condition.
    case PI_N_SCREEN_HIDE:
      return (fw::pi::state().driver_options->flags & kHiddenStayHidden) ? pi_schedule_hide(data) : 0;
    case PI_N_SCREEN_SHOW: return pi_schedule_show(data);
    case PI_N_SCREEN_REFRESH: return pi_schedule_refresh(data);
    // Here data is the screen itself, so the kind is fixed to OBJ_SCREEN. PI_N_PROP_CHANGED
    // reaches the same handler for other kinds, but through an obj_ref that carries the kind
    // along.
    case PI_N_OBJECT_PROP: return pi_object_prop_changed(arg, OBJ_SCREEN, data);
    case PI_N_SCREEN_EXTENT: return pi_screen_cell_extent(data);
    case PI_N_NEXT_FORM_FLAG: pi_next_form_hidden(data); return 0;
    case PI_N_SCREEN_REDRAW: return pi_schedule_redraw(data);
    case PI_N_SCREEN_REDRAW2: return pi_schedule_repaint(data);
    case PI_N_NEXT_FORM_FLAG2: pi_next_form_flag2(); return 0;
    // The handler takes the screen first and the value second, the reverse of the notification's
    // own order.
    case PI_N_SCREEN_FLAG16: return pi_form_set_no_hide(data, arg);
    case PI_N_ACTIVE_FORM_RESET: pi_active_form_reset(); return 0;
    case PI_N_SCREEN_GEOMETRY_DIRTY: pi_center_request(data); return 0;
    case PI_N_FORM_ORIGIN_TEXT: return pi_form_origin_text(arg, data);
    case PI_N_SCREEN_STATE: return drv(PI_OP_FORM_STATE, 0, data);
    // the status line
    case PI_N_STATUS_UPDATE: pi_status_update(arg); return 0;
    case PI_N_STATUS_FLUSH: return pi_status_flush();
    case PI_N_STATUS_POSITION: pi_status_position(data); return 0;
    case PI_N_STATUS_LAYOUT: drv(PI_OP_STATUS_LAYOUT, arg, data); return 0;
    // menus and toolbars
    case PI_N_MENU_PROP_CHANGED: return pi_menu_prop_changed(arg, data);
    case PI_N_MENU_BAR_SET: return pi_menu_bar_request(arg, data);
    // Answered 0 without looking at arg or data; it does the same as the default row but shows
    // that the code is known.
    case PI_N_MENU_QUERY: return 0;
    case PI_N_MENU_BAR_REMOVED: pi_menu_bar_removed(data); return 0;
    case PI_N_MENU_ITEM_REMOVED: pi_menu_item_removed(arg, data); return 0;
    case PI_N_MENU_ITEM_PROP: return pi_menu_item_prop_changed(arg, data);
    case PI_N_MENU_DELETE: pi_menu_deleted(data); return 0;
    case PI_N_MENU_ITEM_INSERT: return pi_menu_item_inserted(arg, data);
    case PI_N_MENU_POPUP:
      // The busy cursor is ended before the menu opens, so the user doesn't choose from it under a
      // wait cursor.
      pi_wait_cursor_cancel();
      return pi_menu_popup();
    case PI_N_MENU_BAR_FORGET: return pi_menu_bar_forget(data);
    case PI_N_TOOLBAR_DISPLAY: pi_menu_set_toolbar_display(arg); return 0;
    case PI_N_TOOLBAR_FLAG: return drv(PI_OP_TOOLBAR_FLAG, arg, nullptr);
    // Both toolbar rows go through toolbar_info, because their driver codes would otherwise read
    // the wrong way round: 0 isn't success for these ops.
    case PI_N_TOOLBAR_GET_INFO: return toolbar_info(PI_OP_TOOLBAR_GET_INFO, arg, data);
    case PI_N_TOOLBAR_SET_INFO: return toolbar_info(PI_OP_TOOLBAR_SET_INFO, arg, data);
    case PI_N_TOOLTIP_DELAY: return drv(PI_OP_TOOLTIP_DELAY, arg, data);
    // message boxes
    case PI_N_MSGBOX: return pi_msgbox_record(data);
    case PI_N_MSGBOX_CLOSE: pi_msgbox_close(); return 0;
    case PI_N_MSGBOX_EXTRA: return drv(PI_OP_MSGBOX_EXTRA, arg, data);
    // field occurrences
    case PI_N_FIELD_DATA: return pi_n_field_data(arg, data);
    // PI_N_SCROLL_BATCH and PI_N_SCROLL_BATCH2 share one handler; the first argument, 0 or 1,
    // tells it which of the two was sent, and arg passes through as the second.
    case PI_N_SCROLL_BATCH: pi_n_scroll_batch(0, arg); return 0;
    case PI_N_OCC_COUNT: return pi_n_occurrence_count(arg, data);
    case PI_N_FIELD_PROTECT: return pi_n_field_protect(arg, data);
    case PI_N_OCC_INSERT_DELETE: return pi_n_occurrences_moved(arg, data);
    case PI_N_SCROLL_BATCH2: pi_n_scroll_batch(1, arg); return 0;
    case PI_N_FIELD_CARET: return pi_n_field_caret(data);
    case PI_N_FIELD_TOP: return pi_n_field_top(data);
    case PI_N_FIELD_ATTR: return pi_n_field_attr(arg, data);
    case PI_N_FIELD_STATE: return pi_n_field_state(data);
    case PI_N_OPTMENU_OPEN: return pi_optmenu_drop(arg, data);
    case PI_N_OPTMENU_SET: return pi_optmenu_select(arg, data);
    case PI_N_FIELD_LABEL: return pi_n_field_label(data);
    case PI_N_FIELD_UPDATE15: return pi_n_field_update15(data);
    case PI_N_WRAP_TEXT: return pi_n_wrap_text(data);
    case PI_N_ELEMENT_RECT: return pi_element_rect(arg, data);
    case PI_N_OPTMENU_SELECTED: pi_optmenu_selected(data); return 0;
    case PI_N_FIELDS_SORTED: return pi_sort_elements(static_cast<scr_record *>(data));
    // the caret
    case PI_N_CURSOR_VISIBLE: pi_cursor_visibility(arg); return 0;
    case PI_N_INSERT_STATE: pi_insert_mode(arg); return 0;
    case PI_N_CURSOR_MOVED: return pi_caret_note(PI_N_CURSOR_MOVED, data);
    // file dialogs
    case PI_N_FILE_DIALOG: return modal_dialog(PI_OP_FILE_DIALOG, arg, data);
    case PI_N_FOLDER_DIALOG: return modal_dialog(PI_OP_FOLDER_DIALOG, arg, data);
    // editing of selections
    case PI_N_EDIT_DELETE: return pi_edit_delete_selection(element_field(data), arg);
    case PI_N_SEL_LENGTH: return pi_edit_selection_length(arg, static_cast<int *>(data));
    case PI_N_SEL_CLEAR: return pi_edit_clear_selection(arg);
    case PI_N_EDIT_KEY: return pi_edit_key(arg, data);
    case PI_N_EDIT_TYPE: return pi_edit_wrap_key(arg, data);
    // window positions, properties, help
    case PI_N_POSITION_RECORD: return pi_follow_record(data, 0, 0);
    // The reference holds the object's kind and its address, which the handler needs apart; a null
    // reference answers 0.
    case PI_N_PROP_CHANGED: {
      auto *ref = static_cast<obj_ref *>(data);
      return ref ? pi_object_prop_changed(arg, ref->kind, ref->object) : 0;
    }
    case PI_N_HELP: pi_help_quit_setup(arg); return 0;
    case PI_N_FONT_LIST: return drv(PI_OP_FONT_LIST, arg, data);
    // field records
    case PI_N_FIELD_ADDED: return pi_field_added(data);
    // A nonzero arg means the field stays and is to be built anew, so removal is followed by
    // adding. With 0 it is only taken away.
    case PI_N_FIELD_REMOVED:
      pi_field_removed(data);
      return arg ? pi_field_added(data) : 0;
    // A move isn't applied to the one object: its screen is looked up and the whole screen is
    // scheduled to be placed again. The lookup takes its key as an integer, so the object's
    // address is cast, and the PI_FIND_ constant must match the kind of object behind it. Labels
    // and boxes do the same with their own constants.
    case PI_N_ARRAY_MOVE:
      pi_schedule_replace(pi_find_screen(PI_FIND_OF_FIELD, reinterpret_cast<intptr_t>(data)));
      return 0;
    case PI_N_FIELD_LENGTH: return pi_n_field_length(data);
    case PI_N_FIELD_DISPLAY_LENGTH: return pi_n_field_display_length(arg, data);
    // Does what PI_N_FIELD_REMOVED does with a nonzero arg, but without looking at arg.
    case PI_N_FIELD_REPLACED:
      pi_field_removed(data);
      return pi_field_added(data);
    case PI_N_FIELD_SIZE_CHARS: return pi_field_fit_count(arg, data);
    case PI_N_FIELD_SIZE_UNITS: return pi_field_fit_units(arg, data);
    case PI_N_FIELD_VSCROLL_BAR: return pi_n_field_vscroll_bar(arg, data);
    case PI_N_FIELD_HSCROLL_BAR: return pi_n_field_hscroll_bar(arg, data);
    case PI_N_FIELD_HIDDEN: return pi_n_field_hidden(arg, data);
    case PI_N_FIELD_KEY_FILTER: return pi_n_field_key_filter(arg, data);
    case PI_N_GRID_HEADER: return pi_n_grid_header(data);
    // display texts
    case PI_N_LABEL_NEW: return pi_n_label_new(data);
    // Follows the same rule as for fields: free first, then make the label again only when arg
    // isn't 0.
    case PI_N_LABEL_FREE:
      pi_n_label_free(data);
      return arg ? pi_n_label_new(data) : 0;
    case PI_N_LABEL_TEXT: pi_n_label_text(data); return 0;
    case PI_N_LABEL_RESIZE: pi_n_label_resize(data); return 0;
    case PI_N_LABEL_REFRESH: pi_n_label_refresh(data); return 0;
    case PI_N_LABEL_MOVE:
      pi_schedule_replace(pi_find_screen(PI_FIND_OF_TEXT, reinterpret_cast<intptr_t>(data)));
      return 0;
    // boxes
    case PI_N_BOX_NEW: return pi_n_box_new(data);
    case PI_N_BOX_FREE: return box_free(arg, data);
    // Each graphic row down to PI_N_CHART_UPDATE passes a different single bit (1, 2, 4, 8, 32,
    // 16, 2048, 4096), so a new kind of update needs a bit that none of them uses. Only this row
    // returns the scheduler's answer.
    case PI_N_BOX_UPDATE: return pi_graphic_schedule_update(data, 1);
    // Moving and resizing are treated alike, since either one can change the placement on the
    // screen.
    case PI_N_BOX_MOVE:
    case PI_N_BOX_RESIZE:
      pi_schedule_replace(pi_find_screen(PI_FIND_OF_BOX, reinterpret_cast<intptr_t>(data)));
      return 0;
    case PI_N_BOX_RESTYLE: pi_graphic_schedule_update(data, 2); return 0;
    case PI_N_BOX_BIT4: pi_graphic_schedule_update(data, 4); return 0;
    case PI_N_BOX_BIT8: pi_graphic_schedule_update(data, 8); return 0;
    case PI_N_BOX_BIT32: pi_graphic_schedule_update(data, 32); return 0;
    case PI_N_BOX_HIDDEN: pi_graphic_schedule_update(data, 16); return 0;
    case PI_N_CHART_REDRAW: pi_graphic_schedule_update(data, 2048); return 0;
    case PI_N_CHART_UPDATE: pi_graphic_schedule_update(data, 4096); return 0;
    case PI_N_BOX_RECORD: drv(PI_OP_CHARTS_REDRAW, arg, data); return 0;
    case PI_N_BOX_SETTING: return pi_box_setting(arg);
    // the clipboard
    case PI_N_CLIP_CUT: return pi_edit_cut(sm_getcurno());
    case PI_N_CLIP_COPY: return pi_edit_copy(sm_getcurno());
    case PI_N_CLIP_PASTE: return pi_edit_paste(sm_getcurno(), 1);
    // Clearing is a plain delete of the selection, with 0 where PI_N_EDIT_DELETE passes the
    // caller's arg.
    case PI_N_CLIP_CLEAR: return pi_edit_delete_selection(sm_getcurno(), 0);
    case PI_N_SEL_ALL: return pi_edit_select_all_goto(sm_getcurno());
    case PI_N_SEL_BLANK: return pi_edit_blank_selection(sm_getcurno());
    // the busy cursor and driver services
    case PI_N_WAIT_CURSOR: return pi_wait_cursor(arg);
    case PI_N_DRV_SERVICE_EXTRA: return drv(PI_OP_SERVICE_EXTRA, arg, data);
    case PI_N_DRV_FONT_SPEC: return drv(PI_OP_FONT_SPEC, arg, data);
    case PI_N_DRV_TEXT_GET: return drv(PI_OP_TEXT_LINE_BOUNDS, arg, data);
    case PI_N_DRV_TEXT_MEASURE: return drv(PI_OP_TEXT_LINE_MOVE, arg, data);
    case PI_N_DRV_CLOSE_QUERY: return drv(PI_OP_CLOSE_QUERY, arg, data);
    // Arg and data are replaced by 0 and null, so what the caller sends with this query has no
    // effect.
    case PI_N_DRV_KIND: return drv(PI_OP_DRIVER_KIND, 0, nullptr);
    case PI_N_IS_GOTO_FIELD_KEY: return pi_is_goto_field_key(arg);
    case PI_N_DRV_COLOR_TEXT: return drv(PI_OP_BASIC_COLORS, arg, data);
    case PI_N_DRV_CHART_METAFILE: return drv(PI_OP_CHART_METAFILE, arg, data);
    case PI_N_DRV_FRAME_WINDOW: drv(PI_OP_FRAME_WINDOW, arg, data); return 0;
    // object rectangles, tab decks
    case PI_N_DRV_BOX_COLORS: return drv(PI_OP_BOX_COLOR_PAIR, arg, data);
    case PI_N_OBJECT_RECT: return object_rect(data);
    case PI_N_OBJECT_MOVE: pi_object_place(data); return 0;
    case PI_N_TABDECK: return drv(PI_OP_TABDECK, arg, data);
    default: return 0;
  }
}
