// Text widgets on the multitext control: the style and init functions of
// single-line (kind 9) and multi-line (kind 4) text, the control's get-line
// and adjust callbacks, and the helpers the field ops use.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_grid.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// Sets up the multitext control for text fields and answers its calls for line text and caret
// positions. The style functions prepare the window style and an allocated parameter block whose
// callbacks lead back to the field record; the init functions then work on the finished window,
// setting its font or width, storing row sizes in the field's extra block and registering it for
// drops. The other functions act on a live window and give up early without one. Text is either
// one line per occurrence or, when word-wrapped, one run addressed by offset, and much of the code
// branches on that.
HWND hwnd_of(const mw_field_rec *f) {
  return f && f->window && IsWindow(static_cast<HWND>(f->window)) ? static_cast<HWND>(f->window) : nullptr;
}
fld_element *element_of(const mw_field_rec *f) { return f && f->record ? f->record->element : nullptr; }
int kind_of(const mw_field_rec *f) { return f && f->record ? f->record->widget_kind : 0; }
// Asks the window rather than the field: the per-line style must be absent and the control's own
// wrap flag set.
bool wrapped_window(HWND w) { return w && !(GetWindowLongPtrA(w, GWL_STYLE) & MT_STYLE_PER_LINE) &&
                                     (mt_state_of_window(w) && (mt_state_of_window(w)->flags & MT_F_WRAP)); }

// Lines of the control: one occurrence each, or the field's own text.
int get_line_normal(pi_field_rec *r, int line, char *buffer, int n) {
  if (!r || !r->element || !buffer || n <= 0) return 0;
  fld_element *e = r->element;
  const bool own = r->widget_kind == PI_WK_TEXT || r->widget_kind == PI_WK_GRID_CELL;
  const char *text = pi_field_text(e, own ? 0 : line + 1);
  if (!text) return 0;
  const int dl = pi_element_display_length(e);
  // Cut at the first zero, the buffer size or the display length, whichever is least. No closing
  // zero is written; the count tells the caller where the text ends.
  const int count = static_cast<int>(strnlen(text, static_cast<size_t>(std::min(n, std::max(0, dl)))));
  std::memcpy(buffer, text, static_cast<size_t>(count));
  return count;
}

int get_line_wrapped(pi_field_rec *r, int line, char *buffer, int n) {
  mw_field_rec *f = r ? mw_field_of(r) : nullptr;
  mt_state *s = f ? mt_state_of_window(f->window) : nullptr;
  return s ? mt_copy_line(s, line, buffer, n) : 0;
}

void adjust_position(pi_field_rec *r, int *line, int *column) {
  if (!r || !r->element || !line || !column) return;
  const bool own = r->widget_kind == PI_WK_TEXT || r->widget_kind == PI_WK_GRID_CELL;
  if (own && *line == 0) *line = -1;
  pi_adjust_caret_position(r->element, line, column);
  if (*line == -1) *line = 0;
}

int style_fn(mw_field_binding *b, void **param, uint32_t *style, int multi) {
  mw_field_rec *f = b ? b->field : nullptr;
  fld_element *e = element_of(f);
  if (!e) return -1;
  // 1.
  const bool w = pi_element_word_wrapped(e) != 0;
  if (multi) {
    // Row sizes of an earlier window must not linger; init_fn fills them in again.
    if (f->extra) std::memset(f->extra, 0, sizeof(mw_text_extra));
    // Wrapped lines fit the width and do not match occurrences, so both the horizontal bar and the
    // per-line style go.
    if (w) *style &= ~static_cast<uint32_t>(WS_HSCROLL | MT_STYLE_PER_LINE);
  }
  // 2.
  auto *p = static_cast<mt_create_params *>(sm_fmalloc(sizeof(mt_create_params)));
  // No step after this one fails, so the block always leaves through *param; it is not freed here.
  if (!p) return -1;
  std::memset(p, 0, sizeof *p);
  p->size = sizeof *p;
  // An index, not a count: 5 occurrences on screen give 4.
  p->last_line = multi ? std::max(0, pi_element_onscreen_count(e) - 1) : 0;
  p->get_line = w ? get_line_wrapped : get_line_normal;
  p->adjust = adjust_position;
  p->record = f->record;
  p->line_width = pi_element_display_length(e);
  // 3.
  uint32_t flags = 0;
  scr_record *screen = e->field ? e->field->screen : nullptr;
  // A horizontal bar needs an unwrapped multi-line field that has one, and then either a shiftable
  // field or a screen without the flag.
  if (multi && !w && pi_field_has_scrollbar(f->record, 1) == 1 &&
      (pi_field_shiftable(e) || !(screen && pi_screen_flag8(screen)))) {
    flags |= 2u << MT_CREATE_HSCROLL_SHIFT;
    *style |= WS_HSCROLL;
  }
  if (multi && pi_field_has_scrollbar(f->record, 2) == 1) {
    flags |= 2u << MT_CREATE_VSCROLL_SHIFT;
    *style |= WS_VSCROLL;
  }
  // 4.
  if (pi_element_right_justified(e)) *style |= MT_STYLE_RIGHT;
  // 5.
  if (f->form && (f->form->flags & MW_FORM_3D)) flags |= MT_CREATE_3D;
  if (w) flags |= MT_CREATE_WRAP;
  if (e->field && pi_field_in_grid(e->field)) flags |= MT_CREATE_CELL_EDITOR;
  p->flags = flags;
  *param = p;
  return 0;
}

// tmHeight of the field's font, as the window shows it.
int font_height(HWND w) {
  HDC dc = GetDC(w);
  if (!dc) return 0;
  HGDIOBJ old = nullptr;
  // A fresh DC holds the system font, so the window's font is selected for measuring and the old
  // one put back before the release. A result of 0 means the height is unknown.
  if (auto font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  const int height = GetTextMetricsA(dc, &tm) ? tm.tmHeight : 0;
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  return height;
}

// The caret and the selection at a column of a line, scrolled into view.
void caret_at(HWND w, int column, int line) {
  // Anchor and caret land on the same spot, which also drops any selection.
  SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(column), line);
  SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(column), line);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
}

int init_fn(mw_field_rec *f, int creating, int multi) {
  HWND w = hwnd_of(f);
  fld_element *e = element_of(f);
  if (!w || !e) return 0;
  const int dl = pi_element_display_length(e);
  // 1.
  if (creating == 1) mw_set_widget_font(f);
  else SendMessageA(w, MTM_SETWIDTH, static_cast<WPARAM>(dl), 0);
  // 2.
  if (multi) {
    if (auto *x = static_cast<mw_text_extra *>(f->extra)) {
      RECT r{};
      SendMessageA(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
      const int h = font_height(w);
      // Whole rows only: a height of 100 with a font of 16 gives 6. An unknown font height gives 0
      // rather than a division by zero.
      x->visible = h > 0 ? (r.bottom - r.top) / h : 0;
      x->line_height = h;
      x->last_line = pi_element_onscreen_count(e) - 1;
    }
  }
  // 3.
  RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
  // 4.
  if (pi_element_right_justified(e)) caret_at(w, dl, 0);
  // 5.
  scr_record *screen = e->field ? e->field->screen : nullptr;
  // Registered at creation only, since OLE refuses a window that is already registered. In design
  // mode fields take no drops.
  if (creating == 1 && !(screen && pi_screen_design_mode(screen))) ole_register_drop_target(w);
  return 0;
}

}  // namespace

extern "C" {

int wc_text_style_multi(mw_field_binding *b, void **param, uint32_t *style, int *) {
  return style_fn(b, param, style, 1);
}
int wc_text_style_single(mw_field_binding *b, void **param, uint32_t *style, int *) {
  return style_fn(b, param, style, 0);
}
int wc_text_init_multi(mw_field_rec *f, int creating) { return init_fn(f, creating, 1); }
int wc_text_init_single(mw_field_rec *f, int creating) { return init_fn(f, creating, 0); }

int wc_text_first_visible_line(mw_field_rec *f) {
  HWND w = hwnd_of(f);
  if (!w) return 0;
  const int line = static_cast<int>(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0));
  // With one line per occurrence the control's line number is already the answer.
  if (GetWindowLongPtrA(w, GWL_STYLE) & MT_STYLE_PER_LINE) return line;
  fld_element *e = element_of(f);
  if (e && pi_element_word_wrapped(e)) {
    const int offset = static_cast<int>(SendMessageA(w, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    int occurrence = 0, column = 0;
    // The occurrence whose start is in view: the one after a line cut in two.
    if (offset >= 0 && pi_wrap_position_to_line(e, offset, &occurrence, &column) == 0) {
      const int first = column <= 0 ? occurrence : occurrence + 1;
      if (first > 0) return first;
    }
  }
  return line;
}

int mw_text_lines_changed(mw_field_rec *f, int occurrence, int count) {
  HWND w = hwnd_of(f);
  if (!w) return -2;
  SendMessageA(w, MTM_LINES, static_cast<WPARAM>(occurrence - 1), count);
  // The stored last line moves with the control's own count, so the two stay in step.
  if (kind_of(f) == PI_WK_MULTI_TEXT)
    if (auto *x = static_cast<mw_text_extra *>(f->extra)) x->last_line += count;
  return 0;
}

int wc_text_replace_range(mw_field_rec *f, int kind, const char *text, int first, int last, int occurrence) {
  HWND w = hwnd_of(f);
  if (!w || !text) return -2;
  const int n = static_cast<int>(std::strlen(text));
  first = std::max(0, first);
  // first and last are both included and cut to the text: 2 to 9 in a text of 5 becomes 2 to 4, a
  // piece of 3 characters that replaces columns 2 up to 5.
  last = std::min(last, n - 1);
  if (last < first) return 0;
  const std::string piece(text + first, static_cast<size_t>(last - first + 1));
  // HideCaret calls add up, so it is paired with ShowCaret and used only while this window has the
  // focus.
  const bool shown = GetFocus() == w;
  if (shown) HideCaret(w);
  if (kind == PI_WK_MULTI_TEXT) {
    const int line = std::max(0, occurrence - 1);
    SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(first), line);
    SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(last + 1), line);
  } else {
    SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(first), last + 1);
  }
  SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(piece.c_str()));
  if (shown) ShowCaret(w);
  return 0;
}

int wc_text_scroll(mw_field_rec *f, int top) {
  HWND w = hwnd_of(f);
  if (!w) return -2;
  if (!(GetWindowLongPtrA(w, GWL_STYLE) & MT_STYLE_PER_LINE)) return 0;
  const int now = wc_text_first_visible_line(f);
  if (now != top) SendMessageA(w, EM_LINESCROLL, 0, top - now);
  return 0;
}

int wc_text_show_column(mw_field_rec *f, int column) {
  HWND w = hwnd_of(f);
  fld_element *e = element_of(f);
  if (!w || !e) return -2;
  if (pi_element_word_wrapped(e) || wrapped_window(w)) return -14;
  int line = 0;
  // Without the focus the caret may be far from view, so a multi-line text uses its first visible
  // line.
  if (GetFocus() == w) SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line));
  else if (kind_of(f) == PI_WK_MULTI_TEXT) line = static_cast<int>(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0));
  const int dl = pi_element_display_length(e);
  int length = e->field ? pi_field_length(e->field) : 0;
  // The stretch ends at the display length: with 40 columns, column 30 and length 20, only 10
  // remain.
  if (column + length > dl) length = std::max(0, dl - column);
  // The far end first, then the column: the whole stretch from it is in view.
  caret_at(w, column + length, line);
  caret_at(w, column, line);
  return 0;
}

int wc_text_caret_to_edge(mw_field_rec *f, int right_justified) {
  HWND w = hwnd_of(f);
  fld_element *e = element_of(f);
  if (!w || !e) return -2;
  int line = 0;
  SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line));
  // A wrapped text is addressed by offset, so the caret's line has no part in the target position.
  if (wrapped_window(w)) line = 0;
  caret_at(w, right_justified ? pi_element_display_length(e) : 0, line);
  return 0;
}

}  // extern "C"
