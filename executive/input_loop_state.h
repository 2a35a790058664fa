// Input loop: the state its files share.
#pragma once

#include <cstdint>

#include "executive/input_loop.h"

namespace fw::exe {

struct InputState {
  int32_t synced_serial = 0;       // last synchronised screen; 0 forces a full check
  int last_menu_bit = -1;          // -1 forces the menu-mode check
  int seen_submenu_flag = 0;       // the submenu flag at the last synchronisation
  inp_key_handler handler = nullptr;  // widget handler chosen by the synchronisation
  int placement = 1;               // cursor placement chosen with it
  bool select_pending = false;     // select-on-entry: set on entry, cleared by the first edit
  int last_key = 0;
  int exit_reason = 0;
  int protection = 0;              // of the current occurrence
  int default_role_button = 0;     // element number of the push button holding the default role
  int field_func_depth = 0;        // nesting of field-function calls
};

InputState &input_state();

// Protection bits of occurrence `occ` of element n on the current screen.
int occurrence_protection(int element, int occurrence);

// The handler and placement for the current element, with the sflags 0x800 rule.
void choose_handler(scr_record *screen, fld_element *element);

// Validates a tab card of the current screen: every field and grid member on
// it in element order, then the card widget; 0 or -1.
int validate_card_of(fld_record *card, int reason);

}  // namespace fw::exe
