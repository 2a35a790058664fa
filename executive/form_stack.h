// Form stack and executive loop.
#pragma once

#include <cstdint>

extern "C" {

// One remembered form, newest on top.
struct exe_form_stack_entry {
  exe_form_stack_entry *older;
  exe_form_stack_entry *newer;
  int32_t group_serial;
  char *name;
  uint8_t row, col;
  uint8_t view_rows, view_cols;
  uint8_t first_line, first_col;
  int32_t cur_field;  // -1 in a new entry, 0 when none
  uint8_t mode;       // 0x2: the form was in menu mode
  void *view[7];      // presentation view record: word 0 the screen, words 1 and 2 -1 while empty
};

int exe_loop(void);
int sm_jform(const char *text);
int sm_jclose(void);
void exe_form_stack_note(const char *name);
void exe_form_stack_pop(void);
void exe_form_stack_sync(void);
// Makes the stack's top the entry `depth` steps below the newest one, found
// from the bottom (0: the newest); the top reached.
exe_form_stack_entry *exe_form_stack_select(int depth);
// Pops every entry and selects the stack afresh.
void exe_form_stack_clear(void);
exe_form_stack_entry *exe_form_stack_top(void);
exe_form_stack_entry *exe_form_stack_bottom(void);
int exe_ctrl_hook(int op, void *argument);
int exe_key_ctrl(int key, int previous_option);
// The three thin calls through the executive hook.
int exe_ctrl_key_hook(int key);
int exe_ctrl_string_hook(const char *text);
int exe_open_spec_hooked(const char *text);
}
