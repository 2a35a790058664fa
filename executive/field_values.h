// Field value API: reading and writing occurrences of fields.
#pragma once

extern "C" {
// Copies occurrence `occ` of field number `n` of the current screen into
// `buf` (length + 1 bytes); the length copied, or -1 for no such item.
int sm_o_getfield(char *buf, int n, int occ);
// Stores `text` into occurrence `occ` of field number `n`; 0, or -1.
int sm_o_putfield(int n, int occ, const char *text);
// Edit-bit operations on one occurrence of field number `n` of the current
// screen: BIT_CLR 1, BIT_SET 2, BIT_TOGL 3, BIT_TST 4 (or 0) only tests.
// The bit's previous state; -1 no such item, -2 bit above 28, -3 a bit the
// item does not support.
int sm_o_bitop(int n, int occ, int op, int bit);
}
enum { BIT_CLR = 1, BIT_SET = 2, BIT_TOGL = 3, BIT_TST = 4, N_TPROTECT = 21, N_SELECTED = 25 };

// Field geometry codes of edit_fld_fset.
enum { FD_LINE = 16384, FD_COLM = 16385, FD_ASIZE = 16388 };

extern "C" {
struct fld_record;
// Changes a field's row, column or number of onscreen elements, updating the
// field, its screen and the display; 0, or -1 when refused.
int edit_fld_fset(fld_record *field, int code, int value);
}
