// Sort records of a sorted cursor, the external merge sort over a work file,
// key comparators and saved cursor positions.
#pragma once

#include <cstdio>

#include "dbms/sqlengine/trn_internal.h"

typedef int (*trn_record_cmp)(const void *a, const void *b);

trn_key_cmp trn_key_comparator(int type);

int trn_sort_begin();
int trn_sort_add(const unsigned char *row, int row_len, int32_t offset, const trn_cursor *c);
int trn_sort_run();
int trn_sort_next(int row_len, int32_t *offset);
void trn_sort_end();
int trn_sort_compare(const void *a, const void *b);
// Sorts a file of `count` records of `size` bytes in place; 0, or -1 with
// error 20 when the second work file cannot be created.
int trn_file_sort(FILE *f, int size, long count, trn_record_cmp cmp);
// Releases the sort's run-wide buffers (tests, shutdown).
void trn_sort_reset();

struct trn_saved_pos {
  trn_saved_pos *next, *prev;
  trn_cursor *cursor;
  int32_t page;
  int32_t consumed;
  int32_t slot_count;
  int32_t offset;
  int32_t length;
  unsigned char *image;
};
trn_saved_pos *trn_pos_save(trn_cursor *c);
int trn_pos_restore(trn_saved_pos *p);
int trn_pos_free(trn_saved_pos *p);
int trn_pos_free_all(trn_cursor *c);
int trn_pos_is_current(const trn_saved_pos *p);
