// Occurrence stores of scrolling arrays: the occurrences an array does not
// show are kept in a store reached through a scrolling method.
#pragma once

#include <cstdint>
#include <vector>

struct fld_scroll_info;
struct fld_record;
struct fld_element;
struct scr_record;
struct edit_item_ref;

namespace fw::exe {
// The arrays of `sc`'s synchronised ring, `sc` first, in ring order.
std::vector<fld_scroll_info *> scroll_ring(fld_scroll_info *sc);
}  // namespace fw::exe

extern "C" {

// The request every scrolling method answers; zeroed before each use.
struct edit_scroll_request {
  void *handle;        // store handle, returned by op 1
  int32_t held;        // occurrences held by the store
  int32_t max;         // maximum occurrences of the array
  int32_t in_use;      // occurrences in use (the exact count when known, else held)
  int32_t occurrence;  // occurrence the op works on
  int32_t length;      // data length of one occurrence (at most 255)
  int32_t attr;        // override display attribute (16 bits used)
  int32_t flags;       // low byte: the occurrence flag byte
  char *text;          // the occurrence text, `length` bytes, blank padded
  int32_t count;       // occurrences to insert or delete (5, 6), to hold (9)
  int32_t zero;
};
typedef int (*edit_scroll_method)(edit_scroll_request *request, int op);

// Method ops; an op a method does not know gives 1.
enum { SCRL_CREATE = 1, SCRL_GET = 3, SCRL_PUT = 4, SCRL_INSERT = 5, SCRL_DELETE = 6,
       SCRL_HOLD = 9, SCRL_FREE = 10 };

// The four store words of a field's scroll record.
enum { SCRL_W_SLOT = 0, SCRL_W_HELD = 1, SCRL_W_USED = 2, SCRL_W_FLAGS = 3 };
enum { SCRL_EXACT = 0x04 };  // SCRL_W_FLAGS: the in-use count is exact

// The built-in memory method, the default of scrolling arrays.
int sm_mbscroll(edit_scroll_request *request, int op);
// The built-in vector method: blank occurrences cost nothing; the default
// store of per-occurrence property values.
int edit_vector_scroll(edit_scroll_request *request, int op);

// Chooses the array's method and creates its store; 0 or -1.
int edit_scroll_store_attach(fld_scroll_info *scroll);
// Re-attaches after the field's element template changed; -1 when it does not scroll.
int edit_scroll_store_reset(fld_record *field);
// The scrolling method of an array's occurrence store, null when it has none
// (per-occurrence property values open stores of their own with it).
edit_scroll_method edit_scroll_method_of(fld_scroll_info *scroll);
// The store handle of an array's method, null when it has none.
void *edit_scroll_handle_of(fld_scroll_info *scroll);
// Makes an already created store (method and handle) the array's store,
// holding nothing yet; word wrap attaches its text this way.
int edit_scroll_store_use(fld_scroll_info *scroll, edit_scroll_method method, void *handle);
// Makes `sc` use the store of `from` (its own store is released): both
// arrays read and write the same occurrences; `sc` takes over from's store
// words. Releasing `sc` later leaves the store to `from`. 0 or -1.
int edit_scroll_store_share(fld_scroll_info *sc, fld_scroll_info *from);
// Frees the array's store and detaches its scroll record from the field.
void edit_scroll_rec_free(fld_scroll_info *scroll);
// Frees the stores of every array of a screen.
void edit_scroll_recs_free(scr_record *screen);
// Frees the store alone (the scroll record stays); for every array of a screen.
void edit_scroll_store_release(fld_scroll_info *scroll);
void edit_scroll_stores_release(scr_record *screen);

// Reads one occurrence from the store into the reference (giving it an owned
// buffer when it has none); -1 beyond the held count or without a method.
int scrl_store_get(edit_item_ref *ref);
int edit_scroll_fetch(edit_item_ref *ref);
// Writes one occurrence (growing the store to it); -1 beyond the maximum or
// without a method.
int scrl_store_put(edit_item_ref *ref);
// Writes and keeps the in-use bound.
int scrl_store_put_ref(edit_item_ref *ref);
int edit_scroll_write_back(edit_item_ref *ref);
// Inserts or deletes count occurrences at occ in the array and the arrays
// synchronised with it; the number inserted or deleted, -1 on failure.
int scrl_store_insert(fld_scroll_info *scroll, int occ, int count);
int scrl_store_delete(fld_scroll_info *scroll, int occ, int count);
// Makes the array's store hold n occurrences (at least the onscreen ones,
// at most the maximum); 0 when it holds n, else -1.
int scrl_store_hold(fld_scroll_info *scroll, int n);
// Occurrences in use of the reference's array.
int scrl_count_used(edit_item_ref *ref);
int scrl_count_used_of(fld_scroll_info *scroll);
// The largest number of occurrences in use among a ring of synchronised
// arrays (0 for none).
int edit_sync_num_occurrences(fld_scroll_info *ring);
// Makes every array of a ring hold at least n occurrences; 0, or -1 when
// one could not.
int scrl_ring_alloc(fld_scroll_info *ring, int n);
// Moves the shown occurrences from the elements into the store, and back.
void scrl_store_visible(fld_scroll_info *scroll);
void scrl_load_visible(fld_scroll_info *scroll);
void scrl_store_elem_occ(fld_element *element);
void scrl_load_elem_occ(fld_element *element);
// An item reference holding the array's blank occurrence (kind 2 on its
// first element, owned buffer); null when memory runs out.
edit_item_ref *scrl_blank_ref(edit_item_ref *ref, fld_scroll_info *scroll);
// Gives the reference an owned blank buffer of its length plus a NUL; -1
// when memory runs out.
int edit_ref_blank_buffer(edit_item_ref *ref);
}

namespace fw::exe {
// Frees every store; used by tests.
void reset_scroll_stores();
}
