// Form windows: the driver record of a form, its MDI child, top-level or
// dialog window, enabling the top form, showing, hiding, geometry, titles,
// styles, fonts and colours, and the form window procedure.
#include <windows.h>
#include <windowsx.h>

#include <cstring>

#include "foundation/memory.h"
#include "foundation/registers.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_boxes.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_form_picture.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/widgets/mw_geometry.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "mswin/mw_pending.h"
#include "mswin/dde/mw_dde.h"
#include "mswin/widgets/mw_chart.h"
#include "pi/access/window_stack.h"
#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"
#include "pi/access/screens.h"
#include "pi/layout/pi_layout.h"
#include "foundation/hooks/presentation.h"
#include "mswin/services_table.h"
#include "platform/zuvmfc32/zuvmfc32.h"

namespace {

constexpr int kCloseWindowKey = 256;  // CLWIN (the core's key table; its header clashes with windows.h)

// The frame and the MDI client are read from the globals at each call, so a change there is seen
// at once. Either may be null, which is why the callers below test them before enabling,
// activating or sending messages.
HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }
HWND client() { return static_cast<HWND>(mw_globals_get()->mdi_client); }
// Set once by create_window and then kept. An MDI client numbers its children upward from its
// first id, so mw_classify_window can take an id at or above this one, under the client, as an MDI
// form.
int g_first_mdi_id = 0;  // control id of the first MDI form window made

mw_form_rec *record_of(void *form) {
  return form ? static_cast<mw_form_rec *>(pi_get_driver_data(form)) : nullptr;
}
// Answers null when the form has no record, when no handle is stored, or when the handle no longer
// names a window. The form ops rely on this: a null here becomes their -2 instead of a call on a
// dead handle.
HWND window_of(void *form) {
  mw_form_rec *r = record_of(form);
  return r && r->window && IsWindow(static_cast<HWND>(r->window)) ? static_cast<HWND>(r->window) : nullptr;
}
// The record pointer lives in the window's extra bytes at offset 0. It is put there at
// WM_NCCREATE, again by mw_form_create, and set to zero at WM_DESTROY, so a null result means the
// window is not yet, or no longer, tied to a form.
mw_form_rec *record_of_window(HWND w) {
  return w ? reinterpret_cast<mw_form_rec *>(GetWindowLongPtrA(w, 0)) : nullptr;
}
bool is_dialog_window(HWND w) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  return std::strcmp(name, "zuvdlg") == 0;
}
// A top-level form owned by the frame lives above it: the frame keeps the
// activation (its caption stays active and keys reach the driver's queue as
// before), and the driver activates the frame where it would activate such
// a form.
bool frame_keeps_activation(HWND w) {
  // For an owned top-level window GetParent answers the owner, so the comparison with the client
  // rules out MDI children, and GW_OWNER then proves that the frame is the owner.
  return w && frame() && !is_dialog_window(w) && GetParent(w) != client() && GetWindow(w, GW_OWNER) == frame();
}
uint32_t options_of(pi_form_rec *form) {
  uint32_t bits = 0;
  pi_form_state_flags(&bits, form);
  return bits;
}

// The style from the window-option bits.
DWORD form_style(DWORD base, uint32_t opt, bool dialog) {
  // The option bits work in reverse: a set bit removes its style and a clear bit adds it.
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so while the caption stays the border option
  // is dropped, or half of the caption style would be lost.
  if (!(opt & PI_WO_CAPTION)) opt &= ~PI_WO_BORDER;
  // A dialog loses both boxes and the sizing border whatever its own options say.
  if (dialog) opt |= PI_WO_MAXIMIZE | PI_WO_MINIMIZE | PI_WO_SIZING;
  else if (opt & PI_WO_SYSMENU) opt = (opt | PI_WO_MAXIMIZE | PI_WO_MINIMIZE) & ~PI_WO_8;
  struct Bit {
    uint32_t option;
    DWORD style;
  } bits[] = {{PI_WO_MAXIMIZE, WS_MAXIMIZEBOX}, {PI_WO_MINIMIZE, WS_MINIMIZEBOX}, {PI_WO_SYSMENU, WS_SYSMENU},
              {PI_WO_CAPTION, WS_DLGFRAME},     {PI_WO_BORDER, WS_BORDER},       {PI_WO_SIZING, WS_THICKFRAME}};
  // Style bits outside the table pass through unchanged, which lets mw_form_restyle hand in the
  // window's present style as the base. With PI_WO_SIZING alone set, WS_THICKFRAME is cleared and
  // the other five styles are set.
  for (const Bit &b : bits) base = (opt & b.option) ? (base & ~b.style) : (base | b.style);
  return base;
}

void trim_system_menu(HWND w, uint32_t opt, bool dialog) {
  // TRUE puts the standard menu back first, so a second call from mw_form_restyle starts from the
  // full menu and an item removed under earlier options can return. The next call then fetches the
  // window's own copy, which may be edited.
  GetSystemMenu(w, TRUE);
  HMENU menu = GetSystemMenu(w, FALSE);
  if (!menu) return;
  // Runs from the last item to the first, because deleting by position moves the later items up
  // and would make a forward loop skip some.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id == SC_MOVE && (opt & PI_WO_20)) {
      DeleteMenu(menu, i, MF_BYPOSITION);
    } else if (id == SC_CLOSE && (opt & PI_WO_10)) {
      DeleteMenu(menu, i, MF_BYPOSITION);
      // The item above Close, a separator in the standard menu, goes with it, and i steps down so
      // that the loop does not use that position again. With Close at 6, items 6 and 5 are deleted
      // and the loop goes on at 4.
      if (i > 0) DeleteMenu(menu, --i, MF_BYPOSITION);
    } else if (dialog && id != SC_MOVE && id != SC_CLOSE) {
      DeleteMenu(menu, i, MF_BYPOSITION);
    }
  }
  DrawMenuBar(w);
}

// True when the keyboard focus is in a window of this thread that is neither
// the frame nor a form window, nor inside one (a message box, say).
bool focus_outside_driver() {
  // GetFocus sees this thread's windows alone, so focus in another program counts as no focus and
  // gives false. An MDI form has the frame as its root and is caught by the next test; the class
  // names cover forms that are roots themselves.
  HWND focus = GetFocus();
  if (!focus) return false;
  HWND root = GetAncestor(focus, GA_ROOT);
  if (root == frame()) return false;
  char name[16] = {};
  GetClassNameA(root, name, sizeof name);
  return std::strcmp(name, "zuvform") != 0 && std::strcmp(name, "zuvdlg") != 0;
}

// With the system's snap to the default button on: the window of the current
// field of a displayed form on top of the stack, when it is a visible and
// active widget; else null.
HWND snap_widget(mw_form_rec *r) {
  // mw_form_move asks this before it places a window for the first time, and puts the mouse
  // pointer on the widget afterwards. Every failed condition gives null, which leaves the pointer
  // where it is.
  BOOL snap = FALSE;
  if (!SystemParametersInfoA(SPI_GETSNAPTODEFBUTTON, 0, &snap, 0) || !snap) return nullptr;
  scr_record *s = r->form ? r->form->screen : nullptr;
  if (!s || s != pi_window_stack_top() || pi_screen_design_mode(s) || !s->cur_elem) return nullptr;
  mw_field_rec *f = mw_field_of(static_cast<pi_field_rec *>(pi_field_record(s->cur_elem)));
  HWND widget = f && f->window && IsWindow(static_cast<HWND>(f->window)) ? static_cast<HWND>(f->window) : nullptr;
  if (!widget || !(GetWindowLongPtrA(widget, GWL_STYLE) & WS_VISIBLE) || !pi_field_widget_active(s->cur_elem))
    return nullptr;
  return widget;
}

// Every form below `screen` in the window stack, enabled or disabled (those
// with the tag-31 state bit are left alone).
void enable_below(scr_record *screen, BOOL on) {
  // The screen passed in is not touched, only those under it. create_window disables them when a
  // dialog opens, and mw_form_enable_top enables them again once a form that is not a dialog is on
  // top.
  for (scr_record *s = pi_window_below(screen); s; s = pi_window_below(s)) {
    pi_form_rec *f = pi_form_of(s);
    if (!f || (f->state & PI_FS_TAG31)) continue;
    if (HWND w = window_of(f)) EnableWindow(w, on);
  }
}

// The 3-D look of a form: the driver's default unless its screen has its own.
unsigned form_3d_flag(pi_form_rec *f) {
  // The result is either MW_FORM_3D or 0, so callers can combine it with the record's flags or
  // compare it with them directly.
  scr_record *s = f ? f->screen : nullptr;
  if (!s || pi_screen_3d_default(s)) return (mw_globals_get()->flags & MW_F_3D_FORMS) ? MW_FORM_3D : 0;
  return pi_screen_3d_on(s) ? MW_FORM_3D : 0;
}

// Fills r->background without releasing what was there, so a caller that replaces colours must
// release the old pair first, as mw_form_colors does. The 3-D flag must already be right, since it
// picks the fallback colour.
void make_brushes(mw_form_rec *r) {
  const char *fg = nullptr, *bg = nullptr;
  int flags = 0;
  // This first conversion only tests whether the colour specification can be used, so palette
  // references are suspended around it. The brushes themselves are made afterwards with references
  // on again.
  mw_palette_suspend_refs(1);
  const bool found = pi_colors_of(r->form, &fg, &bg, &flags, nullptr) >= 0 && bg && *bg &&
                     mw_color_from_spec(bg, flags & ~0x30, nullptr, 0, 0, nullptr);
  mw_palette_suspend_refs(0);
  if (found) {
    mw_color_brushes(bg, 0, flags & ~0x30, 0, &r->background, nullptr);
    return;
  }
  uint32_t c = 0;
  mw_sys_color_by_name((r->flags & MW_FORM_3D) ? "ButtonFace" : "WindowBackground", &c);
  mw_brush_pair_make(c, &r->background, 0);
}

// The form's font from its font property (an alias resolved); without one,
// or when the description names no installed face, the application font.
// Outside the window's creation the layer keeps no display record: the
// screen's settings are read for the moment.
void make_font(mw_form_rec *r) {
  std::memset(&r->font_desc, 0, sizeof r->font_desc);
  r->font = nullptr;
  pi_form_rec *f = r->form;
  // Remembers whether the display record was absent on entry. Only a record loaded here is freed
  // at the end; one that was already present belongs to the layer and stays.
  const bool read_here = f && !f->display;
  if (read_here) pi_form_reload_display(f);
  const char *spec = pi_form_display_prop(f, PI_DISP_FONT);
  mw_logfont lf{};
  if (spec && *spec && mw_font_spec_to_logfont(&lf, spec)) {
    r->font = mw_font_acquire(&lf);
    if (r->font) r->font_desc = lf;
  }
  if (read_here) {
    pi_display_free(f->display);
    f->display = nullptr;
  }
  // The cell size comes from the font, so it is measured after the font is settled, including when
  // no font was found.
  mw_form_cell_metrics(r);
}

// Makes the window hidden and with a provisional 100 by 100 size; mw_form_move, mw_form_resize and
// mw_form_show give it its place, size and visibility. The record travels as the creation
// parameter, so that mw_form_proc can attach it at WM_NCCREATE, before the later creation
// messages.
HWND create_window(mw_form_rec *r) {
  pi_form_rec *f = r->form;
  const uint32_t opt = options_of(f);
  char title[256] = {};
  pi_form_title(f, title, sizeof title);
  HINSTANCE inst = static_cast<HINSTANCE>(mw_globals_get()->instance);
  if (pi_form_is_dialog(f)) {
    const DWORD style = form_style(WS_POPUP | DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, opt, true);
    DWORD ex = WS_EX_DLGMODALFRAME | ((opt & PI_WO_TOPMOST) ? WS_EX_TOPMOST : 0);
    RECT area{};
    mw_display_area(frame(), &area);
    HWND w = CreateWindowExA(ex, "zuvdlg", title, style, area.left, area.top, 100, 100, frame(), nullptr, inst, r);
    if (!w) return nullptr;
    trim_system_menu(w, opt, true);
    // Other windows are disabled only after the dialog exists. If creation fails, the function has
    // already returned and nothing is left disabled without a dialog to enable it again.
    enable_below(f->screen, FALSE);
    if (frame()) EnableWindow(frame(), FALSE);
    return w;
  }
  HWND w = nullptr;
  // PI_WO_800 asks for a top-level window, and PI_WO_1000 makes the frame its owner. Other forms
  // that are not dialogs become MDI children; with no MDI client there is nothing to hold them, so
  // w stays null and creation fails.
  if (opt & PI_WO_800) {
    const DWORD style = form_style(WS_POPUP | WS_HSCROLL | WS_VSCROLL | WS_CAPTION | WS_SYSMENU, opt, false);
    // Marks the form of the base window, provided the stack is not empty. mw_form_move reads this
    // bit and centres such a top-level form on its display the first time it is placed.
    if (pi_window_stack_top() && pi_base_window() == f->screen) f->state |= PI_FS_FLAG14;
    HWND owner = (opt & PI_WO_1000) ? frame() : nullptr;
    RECT area{};
    mw_display_area(owner, &area);
    w = CreateWindowExA((opt & PI_WO_TOPMOST) ? WS_EX_TOPMOST : 0, "zuvform", title, style, area.left, area.top,
                        100, 100, owner, nullptr, inst, r);
  } else if (client()) {
    MDICREATESTRUCTA mc{};
    mc.szClass = "zuvform";
    mc.szTitle = title;
    mc.hOwner = inst;
    mc.cx = mc.cy = 100;
    mc.style = form_style(WS_HSCROLL | WS_VSCROLL | WS_CAPTION | WS_SYSMENU, opt, false) & ~WS_VISIBLE;
    // With WM_MDICREATE the window's creation parameter is this structure, not the record, so the
    // record rides in lParam and mw_form_proc takes it out again.
    mc.lParam = reinterpret_cast<LPARAM>(r);
    w = reinterpret_cast<HWND>(SendMessageA(client(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
    if (w && !g_first_mdi_id) g_first_mdi_id = GetDlgCtrlID(w);
  }
  if (!w) return nullptr;
  trim_system_menu(w, opt, false);
  // The first focus: a form passed over keeps it away; with no active window
  // of this thread the new one is activated (the frame, for a form that
  // leaves the activation to the frame).
  if (HWND active = GetActiveWindow()) {
    if (!(r->flags & MW_FORM_NO_ACTIVATE) && !frame_keeps_activation(w) && active != w) SetFocus(w);
  } else {
    HWND previous = GetFocus();
    SetActiveWindow(frame_keeps_activation(w) ? frame() : w);
    // Sent directly, so that the form's procedure notes the caret even where the frame, and not
    // the form, was activated.
    SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return w;
}

// Turns an activation by the user into a queued request to make that form current. A form that is
// already current is ignored. While a window is being destroyed the activation is noted but
// nothing is queued, because the system then activates windows by itself.
void activation_note(HWND w) {
  mw_form_rec *r = record_of_window(w);
  if (!r || !r->form || !r->form->screen) return;
  if (r->form->screen == pi_current_screen()) return;
  pi_active_form_note(r->form);
  if (!(mw_globals_get()->flags & MW_F_DESTROYING)) pi_queue_goto_form(r->form->screen);
  // A form whose options forbid maximising may still arrive zoomed, since an MDI client hands the
  // maximised state on to the child it activates.
  if (IsZoomed(w) && (options_of(r->form) & PI_WO_MAXIMIZE)) ShowWindow(w, SW_RESTORE);
}

// The close command: 1 when it was taken here.
bool close_command(HWND w) {
  // Every path answers true, so SC_CLOSE does not go on to the default procedure, which would
  // close the window behind the core's back. A live form gets two queue entries in this order:
  // first it is made current, then the close key acts on it.
  mw_form_rec *r = record_of_window(w);
  if (!r || !r->form || !r->form->screen) return true;
  scr_record *s = r->form->screen;
  scr_record *current = pi_current_screen();
  // A form counts as live when it is the current screen or lies below it in the window stack.
  const bool live = s == current || pi_window_is_below(s, current);
  // A form under a modal window is disabled: its close box does nothing.
  if (!live || !IsWindowEnabled(w) || (options_of(r->form) & PI_WO_10)) return true;
  pi_queue_goto_form(s);
  pi_queue_push_key(kCloseWindowKey);
  return true;
}

// A slider's new value: its text put into the field, the field made current.
void slider_changed(mw_field_rec *f, HWND slider) {
  // f->record is not tested here: the caller has read the widget kind from it. The queue order
  // matters: the form is made current first if need be, then the text is put into the occurrence,
  // then the field is made current.
  fld_element *e = f->record->element;
  scr_record *s = static_cast<scr_record *>(pi_rec_screen(f->record));
  if (!e || !s) return;
  char text[256] = {};
  GetWindowTextA(slider, text, sizeof text);
  if (s != pi_current_screen()) pi_queue_goto_form(s);
  pi_queue_put_field(s, pi_field_number(f->record), pi_element_occurrence(e), text);
  pi_queue_goto_field(15, 2, f->record);
}

void erase(HWND w, HDC dc, mw_form_rec *r) {
  RECT rc{};
  GetClientRect(w, &rc);
  // The second brush of the pair is preferred and the first is the fallback. These belong to the
  // record and are not deleted here; only a brush made in this function is held in `own` and
  // deleted at the end.
  HBRUSH brush = static_cast<HBRUSH>(r->background.brush[1] ? r->background.brush[1] : r->background.brush[0]);
  HBRUSH own = nullptr;
  if (IsIconic(w)) brush = own = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
  else if (!brush) brush = own = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HPALETTE old = static_cast<HPALETTE>(mw_palette_realize(dc));
  if (!old) {
    // The brush's pattern follows the scrolled contents.
    POINT o{0, 0};
    ClientToScreen(w, &o);
    // A pattern brush repeats every 8 pixels, so the origin is needed modulo 8. With the client at
    // screen x 103 and the contents scrolled by 10, it is 93 % 8 = 5. Without this, strips erased
    // after a scroll would not join the pattern already on screen.
    SetBrushOrgEx(dc, (o.x - r->scroll_x) % 8, (o.y - r->scroll_y) % 8, nullptr);
  }
  FillRect(dc, &rc, brush);
  if (old) SelectPalette(dc, old, FALSE);
  if (own) DeleteObject(own);
}

struct PaintArgs {
  HWND window;
  mw_form_rec *record;
};

// Draws the whole form each time and ignores the rectangle, leaving the clipping of the device
// context to limit the output. The picture goes first so that the drawing nodes lie on top of it.
// Both WM_PAINT and WM_PRINTCLIENT end up here.
void paint_one(HDC dc, const RECT *, void *data) {
  auto *a = static_cast<PaintArgs *>(data);
  if (IsIconic(a->window)) {
    DrawIcon(dc, 0, 0, static_cast<HICON>(mw_form_icon(a->window)));
    return;
  }
  HPALETTE old = static_cast<HPALETTE>(mw_palette_realize(dc));
  pi_driver_call(PI_OP_NOTE_FORM_PAINT, 0, a->window);
  mw_form_picture_paint(dc, a->window, a->record);
  wc_draw_nodes(a->record, nullptr, dc);
  if (old) SelectPalette(dc, old, FALSE);
}

// The user's sizing: the window being moved or sized and whether a size
// was noted meanwhile.
struct SizeMove {
  HWND window = nullptr;
  bool noted = false;
};
// One record is enough, since the user can drag one window at a time. While it names a window,
// WM_SIZE for that window only sets `noted`, and WM_EXITSIZEMOVE then lays the contents out once
// for the final size.
SizeMove &size_move() {
  static SizeMove s;
  return s;
}

// The contents laid out for the client size (WM_SIZE).
void layout_for_size(HWND w, mw_form_rec *r) {
  // Setting the scroll ranges can show or hide a bar, which changes the client size and sends
  // WM_SIZE again from inside this function. The guard drops that nested call.
  static bool running = false;
  mw_globals *g = mw_globals_get();
  pi_form_rec *f = r->form;
  // Nothing while the window is being made: its record is complete (the
  // drawing window stored) only after creation.
  if (IsIconic(w) || !f || !f->screen || !r->drawing_window || running) return;
  if ((g->flags & MW_F_DESTROYING) && (options_of(f) & PI_WO_MAXIMIZE)) return;
  running = true;
  // MW_F_RESIZING is raised by mw_form_resize and its relatives around their own changes. It
  // separates a size the driver set from one the user chose: only the latter may overwrite the
  // requested size.
  const bool driver_sizing = (g->flags & MW_F_RESIZING) != 0;
  int width = r->requested_width, height = r->requested_height;
  bool force = false;
  if (!pi_screen_design_mode(f->screen) && !pi_screen_edit(f->screen, 8)) {
    force = true;
    if (!driver_sizing) {
      int mw = 0, mh = 0;
      // For a size the user chose, the form's minimum size serves as the extent of the contents,
      // so scroll bars appear only when the window becomes smaller than that minimum.
      if (pi_form_min_size(f, &mw, &mh) == 0) {
        width = mw;
        height = mh;
      }
    }
  }
  mw_set_scroll_ranges(w, width, height, force ? 1 : 0);
  RECT cr{};
  GetClientRect(w, &cr);
  // The client rectangle is read after the scroll ranges were set, so bars that came or went are
  // counted. An empty rectangle is skipped, which keeps a window squeezed to nothing from storing
  // a requested size of zero.
  if (!driver_sizing && !IsRectEmpty(&cr)) {
    pi_form_rescale_to_window(f);
    r->requested_width = static_cast<int16_t>(cr.right);
    r->requested_height = static_cast<int16_t>(cr.bottom);
  } else if (driver_sizing && !IsRectEmpty(&cr) && pi_screen_edit(f->screen, 8)) {
    // A screen with a resize function hears of the size the core asked
    // for as well: its contents may follow the window (a page scaled to fit).
    pi_form_rescale_to_window(f);
  }
  running = false;
}

// A step of the window's own scroll bar `bar`.
void scroll_step(HWND w, mw_form_rec *r, int bar, WPARAM wp) {
  // Serves both axes, since the horizontal scroll codes have the same values as the vertical ones.
  // The core is told of the new position before the window is scrolled, and the bar's thumb is set
  // last.
  const bool horz = bar == SB_HORZ;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(w, bar, &si);
  RECT cr{};
  GetClientRect(w, &cr);
  const int pos = horz ? r->scroll_x : r->scroll_y;
  const int cell = horz ? r->char_width : r->char_height;
  const int page = horz ? cr.right : cr.bottom;
  int step = 0;
  switch (LOWORD(wp)) {
    case SB_LINEUP: step = -cell; break;
    case SB_LINEDOWN: step = cell; break;
    case SB_PAGEUP: step = -page; break;
    case SB_PAGEDOWN: step = page; break;
    case SB_THUMBTRACK:
    // The thumb position is taken from the scroll information, which holds 32 bits; the message
    // itself carries only 16.
    case SB_THUMBPOSITION: step = si.nTrackPos - pos; break;
    case SB_ENDSCROLL:
      // At the end of a scroll the ranges are worked out again without force, so a bar kept only
      // because the form was scrolled can go once the position is back at zero.
      mw_set_scroll_ranges(w, r->requested_width, r->requested_height, 0);
      return;
    default: return;
  }
  int next = pos + step;
  // The last position that still fills the page: the range itself.
  const int most = si.nMax - static_cast<int>(si.nPage) + 1;
  if (next > most) next = most;
  // Tested after the upper limit, so zero wins should that limit be negative.
  if (next < 0) next = 0;
  if (next == pos) return;
  if (horz) pi_form_sync_columns(r->form, next, cr.right);
  else pi_form_sync_lines(r->form, next, cr.bottom);
  mw_form_scroll_to(w, horz ? next : r->scroll_x, horz ? r->scroll_y : next);
  SetScrollPos(w, bar, next, TRUE);
}

// A moved form window: its position (on each axis the client origin less
// half its distance to the outer corner, in MDI-client coordinates) and both
// scroll positions go to the presentation layer.
void note_move(HWND w, mw_form_rec *r) {
  POINT inner{0, 0};
  ClientToScreen(w, &inner);
  RECT wr{};
  GetWindowRect(w, &wr);
  POINT outer{wr.left, wr.top};
  if (HWND c = client()) {
    ScreenToClient(c, &inner);
    ScreenToClient(c, &outer);
  }
  // Halving the distance puts the reported point midway through the border and caption. With the
  // outer corner at x 100 and the client origin at 108, the result is 108 - 8 / 2 = 104. Without
  // an MDI client the values stay in screen coordinates.
  pi_form_moved(r->form, inner.x - (inner.x - outer.x) / 2, inner.y - (inner.y - outer.y) / 2, r->scroll_x,
                r->scroll_y);
}

// The form's cursor, after the default procedure answered `def`.
bool set_cursor(HWND w, mw_form_rec *r, WPARAM wp, LPARAM lp, LRESULT def) {
  // A nonzero answer means the cursor was already dealt with, and it is left alone. The form's own
  // cursor covers the client area, the caption and its buttons; sizing borders are not in the list
  // and keep the system's arrows.
  if (def) return true;
  const int hit = LOWORD(lp);
  if (reinterpret_cast<HWND>(wp) == w && r->cursor &&
      (hit == HTCLIENT || hit == HTCAPTION || hit == HTSYSMENU || hit == HTMINBUTTON || hit == HTMAXBUTTON ||
       hit == HTCLOSE)) {
    SetCursor(static_cast<HCURSOR>(r->cursor));
    return true;
  }
  return false;
}

}  // namespace

// Shared by the form classes, which differ in the default procedure they pass in. A case that ends
// in break goes on to that procedure, while one that returns has finished the message. A window
// without a record, before WM_NCCREATE or after WM_DESTROY, gets default handling alone.
extern "C" LRESULT mw_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp, WNDPROC pass_proc) {
  if (m == WM_NCCREATE) {
    const auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
    void *param = cs->lpCreateParams;
    if ((cs->dwExStyle & WS_EX_MDICHILD) && param)
      param = reinterpret_cast<void *>(reinterpret_cast<MDICREATESTRUCTA *>(param)->lParam);
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(param));
    // Stored already here, so that window_of works for messages that arrive while CreateWindowExA
    // or WM_MDICREATE is still running.
    if (auto *r = static_cast<mw_form_rec *>(param)) r->window = w;
  }
  auto pass = [&]() { return CallWindowProcA(pass_proc, w, m, wp, lp); };
  mw_form_rec *r = record_of_window(w);
  if (!r) return pass();
  mw_globals *g = mw_globals_get();
  // A copy taken on entry: a case below that tests it sees the flags as they were when the message
  // arrived.
  const unsigned flags = g->flags;
  switch (m) {
    case WM_CREATE:
      // The styles include both scroll bars, but an empty range makes the system hide them. The
      // real ranges come later from mw_set_scroll_ranges.
      for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SetScrollInfo(w, bar, &si, FALSE);
      }
      break;
    case WM_MOVE:
      // A minimised or hidden window is not reported, so the presentation layer keeps the form's
      // last real position.
      if (!IsIconic(w) && IsWindowVisible(w) && r->form) note_move(w, r);
      break;
    case WM_SIZE:
      if (size_move().window == w) {
        size_move().noted = true;
        break;
      }
      layout_for_size(w, r);
      break;
    case WM_ENTERSIZEMOVE:
      size_move() = SizeMove{w, false};
      break;
    case WM_EXITSIZEMOVE:
      if (size_move().window == w) {
        const bool noted = size_move().noted;
        size_move() = SizeMove{};
        if (noted) layout_for_size(w, r);
      }
      break;
    case WM_SETFOCUS:
      pi_caret_note(PI_N_KEY, nullptr);
      break;
    case WM_ERASEBKGND:
      // For a closed form the pending area is declared valid and the erase is reported as done, so
      // what is on the screen stays there.
      if (r->form && (r->form->state & PI_FS_CLOSED)) {
        ValidateRect(w, nullptr);
        return 1;
      }
      // A stretched picture covers the client area: nothing to erase under it.
      if ((r->flags & MW_FORM_CLOSING) || mw_form_picture_rule_of(r).no_erase) return 0;
      erase(w, reinterpret_cast<HDC>(wp), r);
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even when nothing is drawn, because they validate the update
      // region. Without them the system would keep sending WM_PAINT to a form that is closing.
      HDC dc = BeginPaint(w, &ps);
      if (!(r->flags & MW_FORM_CLOSING) && r->form && r->form->screen) {
        PaintArgs args{w, r};
        mw_paint_per_monitor(dc, &ps.rcPaint, paint_one, &args);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      // The client drawn into a context of the caller's (PrintWindow and the like).
      if (lp & PRF_ERASEBKGND) SendMessageA(w, WM_ERASEBKGND, wp, 0);
      if (!(r->flags & MW_FORM_CLOSING) && r->form && r->form->screen) {
        RECT cr{};
        GetClientRect(w, &cr);
        PaintArgs args{w, r};
        paint_one(reinterpret_cast<HDC>(wp), &cr, &args);
      }
      return 0;
    case WM_SYSCOLORCHANGE:
      if (r->form) mw_form_colors(r->form, 0);
      return 1;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The default procedure runs first, and its brush is the answer whenever mw_control_colors
      // finds no colours of its own for the control.
      return mw_control_colors(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), pass());
    case WM_SETCURSOR:
      if (mw_cursor_on_setcursor()) return 1;  // the help or the wait cursor
      return set_cursor(w, r, wp, lp, pass()) ? 1 : 0;
    case WM_GETMINMAXINFO:
      // Answered without the default procedure, so the limits stay as the system filled them in.
      return 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(mw_form_icon(w));
    case WM_NCACTIVATE:
      // MDI children are left out here because WM_MDIACTIVATE reports them. MW_F_ENABLING is
      // raised while the driver itself activates windows, and those activations must not come back
      // as a choice of the user.
      if (wp && !(flags & MW_F_ENABLING) && GetParent(w) != client()) activation_note(w);
      break;
    case WM_MDIACTIVATE:
      // Both the child losing and the child gaining the activation get this message; lParam names
      // the one gaining it.
      if (reinterpret_cast<HWND>(lp) == w && !(flags & MW_F_ENABLING)) activation_note(w);
      break;
    case WM_COMMAND:
      if (lp && LOWORD(wp)) {
        // A control's notification, by the widget kind of its field record.
        mw_field_rec *f = mw_field_of_window(reinterpret_cast<HWND>(lp));
        const int kind = f && f->record ? f->record->widget_kind : 0;
        if (kind == PI_WK_MULTI_TEXT && HIWORD(wp) == EN_VSCROLL) {
          pi_node_clear_pending_top(f->record);
          return 0;
        }
        if (kind == PI_WK_SCALE && (HIWORD(wp) == 1 || HIWORD(wp) == 2)) {
          slider_changed(f, reinterpret_cast<HWND>(lp));
          return 0;
        }
        if ((kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) &&
            wc_combo_command(f, reinterpret_cast<HWND>(lp), HIWORD(wp)))
          return 0;
      }
      if (lp == 0 && mw_menu_command(LOWORD(wp))) return 0;
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command for itself, so they are masked off before
      // comparing: 0xF063 becomes 0xF060, which is SC_CLOSE.
      if ((wp & 0xFFF0) == SC_CLOSE && close_command(w)) return 0;
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A null lParam means the window's own bar. A scroll bar control sends its handle there and
      // goes to the default procedure.
      if (lp == 0) {
        scroll_step(w, r, m == WM_HSCROLL ? SB_HORZ : SB_VERT, wp);
        return 0;
      }
      break;
    case WM_INITMENU:
      mw_edit_items_enable(reinterpret_cast<void *>(wp));
      return 0;
    case WM_WINDOWPOSCHANGING:
      // A tiled picture is drawn afresh as a whole whenever the window's position or size is about
      // to change. The background is not marked for erasing.
      if (r->picture && (r->flags & MW_FORM_TILED)) InvalidateRect(w, nullptr, FALSE);
      break;
    case WM_NOTIFY:
      if (wc_tab_form_notify(reinterpret_cast<void *>(lp))) return 0;
      break;
    case WM_DRAWITEM:
      if (reinterpret_cast<DRAWITEMSTRUCT *>(lp)->CtlType == ODT_BUTTON) {
        wc_button_draw_item(w, reinterpret_cast<void *>(lp));
        return TRUE;
      }
      break;
    case WM_CONTEXTMENU: {
      // The message gives screen coordinates, so they are converted and then offered to the mouse
      // code as a right button press. If that does not take it, the default procedure goes on with
      // the request.
      POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ScreenToClient(w, &at);
      if (mw_form_mouse_event(w, WM_RBUTTONDOWN, MK_RBUTTON, at.x, at.y)) return 0;
      break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (m == WM_NCLBUTTONDOWN || m == WM_LBUTTONDOWN) wc_combo_close_dropdown(w);
      // A press outside the client area carries screen coordinates, so it closes an open drop-down
      // list but is not passed on as a mouse event on the form.
      if (m != WM_NCLBUTTONDOWN && mw_form_mouse_event(w, m, static_cast<unsigned>(wp), GET_X_LPARAM(lp),
                                                       GET_Y_LPARAM(lp)))
        return 0;
      break;
    case 0x466:
      // PENDING: Windows driver help (help on the current field in context-help mode).
      return 0;
    case WM_DESTROY:
      mw_form_picture_free(r);
      // Cuts the link to the record, so the messages still to come, such as WM_NCDESTROY, find
      // none and get default handling. The record itself lives on until mw_form_free_record.
      SetWindowLongPtrA(w, 0, 0);
      if (size_move().window == w) size_move() = SizeMove{};
      break;
    default:
      break;
  }
  return pass();
}

namespace {

// Handles what is special to dialogs and passes the rest to mw_form_proc. A dialog is never an MDI
// child, so its activation is noted here without the test for the MDI client as parent.
LRESULT dialog_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (record_of_window(w)) {
    switch (m) {
      case WM_NCACTIVATE:
        if (wp && !(mw_globals_get()->flags & MW_F_ENABLING)) activation_note(w);
        return DefWindowProcA(w, m, wp, lp);
      case WM_SYSCOMMAND: {
        const WPARAM cmd = wp & 0xFFF0;
        // These commands are swallowed, so a dialog cannot be sized, minimised, maximised, or have
        // its system menu opened through them.
        if (cmd == SC_SIZE || cmd == SC_MINIMIZE || cmd == SC_MAXIMIZE || cmd == SC_MOUSEMENU || cmd == SC_KEYMENU)
          return 0;
        break;
      }
      case WM_MENUCHAR: {
        const int c = LOWORD(wp) & 0xFF;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
          // Alt with a character that matches no menu item is turned into a key for the core.
          // Masking with 0x5F makes letters upper case: 'a' is 0x61, becomes 0x41, and the key
          // pushed is 0x4103.
          pi_queue_push_key(((c & 0x5F) << 8) | 3);
          // The high word 1 is MNC_CLOSE: the system closes the menu and does not beep for the
          // unmatched character.
          return 0x10000;
        }
        break;
      }
      case WM_QUERYNEWPALETTE:
        return mw_palette_realize_window(w);
      case WM_PALETTECHANGED:
        mw_palette_changed(reinterpret_cast<HWND>(wp), w);
        return 0;
      default:
        break;
    }
  }
  return mw_form_proc(w, m, wp, lp, DefWindowProcA);
}

// A geometry request's form record.
mw_form_rec *request_record(void *data, HWND *w) {
  // Sets *w even when there is no record, so callers need not initialise their handle. A record
  // can exist while the window is null, which is why ops that touch the window test both.
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_form_rec *r = q ? record_of(q->object) : nullptr;
  if (w) *w = r ? window_of(q->object) : nullptr;
  return r;
}

}  // namespace

extern "C" {

// "zuvform" serves MDI children and top-level forms: only an MDI child is
// left to the default MDI child procedure.
LRESULT CALLBACK mw_mdi_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  bool mdi_child = (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
  // At WM_NCCREATE the extended style is taken from the creation structure instead of the window.
  // The choice matters, since DefMDIChildProcA expects the parent to be an MDI client, which is
  // not so for a top-level form.
  if (m == WM_NCCREATE) mdi_child = (reinterpret_cast<CREATESTRUCTA *>(lp)->dwExStyle & WS_EX_MDICHILD) != 0;
  return mw_form_proc(w, m, wp, lp, mdi_child ? DefMDIChildProcA : DefWindowProcA);
}
LRESULT CALLBACK mw_dialog_form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return dialog_proc(w, m, wp, lp); }

// The index picks one of three property atoms held in the globals. Property 0 leads back to the
// driver's data: the field record on a widget with a positive control id, the drawing node on a
// window with a negative one.
int mw_set_window_prop(void *window, int index, void *value) {
  if (index < 0 || index > 2) return 0;
  return SetPropA(static_cast<HWND>(window), MAKEINTATOM(mw_globals_get()->atoms[index]), value) ? 1 : 0;
}
void *mw_get_window_prop(void *window, int index) {
  if (index < 0 || index > 2) return nullptr;
  return GetPropA(static_cast<HWND>(window), MAKEINTATOM(mw_globals_get()->atoms[index]));
}
void *mw_remove_window_prop(void *window, int index) {
  if (index < 0 || index > 2) return nullptr;
  return RemovePropA(static_cast<HWND>(window), MAKEINTATOM(mw_globals_get()->atoms[index]));
}

// Returns the field element for a widget, the screen for a form and null for anything else. `info`
// is filled on every path when given, so a caller can read the class code even when the result is
// null.
void *mw_classify_window(void *window, mw_window_info *info) {
  HWND w = static_cast<HWND>(window);
  mw_window_info out{};
  out.window = window;
  out.object_kind = 13;
  if (!w || !IsWindow(w)) {
    if (info) *info = out;
    return nullptr;
  }
  const int id = GetDlgCtrlID(w);
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  const bool form_class = !std::strcmp(name, "zuvform") || !std::strcmp(name, "zuvdlg");
  void *found = nullptr;
  // Tested before the plain positive id, because an MDI form has a positive id too and would
  // otherwise be taken for a widget and searched for a field record.
  if (form_class && (g_first_mdi_id && id >= g_first_mdi_id && GetParent(w) == client())) {
    out.class_code = -200;
  } else if (id > 0) {
    out.class_code = 1;
    out.object_kind = 2;
    out.record = mw_get_window_prop(w, 0);
    auto *f = static_cast<mw_field_rec *>(out.record);
    if (fld_element *e = f && f->record ? f->record->element : nullptr) {
      out.object = e;
      out.screen = e->field ? e->field->screen : nullptr;
      out.occurrence = pi_element_occurrence(e);
      found = e;
    }
  } else if (id == 0 && form_class) {
    out.class_code = -300;
  } else {
    out.class_code = id;
    out.object_kind = id == 0 ? 8 : 13;
  }
  // Both kinds of form window share this step. The screen is both recorded and returned, and stays
  // null when the window has no record or the record no form.
  if (out.class_code == -200 || out.class_code == -300) {
    mw_form_rec *r = record_of_window(w);
    out.object_kind = 0;
    out.record = r;
    if (r && r->form) out.screen = r->form->screen;
    found = out.screen;
  }
  if (info) *info = out;
  return found;
}

// In mode 100 the pointer is itself a form record; in any other mode it is a window handle. The
// two must not be mixed up, since the record is read straight from the pointer.
void *mw_form_of_window(int mode, void *window) {
  if (mode == 100) return window ? static_cast<mw_form_rec *>(window)->form : nullptr;
  mw_form_rec *r = record_of_window(static_cast<HWND>(window));
  return r ? r->form : nullptr;
}

void *mw_screen_of_window(void *window) {
  auto *f = static_cast<pi_form_rec *>(mw_form_of_window(101, window));
  return f ? f->screen : nullptr;
}

void *mw_form_hwnd(void *form) { return window_of(form); }

void mw_form_cell_metrics(mw_form_rec *r) {
  if (!r) return;
  int avg = 0, height = 0;
  // When the metrics cannot be had, the former cell size stays in place and is not overwritten
  // with zeros.
  if (mw_font_metrics(100, r, &avg, &height, nullptr) == 0) {
    r->char_width = avg;
    r->char_height = height;
  }
}

void mw_display_area(void *window, void *out) {
  auto *rect = static_cast<RECT *>(out);
  if (!rect) return;
  if (mw_globals_get()->flags & MW_F_MULTI_MONITOR) {
    HWND w = static_cast<HWND>(window);
    // With no window given, the topmost form that has a window decides which monitor is meant, and
    // then the frame. The whole monitor is reported, including the part under the taskbar.
    for (scr_record *s = pi_window_stack_top(); !w && s; s = pi_window_below(s)) w = window_of(pi_form_of(s));
    if (!w) w = frame();
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi)) {
      *rect = mi.rcMonitor;
      return;
    }
  }
  *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void mw_display_size(void *window, int *width, int *height) {
  RECT area{};
  mw_display_area(window, &area);
  if (width) *width = area.right - area.left;
  if (height) *height = area.bottom - area.top;
}

void mw_client_rect_noscroll(void *window, void *out) {
  HWND w = static_cast<HWND>(window);
  auto *rect = static_cast<RECT *>(out);
  if (!rect) return;
  *rect = RECT{};
  if (!w) return;
  GetClientRect(w, rect);
  const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  // Adds back the space a visible scroll bar takes, so the size does not depend on the bars shown
  // at the moment. The 1 pixel taken off each bar matches mw_set_scroll_ranges and mw_form_resize;
  // all three must use the same figure.
  if (style & WS_VSCROLL) rect->right += GetSystemMetrics(SM_CXVSCROLL) - 1;
  if (style & WS_HSCROLL) rect->bottom += GetSystemMetrics(SM_CYHSCROLL) - 1;
}

// One bar takes room from the other axis and can make the second bar necessary, so the sizes are
// worked out step by step. Contents of 300 by 200 in a client of 300 by 190, with bars counted as
// 16: the height is 10 short, the vertical bar leaves a width of 284, the horizontal range becomes
// 16, the height drops to 174 and the vertical range to 26.
void mw_set_scroll_ranges(void *window, int width, int height, int force) {
  HWND w = static_cast<HWND>(window);
  mw_form_rec *r = record_of_window(w);
  if (!r) return;
  RECT rc{};
  mw_client_rect_noscroll(w, &rc);
  int cw = rc.right - rc.left, ch = rc.bottom - rc.top;
  const int bar_h = GetSystemMetrics(SM_CYHSCROLL) - 1, bar_w = GetSystemMetrics(SM_CXVSCROLL) - 1;
  const int sx = r->scroll_x, sy = r->scroll_y;
  int h_range = 0, v_range = 0;
  bool h_counted = false;
  if (cw < width || sx) {
    // The range never falls below the present scroll position, so a form that is scrolled although
    // its contents now fit keeps a bar to scroll back with.
    h_range = width - cw > sx ? width - cw : sx;
    ch -= bar_h;
    h_counted = true;
  }
  if (ch < height || sy) {
    v_range = height - ch > sy ? height - ch : sy;
    cw -= bar_w;
    if (cw < width || sx) {
      h_range = width - cw > sx ? width - cw : sx;
      if (!h_counted) {
        ch -= bar_h;
        h_counted = true;
        v_range = height - ch > sy ? height - ch : sy;
      }
    }
  }
  auto set = [w](int bar, int max, int page, int pos) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = max;
    si.nPage = static_cast<UINT>(page);
    si.nPos = pos;
    SetScrollInfo(w, bar, &si, TRUE);
  };
  // An empty range takes the bar away whether forced or not. A range that is not empty is set only
  // when forced or when the form is scrolled on that axis; otherwise the bar is left as it is.
  if (h_range <= 0) set(SB_HORZ, 0, 0, 0);
  else if (force || sx) set(SB_HORZ, h_range + cw - 1, cw, sx);
  if (v_range <= 0) set(SB_VERT, 0, 0, 0);
  else if (force || sy) set(SB_VERT, v_range + ch - 1, ch, sy);
}

// Takes the position as given, without limits: scroll_step has clamped its value, and other
// callers must do so themselves. The bar's thumb is not moved here either; scroll_step sets it,
// and mw_form_scroll goes on to mw_form_reapply_size.
void mw_form_scroll_to(void *window, int x, int y) {
  HWND w = static_cast<HWND>(window);
  mw_form_rec *r = record_of_window(w);
  if (!r) return;
  if (!IsWindowVisible(w) && !(r->flags & MW_FORM_NO_ACTIVATE)) ShowWindow(w, SW_SHOWNA);
  const int dx = r->scroll_x - x, dy = r->scroll_y - y;
  // Old minus new, because the contents move against the position: going from 0 to 30 moves them,
  // child windows included, by -30.
  if (dx || dy) ScrollWindowEx(w, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  r->scroll_x = static_cast<int16_t>(x);
  r->scroll_y = static_cast<int16_t>(y);
}

void *mw_window_element(void *window) {
  HWND w = static_cast<HWND>(window);
  // Ids of zero and below are refused before the property is read, because a window with a
  // negative id keeps a drawing node there and not a field record.
  if (!w || !IsWindow(w) || GetDlgCtrlID(w) <= 0) return nullptr;
  auto *f = static_cast<mw_field_rec *>(mw_get_window_prop(w, 0));
  return f && f->record ? f->record->element : nullptr;
}

void *mw_occurrence_hwnd(void *field_record, int occurrence, void **) {
  return mw_occurrence_window(static_cast<pi_field_rec *>(field_record), occurrence);
}

// The control id decides the source of the colours: zero is a label, a negative id a drawing node,
// a positive id a field. The returned brush stays with its owner, be it the system, the cache or
// the record, so the caller must not delete it.
intptr_t mw_control_colors(void *dc, void *control, intptr_t default_result) {
  HWND c = static_cast<HWND>(control);
  if (!dc || !c) return default_result;
  if (GetDlgCtrlID(c) == 0) return mw_label_control_colors(dc, control, default_result);
  if (GetDlgCtrlID(c) < 0) {
    // The driver's windows with a negative id that lead back to a record
    // (tab decks) hold their drawing node: its colours, transparent.
    auto *n = static_cast<mw_draw_node *>(mw_get_window_prop(c, 0));
    // The node must name this very window; otherwise the property is not used and the default
    // colours stand.
    if (!n || n->window != c) return default_result;
    HDC d = static_cast<HDC>(dc);
    mw_palette_realize(d);
    SetTextColor(d, n->pen.color);
    SetBkMode(d, TRANSPARENT);
    // Only a solid brush is used to fill the control. For other styles the hollow brush leaves the
    // background as the form painted it.
    if (n->brush.style != MW_BS_SOLID) return reinterpret_cast<intptr_t>(GetStockObject(NULL_BRUSH));
    // The cache keeps the brush until its next compaction.
    void *brush = mw_brush_acquire(&n->brush);
    if (!brush) return default_result;
    mw_brush_release(&n->brush);
    SetBkColor(d, n->brush.color);
    return reinterpret_cast<intptr_t>(brush);
  }
  auto *f = static_cast<mw_field_rec *>(mw_get_window_prop(c, 0));
  if (!f || !f->record) return default_result;
  HDC d = static_cast<HDC>(dc);
  const int kind = f->record->widget_kind;
  // Text-like kinds use the realised colours with an opaque background,
  // the others the colours as asked, transparent.
  const bool text_like = kind == 4 || kind == 9 || kind == 15 || kind == 14;
  const int i = text_like ? 1 : 0;
  bool grey = false;
  // Two ways of asking whether the widget is greyed: kinds 5 and 14 go by the state of the field's
  // widget, the others by the answer to a driver call.
  if (kind == 5 || kind == 14) grey = !pi_field_widget_active(f->record->element);
  else grey = pi_driver_call(PI_OP_NOTE_GRAYED_QUERY, 0, f->record) != 0;
  mw_palette_realize(d);
  if (grey) {
    SetTextColor(d, GetSysColor(COLOR_GRAYTEXT));
  } else if (f->foreground.brush[i]) {
    SetTextColor(d, f->foreground.desc[i].color);
  }
  // Comes after the text colour is set, so a transparent widget still gets its own or the grey
  // text, but neither a background brush nor a background colour.
  if (f->transparent) {
    SetBkMode(d, TRANSPARENT);
    return reinterpret_cast<intptr_t>(GetStockObject(NULL_BRUSH));
  }
  // A greyed widget, text-like or not, paints on the grey brush.
  void *brush = grey ? GetSysColorBrush(COLOR_BTNFACE) : f->background.brush[i];
  if (!brush) return default_result;
  SetBkMode(d, text_like ? OPAQUE : TRANSPARENT);
  SetBkColor(d, grey ? GetSysColor(COLOR_BTNFACE) : f->background.desc[i].color);
  return reinterpret_cast<intptr_t>(brush);
}

int mw_forms_refresh_fonts(void) {
  for (scr_record *s = pi_window_stack_top(); s; s = pi_window_below(s))
    if (pi_form_rec *f = pi_form_of(s)) mw_form_font(f, 0);
  return 0;
}

namespace {
// Carries the paint request through EnumDisplayMonitors and counts how often the function was run.
struct MonitorPaint {
  HDC dc;
  const RECT *paint;
  void (*fn)(HDC, const RECT *, void *);
  void *data;
  int calls;
};
BOOL CALLBACK paint_monitor(HMONITOR, HDC, LPRECT area, LPARAM lp) {
  auto *p = reinterpret_cast<MonitorPaint *>(lp);
  RECT part{};
  if (!IntersectRect(&part, area, p->paint)) return TRUE;
  // The clip set for one monitor is undone before the next. Without the restore the clips would
  // intersect one another, and the second monitor's part would come out empty.
  const int saved = SaveDC(p->dc);
  IntersectClipRect(p->dc, part.left, part.top, part.right, part.bottom);
  p->fn(p->dc, &part, p->data);
  RestoreDC(p->dc, saved);
  ++p->calls;
  return TRUE;
}
// Composition is asked each time; the function is looked up once, in
// "dwmapi" when that is already loaded.
bool composition_on() {
  using Fn = HRESULT(WINAPI *)(BOOL *);
  static bool looked = false;
  static Fn fn = nullptr;
  // The lookup happens once for the life of the process. If "dwmapi" is not loaded at that first
  // call, the answer is false from then on.
  if (!looked) {
    looked = true;
    if (HMODULE dwm = GetModuleHandleA("dwmapi"))
      fn = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
  }
  BOOL on = FALSE;
  return fn && SUCCEEDED(fn(&on)) && on;
}
}  // namespace

int mw_paint_per_monitor(void *dc, const void *paint, void (*fn)(HDC, const RECT *, void *), void *data) {
  HDC hdc = static_cast<HDC>(dc);
  const RECT *r = static_cast<const RECT *>(paint);
  // Runs the function once per monitor that the paint rectangle touches, and returns that number,
  // which can be 0. In the other case it runs once for the whole rectangle and the result is 1.
  if ((mw_globals_get()->flags & MW_F_MULTI_MONITOR) && !composition_on()) {
    MonitorPaint p{hdc, r, fn, data, 0};
    EnumDisplayMonitors(hdc, r, paint_monitor, reinterpret_cast<LPARAM>(&p));
    return p.calls;
  }
  fn(hdc, r, data);
  return 1;
}

// ---- the form ops ----

int mw_form_create(void *data, int) {
  auto *f = static_cast<pi_form_rec *>(data);
  if (!f) return -1;
  auto *r = static_cast<mw_form_rec *>(mem_zalloc(sizeof(mw_form_rec)));
  if (!r) return -1;
  r->length = sizeof(mw_form_rec);
  r->form = f;
  // Linked before anything else is made, so that calls which look the record up through the form
  // find it while the window is being created.
  pi_set_driver_data(f, r);
  make_font(r);
  // Must come before make_brushes, which chooses the fallback background by this flag.
  r->flags |= form_3d_flag(f);
  mw_form_picture_load(r);
  make_brushes(r);
  if (f->screen && f->screen->name) r->screen_name = fw::mswin::heap_copy(f->screen->name);
  // A screen passed over when the active form is chosen never takes the
  // activation from its window.
  if (f->screen && pi_screen_skip_paint(f->screen)) r->flags |= MW_FORM_NO_ACTIVATE;
  // A form the support library shows in a splitter pane gets the pane's
  // window (and its drawing window).
  HWND drawing = nullptr;
  HWND w = sm_PiMwSplitterCreateFIP(r, &drawing, mw_services_table);
  if (!w) {
    drawing = nullptr;
    w = create_window(r);
  }
  if (!w) {
    // Undoes the whole preparation: font, picture, brushes and name are released and the form's
    // link to the record is cleared.
    mw_form_free_record(r);
    return -1;
  }
  r->window = w;
  // Until this is stored layout_for_size does nothing, so WM_SIZE messages sent during creation
  // cannot lay out a half-made form.
  r->drawing_window = drawing ? drawing : w;
  // A window made by create_window already has this from WM_NCCREATE; one from the splitter is
  // tied to its record here.
  SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(r));
  mw_form_cursor_load(r);
  mw_form_icon_load(r);
  pi_driver_call(PI_OP_NOTE_FORM_WINDOW, 0, w);
  return 0;
}

// Releases what the record holds, then clears the form's link, then frees the record, which must
// not be used afterwards. The window is not destroyed here. The font is released only if one was
// acquired, since otherwise its description is empty.
void mw_form_free_record(mw_form_rec *r) {
  if (!r) return;
  wc_form_free_nodes(r);
  mw_form_icons_free(r);
  mw_form_picture_free(r);
  if (r->font) mw_font_release(&r->font_desc);
  mw_brush_pair_release(0, &r->background);
  mw_palette_flush_releases();
  mw_gdi_compact();
  if (r->form) pi_set_driver_data(r->form, nullptr);
  if (r->screen_name) sm_ffree(r->screen_name);
  sm_ffree(r);
}

int mw_form_destroy(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  mw_globals *g = mw_globals_get();
  if (HWND w = window_of(data)) {
    // While this is up, activations caused by the window's disappearance do not queue a change of
    // form. It is cleared on the single way out of the block.
    g->flags |= MW_F_DESTROYING;
    mw_form_icons_free(r);
    const bool dialog = is_dialog_window(w);
    if (sm_PiMwSplitterDestroyFIP(w)) {
      // A splitter pane: the support library destroyed it.
    } else if (GetParent(w) == client() && client()) {
      // An MDI child is destroyed through its client, which keeps its own account of the children
      // and of the active one.
      SendMessageA(client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    } else {
      if (GetActiveWindow() == w || dialog) {
        // The form that is now on top becomes the enabled top first.
        scr_record *current = pi_current_screen();
        pi_form_rec *top = current && current != r->form->screen ? pi_form_of(current) : nullptr;
        if (!top && r->form->screen) {
          scr_record *below = pi_window_below(r->form->screen);
          top = below ? pi_form_of(below) : nullptr;
        }
        // Done before DestroyWindow: if the remaining windows were still disabled when the active
        // one goes, the system would hand the activation to another program. With no form left,
        // top is null and the call merely enables the frame.
        mw_form_enable_top(top, 0);
      }
      DestroyWindow(w);
    }
    g->flags &= ~MW_F_DESTROYING;
  }
  // A server conversation advising on the screen's topic brings the frame back.
  if (r->screen_name) (void)dde_srv_topic_advised(r->screen_name);
  mw_form_free_record(r);
  return 0;
}

int mw_form_destroy_step(void *window) {
  mw_form_rec *r = record_of_window(static_cast<HWND>(window));
  // A window that has already lost its record counts as done and gives 0.
  return r ? mw_form_destroy(r->form, 0) : 0;
}

// Makes the form's window usable and active, then enables the forms below unless it is a dialog.
// MW_F_ENABLING is up throughout, so the activations caused here are not taken for the user's;
// nothing returns between setting and clearing it.
int mw_form_enable_top(void *data, int) {
  HWND w = window_of(data);
  mw_globals *g = mw_globals_get();
  if (!w) {
    if (frame() && !IsWindowEnabled(frame())) EnableWindow(frame(), TRUE);
    return -6;
  }
  auto *f = static_cast<pi_form_rec *>(data);
  mw_form_rec *r = record_of(data);
  g->flags |= MW_F_ENABLING;
  const bool dialog = is_dialog_window(w);
  if (GetParent(w) == client() && client()) {
    EnableWindow(frame(), TRUE);
    // A dialog above disabled this window too.
    EnableWindow(w, TRUE);
    if (!(r->flags & MW_FORM_NO_ACTIVATE)) {
      if (reinterpret_cast<HWND>(SendMessageA(client(), WM_MDIGETACTIVE, 0, 0)) == w) {
        // Already active: another child first, then this one, so that both
        // captions are drawn again.
        for (HWND o = GetWindow(w, GW_HWNDFIRST); o; o = GetWindow(o, GW_HWNDNEXT)) {
          if (o == w || !IsWindowVisible(o) || GetWindow(o, GW_OWNER)) continue;
          SendMessageA(client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(o), 0);
          break;
        }
      }
      SendMessageA(client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
    }
    if (pi_form_flag10(f) && IsIconic(w)) {
      mw_form_show(f, 0);
      pi_form_set_flag10(f, 0);
    }
    // Sibling screens linked below it follow it in the z-order.
    HWND after = w;
    // Follows the sibling bits down the stack. If A and B have the bit and C does not, B is placed
    // behind A and C behind B, and the loop stops at C. A screen without a window or minimised is
    // passed over, but its bit still counts.
    for (scr_record *s = f->screen; s && (s->sflags & SF_SIBLING);) {
      s = pi_window_below(s);
      HWND sw = s ? window_of(pi_form_of(s)) : nullptr;
      if (!sw || IsIconic(sw)) continue;
      SetWindowPos(sw, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = sw;
    }
    if (GetActiveWindow() != frame()) SetActiveWindow(frame());
  } else if (!focus_outside_driver()) {
    HWND top = GetAncestor(w, GA_ROOT);
    EnableWindow(top, TRUE);
    // Under a dialog the frame stays disabled, which is what keeps the dialog modal.
    if (!dialog && frame()) EnableWindow(frame(), TRUE);
    SetActiveWindow(frame_keeps_activation(top) ? frame() : top);
  }
  if (!dialog && f->screen) enable_below(f->screen, TRUE);
  g->flags &= ~MW_F_ENABLING;
  return 0;
}

int mw_form_show(void *data, int) {
  HWND w = window_of(data);
  mw_form_rec *r = record_of(data);
  if (!w) return -2;
  auto *f = static_cast<pi_form_rec *>(data);
  const uint32_t opt = options_of(f);
  const bool no_hide = pi_form_no_hide(f) != 0;
  // Remembered now because the flag is cleared further down, while the decision whether to lay out
  // the contents comes at the very end.
  const bool was_passed_over = (r->flags & MW_FORM_NO_ACTIVATE) != 0;
  // A window hidden or made without activation is laid out after the show.
  bool lay_out = was_passed_over;
  if (!IsWindowVisible(w) && no_hide) lay_out = false;  // never shown by the driver
  if (IsWindowVisible(w)) {
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    if (IsZoomed(w)) {
      if (opt & PI_WO_MAXIMIZE) ShowWindow(w, SW_RESTORE);
      else lay_out = lay_out || (f->screen && pi_screen_has_resizables(f->screen));
    }
  } else if (!no_hide) {
    int cmd = SW_SHOWNOACTIVATE;
    // Minimised wins over maximised. A form that was minimised when mw_form_hide hid it comes back
    // minimised.
    if ((opt & PI_WO_8) || r->iconic_when_hidden) cmd = SW_SHOWMINNOACTIVE;
    else if (opt & PI_WO_4) cmd = SW_SHOWMAXIMIZED;
    ShowWindow(w, cmd);
    if (cmd == SW_SHOWNOACTIVATE) {
      // The show itself does not activate. Only the form on top of the stack is then activated by
      // the call below, unless it leaves the activation to the frame.
      const bool top = f->screen && f->screen == pi_window_stack_top() && !frame_keeps_activation(w);
      SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (top ? 0 : SWP_NOACTIVATE));
    }
  }
  if (!no_hide) wc_chart_mark_redraw(f);
  // PENDING: Windows driver menus (unless no-hide, the MDI window menu is
  // refreshed).
  r->flags &= ~MW_FORM_NO_ACTIVATE;
  // Contents laid out for the client size the window now shows.
  if (lay_out && f->screen && !pi_screen_design_mode(f->screen)) layout_for_size(w, r);
  return 0;
}

int mw_form_hide(void *data, int) {
  HWND w = window_of(data);
  mw_form_rec *r = record_of(data);
  if (!w) return -2;
  auto *f = static_cast<pi_form_rec *>(data);
  // Clearing this bit lets the next mw_form_move treat the window as not yet placed, so clamping,
  // centring and moving a minimised window work again. The bit set next makes mw_form_show lay out
  // the contents when the form returns.
  r->flags &= ~MW_FORM_PLACED;
  r->flags |= MW_FORM_NO_ACTIVATE;
  r->iconic_when_hidden = IsIconic(w) ? 1 : 0;
  if (pi_form_is_dialog(f)) {
    scr_record *current = pi_current_screen();
    pi_form_rec *top = current && current != f->screen ? pi_form_of(current) : nullptr;
    if (GetActiveWindow() == w)
      if (HWND tw = window_of(top)) EnableWindow(GetParent(tw) == client() ? frame() : tw, TRUE);
    if (!IsIconic(w) && client() && reinterpret_cast<HWND>(SendMessageA(client(), WM_MDIGETACTIVE, 0, 0)) == w)
      mw_form_enable_top(top, 0);
  }
  if (!pi_form_no_hide(f)) ShowWindow(w, SW_HIDE);
  return 0;
}

int mw_form_origin(void *data, int) {
  if (auto *xy = static_cast<int16_t *>(data)) xy[0] = xy[1] = 0;
  return 0;
}

int mw_form_has_window(void *data, int) { return window_of(data) ? 1 : 0; }

// Gives 2 for maximised, 1 for minimised, and 0 for a normal window as well as for no window at
// all.
int mw_form_window_state(void *form) {
  HWND w = window_of(form);
  if (!w) return 0;
  if (IsZoomed(w)) return 2;
  return IsIconic(w) ? 1 : 0;
}

// A nonzero `arg` asks for the outer corner, zero for the client area's corner. The point is
// relative to the MDI client for an MDI child and in screen coordinates otherwise.
int mw_form_get_pos(void *data, int arg) {
  HWND w;
  if (!request_record(data, &w) || !w) return -2;
  auto *q = static_cast<pi_geometry_request *>(data);
  POINT p{0, 0};
  if (arg) {
    RECT wr{};
    GetWindowRect(w, &wr);
    p = POINT{wr.left, wr.top};
  } else {
    ClientToScreen(w, &p);
  }
  if (GetParent(w) == client() && client()) ScreenToClient(client(), &p);
  q->x = static_cast<int16_t>(p.x);
  q->y = static_cast<int16_t>(p.y);
  return 0;
}

int mw_form_cell_size(void *data, int) {
  HWND w;
  mw_form_rec *r = request_record(data, &w);
  if (!r) return -2;
  // Measured afresh at each request. No window is needed, only the record, so this also answers
  // for a form whose window is gone.
  mw_form_cell_metrics(r);
  auto *q = static_cast<pi_geometry_request *>(data);
  q->x = static_cast<int16_t>(r->char_width);
  q->y = static_cast<int16_t>(r->char_height);
  return 0;
}

int mw_form_get_wsize(void *data, int) {
  HWND w;
  if (!request_record(data, &w) || !w) return -2;
  RECT wr{};
  GetWindowRect(w, &wr);
  auto *q = static_cast<pi_geometry_request *>(data);
  q->x = static_cast<int16_t>(wr.right - wr.left);
  q->y = static_cast<int16_t>(wr.bottom - wr.top);
  return 0;
}

int mw_form_get_size(void *data, int) {
  mw_form_rec *r = request_record(data, nullptr);
  if (!r) return -2;
  auto *q = static_cast<pi_geometry_request *>(data);
  q->x = r->requested_width;
  q->y = r->requested_height;
  return 0;
}

int mw_form_set_size(void *data, int) {
  mw_form_rec *r = request_record(data, nullptr);
  if (!r) return -2;
  auto *q = static_cast<pi_geometry_request *>(data);
  // Only stored: the window and its bars stay as they are until mw_form_reapply_size or a layout
  // uses the values.
  r->requested_width = q->x;
  r->requested_height = q->y;
  return 0;
}

int mw_form_get_csize(void *data, int) {
  HWND w;
  if (!request_record(data, &w) || !w) return -2;
  RECT cr{};
  GetClientRect(w, &cr);
  auto *q = static_cast<pi_geometry_request *>(data);
  q->x = static_cast<int16_t>(cr.right);
  q->y = static_cast<int16_t>(cr.bottom);
  return 0;
}

int mw_form_get_scroll(void *data, int) {
  mw_form_rec *r = request_record(data, nullptr);
  if (!r) return -2;
  auto *q = static_cast<pi_geometry_request *>(data);
  // Reported with the sign turned round, as the offset of the contents: a form scrolled by 30
  // gives -30, while mw_form_scroll expects the positive 30.
  q->x = static_cast<int16_t>(-r->scroll_x);
  q->y = static_cast<int16_t>(-r->scroll_y);
  return 0;
}

int mw_desktop_size(void *data, int arg) {
  auto *out = static_cast<int16_t *>(data);
  if (!out) return 0;
  // With a nonzero `arg` four values are written, the size and then the origin of the display, so
  // the caller's array must hold four. Otherwise two are written, and -1 in both means that no
  // size is given.
  if (arg) {
    HWND first = nullptr;
    for (scr_record *s = pi_window_stack_top(); s && !first; s = pi_window_below(s)) first = window_of(pi_form_of(s));
    RECT area{};
    mw_display_area(first, &area);
    out[0] = static_cast<int16_t>(area.right - area.left);
    out[1] = static_cast<int16_t>(area.bottom - area.top);
    out[2] = static_cast<int16_t>(area.left);
    out[3] = static_cast<int16_t>(area.top);
    return 0;
  }
  if (core_editor_flag && client()) {
    RECT cr{};
    GetClientRect(client(), &cr);
    out[0] = static_cast<int16_t>(cr.right);
    out[1] = static_cast<int16_t>(cr.bottom);
  } else {
    out[0] = out[1] = -1;
  }
  return 0;
}

int mw_mdi_origin(void *data, int) {
  auto *out = static_cast<int16_t *>(data);
  if (!out) return 0;
  POINT p{0, 0};
  if (client()) ClientToScreen(client(), &p);
  out[0] = static_cast<int16_t>(p.x);
  out[1] = static_cast<int16_t>(p.y);
  return 0;
}

int mw_form_move(void *data, int) {
  HWND w;
  mw_form_rec *r = request_record(data, &w);
  auto *q = static_cast<pi_geometry_request *>(data);
  if (!r || !w || (r->form->state & PI_FS_TAG31)) return -2;
  int x = q->x, y = q->y;
  const bool mdi = GetParent(w) == client() && client();
  // Applies to the first placement only. With a client 800 wide and a window 300 wide, x = 600
  // becomes 500. The tests against zero come last, so for a window larger than the client the top
  // left corner stays in view.
  if (mdi && (mw_globals_get()->flags & MW_F_KEEP_IN_MDI) && !(r->flags & MW_FORM_PLACED)) {
    RECT cr{}, wr{};
    GetClientRect(client(), &cr);
    GetWindowRect(w, &wr);
    const int width = wr.right - wr.left, height = wr.bottom - wr.top;
    if (x + width > cr.right) x = cr.right - width;
    if (y + height > cr.bottom) y = cr.bottom - height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
  }
  if (IsIconic(w) || IsZoomed(w)) {
    if (r->flags & MW_FORM_PLACED) return 0;
    r->flags |= MW_FORM_PLACED;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w, &wp);
    // A minimised or maximised window is not moved itself; its normal rectangle is shifted without
    // changing its size, so it appears in the right place when restored.
    OffsetRect(&wp.rcNormalPosition, x - wp.rcNormalPosition.left, y - wp.rcNormalPosition.top);
    SetWindowPlacement(w, &wp);
    return 0;
  }
  if (!mdi && !(r->flags & MW_FORM_PLACED) && (r->form->state & PI_FS_FLAG14)) {
    RECT area{}, wr{};
    mw_display_area(w, &area);
    GetWindowRect(w, &wr);
    // Centres the form: on a display 1920 wide starting at 0, a window 400 wide gets x = 0 + (1920
    // - 400) / 2 = 760.
    x = area.left + ((area.right - area.left) - (wr.right - wr.left)) / 2;
    y = area.top + ((area.bottom - area.top) - (wr.bottom - wr.top)) / 2;
  }
  // Asked before MW_FORM_PLACED is set, since the pointer is moved at the first placement only.
  // The widget's position itself is read after the move, when it is final.
  HWND snap = (!mdi && !(r->flags & MW_FORM_PLACED)) ? snap_widget(r) : nullptr;
  r->flags |= MW_FORM_PLACED;
  SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  if (snap) {
    RECT wr{}, cr{};
    GetWindowRect(w, &wr);
    GetWindowRect(snap, &cr);
    const POINT centre{(cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2};
    if (PtInRect(&wr, centre)) SetCursorPos(centre.x, centre.y);
  }
  return 0;
}

int mw_form_reapply_size(void *data, int) {
  mw_form_rec *r = record_of(data);
  HWND w = window_of(data);
  if (!r || !w) return -2;
  if (is_dialog_window(w)) return 0;
  mw_globals *g = mw_globals_get();
  // The earlier state of the bit is saved and put back, so a call made while another resize is
  // under way does not clear the bit for the outer one. mw_form_resize does the same.
  const unsigned before = g->flags & MW_F_RESIZING;
  g->flags |= MW_F_RESIZING;
  const bool force = !(static_cast<pi_form_rec *>(data)->state & PI_FS_TAG31);
  mw_set_scroll_ranges(w, r->requested_width, r->requested_height, force ? 1 : 0);
  g->flags = (g->flags & ~MW_F_RESIZING) | before;
  return 0;
}

int mw_form_scroll(void *data, int) {
  HWND w;
  mw_form_rec *r = request_record(data, &w);
  if (!r || !w || IsIconic(w)) return -2;
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_form_scroll_to(w, q->x, q->y);
  return mw_form_reapply_size(q->object, 0);
}

// Takes a client size wanted by the core and turns it into an outer size, limited to the MDI
// client or the display, with room for the bars that this limit makes necessary.
int mw_form_resize(void *data, int) {
  HWND w;
  mw_form_rec *r = request_record(data, &w);
  auto *q = static_cast<pi_geometry_request *>(data);
  if (!r || !w) return -2;
  pi_form_rec *f = r->form;
  mw_globals *g = mw_globals_get();
  if ((f->state & PI_FS_TAG31) && (r->flags & MW_FORM_SIZED)) {
    // A form whose window stays as it is: its contents take the extent of
    // its objects, laid out as for a size the driver made.
    int ew = 0, eh = 0;
    if (pi_form_extent(f, &ew, &eh) != 0) return 0;
    const unsigned before = g->flags & MW_F_RESIZING;
    g->flags |= MW_F_RESIZING;
    const bool force = f->screen && !pi_screen_design_mode(f->screen) && !pi_screen_edit(f->screen, 8);
    mw_set_scroll_ranges(w, ew, eh, force ? 1 : 0);
    g->flags = (g->flags & ~MW_F_RESIZING) | before;
    return 0;
  }
  RECT wr{}, cr{};
  GetWindowRect(w, &wr);
  mw_client_rect_noscroll(w, &cr);
  // The width and height of borders and caption alone: the client rectangle used here has the
  // visible scroll bars added back.
  const int frame_w = (wr.right - wr.left) - cr.right, frame_h = (wr.bottom - wr.top) - cr.bottom;
  RECT area{};
  if (client() && pi_form_fits_desktop(f)) GetClientRect(client(), &area);
  else mw_display_area(w, &area);
  const int most_w = area.right - area.left, most_h = area.bottom - area.top;
  auto cap = [](int v, int most) { return v > most ? most : v; };
  int width = cap(frame_w + q->x, most_w);
  int height = cap(frame_h + q->y, most_h);
  // Room for the scroll bar that the contents will need.
  const int bar_w = GetSystemMetrics(SM_CXVSCROLL) - 1, bar_h = GetSystemMetrics(SM_CYHSCROLL) - 1;
  // If the limit cut the height, a vertical bar will appear and the width must grow by it. For 300
  // by 400 with borders of 16 by 39 and at most 800 by 400, the height is cut to 400, 361 is left
  // for 400, and the width grows from 316 to 332. The next test finds 332 - 16 - 16 = 300, enough,
  // so no horizontal bar is allowed for.
  const bool vertical = height - frame_h < q->y || r->scroll_y;
  if (vertical) width = cap(width + bar_w, most_w);
  if (width - frame_w - (vertical ? bar_w : 0) < q->x || r->scroll_x) height = cap(height + bar_h, most_h);
  if (IsIconic(w) || IsZoomed(w)) {
    // For a minimised or maximised window the normal size is set the first time only; after that a
    // size the user gave the restored window is kept.
    if (r->flags & MW_FORM_SIZED) return 0;
    r->flags |= MW_FORM_SIZED;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w, &wp);
    wp.rcNormalPosition.right = wp.rcNormalPosition.left + width;
    wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + height;
    SetWindowPlacement(w, &wp);
    return 0;
  }
  r->flags |= MW_FORM_SIZED;
  // A window that already shows that client area is left as it is: the
  // size the layer read back (scroll bars taken off) must not shrink it by
  // a bar's height each time it comes back.
  RECT now{};
  GetClientRect(w, &now);
  if (now.right == q->x && now.bottom == q->y) return 0;
  const unsigned before = g->flags & MW_F_RESIZING;
  g->flags |= MW_F_RESIZING;
  // SetWindowPos sends WM_SIZE before it returns, so the bit raised above is still up when
  // layout_for_size runs and the requested size is not overwritten by the size reached.
  SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  g->flags = (g->flags & ~MW_F_RESIZING) | before;
  return 0;
}

int mw_form_title(void *data, int) {
  HWND w = window_of(data);
  if (!w) return -2;
  char title[256] = {};
  pi_form_title(static_cast<pi_form_rec *>(data), title, sizeof title);
  SetWindowTextA(w, title);
  return 0;
}

int mw_form_restyle(void *data, int) {
  HWND w = window_of(data);
  if (!w) return -2;
  const bool dialog = is_dialog_window(w);
  const uint32_t opt = options_of(static_cast<pi_form_rec *>(data));
  // Starts from the present style, so the bits that the options do not govern, such as visibility
  // and the minimised state, are kept.
  const DWORD base = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE));
  SetWindowLongPtrA(w, GWL_STYLE, static_cast<LONG_PTR>(form_style(base, opt, dialog)));
  // A changed frame style takes effect only with SWP_FRAMECHANGED, which makes the system work out
  // the borders again.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  trim_system_menu(w, opt, dialog);
  HWND focus = GetFocus();
  // Has the caption drawn again, as active when the focus is in this window or one inside it and
  // as inactive otherwise.
  SendMessageA(w, WM_NCACTIVATE, focus && (focus == w || IsChild(w, focus)) ? 1 : 0, 0);
  return 0;
}

int mw_form_colors(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  // Released before make_brushes writes a new pair over the old one, or the old references would
  // be lost.
  mw_brush_pair_release(0, &r->background);
  make_brushes(r);
  if (HWND w = window_of(data)) RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  wc_grid_apply_colors(r);
  return 0;
}

int mw_form_3d(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  const unsigned want = form_3d_flag(static_cast<pi_form_rec *>(data));
  // Nothing is rebuilt when the look is unchanged. Otherwise the flag is stored first, because
  // mw_form_colors at the end makes the brushes by it.
  if ((r->flags & MW_FORM_3D) == want) return 0;
  r->flags = (r->flags & ~MW_FORM_3D) | want;
  // The layer's display and colour records are read again before the
  // brushes are made from them.
  auto *f = static_cast<pi_form_rec *>(data);
  pi_form_reload_display(f);
  int changed = 0;
  pi_form_colors_update(f, &changed);
  return mw_form_colors(data, 0);
}

int mw_form_font(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  if (r->font) mw_font_release(&r->font_desc);
  make_font(r);
  return 0;
}

int mw_form_park(void *data, int) {
  HWND w = window_of(data);
  if (!w) return -2;
  // GetParent answers null only for a top-level window without an owner. Such a window is hidden
  // and then put under the frame; MDI children and owned windows are left as they are.
  if (!GetParent(w)) {
    ShowWindow(w, SW_HIDE);
    SetParent(w, frame());
  }
  return 0;
}

}  // extern "C"
