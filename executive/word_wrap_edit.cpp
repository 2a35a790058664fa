// Word-wrapped arrays: typing into the text, its editing keys, deleting a
// range and emptying the text.
#include <algorithm>
#include <cstring>

#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/xml_utf8_data.h"

using namespace fw::exe;

namespace {

int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }
int line_of(const fld_element *e) { return top_of(e->field->scroll) + static_cast<int>(e - e->field->elems); }

int shift_offset(const fld_record *f) {
  const auto *sh = reinterpret_cast<const fld_shift_info *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_SHIFT));
  return sh ? sh->offset : 0;
}
// Layout columns count from the start of the line, so the shifted-out part is added: cursor offset
// 3 in a field shifted by 10 is column 13.
int cursor_col(const fld_element *e) { return e->field->cursor_offset + shift_offset(e->field); }

// The current element when it belongs to a word-wrapped array.
fld_element *current_wrapped(wrap_context **ctx) {
  scr_record *s = exe_current_screen();
  fld_element *e = s ? s->cur_elem : nullptr;
  *ctx = e ? wrap_context_of(e->field) : nullptr;
  // Element and context are returned together or not at all, so callers need to test only the
  // element.
  return *ctx ? e : nullptr;
}

bool has_default(const fld_record *f) {
  return ext_edit_find(const_cast<ext_node **>(&f->ext), ED_NULLFLD) ||
         ext_edit_find(const_cast<ext_node **>(&f->ext), ED_SDATETIME);
}

// DELE (or FERA, to the end of the line) at the cursor.
int delete_at_cursor(wrap_context *ctx, fld_element *e, bool to_line_end) {
  const int off = wrap_cursor_offset(e);
  if (off < 0) return -1;
  // At the end of the text there is nothing to delete, yet the key counts as handled.
  if (off >= wrap_text_length(ctx)) return 1;
  const int line = line_of(e);
  const int start = wrap_line_offset(ctx, line);
  WrapLayout lay;
  wrap_layout(ctx, start, lay);
  const int col = cursor_col(e);
  int span;
  if (to_line_end) {
    // The stored length includes the line end, so erasing to the end of the line takes that too
    // and joins the next line on. For a line that starts at 20 with length 12 and the cursor at
    // 25, the span is 20 + 12 - 25 = 7.
    span = start + ctx->lines[size_t(line - 1)] - off;
  } else {
    // Only a position that starts a character can be deleted; the filler columns behind a tab
    // carry no WRAP_MARK_CHAR and are refused.
    if (col >= lay.width || !(lay.marks[col] & WRAP_MARK_CHAR)) return -1;
    span = lay.counts[col];
  }
  if (span <= 0) return 1;
  wrap_tell_typed(e);
  wrap_notify_text(e, off, off + span, 0);
  const int gone = wrap_text_delete(ctx, span, off);
  if (gone <= 0) return -1;
  wrap_mark_modified(ctx);
  // The line lengths must add up to the text in the store before wrap_reflow runs, because it
  // finds line starts from them and passes the difference on to later lines.
  ctx->lines[size_t(line - 1)] -= gone;
  wrap_reflow(ctx, line);
  wrap_goto_offset(ctx, off, 1);
  if (off == 0 && ctx->lines.size() == 1 && ctx->lines[0] == 0 && has_default(e->field)) edit_clear_to_end(0);
  return 1;
}

void close_store(wrap_context *ctx) {
  wrap_store_request q{ctx->handle, nullptr, 0, 0};
  ctx->driver(WRAP_CLOSE, &q);
  // The null handle lets wrap_reset_text see whether opening a new store worked.
  ctx->handle = nullptr;
}

}  // namespace

extern "C" {

int wrap_type_char(int c, int clear) {
  wrap_context *ctx = nullptr;
  fld_element *e = current_wrapped(&ctx);
  if (!e) return -1;
  int off = wrap_cursor_offset(e);
  if (off < 0) return -1;
  wrap_tell_typed(e);
  fld_record *f = e->field;
  // Clearing happens only in the array's first element. The cursor offset is then worked out
  // again, since the old one belonged to the text just removed.
  if (clear && e == &f->elems[0]) {
    sm_1clear_array(e->number);
    if (ext_edit_find(&f->ext, ED_NULLFLD)) sm_putfield(e->number, "");
    off = wrap_cursor_offset(e);
    if (off < 0) off = 0;
  }
  const int line = line_of(e);
  WrapLayout lay;
  wrap_layout(ctx, wrap_line_offset(ctx, line), lay);
  const int col = std::min(cursor_col(e), lay.width - 1);
  const int mark = lay.marks[col];
  // Overwriting is limited to ordinary characters. On a tab or line end, when typing one, or at
  // the end of the text, the character is inserted even in overwrite mode.
  char ch = static_cast<char>(c), old = ' ';
  bool insert = key_insert_mode() || (mark & (WRAP_MARK_TAB | WRAP_MARK_EOL)) || c == '\t' || c == '\n' ||
                c == '\r' || off >= wrap_text_length(ctx);
  if (!insert) {
    char w[1] = {ch};
    // The replaced character is kept so that it can be written back if the text turns out not to
    // fit.
    if (wrap_text_read(ctx, &old, 1, off) != 1) return -1;
    wrap_store_request q{ctx->handle, w, 1, off};
    if (ctx->driver(WRAP_WRITE, &q) != 0 || q.count != 1) return -1;
  } else if (wrap_text_insert(ctx, &ch, 1, off) != 1) {
    return -1;
  }
  if (insert || !(mark & WRAP_MARK_CHAR)) ctx->lines[size_t(line - 1)] += 1;
  wrap_reflow(ctx, line);
  // Whether the text fits is known only after the reflow, as one character can push a word down
  // and add a line. The change is therefore made first and undone if it needs too many lines.
  if (wrap_lines_in_use(ctx) <= ctx->scroll->max_occurs) {
    // The range is the text replaced: at offset 5 an insert reports 5 to 5, an overwrite 5 to 6,
    // each with one new character.
    wrap_notify_text(e, off, insert ? off : off + 1, 1);
    wrap_goto_offset(ctx, off + 1, 1);
    return 1;
  }
  // The text would need more lines than the array may have.
  if (insert) {
    wrap_text_delete(ctx, 1, off);
  } else {
    wrap_store_request q{ctx->handle, &old, 1, off};
    ctx->driver(WRAP_WRITE, &q);
  }
  // The reflow has already changed the line list, so it is built again from the restored text.
  wrap_rebuild(ctx);
  return -1;
}

int wrap_key(int *key, int protection) {
  wrap_context *ctx = nullptr;
  fld_element *e = current_wrapped(&ctx);
  if (!e || !key) return 0;
  const int k = *key;
  if (k == KEY_BKSP || k == KEY_DELE || k == KEY_FERA) {
    if (protection & EDIT_EPROTECT) return -1;
    // A selection pending from entry is cleared before the key acts, and the flag is dropped so
    // that the next key does not clear again.
    if (input_state().select_pending && edit_select_on_entry(e)) {
      edit_clear_to_end(1);
      input_state().select_pending = false;
    }
  }
  if (pi_notify_hook)
    if (int r = pi_notify_hook(PI_N_EDIT_TYPE, k, e)) return r;
  switch (k) {
    case KEY_BKSP: {
      const int off = wrap_cursor_offset(e);
      if (off == 0) return -1;
      if (off < 0) return 0;
      wrap_goto_offset(ctx, off - 1, 1);
      scr_record *s = exe_current_screen();
      // Moving back can cross into another element, so the current element is read again from the
      // screen instead of using e.
      return delete_at_cursor(ctx, s->cur_elem, false);
    }
    case KEY_BACK: {
      const int r = nav_backtab_to_start(nav_search_flags(KEY_BACK));
      if (r) {
        wrap_goto_offset(ctx, 0, 0);
        edit_entry_select_off();
      }
      return r;
    }
    case KEY_FERA:
      if (protection & EDIT_CPROTECT) return -1;
      return delete_at_cursor(ctx, e, true);
    case KEY_DELE: return delete_at_cursor(ctx, e, false);
    case KEY_WMODE: {
      // The offset is remembered because the rebuild lays out and shows all lines anew; the text
      // in the store does not change.
      const int off = wrap_cursor_offset(e);
      ctx->flags ^= WRAP_MARKERS;
      wrap_rebuild(ctx);
      if (off >= 0) wrap_goto_offset(ctx, off, 1);
      return 1;
    }
    // Returning 0 with the key replaced makes the caller type the character, so it goes through
    // the normal typing path.
    case KEY_WTAB: *key = '\t'; return 0;
    case KEY_WNL: *key = '\n'; return 0;
    default: return 0;
  }
}

int wrap_arrow(fld_element *e, int dir) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  const int off = ctx ? wrap_cursor_offset(e) : -1;
  if (off < 0) return -1;
  const int to = off + dir;
  // An offset equal to the length is allowed: it is the place after the last character.
  if (to < 0 || to > wrap_text_length(ctx)) return -1;
  wrap_goto_offset(ctx, to, 1);
  scr_record *s = exe_current_screen();
  // The offset is read back because the move counts only if the cursor really arrived there.
  return s && s->cur_elem && wrap_cursor_offset(s->cur_elem) == to ? 0 : -1;
}

int wrap_delete_range(fld_element *e, int line1, int col1, int line2, int col2) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  if (!ctx) return -1;
  const int start = wrap_pos_to_offset(line1, col1, ctx);
  const int end = wrap_pos_to_offset(line2, col2, ctx);
  if (start < 0 || end < 0) return -1;
  if (end > start) {
    wrap_tell_typed(e);
    wrap_notify_text(e, start, end, 0);
    // Line by line, so that each line's length follows what it lost.
    int off = start, left = end - start, line = line1;
    // The offset stays put while the text behind it slides down. With three lines of 10 and a
    // range from 4 to 22, the pieces are 6, 10 and 2, which leaves lengths 4, 0 and 8.
    while (left > 0 && line <= static_cast<int>(ctx->lines.size())) {
      const int line_end = wrap_line_offset(ctx, line) + ctx->lines[size_t(line - 1)];
      const int piece = std::min(left, line_end - off);
      if (piece > 0) {
        const int gone = wrap_text_delete(ctx, piece, off);
        if (gone <= 0) break;
        ctx->lines[size_t(line - 1)] -= gone;
        left -= gone;
      }
      if (left > 0) ++line;
    }
    wrap_mark_modified(ctx);
    wrap_reflow(ctx, line1);
    // The first reflow may stop at a line whose length did not change, so the shortened lines
    // below get a pass of their own.
    if (line2 != line1) wrap_reflow(ctx, line1 + 1);
  }
  wrap_goto_offset(ctx, start, 1);
  return 0;
}

void wrap_reset_text(fld_scroll_info *sc) {
  wrap_context *ctx = sc ? wrap_context_of(sc->field) : nullptr;
  if (!ctx) return;
  fld_record *f = sc->field;
  wrap_tell_change(ctx);
  // Reported before the store is closed, as the length must still be read from it.
  wrap_notify_text(&f->elems[0], 0, wrap_text_length(ctx), 0);
  close_store(ctx);
  ctx->lines.clear();
  // Limits the line count so that lines times width fits in an int; a width of 80 allows at most
  // 26843545 lines. A zero width is taken as 1 to avoid dividing by zero.
  const int lines = std::min(sc->max_occurs, 0x7FFFFFFF / std::max<int>(f->length, 1));
  wrap_store_request q{nullptr, nullptr, f->length, lines};
  if (ctx->driver(WRAP_OPEN, &q) == 0) ctx->handle = q.handle;
  scrl_store_hold(sc, f->n_elems);
  ctx->flags &= ~WRAP_MARKERS;
  if (ctx->handle) wrap_rebuild(ctx);
  scr_record *s = exe_current_screen();
  if (s && s->cur_elem && s->cur_elem->field == f) {
    // The top line is set first because wrap_show_line works out each element from it; false keeps
    // this redisplay from marking the field modified.
    sc->top_occ = 1;
    wrap_show_visible(ctx, false);
    sm_gofield(f->elems[0].number);
  }
  xml_drop_utf8_data(f);  // the UTF-8 texts of the text this replaced
}

}  // extern "C"
