// Presentation interface: the layer's one global record, pi_globals, and the
// state blocks hanging from it. Every part of the layer reaches its block
// through the record (fw::pi::state()); fw::pi::reset() starts clean.
#pragma once

#include <cstdint>

#include "foundation/hooks/installed_functions.h"
#include "pi/pi_ops.h"

struct pi_index_table;
struct pi_alias_table;
struct pi_pres_state;   // deferred work and the other per-run state of forms
struct pi_mouse_state;  // the mouse driver's state
struct pi_menu_state;   // menu bars and popups

extern "C" {

// The circular key queue: 16-bit entries, characters as 0-255.
struct pi_input_queue {
  int16_t *items;    // capacity entries
  int32_t capacity;  // 0 before the first key
  int32_t read;      // the slot read last
  int32_t write;     // the slot written last; empty when read == write
};

// Flags of the packet state.
enum {
  PI_PKT_RUN = 0x1,             // inside a packet run
  PI_PKT_TRACKING = 0x2,        // next-occurrence tracking armed
  PI_PKT_RESTORE_OVERWRITE = 0x4,  // the run switched overwrite to insert
  PI_PKT_RESTORE_INSERT = 0x8,     // the run switched insert to overwrite
  PI_PKT_NO_GOTO_FORM = 0x10       // goto-form packets suppressed
};

// The packet being executed; all zero outside a run.
struct pi_packet_state {
  int32_t flags;
  int32_t window_id;   // screen where tracking started
  int32_t field;       // field number where tracking started
  int32_t occurrence;  // occurrence where tracking started
};

// The key read last and the data of its packet: numbers, or for the text
// packets a heap copy of the text that the slot owns.
struct pi_packet_slot {
  int32_t key;
  intptr_t words[4];
};

// The three menu index tables (menus, items, toolbar items) and the menu
// option bits.
enum {
  PI_MENU_TOOLBAR_SHOWN = 0x02,  // the toolbar display as the menu flush last applied it
  PI_MENU_TOOLBAR_WANTED = 0x04  // toolbars are to be displayed (option 84)
};
struct pi_menu_tables {
  pi_index_table *menus;
  pi_index_table *items;
  pi_index_table *tool_items;
  int32_t popup_id;  // -1: no popup shown yet
  uint32_t option_bits;
};

// Help: the default book and the collection directory, and what help mode
// put aside.
struct pi_help_state {
  char *book;                  // default help book name (heap)
  char *directory;             // help collection directory (heap)
  char *saved_book;            // copies kept while help mode runs
  char *saved_directory;
  reg_func_entry record;       // the driver's help-hook record
  reg_func_entry previous;     // the record it replaced in the core's slot
  int32_t had_previous;
  int32_t saved_busy;          // busy-indicator setting before help mode
};

// Caret, selection and modal-dialog state.
enum {
  PI_CARET_SHOWN = 0x01, PI_CARET_INSERT = 0x02, PI_CARET_WAIT_MASK = 0x0C, PI_CARET_WAIT_SHIFT = 2,
  PI_CARET_SELECTION = 0x10
};
struct pi_caret_state {
  int32_t modal_depth;  // dialogs running: caret and focus handling stay quiet
  uint32_t flags;       // 0x40: the active form is enabled again at the next flush
  int32_t active_window;  // the form the caret was last synchronised for; 0 none
  int32_t row, column;    // the cursor at the last caret request
  uint32_t state;         // PI_CARET_ bits
  int32_t field;          // field number of the last caret request
};

// The record itself, fields in their fixed order.
struct pi_globals {
  int32_t record_size;                // sizeof(pi_globals)
  pi_input_queue *input_queue;
  struct pi_alias_table **alias_slot; // the cell holding the font alias table
  pi_packet_state *packet_state;
  pi_driver_options *driver_options;  // filled by the driver (PI_OP_OPTIONS)
  pi_packet_slot *packet_slot;
  pi_pres_state *pres_state;          // null until form windows are kept
  pi_caret_state *caret_state;
  pi_mouse_state *mouse_state;        // null until the mouse driver keeps state
  pi_menu_tables *menu_tables;
  pi_menu_state *menu_state;          // null until menus are kept
  void *pending_view;                 // the view waiting for a form window
  pi_help_state *help_state;
  int32_t next_form_hidden;           // one-shot: the next form record starts hidden
  char *palette[16];                  // palette colour texts (heap copies of the driver)
  // Recomputes a colour record (pi_colors.h): record, fresh values, out changed.
  int (*color_update)(struct pi_color_rec *, const struct pi_color_values *, int *);
  pi_driver_entry driver;             // the driver entry; null: no driver
  void *driver_context;               // the driver's own globals
  int32_t next_form_flag2;            // second one-shot flag for the next form record
  // The layer's own, beyond the record's fixed fields:
  char *translate_buffer;             // pi_translate_text's growing buffer
  int32_t translate_size;
  int32_t box_setting;                // the box-drawing setting: grids' default row margin
};

}

namespace fw::pi {
pi_globals &state();
// Frees what the blocks hold and zeroes them; the hooks stay as they are.
void reset();
}  // namespace fw::pi
