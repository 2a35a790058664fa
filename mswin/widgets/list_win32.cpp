// List-box widgets (kind 3): the items are the occurrences of one field,
// selected when their selected bit is set. Redrawing can be held with a
// nesting count; while held the list keeps its top item and collects the
// rows to repaint in one region.
#include <windows.h>
#include <ole2.h>

#include <new>
#include <string>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_unknown.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_geometry.h"
#include "pi/pi.h"
#include "pi/pi_field.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// Keeps a Windows list box in step with the occurrences of one field: item i - 1 shows occurrence
// i without its trailing spaces. The entry points find the window and its mw_list_extra through
// the field record and change nothing when either is missing. Edits that move rows run between
// mw_list_hold_redraw(1) and mw_list_hold_redraw(0). The first hold stops painting and saves the
// update region, the top item and the caret; later changes add rows to that region, and the last
// release repaints it. A non-null held_region is the sign that a hold is in force.
constexpr LONG kMultiStyles = LBS_MULTIPLESEL | LBS_EXTENDEDSEL;  // 0x808

// IsWindow turns a handle whose window is already destroyed into null, so callers need only one
// test. A null field record gives null too.
HWND hwnd_of(const mw_field_rec *f) {
  return f && f->window && IsWindow(static_cast<HWND>(f->window)) ? static_cast<HWND>(f->window) : nullptr;
}
// The cast holds only for a list-box record, so the widget kind is tested first; another kind
// gives null and the caller leaves.
mw_list_extra *extra_of(const mw_field_rec *f) {
  return f && f->record && f->record->widget_kind == PI_WK_LIST_BOX ? static_cast<mw_list_extra *>(f->extra)
                                                                    : nullptr;
}
// Decides which messages may be used: LB_SETSEL, LB_GETSELCOUNT and LB_GETSELITEMS fail on a
// single-selection list, and LB_SETCURSEL fails on the others.
bool multiple(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & kMultiStyles) != 0; }
scr_record *screen_of(const mw_field_rec *f) {
  fld_element *e = f->record ? f->record->element : nullptr;
  return e && e->field ? e->field->screen : nullptr;
}

// Only spaces are removed, not tabs. For "ab  " the last other character is at 1, so the text is
// cut at 2; a text of spaces only finds none and is cut at 0. Null gives an empty text.
std::string trimmed(const char *text) {
  std::string s = text ? text : "";
  const size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Direction 1 is the horizontal bar, as in wc_list_style. Without it the extent stays 0 and texts
// need no measuring.
bool has_hbar(const mw_field_rec *f) { return pi_field_has_scrollbar(f->record, 1) != 0; }

// The text's extent in the field's font plus one character width, or the
// given width when that is larger.
int text_width(const mw_field_rec *f, const std::string &text, int width) {
  int w = 0, h = 0, avg = 0, height = 0, max = 0;
  mw_field_text_extent(f->record, text.c_str(), &w, &h);
  mw_font_metrics(2, f->record, &avg, &height, &max);
  // With an extent of 80 and an average width of 7 the need is 87: a given width of 85 becomes 87,
  // one of 90 stays. Passing the last result back in therefore yields the running maximum.
  w += avg;
  return w > width ? w : width;
}

// The extent only grows here. Deleting or shortening the longest item leaves it as it was until
// wc_list_init measures the whole list again.
void grow_extent(const mw_field_rec *f, HWND w, const std::string &text) {
  if (!has_hbar(f)) return;
  const int old = static_cast<int>(SendMessageA(w, LB_GETHORIZONTALEXTENT, 0, 0));
  const int grown = text_width(f, text, old);
  if (grown > old) SendMessageA(w, LB_SETHORIZONTALEXTENT, grown, 0);
}

// The item is 0-based. In a multiple-selection list its state is set both ways without touching
// the other items.
void select_item(HWND w, int state, int item) {
  if (multiple(w)) {
    SendMessageA(w, LB_SETSEL, state ? TRUE : FALSE, item);
    return;
  }
  // A single-selection list is never cleared here.
  if (!state) return;
  // LB_SETCURSEL also scrolls the item into view, so it is not sent when the item is already
  // current. The comparison uses the low 16 bits of both numbers.
  const LRESULT current = SendMessageA(w, LB_GETCURSEL, 0, 0);
  if (current == LB_ERR || static_cast<int16_t>(current) != static_cast<int16_t>(item))
    SendMessageA(w, LB_SETCURSEL, item, 0);
}

void row_geometry(HWND w, mw_list_extra *x) {
  RECT item{}, client{};
  GetClientRect(w, &client);
  // Item 0 gives the real row size. An empty list has no item rectangle and answers LB_ERR; then
  // the client width and the control's item height stand in.
  if (SendMessageA(w, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
    x->row_width = item.right - item.left;
    x->row_height = item.bottom - item.top;
  } else {
    x->row_width = client.right;
    x->row_height = static_cast<int32_t>(SendMessageA(w, LB_GETITEMHEIGHT, 0, 0));
  }
  // Whole rows only: a client height of 100 with rows of 16 gives 6. A row height of 0 gives 0
  // instead of a division by zero.
  x->visible = x->row_height > 0 ? client.bottom / x->row_height : 0;
}

// The first hold's work.
void hold_act(HWND w, mw_list_extra *x) {
  if (GetFocus() == w) {
    x->held_caret = static_cast<int32_t>(SendMessageA(w, LB_GETCARETINDEX, 0, 0));
    // The focus itself does not move; the message only makes the control take its focus mark off
    // while it can still paint. release_act sends the matching WM_SETFOCUS.
    SendMessageA(w, WM_KILLFOCUS, 0, 0);
  } else {
    x->held_caret = -1;
  }
  // GetUpdateRgn needs an existing region to write into. Areas already waiting for paint must be
  // taken over here, because release_act validates the whole window before it invalidates this
  // region.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (region) GetUpdateRgn(w, region, FALSE);
  x->held_region = region;
  SendMessageA(w, WM_SETREDRAW, FALSE, 0);
  x->held_top = static_cast<int32_t>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
}

// The last release's work: the held top, redrawing on, the held rows repainted.
void release_act(HWND w, mw_list_extra *x) {
  // The top is put back while redrawing is still off, so no scrolling shows. Redrawing comes on
  // next, and ValidateRect then drops whatever was marked meanwhile, leaving only the held region
  // to be repainted.
  SendMessageA(w, LB_SETTOPINDEX, x->held_top, 0);
  SendMessageA(w, WM_SETREDRAW, TRUE, 0);
  ValidateRect(w, nullptr);
  if (HRGN region = static_cast<HRGN>(x->held_region)) {
    InvalidateRgn(w, region, TRUE);
    DeleteObject(region);
  }
  // Null marks the list as not held for mw_list_set_top, mw_list_invalidate_rows and wc_list_init,
  // so it must be cleared together with the deleted region.
  x->held_region = nullptr;
  if (GetFocus() == w) {
    SendMessageA(w, WM_SETFOCUS, 0, 0);
    // -1 means the list had no focus at the hold and no caret was noted, unless
    // mw_list_remember_caret has stored one since.
    if (x->held_caret >= 0) SendMessageA(w, LB_SETCARETINDEX, x->held_caret, FALSE);
  }
}

// The selection as 1-based item numbers (sm_fmalloc); count 0 and null
// when there is none or no memory.
int32_t *read_selection(HWND w, int *count) {
  *count = 0;
  const bool multi = multiple(w);
  // A single-selection list needs one slot at most. LB_GETSELCOUNT can answer LB_ERR, which is
  // negative and ends here like an empty selection.
  const LRESULT n = multi ? SendMessageA(w, LB_GETSELCOUNT, 0, 0) : 1;
  if (n <= 0) return nullptr;
  auto *items = static_cast<int32_t *>(sm_fmalloc(static_cast<size_t>(n) * sizeof(int32_t)));
  if (!items) return nullptr;
  if (multi) {
    // LB_GETSELITEMS fills an array of INT.
    static_assert(sizeof(INT) == sizeof(int32_t));
    const LRESULT got = SendMessageA(w, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(items));
    if (got <= 0) {
      sm_ffree(items);
      return nullptr;
    }
    // The control counts from 0 and occurrences from 1: items 0 and 3 become 1 and 4. The caller
    // owns the array, and wc_list_sel_save releases it when called with 1.
    for (LRESULT i = 0; i < got; ++i) ++items[i];
    *count = static_cast<int>(got);
    return items;
  }
  const LRESULT current = SendMessageA(w, LB_GETCURSEL, 0, 0);
  if (current == LB_ERR) {
    sm_ffree(items);
    return nullptr;
  }
  items[0] = static_cast<int32_t>(current) + 1;
  *count = 1;
  return items;
}

// The drop source of a text drag: the interface table and a count that
// starts at 0 (the drag takes the first reference).
class mw_list_drop_source final : public mw_unknown<IDropSource, IID_IDropSource> {
 public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Escape is tested first, so it cancels even when the left button comes up at the same moment.
    // Otherwise the drag lasts as long as that button is down.
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

extern "C" {

// A multiple-selection field gets the extended style, a single-selection field neither bit, and
// anything else, a missing field included, the plain multiple style. The other functions later
// read this choice back from the window style through multiple().
int wc_list_style(mw_field_binding *b, void **, uint32_t *style, int *) {
  pi_field_rec *r = b->record;
  fld_record *field = r && r->element ? r->element->field : nullptr;
  if (field && pi_field_multiple_selection(field))
    *style |= LBS_EXTENDEDSEL;
  else if (!field || !pi_field_single_selection(field))
    *style |= LBS_MULTIPLESEL;
  // LBS_DISABLENOSCROLL keeps the bar in place, greyed, when there is nothing to scroll; otherwise
  // the bar would vanish and the client area change size.
  if (pi_field_has_scrollbar(r, 1)) *style |= WS_HSCROLL | LBS_DISABLENOSCROLL;
  if (pi_field_has_scrollbar(r, 2)) *style |= WS_VSCROLL | LBS_DISABLENOSCROLL;
  return 0;
}

// Fills the list from the field: with creating equal to 1 for a new window, otherwise as a refill
// that first drops the old items. Geometry is read last, when the font and the items are in place.
int wc_list_init(mw_field_rec *f, int creating) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x) return 0;
  if (creating == 1)
    mw_set_widget_font(f);
  else
    SendMessageA(w, LB_RESETCONTENT, 0, 0);
  fld_element *e = f->record->element;
  scr_record *s = screen_of(f);
  const int count = e ? pi_element_onscreen_count(e) : 0;
  x->count = count > 0 ? count : 0;
  const bool hbar = has_hbar(f);
  int extent = 0;
  for (int i = 1; i <= x->count; ++i) {
    const std::string text = trimmed(pi_field_text(e, i));
    if (hbar) extent = text_width(f, text, extent);
    SendMessageA(w, LB_INSERTSTRING, i - 1, reinterpret_cast<LPARAM>(text.c_str()));
    // Items arrive unselected, so only set bits need a message. The bit is asked for by the
    // 1-based occurrence, the item by its 0-based index.
    if (e->field && edit_bitop_in_screen(e->field, i, 4, N_SELECTED) == 1) select_item(w, 1, i - 1);
  }
  SendMessageA(w, LB_SETHORIZONTALEXTENT, hbar ? extent : 0, 0);
  // The first visible occurrence counts from 1, hence the step down by one. Without a screen or an
  // element the list starts at its first item.
  const int first = s && e ? pi_field_inquire(s, e->number, FD_FELT) : 1;
  SendMessageA(w, LB_SETTOPINDEX, first > 0 ? first - 1 : 0, 0);
  row_geometry(w, x);
  // A refill keeps a hold that is open.
  if (creating == 1 || !x->held_region) {
    x->held_region = nullptr;
    x->iDisable = 0;
    x->hold_depth = 0;
    x->hold_acted = 0;
  }
  return 0;
}

// Holds and releases must come in pairs. Whether a hold counted is pushed with it, and the release
// obeys the popped answer rather than the present capture, which may have changed in between.
void mw_list_hold_redraw(int hold, mw_field_rec *f) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x) return;
  // A single-selection list that holds the capture is being clicked: its
  // selection is painted by the control itself.
  const bool exempt = !multiple(w) && GetCapture() == w;
  if (hold) {
    mw_list_hold_push(x, exempt ? 0 : 1);
    if (exempt) return;
    // Only the step from 0 to 1 does the work; a second hold merely raises the count to 2, and its
    // release brings it back to 1 without painting.
    if (x->iDisable++ == 0) hold_act(w, x);
    return;
  }
  if (!mw_list_hold_pop(x)) return;
  // A release with no open hold leaves the count at 0, so a later hold still starts from the right
  // number.
  if (x->iDisable <= 0) {
    x->iDisable = 0;
    return;
  }
  if (--x->iDisable == 0) release_act(w, x);
}

// Sets the 0-based top item, with negative values taken as 0. The rule weighs the held state, the
// held top and the visible rows; while a hold is open, the top set must survive release_act, which
// restores held_top.
int mw_list_set_top(mw_field_rec *f, int top) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x) return 0;
  if (top < 0) top = 0;
  switch (mw_list_top_rule(x->held_region != nullptr, x->held_top, top, x->visible)) {
    case MW_LIST_TOP_NOW: SendMessageA(w, LB_SETTOPINDEX, top, 0); break;
    case MW_LIST_TOP_SAME: break;
    case MW_LIST_TOP_FAR: {
      // The whole list is repainted once at the release, not scrolled.
      RECT client{};
      GetClientRect(w, &client);
      // The extra record owns the region, so the old one is deleted before the pointer is
      // replaced. The new one covers the client area and thus includes any rows collected so far.
      if (x->held_region) DeleteObject(static_cast<HRGN>(x->held_region));
      x->held_region = CreateRectRgnIndirect(&client);
      x->held_top = top;
      break;
    }
    case MW_LIST_TOP_NEAR: {
      // The hold is opened for the length of one scroll and then taken again, which also makes
      // hold_act read the new top. release_act and hold_act do not change the nesting count; it is
      // put back so the outer releases still match.
      const int32_t saved = x->iDisable;
      x->iDisable = 1;
      release_act(w, x);
      SendMessageA(w, LB_SETTOPINDEX, top, 0);
      hold_act(w, x);
      x->iDisable = saved;
      break;
    }
  }
  return 0;
}

// The first item is 0-based. A band of rows 2 to 5 at height 16 covers y from 32 to 80. While held
// it is joined to the region, because an invalidation made now would be dropped by the release;
// otherwise it goes to the window at once.
void mw_list_invalidate_rows(void *window, mw_list_extra *x, int first, int count) {
  HWND w = static_cast<HWND>(window);
  if (!w || !x) return;
  // Rows count from the held top while held, else from the list's own top.
  const int top = x->held_region ? x->held_top : static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
  int from = 0, to = 0;
  if (!mw_list_row_band(first, count, top, x->visible, &from, &to)) return;
  RECT band{0, from * x->row_height, x->row_width, to * x->row_height};
  if (HRGN held = static_cast<HRGN>(x->held_region)) {
    if (HRGN rows = CreateRectRgnIndirect(&band)) {
      CombineRgn(held, held, rows, RGN_OR);
      DeleteObject(rows);
    }
  } else {
    InvalidateRect(w, &band, TRUE);
  }
}

// A positive count inserts that many copies of the text before the 1-based position, a negative
// one deletes from there. Positions below 1 count as 1.
int wc_list_lines(mw_field_rec *f, int position, int count, const char *text) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x || count == 0) return 0;
  if (position < 1) position = 1;
  mw_list_hold_redraw(1, f);
  bool rebuilt = false;
  if (count < 0) {
    // A top that moves up is set before the items go, so that the release does not return to the
    // old one.
    const int t = mw_list_top_after_delete(x->count, -count, x->visible);
    if (t < x->held_top) mw_list_set_top(f, t);
    fld_element *e = f->record->element;
    if (t == 0 && e && e->field && edit_fld_num_occurrences(e->field) == 0) {
      // The field is empty: empty items, not one deletion after another.
      SendMessageA(w, LB_RESETCONTENT, 0, 0);
      // The count is negative here: 10 items and a count of -3 leave 7 empty ones.
      for (int i = x->count + count; i > 0; --i) SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
      rebuilt = true;
    }
  }
  if (!rebuilt) {
    // The insert and delete messages of the message set.
    static const UINT kMessages[4] = {LB_GETCOUNT, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING};
    const std::string line = count > 0 ? trimmed(text) : std::string();
    // The index stays the same on each turn: an insertion pushes the earlier copies down, a
    // deletion pulls the next item up. Deleting stops at the first LB_ERR, when no item is left at
    // that place.
    for (int i = count > 0 ? count : -count; i > 0; --i) {
      if (count > 0)
        SendMessageA(w, kMessages[2], position - 1, reinterpret_cast<LPARAM>(line.c_str()));
      else if (SendMessageA(w, kMessages[3], position - 1, 0) == LB_ERR)
        break;
    }
    if (count > 0) grow_extent(f, w, line);
  }
  // Rows from the position down have moved. The count is large enough to reach the bottom visible
  // row from whatever position, and the rows must be added before the release paints them.
  mw_list_invalidate_rows(w, x, position - 1, x->held_top + x->visible);
  mw_list_hold_redraw(0, f);
  // Taken from the control, since a deletion may have stopped before its full count.
  x->count = static_cast<int32_t>(SendMessageA(w, LB_GETCOUNT, 0, 0));
  return 0;
}

// Replaces the text of one 0-based item and keeps its selection. An item beyond the field's
// onscreen count is ignored.
int wc_list_set_item(mw_field_rec *f, int item, const char *text) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x || item < 0) return 0;
  const int items = static_cast<int>(SendMessageA(w, LB_GETCOUNT, 0, 0));
  if (item >= items) {
    // A scrolling field grows by a value put past its last occurrence in
    // use, with no insertion: the list gets empty items up to it.
    fld_element *e = f->record->element;
    if (!e || item >= pi_element_onscreen_count(e)) return 0;
    mw_list_hold_redraw(1, f);
    // With 5 items and item 7 wanted, items 5, 6 and 7 are added; the invalidation below covers
    // the same 3 rows.
    for (int i = items; i <= item; ++i) SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    x->count = static_cast<int32_t>(SendMessageA(w, LB_GETCOUNT, 0, 0));
    mw_list_invalidate_rows(w, x, items, item - items + 1);
    mw_list_hold_redraw(0, f);
  }
  // A list box has no message to change a text, so the item is deleted and inserted again. That
  // loses its selection, which is why the state is read first and put back after.
  const LRESULT selected = SendMessageA(w, LB_GETSEL, item, 0);
  const std::string line = trimmed(text);
  SendMessageA(w, LB_DELETESTRING, item, 0);
  SendMessageA(w, LB_INSERTSTRING, item, reinterpret_cast<LPARAM>(line.c_str()));
  select_item(w, selected > 0 ? 1 : 0, item);
  grow_extent(f, w, line);
  mw_list_invalidate_rows(w, x, item, 1);
  return 0;
}

int wc_list_set_state(mw_field_rec *f, int item, int selected) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x || item < 0) return 0;
  // LB_GETSEL gives a positive number, 0, or LB_ERR for an item that does not exist; the last
  // matches neither test. Equal states send nothing.
  const LRESULT now = SendMessageA(w, LB_GETSEL, item, 0);
  if ((now > 0 && !selected) || (now == 0 && selected)) select_item(w, selected, item);
  // With redrawing off the control's own repaint of the row is lost, so the row is noted for the
  // release.
  if (x->held_region) mw_list_invalidate_rows(w, x, item, 1);
  return 0;
}

// Null when memory runs out. The pointer is converted to IDropSource before it becomes untyped, so
// the receiver must cast it back to that same interface.
void *mw_list_drop_source_new(void) {
  return static_cast<IDropSource *>(new (std::nothrow) mw_list_drop_source);
}

// Replaces the caret that the last release will restore, for a caret moved during a hold. The next
// first hold overwrites it.
void mw_list_remember_caret(mw_field_rec *f) {
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x) return;
  x->held_caret = static_cast<int32_t>(SendMessageA(w, LB_GETCARETINDEX, 0, 0));
}

int wc_list_scroll_to_column(mw_field_rec *f, int column) {
  HWND w = hwnd_of(f);
  if (!w || !extra_of(f) || column < 0) return 0;
  int avg = 0, height = 0, max = 0;
  if (mw_font_metrics(2, f->record, &avg, &height, &max) != 0 || avg <= 0) return 0;
  const int position = GetScrollPos(w, SB_HORZ);
  // Rounds the pixel position to the nearest column: at 8 pixels a column, 19 gives 46 / 16 = 2
  // and 20 gives 48 / 16 = 3. Nothing is sent when the list already stands there.
  const int current = (avg + 2 * position) / (2 * avg);
  if (current == column) return 0;
  const long target = static_cast<long>(column) * avg;
  if (target > 0xFFFF) return 0;  // beyond what the message carries
  const WPARAM wp = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(target));
  // The saved procedure is called directly, so the message does not pass through the one that
  // replaced it.
  if (auto previous = reinterpret_cast<WNDPROC>(f->prev_proc))
    CallWindowProcA(previous, w, WM_HSCROLL, wp, 0);
  else
    SendMessageA(w, WM_HSCROLL, wp, 0);
  return 0;
}

// Any arg other than 1 fills the record, and 1 releases what was filled. Filling overwrites the
// pointer without freeing it, so the two calls must alternate.
int wc_list_sel_save(void *data, int arg) {
  auto *q = static_cast<pi_list_selection *>(data);
  if (!q) return -1;
  if (arg == 1) {
    sm_ffree(q->occurrences);
    q->occurrences = nullptr;
    q->count = 0;
    return 0;
  }
  q->count = 0;
  q->occurrences = nullptr;
  q->value = 0;
  mw_field_rec *f = q->record ? mw_field_of(static_cast<pi_field_rec *>(q->record)) : nullptr;
  HWND w = hwnd_of(f);
  mw_list_extra *x = extra_of(f);
  if (!w || !x) return 0;
  int count = 0;
  int32_t *items = read_selection(w, &count);
  if (!items) return 0;
  q->count = count;
  q->occurrences = items;
  // The anchor is handed over once and then cleared, and only together with a selection; with
  // nothing selected it stays for a later call.
  if (x->anchor) {
    q->value = x->anchor;
    x->anchor = 0;
  }
  return 0;
}

}  // extern "C"
