// Field references: the item reference record every field operation works on.
#pragma once

#include <cstdint>

struct scr_record;
struct fld_record;
struct fld_element;
struct calc_ref;

// Item kinds (kind & REF_KIND_MASK).
enum {
  REF_ELEMENT = 0, REF_SHOWN_OCC = 1, REF_STORED_OCC = 2, REF_GROUP = 4, REF_VARIABLE = 5,
  REF_CONSTANT = 8, REF_PROPERTY = 32, REF_KIND_MASK = 0x6F, REF_ON_LDB = 0x10, REF_DETACHED = 0x80
};
// Reference flags.
enum {
  REF_OWNS_DATA = 0x0001, REF_LDB_GROUP = 0x0002, REF_ALL_SCREENS = 0x0004,
  REF_ALL_BY_NUMBER = 0x0008, REF_NO_DATA = 0x0020, REF_ELEMENT_SUB = 0x0040,
  REF_EXPLICIT_SUB = 0x0100, REF_PROP_INDEX = 0x0200, REF_LINKED = 0x0400
};
// Resolution modes.
enum { REF_READ = 0, REF_WRITE = 1, REF_STRUCTURE = 2, REF_STORE_SIDE = 3 };

extern "C" {

struct edit_item_ref {
  unsigned char kind;       // item kind in bits 0x6F; 0x10 on a local data block; 0x80 detached
  unsigned char length;     // data length in bytes
  unsigned char elem_flags[4];
  uint16_t flags;           // reference flags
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

// Variable slot descriptor of kind 5: occurrence n lies at data + width * (n - 1).
struct edit_var_slot {
  int32_t reserved;
  int32_t max_occurs;
  int32_t width;
  char *data;
};

void edit_ref_init(edit_item_ref *ref);
// Fills ref from an address (a name text or a field number with element or
// occurrence); the reference, or null when the address does not resolve.
edit_item_ref *edit_ref_resolve(edit_item_ref *ref, const char *name, int field, int element,
                                int occurrence, int mode);
edit_item_ref *edit_ref_resolve_on(edit_item_ref *ref, scr_record *screen, const char *name,
                                   int field, int element, int occurrence, int mode);
// Fills ref from a parsed reference; null when it does not resolve.
edit_item_ref *edit_ref_from_parse(const calc_ref *parsed, edit_item_ref *ref,
                                   int occurrence, int mode);
edit_item_ref *edit_ref_of_object(edit_item_ref *ref, void *object, int occurrence, int mode,
                                  int follow_link);
edit_item_ref *edit_ref_of_field(edit_item_ref *ref, fld_record *field, int mode);
edit_item_ref *edit_ref_of_field_occ(edit_item_ref *ref, fld_record *field, int occurrence, int mode);
edit_item_ref *edit_ref_of_element(edit_item_ref *ref, fld_element *element, int occurrence, int mode);
edit_item_ref *edit_ref_occur(edit_item_ref *ref, int occurrence, int mode);
edit_item_ref *edit_ref_next_screen(edit_item_ref *ref, int mode);
// Frees an owned data buffer; free_record 1 also frees the record (allocated
// with sm_fmalloc).
void edit_ref_free(edit_item_ref *ref, int free_record);
// Copies the item's text, trimmed, into buffer (at least length + 1 bytes);
// returns its length, -1 for a null reference (the field value API).
int edit_ref_read(char *buffer, const edit_item_ref *ref);

int sm_n_fldno(const char *name);
int sm_e_fldno(const char *name, int element);
int sm_i_fldno(const char *name, int occurrence);
int sm_o_fldno(int field, int occurrence);
int sm_base_fldno(int field);
int sm_getcurno(void);
// The occurrence the cursor's current element shows, 0 when there is none.
int sm_occur_no(void);
int edit_fldno_on(const char *name, scr_record *screen);
fld_record *edit_field_by_name(const char *name, scr_record *screen);
int edit_elem_for_occ(int field, int *occurrence);
void edit_name_index_build(scr_record *screen);
void edit_name_index_free(scr_record *screen);
typedef int (*edit_named_field_fn)(fld_record *field, const char *name, void *arg);
int edit_named_fields_walk(scr_record *screen, edit_named_field_fn fn, void *arg);
// The occurrence an element shows (its index plus the array's scroll offset).
int edit_elem_occurrence(const fld_element *element);

// "@" global variables.
typedef int (*edit_global_fn)(const char *name, void *user_data, int cb_arg, char *data, int width,
                              int occurrences);
int edit_global_create(const char *name, int width, int occurrences, void *user_data,
                       edit_global_fn callback, int cb_arg);
int edit_global_create_plain(const char *name, int width, int occurrences);
edit_item_ref *edit_global_lookup(edit_item_ref *ref, const char *name, int occurrence);
}
