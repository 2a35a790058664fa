// Saved cursor positions: remembered places a cursor can return to.
#include <cstring>

#include "dbms/sqlengine/external_sort.h"

// Remembers where a cursor stands (its page, consumed count, slot count and a copy of the current
// row) so that it can be put back there later. Saved positions hang on their cursor in a doubly
// linked list, newest first, until they are freed singly or all together. A restore copies the
// values back and leaves the position on the list, so it can be used again.
trn_saved_pos *trn_pos_save(trn_cursor *c) {
  if (!c) return nullptr;
  int len = c->row ? c->row->length : 0;
  // The row image lies in the same block, right behind the struct, so one free releases both.
  auto *p = static_cast<trn_saved_pos *>(trn_eng_alloc(sizeof(trn_saved_pos) + size_t(len)));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof *p);
  p->cursor = c;
  p->page = c->page;
  p->consumed = c->consumed;
  p->slot_count = c->slot_count;
  if (c->row) {
    p->offset = c->row->offset;
    p->length = len;
    p->image = reinterpret_cast<unsigned char *>(p + 1);
    if (len > 0 && c->row->image) std::memcpy(p->image, c->row->image, size_t(len));
  }
  p->next = c->saved;
  if (c->saved) c->saved->prev = p;
  c->saved = p;
  return p;
}

int trn_pos_restore(trn_saved_pos *p) {
  if (!p || !p->cursor) return 0;
  trn_cursor *c = p->cursor;
  c->page = p->page;
  c->consumed = p->consumed;
  c->slot_count = p->slot_count;
  if (c->row) {
    c->row->offset = p->offset;
    c->row->length = p->length;
    if (p->length > 0 && c->row->image) std::memcpy(c->row->image, p->image, size_t(p->length));
  }
  return 0;
}

int trn_pos_free(trn_saved_pos *p) {
  if (!p) return 0;
  if (p->prev) p->prev->next = p->next;
  else if (p->cursor && p->cursor->saved == p) p->cursor->saved = p->next;
  if (p->next) p->next->prev = p->prev;
  trn_eng_free(p);
  return 0;
}

int trn_pos_free_all(trn_cursor *c) {
  if (!c) return 0;
  while (c->saved) trn_pos_free(c->saved);
  return 0;
}

int trn_pos_is_current(const trn_saved_pos *p) {
  if (!p || !p->cursor) return 0;
  const trn_cursor *c = p->cursor;
  return c->page == p->page && c->consumed == p->consumed && c->slot_count == p->slot_count;
}
