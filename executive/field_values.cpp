// Field value API.
#include "executive/field_values.h"

#include <cstdint>
#include <cstring>

#include "executive/window_stack.h"
#include "screen/objects.h"

namespace {
// The element showing occurrence `occ` of the field that owns element n.
fld_element *onscreen_element(int n, int occ) {
  scr_record *s = exe_current_screen();
  fld_record *f = s ? scr_field_of_elem(s, n) : nullptr;
  if (!f || occ < 1 || occ > f->n_elems) return nullptr;
  return &f->elems[occ - 1];
}
}  // namespace

extern "C" {
// PENDING: field value API (sm_o_getfield and sm_o_putfield over item
// references, with scrolling stores, justification, the change hook and
// notifications); until it lands only onscreen occurrences are reached, as
// plain blank-padded texts.
int sm_o_getfield(char *buf, int n, int occ) {
  fld_element *e = onscreen_element(n, occ);
  if (!e || !buf) return -1;
  int len = e->field->length;
  std::memcpy(buf, e->text, len);
  buf[len] = '\0';
  while (len > 0 && buf[len - 1] == ' ') buf[--len] = '\0';
  return len;
}

// PENDING: field value API (sm_o_bitop over every occurrence, the scroll
// store and the presentation notification); until it lands only onscreen
// occurrences are reached, bit n kept as bit n % 8 of flag byte n / 8 of the
// first three flag bytes.
int sm_o_bitop(int n, int occ, int op, int bit) {
  if (bit > 28) return -2;
  fld_element *e = onscreen_element(n, occ);
  if (!e) return -1;
  if (bit < 0 || bit >= 24) return -3;
  uint8_t &byte = e->eflags[bit / 8];
  uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  int old = (byte & mask) ? 1 : 0;
  switch (op & 3) {
    case BIT_CLR: byte = static_cast<uint8_t>(byte & ~mask); break;
    case BIT_SET: byte = static_cast<uint8_t>(byte | mask); break;
    case BIT_TOGL: byte = static_cast<uint8_t>(byte ^ mask); break;
    default: break;
  }
  return old;
}

int sm_o_putfield(int n, int occ, const char *text) {
  fld_element *e = onscreen_element(n, occ);
  if (!e || !text) return -1;
  int len = e->field->length;
  int k = 0;
  for (; k < len && text[k]; ++k) e->text[k] = text[k];
  for (; k < len; ++k) e->text[k] = ' ';
  return 0;
}
}

extern "C" {
// PENDING: field geometry (edit_fld_fset moves a field or gives it another
// number of onscreen elements, with its element table and display); until it
// lands rows and columns move the elements and other changes are refused.
int edit_fld_fset(fld_record *field, int code, int value) {
  if (!field || value < 0 || value > 255) return -1;
  if (code != FD_LINE && code != FD_COLM) return -1;
  int delta = code == FD_LINE ? value - field->elems[0].row : value - field->elems[0].col;
  for (int i = 0; i < field->n_elems; ++i) {
    uint8_t &at = code == FD_LINE ? field->elems[i].row : field->elems[i].col;
    at = static_cast<uint8_t>(at + delta);
  }
  return 0;
}
}
