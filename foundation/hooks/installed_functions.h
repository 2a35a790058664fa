// The row of an installed function, as the script's installed-function
// registry keeps it. Declared here because lower layers hold copies of rows
// (a library's configuration-management tool) and hand them back to the
// registry to call.
#pragma once

#include <cstdint>

extern "C" {

// Any native function; rows store it untyped and the dispatcher calls it with
// the shape of its kind or of its prototype.
typedef void (*reg_func)(void);

// One installed function. Lists are contiguous arrays of these.
typedef struct reg_func_entry {
  const char *name;        // name, optionally with a prototype: "sm_oshift(i,i)"
  reg_func function;       // may be null
  uint8_t implementation;  // REG_IMPL_NATIVE, REG_IMPL_SCRIPT, else not present
  uint8_t flags;           // REG_F_* bits
  uint8_t spare;           // interval of timer rows (kinds 21, 23); else unused
  uint8_t mask;            // argument mask computed from the prototype
} reg_func_entry;

enum {
  REG_IMPL_NATIVE = 0,    // a function of this process
  REG_IMPL_SCRIPT = 255,  // no native function: calls go to the script layer
};

}
