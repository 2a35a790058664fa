// Edit-bit operations on field occurrences.
#include <cstdint>

#include "executive/field_values.h"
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
}
