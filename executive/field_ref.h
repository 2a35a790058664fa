// Field references: the item reference record every field operation works on.
#pragma once

#include <cstdint>

struct scr_record;
struct calc_ref_record;

extern "C" {

struct edit_item_ref {
  unsigned char kind;       // item kind in bits 0x6F; 0x10 on a local data block; 0x80 detached
  unsigned char length;     // data length in bytes
  unsigned char elem_flags[4];
  uint16_t flags;           // reference flags (0x0001: `data` is owned)
  int32_t occurrence;       // 1-based
  int32_t sub_start;        // substring start, 1-based; 0 none
  int32_t sub_length;       // substring length; -1 start without length; 0 none
  uint32_t override_attr;
  scr_record *screen;
  char *data;               // `length` bytes, blank padded, not necessarily terminated
  void *object;
  int32_t obj_id;
  int32_t obj_sub;
};

void edit_ref_init(edit_item_ref *ref);
// Fills ref from an address (a name text or a field number with element or
// occurrence); the reference, or null when the address does not resolve.
edit_item_ref *edit_ref_resolve(edit_item_ref *ref, const char *name, int field, int element,
                                int occurrence, int mode);
// Fills ref from a parsed reference; null when it does not resolve.
edit_item_ref *edit_ref_from_parse(const calc_ref_record *parsed, edit_item_ref *ref,
                                   int occurrence, int mode);
// Frees an owned data buffer; free_record 1 also frees the record (allocated
// with sm_fmalloc).
void edit_ref_free(edit_item_ref *ref, int free_record);
// Copies the item's text, trimmed, into buffer (at least length + 1 bytes);
// returns its length, -1 for a null reference.
int edit_ref_read(char *buffer, const edit_item_ref *ref);
}
