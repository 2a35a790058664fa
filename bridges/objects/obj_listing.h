// Object listings (the members of a container, one id at a time) and the
// sorting of arrays with their synchronised arrays.
#pragma once

#include <cstdint>

#include "screen/objects.h"

extern "C" {

// A listing: an object of kind 12 with an id of its own in the API space.
struct obj_listing {
  uint32_t kind;  // OBJ_LISTING
  ext_node *ext;
  scr_record *screen;  // the container's screen
  void *container;
  int *ids;  // the members' ids in walk order
  int count;
  int next;  // index of the next id to return
};

// The listing's id, or -3 (no such object, or on no screen), -2 (no
// memory), or the error of making a member's id.
int sm_list_objects_start(int container_id);
// The next member's id; -1 after the last (the listing is then ended); -3
// for an id that names no listing.
int sm_list_objects_next(int listing_id);
// Members not yet returned; -3 for an unknown listing.
int sm_list_objects_count(int listing_id);
// Ends a listing: 0 (-3 for an unknown one).
int sm_list_objects_end(int listing_id);
// Frees a listing with its ids (the id reset's slot scr_components.free_listing).
void obj_listing_free(void *listing);

// Sort orders (sort_order) and directions.
// (PV_NUMERIC, 4, is the keystroke filter's, executive/input_loop.h.)
enum { PV_DATE_TIME = 1, PV_LEXICOGRAPHIC = 2, PV_CUSTOM = 10 };
enum { SORT_DESCENDING = 0, SORT_ASCENDING = 1 };

// Sorts an array (a grid column) by its sort order, moving its
// synchronised arrays and the per-occurrence properties along; 0 or a
// property error code (-106 failed comparison, -107 none named, -108 no
// format, -5 validation refused).
int sm_obj_sort(int array_id, int direction);
// Sorts ascending unless the column's arrow already shows ascending, then
// sets the arrows of the column and of its synchronised columns.
int sm_obj_sort_auto(int array_id);

}  // extern "C"
