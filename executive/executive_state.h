// The executive's process-wide state: one object, its parts each commented.
// fw::exe::reset_all() puts it back (tests). The hook slots the executive
// offers (the open hooks, the mouse, field-change and colon hooks) stay
// slots of their own.
#pragma once

#include "foundation/keys_video.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "executive/bundles_internal.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/groups_selection.h"
#include "executive/input_loop_state.h"
#include "executive/key_state.h"
#include "executive/mouse.h"
#include "executive/screen_open.h"
#include "executive/scroll_store.h"
#include "screen/objects.h"

namespace fw::exe {

// The form stack (form_stack.cpp).
struct FormStack {
  exe_form_stack_entry *top = nullptr;
  exe_form_stack_entry *bottom = nullptr;
};

// The cursor as last sent (key_input.cpp).
struct CursorState {
  int row = -1, col = -1;  // the position last sent
};

// Local data blocks (local_data_blocks.cpp).
struct SavedList {
  scr_record *head;
  SavedList *prev;
};
struct LdbState {
  scr_record *head = nullptr;    // newest block first, linked through `next`
  SavedList *saved = nullptr;    // lists put aside by sm_ldb_push, newest first
  bool lookup = true;            // names may resolve to blocks (sm_dd_able)
  int32_t changes = 1;           // raised whenever the set of blocks or their names change
  int loading = 0;               // a block is being read: references do not link
};

// The mouse (mouse.cpp).
typedef int (*ms_driver_fn)(int op, void *data);
struct MouseState {
  ms_driver_fn driver = nullptr;
  bool suspended = false;
  bool shown = false;
  bool restricted = false;
  int caps = 0;
  int row_div = 16, col_div = 8;
  int y = 0, x = 0;
  int row = 0, col = 0;
  bool down[3] = {}, pressed[3] = {}, released[3] = {};
  scr_record *screen = nullptr;
  fld_element *element = nullptr;
  int element_occ = 0;
  uint32_t event_time = 0;        // of the last event read
  bool extra_state = false;        // shift or further state bytes set at the event
  int state_bits = 0;              // the further state bytes as bits 0-2
  bool raw_down[3] = {};           // the driver's own button state
  uint32_t click_time = 0;         // time and cell of the last press
  int click_row = -1, click_col = -1;
  int drag = 0;  // 0 none, 1 click pending, 2 double click in progress
  bool help = false;
  std::string saved_message;       // the message line's text while help mode shows its own
  int saved_attr = 0;
  std::vector<ms_status_region> regions;
  int hit = -1;                    // hit type of the element under the mouse, -1 none
  // The pending anchored selection of a list box.
  fld_record *list_field = nullptr;  // the anchored field, null when none
  int32_t list_serial = 0;           // its screen's serial
  int list_anchor = 0, list_last = 0, list_start = 0;
  int list_mode = 0;               // 0 none, 1 replace, 2 add, 3 remove, 4 single change pending
  int list_mode_bit = 0;           // 0x40 while the range toggles
  // The driver's announcing byte sequence as a one-row table turning it into MOUS.
  key_xlate_row announce_row{};
  key_xlate_table announce{};
};

// Scroll stores (scroll_store.cpp).
struct StoreSlot {
  fld_scroll_info *owner = nullptr;
  edit_scroll_method method = nullptr;
  void *handle = nullptr;
  std::vector<fld_scroll_info *> sharers;  // copies of the array using the same store (zoom windows)
};
struct StoreState {
  std::vector<StoreSlot> slots;
  bool holding = false;  // a hold is running; another is refused
  int clear_mask = 4;    // protection bits that keep an occurrence from being cleared (CPROTECT; 0: clear all)
};

// Globals (globals.cpp).
// One global; the data area follows the name in the same allocation.
struct edit_global_var {
  edit_global_var *next;
  edit_global_fn callback;
  int32_t cb_arg;
  void *user_data;
  edit_var_slot slot;
  int32_t reserved;
  char *name;  // without the "@"
};
struct GlobalState {
  edit_global_var *first = nullptr;  // sorted by name, ascending bytes
  bool builtins_made = false;
  bool making_builtins = false;
};

// Running functions, for inquiry (inquire_screen.cpp).
struct ActiveFunctions {
  int field = 0;      // field number of the running field function; 0 none
  int occurrence = 0;
  int mdt = 0;
  int group_mdt = -1;  // modified flag of the running group function; -1 none
};

// Window selection (window_select.cpp).
constexpr int kRingSlots = 21;
struct RingSlot {
  bool rotation;
  int32_t selected, anchor, above_group, old_top;
};
struct Ring {
  RingSlot slots[kRingSlots] = {};
  int position = 0;
};

// Options of the next open (window_stack.cpp).
struct OpenOpts {
  int sibling;
  int webpost;
  uint8_t viewport_pending;
  uint8_t viewport[6];
  int defer_start;
};

// Snapshots of screen data (screen_snapshots.cpp).
constexpr int kSnapshotSlots = 10;
struct Snapshots {
  char *slots[kSnapshotSlots] = {};  // each block: a 4-byte size, then the data
  int counter = 0;                   // the next snapshot goes into slot counter % 10
  bool honour_cprotect = true;       // sm_cl_unprot skips clearing-protected items
};

struct DateWords {
  bool loaded = false;              // the words below were read from the messages
  std::string word[29];             // the word of each token row
  int longest = 0;                  // the length of the longest word
};

// Start and end of the nine groups of a field pattern.
struct RxGroups {
  int start[9] = {};
  int end[9] = {};
};

// Words that say the engine runs input of its own (modal_state.cpp).
struct ModalWords {
  int input = 0;    // the modal-input word (EXE_MODAL_* bits)
  int window = 0;   // one of the engine's own nested windows is open
  int options = 0;  // the global option word (EXE_OPT_* bits)
  int input_state = 0;  // the input state word (EXE_IN_* bits)
};

// The cursor cell the current screen's view last followed (viewport_follow.cpp).
struct ViewFollow {
  int32_t serial = 0;  // the screen's serial, 0 none
  int row = -1, col = -1;
};

struct State {
  fw::bundles::State bundles;        // the bundles and their items
  ExitState exit;                    // how the executive loop is being left
  InputState input;                  // the input loop
  KeyState keys;                     // key routing and translation, the key queue
  WindowStack windows;               // the window stack
  FormStack form_stack;                               // the form stack, top and bottom
  CursorState cursor;                                 // the cursor position last sent to the presentation layer
  LdbState ldb;                                       // the local data blocks
  MouseState mouse;                                   // the mouse driver and the last mouse event
  StoreState scroll_store;                            // the scroll-store drivers attached to scrolling fields
  GlobalState globals;                                // the script globals (@names)
  grp_func_event group_event {0, nullptr};            // the group function event in progress
  grid_func_event grid_event {0, 0, 0, 0};            // the grid function event in progress
  int nav_saved_row = -1, nav_saved_col = -1;         // cursor kept by free arrow movement while a group is entered
  ActiveFunctions active;                             // the field and group whose functions are running
  std::deque<int> playback;                           // keys read from the playback file, not yet used
  fw::exe::screen_source_fn screen_source = nullptr;  // where screens are read from (tests replace it)
  Ring window_ring;                                   // the window selection ring
  OpenOpts * open_options = nullptr;                  // options for the next window opened, or null
  exe_ctrl_entry * app_ctrls = nullptr;               // the application-wide control strings; null: none
  Snapshots snapshots;                                // the ring of saved screen data
  char *number_buffer = nullptr;                      // the number formatter's output (number_format.cpp), made on first use
  DateWords date_words;                               // the date format words, loaded on first use (date_words.cpp)
  RxGroups rx_groups;                                 // group spans of the last pattern match (pattern_match.cpp)
  ViewFollow view_follow;                             // where the view last followed the cursor
  ModalWords modal;                                   // the modal-input word, modal-window flag, option word
};

State &state();

}  // namespace fw::exe
