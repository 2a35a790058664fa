// The "PI" mouse driver: button changes the driver reports over widgets
// become mouse packets in the input queue, read back into the core's mouse
// state when the core reads the mouse key.
#pragma once

#include <cstdint>

#include "pi/pi_field.h"

struct ms_state_block;
struct pi_form_rec;

extern "C" {

enum { PI_MOUSE_KEY = 294, PI_MOUSE_DOUBLE_KEY = 305 };

// What the driver reports of one mouse change over a widget.
struct pi_mouse_event_rec {
  int32_t line, column;     // of the pointer inside the widget (characters)
  pi_form_rec *form;        // under the pointer, either may be null
  pi_field_rec *field;
  void *tab_card;           // the widget's tab card node, or null
  int32_t occurrence;
  int32_t wrap_offset;      // character offset inside word-wrapped text
  int32_t double_click;
  int32_t button[3];
  int32_t modifier[3];
};

// State word bits.
enum { PI_MOUSE_ACTIVE = 0x1, PI_MOUSE_HELD = 0x2 };

struct pi_mouse_state {
  pi_mouse_event_rec last;
  uint32_t state;
  int32_t counter;          // raised for every new click
  int32_t occurrence;       // the field remembered at the last button press
  fld_record *field;
  int32_t window_id;
  int32_t card_field;       // field number of the tab card of the last new press
};

int pi_mouse_driver(int op, void *data);
void pi_mouse_event(pi_mouse_event_rec *event);
int pi_mouse_note_field(void *mouse_record);
int pi_mouse_same_field(int occurrence, void *element);
int pi_is_goto_field_key(int key);
void pi_mouse_set_object(ms_state_block *record, scr_record *screen, fld_element *element);
void pi_mouse_set_buttons(ms_state_block *record, int b1, int b2, int b3);
void pi_mouse_set_position(ms_state_block *record, int line, int column);
void pi_mouse_set_modifiers(ms_state_block *record, int m1, int m2, int m3);
// 1 while a button is held down over a widget.
int pi_mouse_button_held(void);
}
