// Data bundles: named, ordered lists of items, each a list of text
// occurrences, that carry values from one screen to another.
#pragma once

#include <cstdint>

#include "executive/colon_expansion.h"

struct edit_item_ref;

// Messages of the send and receive statements.
enum {
  SM_SEND_SYNTAX = 33058,
  SM_SEND_INVALID_BUNDLE = 33060,
  SM_RECEIVE_SYNTAX = 33061,
  SM_RECEIVE_ITEM_NUMBER = 33062,
  SM_RECEIVE_OVERFLOW = 33063,
};

extern "C" {

struct bnd_item {
  bnd_item *next;
  char *data;             // the occurrences, NUL-terminated, one after another
  uint32_t capacity;      // bytes allocated for data
  uint32_t used;          // bytes used, terminators included
  int32_t occ_count;
  int32_t recv_last;      // receive: last target occurrence, -1 none
  int32_t recv_first;     // receive: first target occurrence
  edit_item_ref *recv_target;  // receive: the resolved target (owned)
  char *recv_cursor;      // receive: next occurrence to deliver
  int32_t recv_done;      // receive: occurrences delivered so far
};

struct bnd_bundle {
  bnd_bundle *next;       // next older bundle
  uint32_t item_count;
  uint32_t recv_total;
  uint32_t recv_min_capacity;
  bnd_item *first_item, *last_item;
  uint32_t keep;          // 1 when the last receive said KEEP
  char name[1];           // NUL-terminated; "" is the unnamed bundle
};

int sm_send(const char *text);
int sm_receive(const char *text);
// The statements returning 0 or a message number, with the error position
// (null for out of memory).
int bnd_send(const char *text, const char **error_pos);
int bnd_receive(const char *text, const char **error_pos);

int sm_create_bundle(const char *name);
int sm_free_bundle(const char *name);
int sm_is_bundle(const char *name);
int sm_append_bundle_item(const char *name);
int sm_append_bundle_data(const char *name, int item, const char *data);
int sm_append_bundle_done(const char *name);
char *sm_get_next_bundle_name(const char *name);
int sm_get_bundle_item_count(const char *name);
int sm_get_bundle_occur_count(const char *name, int item);
char *sm_get_bundle_data(const char *name, int item, int occurrence);
// Sets the maximum number of bundles when count is nonzero (negative: keep
// every bundle) and trims the list; the previous maximum (10 by default).
int bnd_max_bundles(int count);
int bnd_last_error(void);
// Chunked receive: parses a receive statement and resolves its targets
// without copying (the bundle stays whatever the statement says); a zero
// `ready` records SM_MALLOC and gives -1; else 0, -2 out of memory, -1
// (no such bundle, or an error recorded as the last error).
int bnd_receive_prepare(const char *text, int ready);
// Delivers the next chunk of a prepared receive into the targets, each from
// its first occurrence again: the most occurrences one target took, 0 once
// the first item is delivered whole, or a message number.
int bnd_receive_next(const char *name);
}

namespace fw::bundles {
void reset();  // frees every bundle and restores the defaults (tests)
}
