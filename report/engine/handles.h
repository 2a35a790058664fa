// Report handles: every object of the report writer that lives across calls
// is reached through a typed integer handle, type << 24 | slot.
#pragma once

extern "C" {

typedef int rw_handle;

// Handle types (the high byte). The blocks are the records of their owners.
enum {
  RW_H_FORMAT = 1,   // an open report format screen
  RW_H_DEVICE = 2,   // an output device
  RW_H_REPORT = 3,   // a running report
  RW_H_DETAIL = 4,   // a running Detail
  RW_H_OUTPUT = 5,   // page and line accounting of one output
  RW_H_FONTSET = 6,  // character font set of a device
  RW_H_LINEBUF = 7,  // lines held before placing
  RW_H_CONTEXT = 8,  // a saved data context
};

// Values below this carry no type byte: "no handle".
#define RW_HANDLE_MIN 0x01000000

// One position of a type's slot chain.
struct rw_handle_slot {
  int size;              // byte size of the block; 0 marks a free slot
  void *data;            // the block, zero-filled at creation, owned by the slot
  rw_handle_slot *next;
  rw_handle_slot *prev;
};

// A zero-filled block of `size` bytes bound to the lowest free slot of the
// type (a slot appended when none is free); 0 when the block or the slot
// cannot be had (no memory is reported by rw_malloc).
rw_handle rw_handle_new(int type, int size);
// The block, or null for a handle of another type, a missing or free slot.
void *rw_handle_get(int type, rw_handle handle);
// A new handle of the same type whose block is a byte copy; 0 on failure.
rw_handle rw_handle_dup(int type, rw_handle handle);
// Releases the block and frees the slot; free slots at the chain's end go.
void rw_handle_free(rw_handle handle);

}  // extern "C"

namespace fw::report {
// Releases every block and slot (tests).
void handles_reset();
}
