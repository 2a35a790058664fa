// Field value API: reading and writing the value behind an item reference in
// every addressing variant, through one store path.
#pragma once

#include <cstdint>

struct edit_item_ref;
struct fld_element;
struct fld_record;
struct scr_record;

// Field geometry codes of edit_fld_fset (FD_LINE, FD_COLM, FD_ASIZE ...).
#include "foundation/inquire.h"

extern "C" {
// The field-change hook (the transaction manager installs it): called with
// (EDIT_CHANGE_VALUE, length, field number, occurrence, element) before a
// field value changes.
// The database manager calls it with (EDIT_CHANGE_CONNECT, 0, 0, 0, null)
// after a connection is made and EDIT_CHANGE_DISCONNECT after one is closed.
enum { EDIT_CHANGE_VALUE = 1, EDIT_CHANGE_CONNECT = 9, EDIT_CHANGE_DISCONNECT = 10 };
typedef int (*edit_change_fn)(int op, int length, int field, int occurrence, void *element);
extern edit_change_fn edit_change_hook;

int sm_putfield(int n, const char *text);
int sm_o_putfield(int n, int occ, const char *text);
int sm_n_putfield(const char *name, const char *text);
int sm_e_putfield(const char *name, int element, const char *text);
int sm_i_putfield(const char *name, int occ, const char *text);
int sm_itofield(int n, int value);
int sm_o_itofield(int n, int occ, int value);
int sm_n_itofield(const char *name, int value);
int sm_e_itofield(const char *name, int element, int value);
int sm_i_itofield(const char *name, int occ, int value);
int sm_ltofield(int n, long value);
int sm_o_ltofield(int n, int occ, long value);
int sm_n_ltofield(const char *name, long value);
int sm_e_ltofield(const char *name, int element, long value);
int sm_i_ltofield(const char *name, int occ, long value);
char *sm_fptr(int n);
char *sm_o_fptr(int n, int occ);
char *sm_n_fptr(const char *name);
char *sm_e_fptr(const char *name, int element);
char *sm_i_fptr(const char *name, int occ);
int sm_getfield(char *buf, int n);
int sm_o_getfield(char *buf, int n, int occ);
int sm_n_getfield(char *buf, const char *name);
int sm_e_getfield(char *buf, const char *name, int element);
int sm_i_getfield(char *buf, const char *name, int occ);

// Reference-level operations.
int edit_ref_store(edit_item_ref *ref, const char *text);
int edit_ref_put_int(edit_item_ref *ref, long value);
// Copies the item's text, trimmed, into buffer (length + 1 bytes, may be
// null); its length, -1 for a null reference.
int edit_ref_read(char *buffer, const edit_item_ref *ref);
int edit_ref_clear_from(edit_item_ref *ref, int position, char *buffer, int mode);
int edit_ref_commit(edit_item_ref *ref, int notify);
int edit_int_text(long value, char *buffer);
// An element's text read by the rules of edit_ref_read; -1 no element.
int edit_field_read(char *buffer, fld_element *element);
// Clears the current field from the cursor's data position to its end:
// mode 0 with defaults, 1 without; 0, or -1 no current field.
int edit_clear_to_end(int mode);
// Stores into (reads from) the field or group of an object id at an
// occurrence (0: the first; an element-form id counts elements), without
// the link to local data blocks; -1 (null) when the id names no such item.
int val_put_by_id(int space, int id, int occurrence, const char *text);
int val_put_int_by_id(int space, int id, int occurrence, long value);
int edit_obj_read_text(int space, int id, int occurrence, char *buffer);
char *edit_objid_text(int space, int id, int occurrence);  // a scratch buffer
// Stores an int as decimal text into an object's occurrence; 0 or negative.
int edit_obj_itofield(int space, int id, int occurrence, int value);
// Reads and writes on a given screen, made current for the call (a name, or
// the field number n when the name is null or empty).
int edit_getfield_on(scr_record *screen, const char *name, int n, int occurrence, char *buffer);
int edit_put_field_on(scr_record *screen, int n, int occurrence, const char *text);
int edit_put_named_on(scr_record *screen, const char *name, int occurrence, const char *text);
// Stores into an element's occurrence, or into occurrence n of a field.
int edit_put_element(fld_element *element, const char *text);
int edit_put_field_occ(fld_record *field, int occurrence, const char *text);

// Changes one geometry setting of a field (FD_LINE, FD_COLM, FD_LENG,
// FD_ASIZE, FD_SHLENG, FD_HOFF, FD_VOFF, FD_ELINE, FD_ECOLM), keeping its
// data, its occurrence store and its screen's element table; 0, or -1 when
// refused, with the field unchanged. The worker checks the change against
// the screen's size and tells the presentation layer unless `internal`;
// edit_fld_fset is the internal call other parts use to lay fields out.
int edit_fld_fset_worker(fld_record *field, int code, int value, int internal);
int edit_fld_fset(fld_record *field, int code, int value);
// Makes a field shift over `max_length` characters in steps of `incr` (its
// shift record and shifting bit); 0, or -1 with the field unchanged.
int edit_fld_add_shift(fld_record *field, int max_length, int incr);
}

extern "C" {
// Edit bits: BIT_CLR 1, BIT_SET 2, BIT_TOGL 3 (the op's value-4 bit is
// ignored); any other op only tests. The bit's previous state (1 set, 0 not),
// or -1 no item (or an occurrence that could not be read), -2 bit above 28,
// -3 a bit the item does not have or that cannot change. The occurrence forms
// (sm_i_, sm_o_, edit_ref_bitop, edit_bitop_in_screen) reach occurrences held
// in a scrolling array's store and give an occurrence its own protection.
int sm_bitop(int n, int op, int bit);
int sm_n_bitop(const char *name, int op, int bit);
int sm_e_bitop(const char *name, int element, int op, int bit);
int sm_i_bitop(const char *name, int occ, int op, int bit);
int sm_o_bitop(int n, int occ, int op, int bit);
int edit_ref_bitop(edit_item_ref *ref, int op, int bit);
// The occurrence form on a field of any open screen, made current for the call.
int edit_bitop_in_screen(fld_record *field, int occ, int op, int bit);

// The null value of an item (its NULLFLD edit): flag 'y' repeats the text
// over the item's length, any other flag has it stand once.
struct edit_null_text {
  char flag;
  const char *text;
  char own[256];  // the edit's text, copied and terminated within its length
};
// Fills *null from the field's NULLFLD edit (a short edit means the default
// null text of the messages); 0 when the field has none.
int edit_field_null_text(const fld_record *field, edit_null_text *null);
// 1 when `length` bytes of text equal the null value; `edit_bits` are the
// item's four flag bytes (right justification, keystroke filter) or null.
int edit_text_matches_null(const char *text, const edit_null_text *null, int length, const uint8_t *edit_bits);
// 1 when the text holds a character its keystroke filter counts (a digit,
// a letter, a letter or digit; for other filters any character).
int edit_text_has_significant(const uint8_t *edit_bits, const char *text, int length);
// 1 when the text is missing, matches the null value (null given), is all
// blanks or has no significant character.
int edit_text_is_empty(const edit_null_text *null, const char *text, int length, const uint8_t *edit_bits);
// Whole arrays: every occurrence; 1 when each had the bit, 0 when one did not.
int sm_t_bitop(int n, int op, int bit);
// Clear the validated mark (op 1, bit N_VALIDED) in each addressing form.
int sm_novalbit(int n);
int sm_n_novalbit(const char *name);
int sm_e_novalbit(const char *name, int element);
int sm_i_novalbit(const char *name, int occ);
int sm_o_novalbit(int n, int occ);
// Clear or test the modified mark of one item.
int edit_mdt_clear(int n);
int edit_n_mdt_clear(const char *name);
int edit_o_mdt_clear(int n, int occ);
int edit_mdt_test(int n);
int edit_n_mdt_test(const char *name);
int edit_o_mdt_test(int n, int occ);
// Clears the modified mark of every field of the current screen.
int sm_cl_all_mdts(void);
// The field number of the first modified item of the current screen (its
// occurrence through the pointer, occurrences off screen included); 0 none.
int sm_tst_all_mdts(int *occurrence);
int sm_a_bitop(const char *name, int op, int bit);
}
enum { BIT_CLR = 1, BIT_SET = 2, BIT_TOGL = 3, BIT_TST = 4 };
enum {
  N_ALL = 0, N_DIGIT, N_YES_NO, N_ALPHA, N_NUMERIC, N_ALPHNUM, N_FCMASK, N_RTJUST, N_REQD, N_VALIDED,
  N_MDT, N_CLRINP, N_MENU, N_UPPER, N_LOWER, N_FILLED = 16, N_NOTAB, N_WRAP, N_ADDLEDS, N_EPROTECT,
  N_TPROTECT, N_CPROTECT, N_VPROTECT, N_ALLPROTECT, N_SELECTED, N_OPROTECT, N_USRFLAG, N_EDMASK
};
