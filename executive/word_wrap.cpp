// Word-wrapped arrays: opening word wrap on an array, laying lines out,
// the line list and its reflow after a change, and showing lines in the
// array's elements.
#include "executive/word_wrap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "display/display.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/field_ref.h"
#include "executive/scroll_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/registry.h"

using namespace fw::exe;

namespace {

constexpr int kWrapDriverEdit = 89;  // names the field's text-store driver
constexpr int kOptWrapTab = 71;      // tab stops of word-wrapped text

int width_of(const wrap_context *ctx) { return std::min<int>(ctx->scroll->field->length, 255); }
int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }

int store_call(wrap_context *ctx, int op, char *text, int count, int offset) {
  wrap_store_request q{ctx->handle, text, count, offset};
  if (ctx->driver(op, &q) != 0) return -1;
  return q.count;
}

// The driver a field names (edit 89, unless the engine runs its own
// screens), else the application's default, else the built-in one.
wrap_store_driver driver_for(const fld_record *f) {
  if (!inq(EXE_I_INXFORM)) {
    int len = 0;
    const uint8_t *d = ext_edit_data(const_cast<ext_node *const *>(&f->ext), kWrapDriverEdit, &len);
    if (d && len > 0) {
      std::string name(reinterpret_cast<const char *>(d), size_t(len));
      name.resize(std::strlen(name.c_str()));
      reg_func_entry *row = reg_lookup(PROTO_FUNC, name.c_str());
      if (row && row->function) return reinterpret_cast<wrap_store_driver>(row->function);
    }
  }
  if (reg_func_entry *def = reg_hook(DFLT_WRAP_FUNC); def && def->function)
    return reinterpret_cast<wrap_store_driver>(def->function);
  return wrap_storage_driver;
}

void set_in_use(fld_scroll_info *sc, int used) {
  sc->store[SCRL_W_USED] = used;
  sc->store[SCRL_W_FLAGS] |= SCRL_EXACT;
}

// The line list ends at `line`, where the text ended: later lines go,
// and the array holds the lines in use.
void finish_at(wrap_context *ctx, int line) {
  const int old = static_cast<int>(ctx->lines.size());
  ctx->lines.resize(size_t(line));
  for (int m = line + 1; m <= old; ++m) wrap_show_line(ctx, m, false);
  fld_scroll_info *sc = ctx->scroll;
  const int used = std::min(wrap_lines_in_use(ctx), sc->max_occurs);
  if (used != sc->store[SCRL_W_HELD]) scrl_ring_alloc(sc, used);
  set_in_use(sc, used);
}

}  // namespace

namespace fw::exe {

void wrap_layout(wrap_context *ctx, int offset, WrapLayout &out) {
  const int w = width_of(ctx);
  out.width = w;
  std::memset(out.chars, ' ', sizeof out.chars);
  std::memset(out.counts, 0, sizeof out.counts);
  std::memset(out.marks, 0, sizeof out.marks);
  char buf[257];
  // A line takes at most one character per position; one more tells
  // whether a word runs on past the line's end.
  int n = store_call(ctx, WRAP_READ, buf, w + 1, offset);
  if (n < 0) n = 0;
  const int tab = std::max(sm_option(kOptWrapTab, RT_OPTION_QUERY), 1);
  int col = 0, i = 0, brk_i = -1, brk_col = 0;
  bool last_plain = false;
  out.at_end = false;
  while (true) {
    if (i >= n) {
      // A line filled to its end leaves the end of the text to an empty
      // line after it, so that the cursor has a place there.
      if (col < w) {
        out.at_end = true;
        out.marks[col] = WRAP_MARK_END;
        for (int c = col + 1; c < w; ++c) out.marks[c] = WRAP_MARK_AFTER;
      }
      break;
    }
    const char c = buf[i];
    if (col >= w) {
      // A word that reaches the line's end moves down whole, whatever
      // follows it, so that no line but the first starts with a blank
      // and a line end after it does not make an empty line.
      if (last_plain && brk_i >= 0) {
        for (int k = brk_col; k < col; ++k) {
          out.chars[k] = ' ';
          out.counts[k] = 0;
          out.marks[k] = 0;
        }
        i = brk_i;
      }
      break;
    }
    if (c == '\n' || c == '\r') {
      out.counts[col] = 1;
      out.marks[col] = WRAP_MARK_CHAR | WRAP_MARK_EOL;
      ++i;
      break;
    }
    if (c == '\t') {
      out.counts[col] = 1;
      out.marks[col++] = WRAP_MARK_CHAR | WRAP_MARK_TAB;
      while (col < w && col % tab != 0) out.marks[col++] = WRAP_MARK_TAB;
      ++i;
      last_plain = false;
      continue;
    }
    out.chars[col] = c;
    out.counts[col] = 1;
    out.marks[col++] = WRAP_MARK_CHAR;
    ++i;
    if (c == ' ') {
      brk_i = i;
      brk_col = col;
      last_plain = false;
    } else {
      last_plain = true;
    }
  }
  out.length = i;
}

int wrap_lines_in_use(const wrap_context *ctx) {
  const int n = static_cast<int>(ctx->lines.size());
  return n > 0 && ctx->lines.back() == 0 ? n - 1 : n;
}

void wrap_rebuild(wrap_context *ctx) {
  ctx->lines.clear();
  WrapLayout lay;
  int off = 0;
  while (true) {
    wrap_layout(ctx, off, lay);
    ctx->lines.push_back(lay.length);
    off += lay.length;
    if (lay.at_end || (lay.length == 0 && ctx->lines.size() > 1)) break;
  }
  fld_scroll_info *sc = ctx->scroll;
  const int used = std::min(wrap_lines_in_use(ctx), sc->max_occurs);
  if (used != sc->store[SCRL_W_HELD]) scrl_ring_alloc(sc, used);
  set_in_use(sc, used);
  wrap_show_visible(ctx, true);
}

void wrap_mark_modified(wrap_context *ctx) {
  fld_record *f = ctx->scroll->field;
  if (f->screen && (f->screen->sflags & SF_OPENING)) return;
  f->elems[0].eflags[0] = static_cast<uint8_t>((f->elems[0].eflags[0] | EF0_MDT) & ~EF0_VALIDED);
}

void wrap_show_line(wrap_context *ctx, int line, bool modify) {
  fld_scroll_info *sc = ctx->scroll;
  fld_record *f = sc->field;
  const int idx = line - top_of(sc);
  if (idx < 0 || idx >= f->n_elems) return;
  fld_element *e = &f->elems[idx];
  const int w = width_of(ctx);
  std::string want(size_t(w), ' ');
  if (line <= static_cast<int>(ctx->lines.size())) {
    WrapLayout lay;
    wrap_layout(ctx, wrap_line_offset(ctx, line), lay);
    for (int c = 0; c < w; ++c) {
      char ch = lay.chars[c];
      if (ctx->flags & WRAP_MARKERS) {
        if (lay.marks[c] == (WRAP_MARK_CHAR | WRAP_MARK_EOL)) ch = '<';
        else if (lay.marks[c] == (WRAP_MARK_CHAR | WRAP_MARK_TAB)) ch = '>';
      }
      want[size_t(c)] = ch;
    }
  }
  if (!e->text || std::memcmp(e->text, want.data(), size_t(w)) == 0) return;
  std::memcpy(e->text, want.data(), size_t(w));
  disp_mark_element(e);
  if (modify) wrap_mark_modified(ctx);
  // A shiftable line may now hide text on either side.
  edit_shift_ind_update(f);
}

void wrap_show_visible(wrap_context *ctx, bool modify) {
  fld_scroll_info *sc = ctx->scroll;
  for (int i = 0; i < sc->field->n_elems; ++i) wrap_show_line(ctx, top_of(sc) + i, modify);
}

bool wrap_line_node(wrap_context *ctx, int line, bool create, int *start) {
  if (line < 1) return false;
  if (line > static_cast<int>(ctx->lines.size())) {
    if (!create) return false;
    bool told = false;
    while (static_cast<int>(ctx->lines.size()) < line) {
      // Every line before a new one ends with a line end of its own.
      if (!ctx->lines.empty()) {
        const int off = wrap_text_length(ctx);
        char last = '\0';
        if (ctx->lines.back() > 0) store_call(ctx, WRAP_READ, &last, 1, off - 1);
        if (last != '\n' && last != '\r') {
          if (!told) wrap_tell_change(ctx);
          told = true;
          char lf = '\n';
          if (store_call(ctx, WRAP_WRITE, &lf, 1, off) != 1) return false;
          ctx->lines.back() += 1;
        }
      }
      ctx->lines.push_back(0);
    }
  }
  if (start) *start = wrap_line_offset(ctx, line);
  return true;
}

void wrap_reflow(wrap_context *ctx, int n) {
  int line = n > 1 ? n - 1 : 1;
  const int must = n > 1 ? 2 : 1;
  if (line > static_cast<int>(ctx->lines.size())) return;
  WrapLayout lay;
  for (int examined = 1;; ++examined) {
    wrap_layout(ctx, wrap_line_offset(ctx, line), lay);
    const int size = static_cast<int>(ctx->lines.size());
    const int b = ctx->lines[size_t(line - 1)];
    const int l = lay.length;
    if (l < b) {
      if (line == size) ctx->lines.push_back(0);
      ctx->lines[size_t(line)] += b - l;
    } else if (l > b) {
      int d = l - b;
      for (size_t j = size_t(line); j < ctx->lines.size() && d > 0; ++j) {
        const int take = std::min(d, ctx->lines[j]);
        ctx->lines[j] -= take;
        d -= take;
      }
    }
    ctx->lines[size_t(line - 1)] = l;
    wrap_show_line(ctx, line, true);
    if (lay.at_end) {
      finish_at(ctx, line);
      return;
    }
    const bool last = line == static_cast<int>(ctx->lines.size());
    if (l == b && examined >= must && !last) return;
    if (last) ctx->lines.push_back(0);
    ++line;
  }
}

void wrap_notify_text(fld_element *e, int start, int end, int count) {
  if (!pi_notify_hook) return;
  struct {
    fld_element *element;
    int32_t start, end, count;
  } rec{e, start, end, count};
  pi_notify_hook(PI_N_WRAP_TEXT, 0, &rec);
}

void wrap_tell_change(wrap_context *ctx) {
  fld_element *e0 = &ctx->scroll->field->elems[0];
  if (edit_change_hook) edit_change_hook(EDIT_CHANGE_VALUE, 1, e0->number, 1, e0);
}

void wrap_tell_typed(fld_element *e) {
  if (!tm_field_hook || !e) return;
  std::string t(e->text ? e->text : "", e->field->length);
  tm_field_hook(TM_FIELD_TYPED, 0, e->field->elems[0].number, edit_elem_occurrence(e), t.c_str());
}

}  // namespace fw::exe

extern "C" {

wrap_context *wrap_context_of(const fld_record *f) {
  if (!f || !f->scroll || edit_scroll_method_of(f->scroll) != wrap_scroll_method) return nullptr;
  return static_cast<wrap_context *>(edit_scroll_handle_of(f->scroll));
}

int wrap_open(fld_scroll_info *sc) {
  if (!sc || !sc->field || sc->field->length == 0) return -1;
  fld_record *f = sc->field;
  wrap_store_driver driver = driver_for(f);
  // The text holds at most as many lines as the array may have.
  const int lines = std::min(sc->max_occurs, INT_MAX / std::max<int>(f->length, 1));
  wrap_store_request q{nullptr, nullptr, f->length, lines};
  if (driver(WRAP_OPEN, &q) != 0) return -1;
  auto *ctx = new (std::nothrow) wrap_context;
  if (!ctx) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    driver(WRAP_CLOSE, &q);
    return -1;
  }
  ctx->driver = driver;
  ctx->handle = q.handle;
  ctx->scroll = sc;
  if (edit_scroll_store_use(sc, wrap_scroll_method, ctx) < 0) {
    driver(WRAP_CLOSE, &q);
    delete ctx;
    return -1;
  }
  scrl_store_hold(sc, f->n_elems);
  wrap_rebuild(ctx);
  return 0;
}

void wrap_screen_setup(void) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (!e || !e->field || !(e->eflags[1] & EF1_WORD_WRAP) || e->field->scroll) continue;
    fld_record *f = e->field;
    if (e != &f->elems[0]) {
      e->eflags[1] &= static_cast<uint8_t>(~EF1_WORD_WRAP);
      continue;
    }
    fld_scroll_info *sc = fld_make_scrolling(f, f->n_elems, 0, 0);
    if (!sc) {
      sm_femsg(SM_MALLOC, nullptr);
      e->eflags[1] &= static_cast<uint8_t>(~EF1_WORD_WRAP);
      continue;
    }
    sc->incr = 0;
  }
  // Other elements of a field whose first element does not wrap lose the
  // flag too: the text belongs to the whole array.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e && e->field && !(e->field->elems[0].eflags[1] & EF1_WORD_WRAP))
      e->eflags[1] &= static_cast<uint8_t>(~EF1_WORD_WRAP);
  }
}

int wrap_text_length(wrap_context *ctx) { return ctx ? store_call(ctx, WRAP_LENGTH, nullptr, 0, 0) : -1; }

int wrap_text_read(wrap_context *ctx, char *buffer, int count, int offset) {
  return ctx ? store_call(ctx, WRAP_READ, buffer, count, offset) : -1;
}

int wrap_text_insert(wrap_context *ctx, const char *text, int count, int offset) {
  return ctx ? store_call(ctx, WRAP_INSERT, const_cast<char *>(text), count, offset) : -1;
}

int wrap_text_delete(wrap_context *ctx, int count, int offset) {
  return ctx ? store_call(ctx, WRAP_DELETE, nullptr, count, offset) : -1;
}

}  // extern "C"
