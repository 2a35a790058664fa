// Writing text over a screen: into the fields, display texts and free space
// it meets.
#include <algorithm>
#include <string>

#include "display/marking.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "screen/notify.h"
#include "screen/texts_boxes.h"

using fw::screen::notify;

namespace {

int occurrence_of(const fld_element *e) {
  const fld_record *f = e->field;
  return (f->scroll ? f->scroll->top_occ : 1) + static_cast<int>(e - f->elems);
}

int shift_offset(fld_record *f) {
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  return sh ? sh->offset : 0;
}

int data_length(fld_record *f) {
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  return sh && sh->max_length > f->length ? sh->max_length : f->length;
}

// The chunk over an element: stored into the field, or without text the
// element's data laid over it as a display text. The chunk length, or -5.
int write_element(scr_record *s, int elem_no, int col, const char *chunk, int left, uint32_t attr,
                  bool with_text) {
  fld_element *e = s->elem_table[elem_no - 1];
  fld_record *f = e->field;
  int n = std::min(left, e->col + f->length - col);
  int first = f->elems[0].number;
  int occ = occurrence_of(e);
  int len = data_length(f);
  std::string data(static_cast<size_t>(len) + 1, '\0');
  int got = sm_o_getfield(data.data(), first, occ);
  data.resize(static_cast<size_t>(len));
  for (int i = std::max(got, 0); i < len; ++i) data[static_cast<size_t>(i)] = ' ';
  if (with_text) {
    int at = col - e->col + shift_offset(f);
    for (int i = 0; i < n && at + i < len; ++i) data[static_cast<size_t>(at + i)] = chunk[i];
    sm_o_putfield(first, occ, data.c_str());
    return n;
  }
  disp_element_uncover(e, -1);
  obj_display_text *t = scr_display_text_new(s, e->row, e->col, f->length, attr,
                                             data.c_str() + shift_offset(f));
  if (!t) return -5;
  t->hidden = 3;
  e->eflags[3] |= EF3_COVERED;
  return n;
}

// Where a new display text starting at `col` must end: before the next
// element and the next display text of the row.
int free_span(scr_record *s, int row, int col, int left, int next_elem) {
  int n = left;
  // A negative number names the next element; past the last element there is none.
  if (next_elem < 0 && static_cast<uint32_t>(-next_elem) <= s->n_elems) {
    const fld_element *e = s->elem_table[-next_elem - 1];
    if (e && e->row == row) n = std::min(n, e->col - col);
  }
  for (obj_display_text *t = s->texts; t; t = t->next)
    if (t->row == row && t->col > col) n = std::min(n, t->col - col);
  return std::max(n, 1);
}

}  // namespace

extern "C" {

int scr_text_write(int row, int col, int count, uint32_t attr, const char *chars) {
  scr_record *s = exe_current_screen();
  if (!s || count <= 0) return 0;
  std::string buf(static_cast<size_t>(count), ' ');
  if (chars)
    for (int i = 0; i < count && chars[i]; ++i) buf[static_cast<size_t>(i)] = chars[i];
  disp_dirty_form_span(s, row, col, count);
  for (int at = 0; at < count;) {
    int c = col + at, left = count - at, n = 0;
    const char *chunk = buf.data() + at;
    int elem = disp_element_at(s, row, c);
    if (elem > 0) {
      n = write_element(s, elem, c, chunk, left, attr, chars != nullptr);
      if (n < 0) return n;
    } else if (obj_display_text *t = scr_text_at(s, row, c)) {
      n = std::min(left, t->col + t->length - c);
      if (chars) {
        notify(PI_N_LABEL_REFRESH, 0, t);
        std::copy(chunk, chunk + n, t->text + (c - t->col));
        scr_display_text_redraw(t);
      }
    } else {
      n = free_span(s, row, c, left, elem);
      if (!scr_display_text_new(s, row, c, n, attr, std::string(chunk, static_cast<size_t>(n)).c_str()))
        return -5;
    }
    at += std::max(n, 1);
  }
  return 0;
}

}  // extern "C"
