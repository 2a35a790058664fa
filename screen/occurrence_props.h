// Per-occurrence property storage.
//
// String properties that hold one value per occurrence of a field (a push
// button's control string, tool tips, XML attributes ...) live in tag-25
// nodes on the field, one per property id. Each node keeps its values as
// fixed 250-character records in an occurrence store, so they follow the
// field when occurrences are inserted or deleted.
#pragma once

#include <cstdint>

#include "foundation/streams/record_file.h"
#include "screen/objects.h"

enum { PROP_OCC_VALUE_MAX = 250 };

// Operations of an occurrence store.
enum {
  OCC_OPEN = 1, OCC_READ = 3, OCC_WRITE = 4, OCC_INSERT = 5, OCC_DELETE = 6,
  OCC_RESIZE = 9, OCC_CLOSE = 10
};

// The property whose per-occurrence values the older record type 26 carries.
enum { PROP_CONTROL_STRING = 52 };

extern "C" {

// The request handed to a store method.
struct occ_store_request {
  void *handle;    // what the open returned
  int32_t count;   // occurrences in use
  int32_t max;     // most occurrences allowed
  int32_t last;    // the count again, or for insert and delete the last non-blank index
  int32_t item;    // occurrence read or written, or where an insert or delete starts
  int32_t reclen;  // record length, 250
  char *data;      // a record of reclen characters
  int32_t arg;     // new count of a resize, or how many records to insert or delete
};
typedef int (*occ_store_fn)(int op, occ_store_request *request);

// Payload of a tag-25 node. The property id is the first payload word (the
// object model finds nodes by it).
struct prop_occ_node {
  ext_node node;
  int32_t prop_id;
  occ_store_fn method;
  void *handle;
  int32_t count;      // occurrences held (highest index written, after trimming)
  fld_record *field;  // the owner
  int32_t max;        // the field's maximum number of occurrences
};

prop_occ_node *prop_occ_new(fld_record *field, int prop_id);
prop_occ_node *prop_occ_find(fld_record *field, int prop_id);
int prop_occ_get(prop_occ_node *node, int occ, char *buffer);
int prop_occ_set(prop_occ_node *node, int occ, const char *text);
int prop_occ_resize(prop_occ_node *node, int n);
void prop_occ_free(prop_occ_node *node);
// Closes the store of a node that the object model is about to free.
void prop_occ_close(prop_occ_node *node);
int prop_occ_insert_all(fld_record *field, int position, int n);
int prop_occ_delete_all(fld_record *field, int position, int n);
void prop_occ_set_max_all(fld_record *field, int max);
int prop_occ_last_used(prop_occ_node *node);
// Reads a record of type 28 (or the older 26) into the current screen's fields.
int prop_occ_read_section(cfile *stream, const cf_record_header *header);

// The scrolling method that keeps a node's values (a scrolling field's own,
// or the vector method); null under an engine-wide default store.
struct edit_scroll_request;
typedef int (*edit_scroll_method)(edit_scroll_request *request, int op);
edit_scroll_method prop_occ_scroll_method(const prop_occ_node *node);
// The engine-wide default store method, or null for the vector method.
extern occ_store_fn prop_occ_default_store;

}  // extern "C"
