// Edit records: the packed attribute store of every object.
//
// An object's edit list is the payload of its tag-259 node: records
// {len, type, [key], data} ended by a zero byte. `list` arguments are the
// address of an object's ext field. Every store builds a new list, so record
// pointers from a find are invalid after any store on the same object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/objects.h"

// Named edit types (the script constants are the type plus 768).
enum {
  ED_NAMED = 1, ED_NEXTFLD = 4, ED_WIDGET = 5, ED_STATUSTEXT = 6, ED_CPROG = 7,
  ED_HELPSCR = 9, ED_CALC = 10, ED_EDITMASK = 12, ED_DEFAULT_BUTTON = 13,
  ED_ITEMSCR = 20, ED_CANCEL_BUTTON = 21, ED_HARDHLP = 23, ED_HARDITM = 24,
  ED_MEMO1 = 27, ED_MEMO9 = 35, ED_FE_CPROG = 37, ED_SUBMENU = 41, ED_TABLOOK = 44,
  ED_SDATETIME = 45, ED_UDATETIME = 46, ED_AMOUNT = 47, ED_KEYSET = 48, ED_PREVFLD = 49,
  ED_FX_CPROG = 50, ED_ALTSC_CPROG = 51, ED_NULLFLD = 52, ED_MARK_CHAR = 55,
  ED_MNEMONIC = 56, ED_CONT_UPDATE = 57, ED_COMMENT = 58, ED_INHERITNAME = 59,
  ED_PI = 62, ED_WEB = 66, ED_LAYOUT_NAME = 70, ED_FG_COLOR = 83, ED_BG_COLOR = 84,
  ED_BORDER_FG = 85, ED_BORDER_BG = 86, ED_SCREEN_COLOR3 = 87, ED_BORDER_STYLE = 88,
  ED_MASK_CHAR = 97, ED_FONT_NAME = 98, ED_FONT_SIZE = 99, ED_FONT_STYLE = 100,
  ED_SIZE_TO_CONTENTS = 102
};

// Presentation flags: attribute 128 + n is bit n % 8 of byte n / 8 of the
// four-byte record stored under key 1.
enum { PI_first_flag = 128, PI_flag_bytes = 4, PI_last_flag = 159 };

struct edit_item_ref;

extern "C" {

struct ext_edit_record {
  uint8_t len;   // whole record, header included: 2 to 255
  uint8_t type;  // below 126
  uint8_t data[1];  // [key], then the data
};

// Reading.
const uint8_t *ext_edits_of(ext_node *const *list);
size_t ext_edits_size(const uint8_t *packed);
const ext_edit_record *ext_edit_find(ext_node *const *list, int type);
const ext_edit_record *ext_edit_scan(const uint8_t *packed, int type);
const uint8_t *ext_edit_find_nth(ext_node *const *list, int type, int key, int n, int *data_len);
const uint8_t *ext_edit_data(ext_node *const *list, int type, int *data_len);
const uint8_t *ext_edit_data_keyed(ext_node *const *list, int type, int key, int *data_len);
int ext_edit_count(ext_node *const *list, int type, int key);
int ext_edit_last_nonblank(ext_node *const *list, int type, int key);
// The values of a multi-valued keyed edit up to the last one holding a
// character other than a blank.
int ext_edit_keyed_count(ext_node *const *list, int type, int key);
const ext_edit_record *scr_edit(int type);
const ext_edit_record *fld_edit_num(int field_no, int type);
const ext_edit_record *scr_fld_edit(scr_record *screen, const char *name, int type);
// The edit list of the object an item reference designates: fields,
// elements and occurrences use the field's, groups the group's; null for
// other references.
ext_node **edit_ref_ext_head(const edit_item_ref *ref);
const ext_edit_record *fld_ref_edit(const edit_item_ref *ref, int type);
int fld_mnemonic_pos(const fld_element *element, const char *label);
int fld_mask_char(const fld_element *element);
const uint8_t *ext_pi_get(ext_node *const *list, int attribute, int *flag);
int obj_pi_flag(void *object, int attribute);

// Writing: 0 done, -1 memory shortage, -2 a record over 255 bytes.
int ext_edit_put(ext_node **list, int type, int key, int n, const void *data, int data_len);
int ext_edit_set(ext_node **list, int type, const void *data, int data_len);
int ext_edit_set_keyed(ext_node **list, int type, int key, const void *data, int data_len);
int ext_edit_put_nokey(ext_node **list, int type, int n, const void *data, int data_len);
int ext_edit_set_str(ext_node **list, int type, const char *text);
int ext_edit_replace_type(ext_node **list, int type, const uint8_t *packed);
int ext_edits_merge(ext_node **list, int type, const uint8_t *packed, int type2,
                    const uint8_t *packed2);
int ext_edits_replace(ext_node **list, const uint8_t *packed, int length);
void ext_edits_free(ext_node **list);
int ext_pi_set(ext_node **list, int attribute, int on, const char *value);
int obj_pi_geometry_clear(int kind, void *object, void *data);

// Reading an edit list from a compiled form through a byte source that
// answers the number of bytes it delivered. The form writer keeps the length
// in 16 bits, so a longer list arrives with its length modulo 65536. Returns
// the bytes consumed, -1 on a read error, -4 on size overflow.
typedef long (*ext_read_fn)(void *source, uint8_t *buf, long n);
long ext_edits_read(ext_node **list, ext_read_fn read, void *source, long length);

}  // extern "C"
