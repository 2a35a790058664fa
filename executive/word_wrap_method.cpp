// Word-wrapped arrays as occurrence stores: the array's occurrences are
// the lines of its text, so that scrolling, inserting and deleting
// occurrences work on lines.
#include <algorithm>
#include <cstring>

#include "executive/word_wrap.h"
#include "screen/objects.h"

using namespace fw::exe;

namespace {

fld_element *first_element(wrap_context *ctx) { return &ctx->scroll->field->elems[0]; }

int get_line(wrap_context *ctx, edit_scroll_request *q) {
  if (!q->text || q->length <= 0) return -1;
  std::memset(q->text, ' ', size_t(q->length));
  const int n = q->occurrence;
  if (n < 1 || n > static_cast<int>(ctx->lines.size())) return 0;
  // The line as its element shows it: tabs expanded, line ends blank.
  WrapLayout lay;
  wrap_layout(ctx, wrap_line_offset(ctx, n), lay);
  std::memcpy(q->text, lay.chars, size_t(std::min(q->length, lay.width)));
  return 0;
}

bool all_blank(const char *t, int n) {
  for (int i = 0; i < n; ++i)
    if (t[i] != ' ' && t[i] != '\0') return false;
  return true;
}

int insert_text(wrap_context *ctx, const char *t, int n, int off) { return wrap_text_insert(ctx, t, n, off); }

// Step 6 of a put: the next line begins right after the stored text.
void fit_next_line(wrap_context *ctx, int n, int end) {
  fld_element *e0 = first_element(ctx);
  for (int guard = 0; guard <= ctx->scroll->field->length; ++guard) {
    const int next = wrap_line_offset(ctx, n + 1);
    if (next > end) {
      wrap_notify_text(e0, end, end, 1);
      if (insert_text(ctx, " ", 1, end) != 1) return;
      ctx->lines[size_t(n - 1)] += 1;
      wrap_reflow(ctx, n);
    } else if (next < end) {
      wrap_notify_text(e0, next, end, 0);
      wrap_text_delete(ctx, end - next, next);
      wrap_rebuild(ctx);
      return;
    } else {
      return;
    }
  }
}

int put_line(wrap_context *ctx, edit_scroll_request *q) {
  const int n = q->occurrence;
  const int w = q->length;
  if (!q->text || w <= 0 || n < 1) return -1;
  if (n > static_cast<int>(ctx->lines.size()) && all_blank(q->text, w)) return 0;
  int start = 0;
  if (!wrap_line_node(ctx, n, true, &start)) return -1;
  wrap_tell_change(ctx);
  fld_element *e0 = first_element(ctx);
  const int old = ctx->lines[size_t(n - 1)];
  if (old > 0) {
    wrap_notify_text(e0, start, start + old, 0);
    ctx->lines[size_t(n - 1)] -= std::max(wrap_text_delete(ctx, old, start), 0);
  }
  wrap_notify_text(e0, start, start, w);
  const int put = insert_text(ctx, q->text, w, start);
  if (put != w) {
    wrap_rebuild(ctx);
    return -1;
  }
  ctx->lines[size_t(n - 1)] += w;
  wrap_reflow(ctx, n);
  // The line before took part of the stored text: blanks push it back.
  const int first = start;
  int blanks = 0;
  while (n <= static_cast<int>(ctx->lines.size()) && wrap_line_offset(ctx, n) > start && blanks < w) {
    if (insert_text(ctx, " ", 1, start) != 1) break;
    ctx->lines[size_t(n - 1)] += 1;
    ++start;
    ++blanks;
    wrap_reflow(ctx, n);
  }
  if (blanks) wrap_notify_text(e0, first, first, blanks);
  fit_next_line(ctx, n, start + w);
  return 0;
}

// The line count and its exactness stay as the caller had them: the
// occurrence store moves the in-use bound itself after an insert or delete.
struct KeepInUse {
  fld_scroll_info *sc;
  int used, flags;
  explicit KeepInUse(fld_scroll_info *s) : sc(s), used(s->store[SCRL_W_USED]), flags(s->store[SCRL_W_FLAGS]) {}
  ~KeepInUse() {
    sc->store[SCRL_W_USED] = used;
    sc->store[SCRL_W_FLAGS] = flags;
  }
};

int insert_lines(wrap_context *ctx, int a, int count) {
  if (a < 1 || a > static_cast<int>(ctx->lines.size())) return 0;
  KeepInUse keep(ctx->scroll);
  const int off = wrap_line_offset(ctx, a);
  fld_element *e0 = first_element(ctx);
  int done = 0;
  for (; done < count; ++done) {
    if (done == 0) wrap_tell_typed(e0);
    wrap_notify_text(e0, off, off, 1);
    if (insert_text(ctx, "\n", 1, off) != 1) break;
  }
  wrap_rebuild(ctx);
  return done;
}

int delete_lines(wrap_context *ctx, int a, int count) {
  KeepInUse keep(ctx->scroll);
  fld_element *e0 = first_element(ctx);
  int done = 0;
  for (; done < count; ++done) {
    if (a < 1 || a > static_cast<int>(ctx->lines.size())) break;
    const int start = wrap_line_offset(ctx, a);
    const int len = ctx->lines[size_t(a - 1)];
    if (len <= 0) break;
    if (done == 0) wrap_tell_typed(e0);
    wrap_notify_text(e0, start, start + len, 0);
    const int gone = wrap_text_delete(ctx, len, start);
    if (gone <= 0) break;
    ctx->lines[size_t(a - 1)] -= gone;
    wrap_mark_modified(ctx);
    wrap_reflow(ctx, a);
  }
  wrap_show_visible(ctx, false);
  return done;
}

// A request without a data length comes from a store released after its
// array went: there is no field left to tell of the change.
void close(wrap_context *ctx, bool has_field) {
  if (has_field) {
    wrap_tell_change(ctx);
    wrap_notify_text(first_element(ctx), 0, wrap_text_length(ctx), 0);
  }
  wrap_store_request q{ctx->handle, nullptr, 0, 0};
  if (ctx->handle) ctx->driver(WRAP_CLOSE, &q);
  delete ctx;
}

}  // namespace

extern "C" int wrap_scroll_method(edit_scroll_request *q, int op) {
  auto *ctx = q ? static_cast<wrap_context *>(q->handle) : nullptr;
  if (!ctx) return -1;
  switch (op) {
    case SCRL_GET: return get_line(ctx, q);
    case SCRL_PUT: return put_line(ctx, q);
    case SCRL_INSERT: return insert_lines(ctx, q->occurrence, q->count);
    case SCRL_DELETE: return delete_lines(ctx, q->occurrence, q->count);
    case SCRL_HOLD: return q->count;
    case SCRL_FREE: close(ctx, q->length > 0); return 0;
    default: return -1;
  }
}
