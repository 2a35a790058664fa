// The multitext control "QuorvexMultitext": window procedure, layout,
// painting, scroll bars, caret, selection, replacement and mouse selection.
// The line table and the wrap rule are the plain multitext.cpp.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "display/tab_decks.h"
#include "foundation/runtime_options.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/mw_forms.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_queue.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

// Runs the multitext window: the window procedure finds an mt_state in the window's extra bytes,
// made at WM_CREATE and deleted at WM_DESTROY, and passes messages to the helpers. Rows are
// painted from a buffer that holds only the visible lines. To scroll, code sets pending_first or
// pending_offset; mt_apply_scroll shifts buffer and picture, and mt_commit_position makes the
// values current and tells the parent. The selection lies between anchor and caret. Measuring uses
// the shared g_dc, so a DcScope or paint must have set it first.
extern "C" int mw_text_extent_tabs(void *dc, const char *text, int count, int *size, int tab_width);

namespace {

constexpr int kBorder = 4;  // the control's border width (mt_border_width)

// Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it.
mt_state *state_of(HWND w) { return reinterpret_cast<mt_state *>(GetWindowLongPtrA(w, 0)); }
HWND hwnd_of(const mt_state *s) { return static_cast<HWND>(s->window); }

// The DC the measuring callbacks use while an operation runs.
HDC g_dc = nullptr;

// Sets g_dc, with the control's font selected, for the length of one operation. The former value
// is kept and put back, so scopes can nest, also inside paint.
struct DcScope {
  HWND w;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  HDC saved;
  explicit DcScope(mt_state *s) : w(hwnd_of(s)), saved(g_dc) {
    // GetDC can fail; g_dc is then null, and callers that cannot do without it test dc.
    dc = GetDC(w);
    if (dc && s->font) old = SelectObject(dc, static_cast<HFONT>(s->font));
    g_dc = dc;
  }
  ~DcScope() {
    if (dc) {
      // The font must leave the device context before it is released, as the control does not own
      // that context's state.
      if (old) SelectObject(dc, old);
      ReleaseDC(w, dc);
    }
    g_dc = saved;
  }
};

// The default reader, used while mt_text_reader is null. A record without an element reads as an
// empty text.
const char *read_field_text(pi_field_rec *record, int offset, int *length) {
  if (!record || !record->element) {
    *length = 0;
    return nullptr;
  }
  return pi_field_read_text(record->element, offset, length);
}

const char *host_read(mt_state *s, int offset, int *length) {
  // The reader is looked up on each call, so setting it later also takes effect in existing
  // windows.
  return (mt_text_reader ? mt_text_reader : read_field_text)(s->record, offset, length);
}
int host_width(mt_state *s, const char *text, int count) { return wc_text_width(s, g_dc, text, count); }
// Both rows count from the top of the view and both are included, hence the one added to the last.
void host_invalidate(mt_state *s, int first, int last) {
  RECT r{s->text_left, s->text_top + first * s->line_height, s->text_right,
         s->text_top + (last + 1) * s->line_height};
  InvalidateRect(hwnd_of(s), &r, TRUE);
}
const mt_host kHost{host_read, host_width, host_invalidate};

bool wrapped(const mt_state *s) { return (s->flags & MT_F_WRAP) != 0; }

// With a hook installed, measuring and drawing are first put to the window as MTM messages.
// window_proc itself answers -1, so a negative reply tells the measuring helpers to use their own
// way.
bool hook_set() { return mw_globals_get()->menu_hook != nullptr; }

bool mirrored(mt_state *s) {
  if (hook_set()) {
    const LRESULT r = SendMessageA(hwnd_of(s), MTM_MIRRORED, 0, 0);
    if (r >= 0) return r > 0;
  }
  return s->record && s->record->element && pi_element_right_justified(s->record->element);
}

// The text of a line, line-width characters: the buffer's row when visible,
// else from the owner. The result is the line's length for the caret.
int line_length(mt_state *s, int line);
// The output has exactly line-width characters, padded with blanks, while the returned length can
// be shorter. Code that indexes the text must respect that length.
int line_text(mt_state *s, int line, std::string &out) {
  const int width = std::max(0, static_cast<int>(s->line_width));
  const int row = line - s->first_line;
  if (row >= 0 && row < s->visible_lines && mt_row(s, row)) {
    out.assign(mt_row(s, row), width);
  } else {
    out.assign(width, ' ');
    if (wrapped(s)) mt_copy_line(s, line, out.data(), width);
    else if (s->get_line && line >= 0 && line <= s->last_line) s->get_line(s->record, line, out.data(), width);
  }
  return std::min(line_length(s, line), width);
}

// Characters a line holds for the caret: the last wrapped line up to its
// end; other wrapped lines before their last character.
int line_length(mt_state *s, int line) {
  if (!wrapped(s)) return s->line_width;
  if (line < 0 || line > s->last_line) return 0;
  const int n = mt_line_start(s, line + 1) - mt_line_start(s, line);
  if (line == s->last_line) return n;
  int one = 1;
  const char *t = host_read(s, mt_line_start(s, line + 1) - 1, &one);
  // Only a closing new-line is taken off. A line broken at blanks keeps its full length, and the
  // last line returned above keeps even its new-line.
  return one == 1 && t[0] == '\n' ? n - 1 : n;
}

int width_of(mt_state *s, const char *text, int count) { return count <= 0 ? 0 : wc_text_width(s, g_dc, text, count); }

// Window x of a column of a line.
int column_x(mt_state *s, int line, int column) {
  std::string t;
  line_text(s, line, t);
  column = std::clamp(column, 0, static_cast<int>(t.size()));
  if (hook_set()) {
    struct {
      const char *text;
      int count;
    } q{t.data(), column};
    // SendMessage returns only after the receiver is done, so a structure on the stack may be
    // passed. Its field order is part of the message.
    const LRESULT r = SendMessageA(hwnd_of(s), MTM_COLUMNX, reinterpret_cast<WPARAM>(g_dc), reinterpret_cast<LPARAM>(&q));
    if (r >= 0) return static_cast<int>(r);
  }
  const int w = width_of(s, t.data(), column);
  // A mirrored line ends at the right edge, so its start lies a full text width to the left of it.
  // The other case, with the edge at 2, an offset of 10 and a width of 30, gives 22.
  if (mirrored(s)) return s->text_right + s->offset - width_of(s, t.data(), static_cast<int>(t.size())) + w;
  return s->text_left - s->offset + w;
}

// Column of a line nearest to window x.
int column_at(mt_state *s, int line, int x) {
  std::string t;
  line_text(s, line, t);
  if (hook_set()) {
    struct {
      const char *text;
      int x;
    } q{t.data(), x};
    const LRESULT r = SendMessageA(hwnd_of(s), MTM_HITCOLUMN, reinterpret_cast<WPARAM>(g_dc), reinterpret_cast<LPARAM>(&q));
    if (r >= 0) return static_cast<int>(r);
  }
  // column_x solved for the width: x = 22 with the edge at 2 and an offset of 10 gives 30, which
  // is then matched to a count of characters. The two functions must change together.
  int d = x - s->text_left + s->offset;
  if (mirrored(s)) d = x + width_of(s, t.data(), static_cast<int>(t.size())) - s->text_right - s->offset;
  return mt_chars_nearest(s, t.data(), static_cast<int>(t.size()), d);
}

// Reports as a standard edit control does: the control's id in the low word, the code in the high
// word, the window as the other parameter.
void notify_parent(mt_state *s, int code) {
  HWND w = hwnd_of(s);
  HWND parent = GetParent(w);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

void set_bar(mt_state *s, int bar, int mode, int maximum, int page) {
  HWND w = hwnd_of(s);
  // Mode 0 means no bar. Mode 2 greys the bar when the range is smaller than a page; another mode
  // leaves it enabled.
  if (mode == 0) return;
  if (mode == 2 && maximum < page) {
    EnableScrollBar(w, bar, ESB_DISABLE_BOTH);
    return;
  }
  EnableScrollBar(w, bar, ESB_ENABLE_BOTH);
  SCROLLINFO si{sizeof si, SIF_DISABLENOSCROLL | SIF_PAGE | SIF_RANGE, 0, maximum, static_cast<UINT>(page), 0, 0};
  SetScrollInfo(w, bar, &si, TRUE);
}

int hmode(const mt_state *s) { return (s->flags >> MT_F_HSCROLL_SHIFT) & 3; }
int vmode(const mt_state *s) { return (s->flags >> MT_F_VSCROLL_SHIFT) & 3; }

void setup_vbar(mt_state *s) {
  // The ratio comes first because range and page are divided by it. A last line of 99,999 gives a
  // ratio of 2 and a range up to 49,999.
  s->ratio = mt_scroll_ratio(s->last_line);
  set_bar(s, SB_VERT, vmode(s), s->last_line / s->ratio, std::max(1, s->visible_lines / s->ratio));
}
void setup_hbar(mt_state *s) {
  // The range is the full line width in the widest character, the page is the width of the text
  // area.
  set_bar(s, SB_HORZ, hmode(s), s->line_width * s->max_char_width, s->text_right - s->text_left);
}

void move_vbar(mt_state *s) {
  if (!vmode(s)) return;
  const int pos = s->first_line / std::max(1, s->ratio);
  // Nothing is done while the thumb stays put. The range is renewed first, because SetScrollPos
  // cannot go beyond the range in force.
  if (GetScrollPos(hwnd_of(s), SB_VERT) != pos) {
    setup_vbar(s);
    SetScrollPos(hwnd_of(s), SB_VERT, pos, TRUE);
  }
}

// Takes rows relative to the view and cuts them to it, so callers may pass a start below 0 or an
// end past the last row.
void fill_rows(mt_state *s, int from, int to) {
  for (int row = std::max(0, from); row <= to && row < s->visible_lines; ++row) mt_fill_row(s, row);
}

}  // namespace

extern "C" {

mt_text_reader_fn mt_text_reader = nullptr;

int mt_border_width(void) { return kBorder; }

// Width in pixels, with the hook asked first. Tabs are widened only in a wrapped control;
// otherwise the tab width passed is 0.
int wc_text_width(mt_state *s, void *dc, const char *text, int count) {
  if (count <= 0) return 0;
  if (hook_set()) {
    struct {
      const char *text;
      int count;
    } q{text, count};
    const LRESULT r = SendMessageA(hwnd_of(s), MTM_TEXTWIDTH, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&q));
    if (r >= 0) return static_cast<int>(r);
  }
  int size[2] = {0, 0};
  mw_text_extent_tabs(dc, text, count, size, wrapped(s) ? s->tab_width : 0);
  return size[0];
}

void mt_commit_position(mt_state *s) {
  if (s->pending_first != s->first_line) {
    // Set before the parent is told, so a parent that asks for the first visible line in its
    // handler gets the new one.
    s->first_line = s->pending_first;
    notify_parent(s, EN_VSCROLL);
    move_vbar(s);
  }
  if (s->pending_offset != s->offset) {
    s->offset = s->pending_offset;
    notify_parent(s, EN_HSCROLL);
    // In a mirrored control the bar runs the other way, so the position is negated; hscroll
    // negates the thumb in the same way.
    if (hmode(s)) SetScrollPos(hwnd_of(s), SB_HORZ, mirrored(s) ? -s->offset : s->offset, TRUE);
  }
}

// Brings buffer and window to the pending position. It has to run before the commit, since the
// difference between pending and current values is what it works from.
void mt_apply_scroll(mt_state *s) {
  HWND w = hwnd_of(s);
  const int d = s->pending_first - s->first_line;
  if (d != 0) {
    const int width = s->line_width;
    if (std::abs(d) < s->visible_lines && !s->buffer.empty()) {
      // Keep the rows that stay in view and fetch only the new ones.
      const int kept = s->visible_lines - std::abs(d);
      char *base = s->buffer.data();
      if (d > 0) std::memmove(base, base + d * width, static_cast<size_t>(kept) * width);
      else std::memmove(base - d * width, base, static_cast<size_t>(kept) * width);
      RECT text{s->text_left, s->text_top, s->text_right, s->text_bottom};
      // Moves the pixels already on screen and invalidates the strip that becomes free, so only
      // that strip is painted.
      ScrollWindow(w, 0, -d * s->line_height, &text, &text);
      // mt_fill_row reads first_line, so the new value is set for the fetch only. The old one is
      // put back because mt_commit_position notices a scroll by the difference.
      const int saved = s->first_line;
      s->first_line = s->pending_first;
      if (d > 0) fill_rows(s, kept, s->visible_lines - 1);
      else fill_rows(s, 0, -d - 1);
      s->first_line = saved;
    } else {
      const int saved = s->first_line;
      s->first_line = s->pending_first;
      fill_rows(s, 0, s->visible_lines - 1);
      s->first_line = saved;
      // A jump of a full page or more keeps no row, so the buffer is filled and the window painted
      // afresh.
      InvalidateRect(w, nullptr, TRUE);
    }
  }
  // A sideways shift leaves the buffer as it is, since rows hold whole lines; only the picture
  // changes.
  if (s->pending_offset != s->offset) InvalidateRect(w, nullptr, TRUE);
  mt_commit_position(s);
}

}  // extern "C"

namespace {

void scroll_to(mt_state *s, int first) {
  first = std::clamp(first, 0, mt_max_first_line(s));
  if (first == s->first_line) return;
  s->pending_first = first;
  mt_apply_scroll(s);
}

void line_scroll(mt_state *s, int lines) {
  // While the mouse is selecting, the view follows the pointer through hit_test, and other
  // requests to scroll are dropped.
  if (GetCapture() == hwnd_of(s)) return;
  s->pending_first = std::clamp(s->first_line + lines, 0, mt_max_first_line(s));
  mt_apply_scroll(s);
}

// Invalidates the selection's lines: the exact form for selection changes,
// the inexact (to the line's end) after a replacement.
void repaint_range(mt_state *s, bool exact) {
  mt_range r;
  const int n = mt_normalise(s, &r, 1);
  // An empty selection has nothing to repaint after a move. After a replacement it still marks
  // where the text changed, and the rest of that line has to be painted.
  if (n < 0 || (n == 0 && exact)) return;
  DcScope dc(s);
  // Half the widest character is added on both sides, so parts of letters reaching over their cell
  // are repainted as well.
  const int half = (s->max_char_width + 1) / 2;
  const bool mirror = mirrored(s);
  for (int row = r.start_line; row <= r.end_line; ++row) {
    const int line = s->first_line + row;
    if (line > s->last_line) break;
    const int length = line_length(s, line);
    int first = row == r.start_line ? r.start_column : 0;
    int last = row == r.end_line ? r.end_column : length;
    // After a replacement the text behind the change has moved, so the stretch runs to the line's
    // end. In a mirrored line the text is pushed from the right edge, so the part before it moves
    // instead.
    if (!exact) {
      if (mirror) first = 0;
      else last = length;
    }
    RECT rect{s->text_left, s->text_top + row * s->line_height, s->text_right, s->text_top + (row + 1) * s->line_height};
    // A fully covered line takes the whole width of the text area and needs no measuring.
    if (!(first == 0 && last >= length)) {
      if (hook_set()) {
        std::string t;
        line_text(s, line, t);
        struct {
          const char *text;
          int line, start, end, exact;
        } q{t.data(), line, first, last, exact};
        SendMessageA(hwnd_of(s), MTM_INVALRANGE, reinterpret_cast<WPARAM>(dc.dc), reinterpret_cast<LPARAM>(&q));
        continue;
      }
      // The two ends may come in either order, hence the smaller and the larger are picked. The
      // result is also cut to the text area.
      const int x1 = column_x(s, line, first), x2 = column_x(s, line, last);
      rect.left = std::max<int>(rect.left, std::min(x1, x2) - half);
      rect.right = std::min<int>(rect.right, std::max(x1, x2) + half);
    }
    InvalidateRect(hwnd_of(s), &rect, TRUE);
  }
}

// The parameters depend on the mode: wrapped, wp is a text offset and lp is unused; otherwise wp
// is the column and lp the line. An offset out of range means the end of the text, a line out of
// range the end of the last line.
void set_position(mt_state *s, WPARAM wp, LPARAM lp, int32_t *line, int32_t *column) {
  if (wrapped(s)) {
    int offset = static_cast<int>(wp);
    const int end = mt_text_end(s);
    if (offset < 0 || offset > end) offset = end;
    mt_offset_to_position(s, offset, line, column);
    return;
  }
  const int l = static_cast<int>(lp);
  if (l < 0 || l > s->last_line) {
    *line = s->last_line;
    *column = s->line_width;
    return;
  }
  *line = l;
  *column = std::clamp(static_cast<int>(wp), 0, static_cast<int>(s->line_width));
}

}  // namespace

extern "C" {

// Scrolls so the caret can be seen, works out its window position and moves the system caret if
// this window owns it. Called after the caret's line or column has changed.
void mt_show_caret(mt_state *s) {
  if (s->visible_lines <= 0) return;
  HWND w = hwnd_of(s);
  const int last_visible = s->first_line + s->visible_lines - 1;
  int first = s->first_line;
  if (s->caret_line < s->first_line) first = s->caret_line;
  else if (s->caret_line > last_visible) first = s->caret_line - (s->visible_lines - 1);
  // The present first line counts as allowed even beyond the usual maximum, so a view that already
  // stands there is not pulled back.
  first = std::clamp(first, 0, std::max(mt_max_first_line(s), s->first_line));
  // Set when a scroll-bar action ends. The next call then leaves the view where the user put it,
  // even if the caret is outside, and the flag is used up.
  const bool drag_ended = (s->flags & MT_F_DRAG_ENDED) != 0;
  if (drag_ended) {
    s->flags &= ~MT_F_DRAG_ENDED;
  } else if (first != s->first_line) {
    s->pending_first = first;
    mt_apply_scroll(s);
    if (!wrapped(s) && s->record && s->record->element && s->record->element->field)
      pi_queue_scroll_field(static_cast<scr_record *>(s->record->element->field->screen), s->record->element->number,
                            s->first_line + 1, -1);
  }
  DcScope dc(s);
  if (!dc.dc) return;
  int x = column_x(s, s->caret_line, s->caret_column);
  int cw = 0;
  if (!wrapped(s) && s->caret_column > 0 && s->caret_column < line_length(s, s->caret_line)) {
    std::string t;
    line_text(s, s->caret_line, t);
    // Width of the character at the caret, so the view moves far enough to show that character
    // too.
    cw = width_of(s, t.data() + s->caret_column, 1);
  }
  if (!drag_ended) {
    int d = 0;
    // With a left edge of 2, a character width of 8 and x = 5 the shift is -5. On the other side,
    // x = 210 with an edge of 200 gives 18.
    if (x < s->text_left + cw) d = -(s->text_left + cw - x);
    else if (x > s->text_right - cw) d = x - s->text_right + cw;
    if (mirrored(s)) d = -d;
    // The offset does not go below 0: a shift of -18 from an offset of 10 becomes -10.
    if (s->offset + d < 0) d = -s->offset;
    if (d != 0) {
      // The position was measured before the scroll, so it is corrected by the same shift. A
      // wrapped control does not scroll sideways; there the correction only moves the caret.
      x += mirrored(s) ? d : -d;
      if (!wrapped(s)) {
        s->pending_offset = s->offset + d;
        mt_apply_scroll(s);
      }
    }
  }
  s->caret_x = x;
  s->caret_y = (s->caret_line - s->first_line) * s->line_height + s->text_top;
  // The position is stored in any case, and WM_SETFOCUS uses it when the window gets the caret
  // later.
  if (s->flags & MT_F_CARET_OWNED) {
    SetCaretPos(s->caret_x, s->caret_y);
    // ShowCaret counts its calls, so it is sent once for the one hidden state and the flag is
    // cleared.
    if (s->flags & MT_F_CARET_HIDDEN) {
      s->flags &= ~MT_F_CARET_HIDDEN;
      ShowCaret(w);
    }
  }
}

// Updates the view after the selection's text was replaced; the text itself must already be
// changed at its owner. Null counts as an empty text, which is a deletion. Afterwards the
// selection is empty and both ends stand where the replaced text began.
void mt_replace_selection(mt_state *s, const char *text) {
  if (!text) text = "";
  const int inserted = static_cast<int>(std::strlen(text));
  mt_range r;
  mt_normalise(s, &r, 0);
  const int sl = r.start_line + s->first_line, sc = r.start_column;
  const int el = r.end_line + s->first_line, ec = r.end_column;
  // Stored in order, because mt_wrap_from takes the anchor as the start of the replaced range and
  // the caret as its end.
  s->anchor_line = sl;
  s->anchor_column = sc;
  s->caret_line = el;
  s->caret_column = ec;
  if (wrapped(s)) {
    DcScope dc(s);
    mt_wrap_after_edit(s, inserted);
  } else if (el >= s->first_line && sl < s->first_line + s->visible_lines && !s->buffer.empty()) {
    // Edit the visible rows in place; the owner has the new text already.
    const int lw = std::max(1, s->line_width);
    const int room = s->visible_lines * lw;
    const int base = s->first_line * lw;
    const int a = sl * lw + sc, b = el * lw + ec;
    // If the selection starts above the view, the first characters of the new text belong to lines
    // not shown and are skipped.
    int skip = std::max(0, base - a);
    const int start = std::max(0, a - base);
    const int end = std::clamp(b - base, start, room);
    std::string rows(s->buffer.data(), room);
    const std::string put = skip < inserted ? std::string(text + skip, inserted - skip) : std::string();
    std::string fresh = rows.substr(0, start) + put + rows.substr(end);
    const int shorter = static_cast<int>(rows.size()) - static_cast<int>(fresh.size());
    // Brings the spliced text back to the size of the view: what was pushed past the bottom is
    // dropped, and missing characters become blanks until they are fetched.
    fresh.resize(room, ' ');
    std::memcpy(s->buffer.data(), fresh.data(), room);
    // The length change counts in whole lines: at width 20, 45 more characters add two.
    s->last_line = std::max(0, s->last_line + (inserted - (b - a)) / lw);
    if (!(GetWindowLongA(hwnd_of(s), GWL_STYLE) & MT_STYLE_MULTILINE)) s->last_line = 0;
    // Text that moved up leaves the bottom rows short, and they are fetched from the owner: 25
    // missing characters at width 20 are two rows.
    if (shorter > 0) fill_rows(s, s->visible_lines - (shorter + lw - 1) / lw, s->visible_lines - 1);
    if (inserted != b - a && sl != el) {
      const int from = el - s->first_line + 1;
      RECT rect{s->text_left, s->text_top + from * s->line_height, s->text_right, s->text_bottom};
      InvalidateRect(hwnd_of(s), &rect, TRUE);
    }
  }
  // Must run while anchor and caret still span the replaced range; once they are joined below, the
  // other lines would be left out.
  repaint_range(s, false);
  s->caret_line = s->anchor_line;
  s->caret_column = s->anchor_column;
  setup_vbar(s);
  move_vbar(s);
  if (wrapped(s)) mt_show_caret(s);
}

}  // extern "C"

namespace {

// Derives the measures from window size and font, then resets view, caret and selection and fills
// the rows. Since it loses the selection and scroll position, callers run it only when something
// relevant has changed.
void layout(mt_state *s) {
  HWND w = hwnd_of(s);
  RECT c;
  GetClientRect(w, &c);
  // A window without width keeps its old layout, or an empty buffer if it had none; WM_SIZE tries
  // again for an empty buffer.
  if (c.right - c.left <= 0) return;
  const bool cell = (s->flags & MT_F_CELL_EDITOR) != 0;
  const int inset = cell ? 0 : 2;
  s->text_left = c.left + inset;
  s->text_top = c.top + inset;
  s->text_right = c.right - inset;
  s->text_bottom = c.bottom - inset;
  if (cell && s->record && s->record->element && pi_element_right_justified(s->record->element)) s->text_right -= 2;
  {
    DcScope dc(s);
    TEXTMETRICA tm{};
    if (dc.dc) GetTextMetricsA(dc.dc, &tm);
    // The 1 also covers a missing device context, where the metrics are zero; the height is a
    // divisor below and in hit_test.
    s->line_height = std::max<int>(1, tm.tmHeight);
    s->max_char_width = tm.tmMaxCharWidth;
    if (wrapped(s)) {
      const int tabs = std::max(0, sm_option(71, RT_OPTION_QUERY));
      SIZE blank{}, ell{};
      if (dc.dc) {
        GetTextExtentPoint32A(dc.dc, " ", 1, &blank);
        GetTextExtentPoint32A(dc.dc, "l", 1, &ell);
      }
      s->tab_width = tabs * std::max<int>(0, blank.cx - tm.tmOverhang);
      // Buffer columns are estimated with the narrow letter l, so a line of narrow text has room:
      // 300 pixels at 3 per letter and 8 tab places give 108. The real breaks come from measuring.
      s->line_width = (s->text_right - s->text_left) / std::max<int>(1, ell.cx - tm.tmOverhang) + tabs;
    }
  }
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  s->visible_lines = 1;
  if (style & MT_STYLE_MULTILINE) s->visible_lines = std::max(1, (s->text_bottom - s->text_top) / s->line_height);
  // Cut to whole rows, so no part of a further line shows at the bottom.
  s->text_bottom = s->text_top + s->visible_lines * s->line_height;
  // One row more than visible and one byte more; mt_row refuses a row that has no byte behind it.
  s->buffer.assign(static_cast<size_t>(s->visible_lines + 1) * std::max(0, s->line_width) + 1, '\0');
  s->first_line = s->pending_first = 0;
  s->caret_x = s->caret_y = 0;
  s->offset = s->pending_offset = 0;
  s->anchor_line = s->anchor_column = s->caret_line = s->caret_column = 0;
  setup_hbar(s);
  if (wrapped(s)) {
    // Wrapping needs the measures and the buffer set above, and a device context to measure with.
    // The scroll bar follows after it because the wrap changes last_line.
    DcScope dc(s);
    mt_wrap_all(s);
  } else {
    // Posted rather than sent, so the caret is placed only after this layout is complete.
    PostMessageA(w, MTM_SHOWCARET, 0, 0);
    fill_rows(s, 0, s->visible_lines - 1);
  }
  setup_vbar(s);
  line_scroll(s, 0);
}

// What paint needs beyond the device context; it goes through the drawing helper as an untyped
// pointer and lives on the caller's stack.
struct PaintData {
  mt_state *s;
  HWND w;
};

void draw_row(mt_state *s, HDC dc, int row, bool mirror) {
  const char *t = mt_row(s, row);
  if (!t) return;
  const int y = s->text_top + row * s->line_height;
  // In a mirrored control x is the right end of the text, which fits the TA_RIGHT alignment set by
  // paint.
  const int x = mirror ? s->text_right + s->offset : s->text_left - s->offset;
  if (hook_set()) {
    struct {
      int x, y;
      const char *text;
      int start, end, origin;
    } q{x, y, t, 0, s->line_width, x};
    SendMessageA(hwnd_of(s), MTM_DRAWTEXT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&q));
    return;
  }
  if (wrapped(s)) {
    // With a single tab stop the tabs repeat at that distance from x. It is held at 1 or more,
    // since a tab width of 0 is possible.
    INT stop = std::max(1, static_cast<int>(s->tab_width));
    TabbedTextOutA(dc, x, y, t, s->line_width, 1, &stop, x);
  } else {
    TextOutA(dc, x, y, t, s->line_width);
  }
}

void paint(HDC dc, const RECT *clip, void *data) {
  auto *p = static_cast<PaintData *>(data);
  mt_state *s = p->s;
  HWND parent = GetParent(p->w);
  // A grid's cell editor takes the colours of the grid's current cell.
  uint32_t text = 0, fill = 0;
  void *brush = nullptr;
  int created = 0;
  // The editor's colours have precedence over the parent's. A brush made for this call belongs to
  // the caller and is deleted at once, as only the colours are used here.
  if (wc_grid_editor_look(p->w, &text, &fill, &brush, &created)) {
    SetTextColor(dc, text);
    SetBkColor(dc, fill);
    if (created) DeleteObject(static_cast<HGDIOBJ>(brush));
  } else if (parent) {
    // The parent sets text and background colour in the device context while answering; the brush
    // it returns is used when erasing, not here.
    SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(p->w));
  }
  SetBkMode(dc, OPAQUE);
  HGDIOBJ old = s->font ? SelectObject(dc, static_cast<HFONT>(s->font)) : nullptr;
  const HDC saved = g_dc;
  // Measuring must use the context being drawn on, or the highlight could miss the letters, for
  // instance with WM_PRINTCLIENT.
  g_dc = dc;
  const bool mirror = mirrored(s);
  SetTextAlign(dc, mirror ? TA_RIGHT : TA_LEFT);
  const int save = SaveDC(dc);
  IntersectClipRect(dc, s->text_left, s->text_top, s->text_right, s->text_bottom);
  for (int row = 0; row < s->visible_lines; ++row) {
    RECT line{s->text_left, s->text_top + row * s->line_height, s->text_right, s->text_top + (row + 1) * s->line_height};
    RECT hit;
    // Rows outside the clip are skipped; without a clip the whole view is drawn.
    if (clip && !IntersectRect(&hit, &line, clip)) continue;
    draw_row(s, dc, row, mirror);
  }
  mt_range r;
  // The selection is a second pass over rows already drawn. Each of its rows is drawn again in
  // full with highlight colours but clipped to the selected stretch, so the letters keep their
  // exact places.
  if (mt_normalise(s, &r, 1) == 1 && s->first_line + r.start_line <= s->last_line) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    for (int row = r.start_line; row <= r.end_line; ++row) {
      const int line = s->first_line + row;
      const int first = row == r.start_line ? r.start_column : 0;
      const int last = row == r.end_line ? r.end_column : line_length(s, line);
      // A selection ending at column 0 of its last row has nothing to mark there.
      if (last <= first && row == r.end_line && row != r.start_line) continue;
      const int x1 = column_x(s, line, first), x2 = column_x(s, line, last);
      // Clipping can only be narrowed, so it is saved and restored for each row; else the next row
      // would be cut to the overlap with this one.
      const int inner = SaveDC(dc);
      IntersectClipRect(dc, std::min(x1, x2), s->text_top + row * s->line_height, std::max(x1, x2),
                        s->text_top + (row + 1) * s->line_height);
      draw_row(s, dc, row, mirror);
      RestoreDC(dc, inner);
    }
  }
  // Takes back the clip and the highlight colours in one step.
  RestoreDC(dc, save);
  g_dc = saved;
  if (old) SelectObject(dc, old);
}

void set_text(mt_state *s, const char *text) {
  // A wrapped control takes its text through the reader and the line table, so a text set here
  // would not last.
  if (wrapped(s) || s->buffer.empty()) return;
  const int lw = std::max(1, s->line_width);
  const int room = lw * s->visible_lines;
  // Only what fits in the visible rows is taken; at width 20, 45 characters give a last line of 2.
  const int n = std::min(room, text ? static_cast<int>(std::strlen(text)) : 0);
  std::memset(s->buffer.data(), ' ', room);
  if (n > 0) std::memcpy(s->buffer.data(), text, n);
  s->caret_line = s->anchor_line;
  s->caret_column = s->anchor_column;
  s->last_line = (GetWindowLongA(hwnd_of(s), GWL_STYLE) & MT_STYLE_MULTILINE) ? n / lw : 0;
  setup_vbar(s);
  setup_hbar(s);
  s->pending_first = 0;
  s->pending_offset = 0;
  // Committed directly, because mt_apply_scroll would fetch rows from the owner over the text just
  // copied.
  mt_commit_position(s);
  InvalidateRect(hwnd_of(s), nullptr, TRUE);
}

// The room includes the terminator, and so does the result. Lines follow one another with nothing
// in between; -1 means no buffer.
LRESULT get_text(mt_state *s, int room, char *out) {
  if (room <= 0 || !out) return -1;
  int left = room - 1, at = 0;
  std::string t;
  for (int line = 0; line <= s->last_line && left > 0; ++line) {
    int n;
    if (wrapped(s)) {
      t.assign(std::max(0, s->line_width), ' ');
      n = mt_copy_line(s, line, t.data(), s->line_width);
    } else {
      n = line_text(s, line, t);
      const int row = line - s->first_line;
      // A line outside the view is fetched again for the length its owner reports; line_text alone
      // gives the full width.
      if (!(row >= 0 && row < s->visible_lines) && s->get_line) {
        t.assign(s->line_width, ' ');
        n = s->get_line(s->record, line, t.data(), s->line_width);
      }
    }
    n = std::min(n, left);
    std::memcpy(out + at, t.data(), n);
    at += n;
    left -= n;
  }
  out[at] = '\0';
  return at + 1;
}

// n is the first line concerned and k the number of lines added, negative for removed. In a
// wrapped control last_line is left alone, since the wrap has set it already.
void lines_changed(mt_state *s, int n, int k) {
  const int top = s->first_line, bottom = s->first_line + s->visible_lines - 1;
  if (n >= top && n <= bottom) {
    if (!wrapped(s)) s->last_line += k;
    fill_rows(s, n - top, s->visible_lines - 1);
    RECT r{s->text_left, s->text_top + (n - top) * s->line_height, s->text_right, s->text_bottom};
    InvalidateRect(hwnd_of(s), &r, TRUE);
  } else if (n < top) {
    if (!wrapped(s)) s->last_line += k;
    if (k > 0 || n - k - 1 < top) {
      // The rows show the same lines under new numbers.
      s->pending_first = std::max(0, top + k);
      mt_commit_position(s);
    } else {
      // The removal reaches into the view, so the rows now show other lines and are fetched again.
      fill_rows(s, 0, s->visible_lines - 1);
      InvalidateRect(hwnd_of(s), nullptr, TRUE);
    }
  } else if (!wrapped(s)) {
    s->last_line += k;
  }
  if (s->last_line < 0) s->last_line = 0;
  setup_vbar(s);
  if (k != 0) move_vbar(s);
}

// Mouse hit test: line and column under the point; 1 while the view still
// has to scroll toward it, 0 when not, -1 when nothing can be hit (no
// device context: the outputs are left alone).
int hit_test(mt_state *s, int x, int y, int32_t *line, int32_t *column) {
  DcScope dc(s);
  if (!dc.dc) return -1;
  bool more = false;
  int row;
  if (y < s->text_top) {
    if (s->first_line > 0) {
      // Only noted here and carried out after line and column are worked out, which still refer to
      // the rows on screen. Each call scrolls one line at most.
      s->pending_first = s->first_line - 1;
      more = true;
    }
    row = 0;
  } else if (y >= s->text_bottom) {
    row = s->visible_lines - 1;
    if (s->first_line + s->visible_lines <= s->last_line) {
      s->pending_first = s->first_line + 1;
      more = true;
    }
  } else {
    row = (y - s->text_top) / s->line_height;
  }
  // A point below the last line counts as being on that line.
  int l = std::min<int>(s->first_line + row, s->last_line);
  int side = 0;
  if (!wrapped(s)) {
    if (x < s->text_left) side = -1;
    if (x > s->text_right) side = 1;
    // Outside the sides the point is drawn to the edge, and the column found there is moved one
    // further. The caret then leaves the view by one character, and mt_show_caret scrolls after
    // it.
    x = std::clamp<int>(x, s->text_left, s->text_right);
  }
  int c = column_at(s, l, x);
  const int length = line_length(s, l);
  if (side < 0 && c > 0 && s->offset > 0) {
    --c;
    more = true;
  } else if (side > 0 && c < length - 1) {
    ++c;
    more = true;
  }
  c = std::min(c, length);
  if (s->pending_first != s->first_line) mt_apply_scroll(s);
  *line = l;
  *column = c;
  return more ? 1 : 0;
}

// Lets the owner of an unwrapped text move a hit to a place it accepts. True tells the caller that
// the point was not a valid place itself.
bool adjust(mt_state *s, int32_t *line, int32_t *column) {
  if (wrapped(s) || !s->adjust) return false;
  int l = *line, c = *column;
  s->adjust(s->record, &l, &c);
  const bool moved = l != *line || c != *column;
  *line = l;
  *column = c;
  return moved;
}

void mouse(mt_state *s, UINT m, WPARAM keys, LPARAM lp) {
  HWND w = hwnd_of(s);
  // Coordinates are signed: with the capture held, the pointer can be left of or above the window.
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  if (m == WM_LBUTTONDOWN) {
    // Presses with Shift or Ctrl start no selection here, and without the capture the later moves
    // are ignored too.
    if (keys & (MK_SHIFT | MK_CONTROL)) return;
    SetCapture(w);
  } else if (m == WM_LBUTTONDBLCLK) {
    if (keys & (MK_SHIFT | MK_CONTROL)) return;
  } else if (GetCapture() != w) {
    return;
  }
  if (m == WM_LBUTTONUP) ReleaseCapture();
  // A press may come before the focus; the other messages act only when the window has the caret.
  if (m != WM_LBUTTONDOWN && !(s->flags & MT_F_CARET_OWNED)) return;
  int32_t line = 0, column = 0;
  const int hit = hit_test(s, x, y, &line, &column);
  if (hit < 0) return;
  const bool more = hit > 0;
  const bool moved = adjust(s, &line, &column);
  // A double click on a place that had to be moved is treated as a plain press, as there is no
  // word under it.
  if (m == WM_LBUTTONDOWN || (m == WM_LBUTTONDBLCLK && moved)) {
    // The old selection is invalidated before anchor and caret change, because its lines cannot be
    // found afterwards.
    repaint_range(s, true);
    s->anchor_line = s->caret_line = line;
    s->anchor_column = s->caret_column = column;
  } else if (m == WM_LBUTTONDBLCLK) {
    std::string t;
    const int length = std::min(line_length(s, line), static_cast<int>(line_text(s, line, t)));
    // Both ends start at the column and move apart until a blank or tab: in "ab cde f" column 4
    // gives 3 and 6. If the column is itself on a blank, the right end stays there.
    int a = std::min<int>(column, length), b = a;
    while (a > 0 && t[a - 1] != ' ' && t[a - 1] != '\t') --a;
    while (b < length && t[b] != ' ' && t[b] != '\t' && t[b] != '\n') ++b;
    repaint_range(s, true);
    s->anchor_line = s->caret_line = line;
    s->anchor_column = a;
    s->caret_column = b;
    repaint_range(s, true);
  } else if (line != s->caret_line || column != s->caret_column) {
    // The stretch is marked before and after the caret moves, so both growing and shrinking
    // selections are painted.
    repaint_range(s, true);
    s->caret_line = line;
    s->caret_column = column;
    repaint_range(s, true);
  }
  UpdateWindow(w);
  mt_show_caret(s);
  MSG queued;
  // While more text lies beyond the edge, the same move is posted again and the view keeps
  // scrolling with the mouse at rest. A waiting mouse message comes first and ends the repetition.
  if (m == WM_MOUSEMOVE && more && !PeekMessageA(&queued, w, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE))
    PostMessageA(w, WM_MOUSEMOVE, keys, lp);
}

void vscroll(mt_state *s, int code, int thumb) {
  if (code >= SB_ENDSCROLL) {
    // The flag tells the next mt_show_caret not to pull the view back to the caret.
    s->flags |= MT_F_DRAG_ENDED;
    return;
  }
  const int last = mt_max_first_line(s);
  int first = s->first_line;
  switch (code) {
    case SB_LINEUP: first -= 1; break;
    case SB_LINEDOWN: first += 1; break;
    // One line of the old page stays visible: with ten rows a page moves nine.
    case SB_PAGEUP: first -= s->visible_lines - 1; break;
    case SB_PAGEDOWN: first += s->visible_lines - 1; break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = last; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: first = thumb * std::max(1, static_cast<int>(s->ratio)); break;
    default: break;
  }
  scroll_to(s, first);
}

void hscroll(mt_state *s, int code, int thumb) {
  if (wrapped(s)) return;
  if (code >= SB_ENDSCROLL) {
    s->flags |= MT_F_DRAG_ENDED;
    return;
  }
  const int maximum = std::max(0, s->line_width * s->max_char_width - (s->text_right - s->text_left));
  const bool mirror = mirrored(s);
  // Left and right swap in a mirrored control, whose offset counts from the right edge.
  const int sign = mirror ? -1 : 1;
  int offset = s->offset;
  switch (code) {
    case SB_LINELEFT: offset -= sign * s->max_char_width; break;
    case SB_LINERIGHT: offset += sign * s->max_char_width; break;
    case SB_PAGELEFT: offset -= sign * (s->text_right - s->text_left - s->max_char_width); break;
    case SB_PAGERIGHT: offset += sign * (s->text_right - s->text_left - s->max_char_width); break;
    case SB_LEFT: offset = mirror ? maximum : 0; break;
    case SB_RIGHT: offset = mirror ? 0 : maximum; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: offset = mirror ? -thumb : thumb; break;
    default: break;
  }
  // Limits line, page and thumb moves alike; when nothing changes there is no repaint and no
  // message to the parent.
  offset = std::clamp(offset, 0, maximum);
  if (offset != s->offset) {
    s->pending_offset = offset;
    mt_apply_scroll(s);
  }
}

// Asking the parent also sets the colours in the context. Without a parent or an answer the
// system's window brush is used, which must not be deleted.
HBRUSH parent_brush(HWND w, HDC dc) {
  HWND parent = GetParent(w);
  LRESULT b = parent ? SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)) : 0;
  return b ? reinterpret_cast<HBRUSH>(b) : GetSysColorBrush(COLOR_WINDOW);
}

LRESULT create(HWND w, const CREATESTRUCTA *cs) {
  auto *p = static_cast<const mt_create_params *>(cs->lpCreateParams);
  // Text widgets come with a creation record; without one there is no control.
  if (!p || p->size < static_cast<int32_t>(sizeof(mt_create_params))) return -1;
  auto *s = new (std::nothrow) mt_state{};
  if (!s) return -1;
  s->window = w;
  s->last_line = std::max(0, p->last_line);
  s->get_line = p->get_line;
  s->adjust = p->adjust;
  s->record = p->record;
  s->line_width = std::max(0, p->line_width);
  // Used as a divisor before the first setup_vbar has computed it.
  s->ratio = 1;
  s->host = &kHost;
  const uint32_t f = p->flags;
  s->flags |= ((f >> MT_CREATE_HSCROLL_SHIFT) & 3) << MT_F_HSCROLL_SHIFT;
  s->flags |= ((f >> MT_CREATE_VSCROLL_SHIFT) & 3) << MT_F_VSCROLL_SHIFT;
  if (f & MT_CREATE_3D) s->flags |= MT_F_3D;
  if (f & MT_CREATE_WRAP) s->flags |= MT_F_WRAP;
  if (f & MT_CREATE_CELL_EDITOR) s->flags |= MT_F_CELL_EDITOR;
  // From here on window_proc uses the state; earlier messages went to the default procedure.
  // Measures are still missing and come with WM_SIZE or WM_SETFONT.
  SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
  return 0;
}

LRESULT CALLBACK window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) return create(w, reinterpret_cast<CREATESTRUCTA *>(lp));
  mt_state *s = state_of(w);
  if (!s) return DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_DESTROY:
      // Cleared before the delete, so messages that arrive later find null and take the default
      // path.
      SetWindowLongPtrA(w, 0, 0);
      delete s;
      return 0;
    case WM_SIZE: {
      RECT c;
      GetClientRect(w, &c);
      const int inset = (s->flags & MT_F_CELL_EDITOR) ? 0 : 2;
      // Skips the layout, and with it the loss of caret and scroll position, while the same number
      // of whole rows fits. With rows of 16, up to 15 spare pixels at the bottom change nothing.
      if (s->buffer.empty() || c.left + inset != s->text_left || c.top + inset != s->text_top ||
          c.right - inset != s->text_right || c.bottom - inset < s->text_bottom ||
          c.bottom - inset >= s->text_bottom + s->line_height)
        layout(s);
      return 0;
    }
    case WM_SETFOCUS:
      // The system caret is shared by the windows of the thread, so it is made on gaining the
      // focus and destroyed on losing it.
      if (mw_field_rec *f = s->record ? mw_field_of(s->record) : nullptr)
        mw_caret_create(f->background.brush[0], f->background.desc[0].color, w, 2 * GetSystemMetrics(SM_CXBORDER),
                        s->line_height);
      else
        mw_caret_create(nullptr, 0, w, 2 * GetSystemMetrics(SM_CXBORDER), s->line_height);
      s->flags |= MT_F_CARET_OWNED;
      if (s->caret_x <= 0) {
        // No position is known yet. The caret stays hidden until mt_show_caret has placed it.
        s->flags |= MT_F_CARET_HIDDEN;
      } else {
        SetCaretPos(s->caret_x, s->caret_y);
        if (!(s->flags & MT_F_CARET_HIDDEN)) ShowCaret(w);
      }
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      s->flags &= ~MT_F_CARET_OWNED;
      return 0;
    case WM_SETTEXT:
      set_text(s, reinterpret_cast<const char *>(lp));
      return TRUE;
    case WM_GETTEXT:
      return get_text(s, static_cast<int>(wp), reinterpret_cast<char *>(lp));
    case WM_GETTEXTLENGTH:
      return mt_text_length(s);
    case WM_PAINT: {
      // A scroll that is only pending is carried out first, so the rows painted match the position
      // reported.
      if (s->pending_first != s->first_line || s->pending_offset != s->offset) mt_apply_scroll(s);
      if (!GetUpdateRect(w, nullptr, FALSE)) {
        ValidateRect(w, nullptr);
        return 0;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      PaintData data{s, w};
      mw_paint_per_monitor(dc, &ps.rcPaint, paint, &data);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      PaintData data{s, w};
      // No clip is passed, so the whole view is drawn into the context given.
      paint(reinterpret_cast<HDC>(wp), nullptr, &data);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT c;
      GetClientRect(w, &c);
      HDC dc = reinterpret_cast<HDC>(wp);
      // A grid's cell editor erases with the fill brush of the grid's current cell.
      uint32_t text = 0, fill = 0;
      void *brush = nullptr;
      int created = 0;
      // The brush is used here, so it is deleted only after the fill, and only if it was made for
      // this call.
      if (wc_grid_editor_look(w, &text, &fill, &brush, &created) && brush) {
        FillRect(dc, &c, static_cast<HBRUSH>(brush));
        if (created) DeleteObject(static_cast<HGDIOBJ>(brush));
      } else {
        if (created) DeleteObject(static_cast<HGDIOBJ>(brush));
        FillRect(dc, &c, parent_brush(w, dc));
      }
      return 1;
    }
    case WM_SETCURSOR:
      if (s->record && s->record->element && s->record->element->field &&
          tab_widget_hidden(s->record->element->field))
        return 0;
      break;
    case WM_SETFONT:
      // The same font again keeps caret and scroll position, which a layout would reset.
      if (reinterpret_cast<void *>(wp) != s->font) {
        s->font = reinterpret_cast<void *>(wp);
        layout(s);
      }
      if (lp) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_WINDOWPOSCHANGING:
      // A window that moves under the pointer would turn the rest of the drag into wrong
      // positions, so the selection by mouse ends.
      if (GetCapture() == w) ReleaseCapture();
      break;
    case WM_NCHITTEST:
      mw_hit_window_set(w);
      break;
    case WM_NCRBUTTONDOWN: {
      // Non-client messages carry screen coordinates; the event handler is given client ones.
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ScreenToClient(w, &pt);
      mw_widget_mouse_event(s->record, s->record ? mw_field_of(s->record) : nullptr, w, WM_RBUTTONDOWN, MK_RBUTTON,
                            pt.x, pt.y);
      return 0;
    }
    case EM_GETSEL: {
      mt_range r;
      mt_normalise(s, &r, 0);
      const DWORD a = mt_position_to_offset(s, r.start_line + s->first_line, r.start_column);
      const DWORD b = mt_position_to_offset(s, r.end_line + s->first_line, r.end_column);
      // The two outputs carry the full offsets. The result packs only 16 bits of each, so long
      // texts must use the pointers.
      if (wp) *reinterpret_cast<DWORD *>(wp) = a;
      if (lp) *reinterpret_cast<DWORD *>(lp) = b;
      return MAKELRESULT(a, b);
    }
    case EM_SETSEL: {
      int a = static_cast<int>(wp), b = static_cast<int>(lp);
      // A negative end means the end of the text.
      if (wrapped(s)) {
        if (b < 0) b = mt_text_end(s);
        // The anchor comes first: its message repaints the old selection before changing it, and
        // the caret's message repaints the new one.
        SendMessageA(w, MTM_SETANCHOR, a, 0);
        SendMessageA(w, MTM_SETCARET, b, 0);
      } else {
        const int lw = std::max(1, s->line_width);
        a = std::max(0, a);
        SendMessageA(w, MTM_SETANCHOR, a % lw, a / lw);
        // The column behind the last one on the last line is the end of the text.
        if (b < 0) SendMessageA(w, MTM_SETCARET, lw, s->last_line);
        else SendMessageA(w, MTM_SETCARET, b % lw, b / lw);
      }
      return 0;
    }
    case EM_GETRECT:
      if (lp) *reinterpret_cast<RECT *>(lp) = RECT{s->text_left, s->text_top, s->text_right, s->text_bottom};
      return 0;
    case EM_LINESCROLL:
      line_scroll(s, static_cast<int>(lp));
      return 1;
    case EM_SCROLLCARET:
    case MTM_APPLYSCROLL:
      mt_apply_scroll(s);
      return 0;
    case EM_GETLINECOUNT:
      return s->last_line + 1;
    case EM_LINEINDEX: {
      int line = static_cast<int>(wp);
      // A negative number asks for the line with the caret; a line past the last gives -1.
      if (line < 0) line = s->caret_line;
      if (line > s->last_line) return -1;
      return wrapped(s) ? mt_line_start(s, line) : line * s->line_width;
    }
    case EM_LINELENGTH:
      if (!wrapped(s)) return s->line_width;
      return line_length(s, mt_line_from_offset(s, static_cast<int>(wp)));
    case EM_REPLACESEL:
      mt_replace_selection(s, reinterpret_cast<const char *>(lp));
      return 0;
    case EM_LINEFROMCHAR:
      if (wrapped(s)) return mt_line_from_offset(s, static_cast<int>(wp));
      return static_cast<int>(wp) / std::max(1, static_cast<int>(s->line_width));
    case EM_GETFIRSTVISIBLELINE:
      return s->first_line;
    case WM_VSCROLL:
      // The thumb position is unsigned: with the ratio it reaches 65,535.
      vscroll(s, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_HSCROLL:
      hscroll(s, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_LBUTTONDOWN:
      // A press inside the selection drags its text.
      if (s->record && ole_text_drag(w, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))) == 0) return 0;
      mouse(s, m, wp, lp);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      mouse(s, m, wp, lp);
      return 0;
    case WM_MOUSEWHEEL: {
      // The delta is signed: turning away from the user is positive and moves up.
      const int target = mt_wheel_target(s, static_cast<short>(HIWORD(wp)));
      if (target != s->first_line) {
        s->pending_first = target;
        mt_apply_scroll(s);
      }
      return 0;
    }
    case MTM_SETWIDTH:
      // The width of a wrapped control follows from its window, so only the others accept one.
      if (!wrapped(s) && static_cast<int>(wp) != s->line_width) {
        s->line_width = static_cast<int>(wp);
        layout(s);
      }
      return 0;
    case MTM_SETANCHOR:
      // Shown before the change, as the old selection is no longer known after it. MTM_SETCARET
      // does the reverse.
      repaint_range(s, true);
      set_position(s, wp, lp, &s->anchor_line, &s->anchor_column);
      return 0;
    case MTM_SETCARET:
      set_position(s, wp, lp, &s->caret_line, &s->caret_column);
      repaint_range(s, true);
      return 0;
    case MTM_GETANCHOR:
      if (wrapped(s)) {
        // A wrapped position is one offset and is returned whole; the line output is 0, the form
        // in which MTM_SETANCHOR and MTM_SETCARET take it back.
        if (lp) *reinterpret_cast<int *>(lp) = 0;
        return mt_position_to_offset(s, s->anchor_line, s->anchor_column);
      }
      if (lp) *reinterpret_cast<int *>(lp) = s->anchor_line;
      return s->anchor_column;
    case MTM_GETCARET:
      if (wrapped(s)) {
        if (lp) *reinterpret_cast<int *>(lp) = 0;
        return mt_position_to_offset(s, s->caret_line, s->caret_column);
      }
      if (lp) *reinterpret_cast<int *>(lp) = s->caret_line;
      return s->caret_column;
    case MTM_SHOWCARET:
      mt_show_caret(s);
      return 0;
    case MTM_LINES:
      lines_changed(s, static_cast<int>(wp), static_cast<int>(lp));
      return 0;
    case MTM_VISIBLECOLUMNS: {
      DcScope dc(s);
      const int line = std::clamp(static_cast<int>(wp), static_cast<int>(s->first_line),
                                  static_cast<int>(s->first_line + s->visible_lines - 1));
      const int first = column_at(s, line, s->text_left), last = column_at(s, line, s->text_right);
      // The last column goes into the high half, the first into the low 16 bits.
      return (static_cast<LRESULT>(last) << 16) | first;
    }
    case MTM_HITCOLUMN:
    case MTM_COLUMNX:
    case MTM_TEXTWIDTH:
    case MTM_DRAWTEXT:
    case MTM_INVALRANGE:
    case MTM_MIRRORED:
      // Reached when nobody answered before this procedure; -1 sends the asking helper to its own
      // measuring.
      return -1;
    default:
      break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// The word-wrap state of an element's widget window, or null.
mt_state *wrap_state_of(fld_element *element) {
  if (!element) return nullptr;
  auto *record = static_cast<pi_field_rec *>(pi_field_record(element));
  mw_field_rec *f = record ? mw_field_of(record) : nullptr;
  mt_state *s = f && f->window ? state_of(static_cast<HWND>(f->window)) : nullptr;
  // An unwrapped control counts as no state, so the callers below report -2 for it.
  return s && wrapped(s) ? s : nullptr;
}

}  // namespace

extern "C" {

int mt_register_class(void *instance) {
  WNDCLASSA wc{};
  // Without this style Windows sends no double-click messages, and selecting a word would not
  // work.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = window_proc;
  // Room for the state pointer that create stores at index 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = static_cast<HINSTANCE>(instance);
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = "QuorvexMultitext";
  // A class that is already registered counts as success, so the call can be repeated.
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 0 : -1;
}

mt_state *mt_state_of_window(void *window) { return window ? state_of(static_cast<HWND>(window)) : nullptr; }

// A point above or below the text scrolls the view by one line if it can. -1 is returned without a
// state or a device context, and when the owner would move the place.
int mt_offset_at_point(void *window, int x, int y) {
  mt_state *s = mt_state_of_window(window);
  if (!s) return -1;
  int32_t line = 0, column = 0;
  if (hit_test(s, x, y, &line, &column) < 0) return -1;
  if (adjust(s, &line, &column)) return -1;
  return mt_position_to_offset(s, line, column);
}

int mw_text_line_bounds(void *data, int arg) {
  auto *b = static_cast<pi_text_line_bounds *>(data);
  mt_state *s = b ? wrap_state_of(b->element) : nullptr;
  if (!s) return -2;
  DcScope dc(s);
  // Here arg is the flag that leaves a closing blank or new-line out of the end.
  return mt_line_bounds(s, b->offset, arg, &b->start, &b->end);
}

int mw_text_line_move(void *data, int arg) {
  auto *mv = static_cast<pi_text_line_move *>(data);
  mt_state *s = mv ? wrap_state_of(mv->element) : nullptr;
  if (!s) return -2;
  // mt_line_move measures text to keep the pixel position, so the device context must be set for
  // the whole call.
  DcScope dc(s);
  mv->result = mt_line_move(s, arg, mv->delta, mv->offset);
  return 0;
}

int mw_text_replace(void *data, int arg) {
  auto *q = static_cast<pi_replace_request *>(data);
  mw_field_rec *f = q && q->record ? mw_field_of(q->record) : nullptr;
  if (!f || !f->window) return -2;
  HWND w = static_cast<HWND>(f->window);
  // The start is set before the end, so the caret's message repaints the range that is about to be
  // replaced. The replacement acts on exactly this selection and must come last.
  SendMessageA(w, MTM_SETANCHOR, q->start, 0);
  SendMessageA(w, MTM_SETCARET, q->end, 0);
  SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(q->text ? q->text : ""));
  return 0;
}

}  // extern "C"
