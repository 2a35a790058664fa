// The foundation's slots that the executive fills at start-up.
#include "executive/layer_hooks.h"
#include "executive/key_names.h"

#include "executive/input_loop.h"
#include "executive/inquire_screen.h"
#include "executive/mouse.h"
#include "executive/keys.h"
#include "executive/local_data_blocks.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/trace.h"
#include "screen/objects.h"
#include "script/vorl_keywords.h"

namespace {

// The i-th screen of a list linked through `next`.
scr_record *nth(scr_record *s, int index) {
  for (; s && index > 0; --index) s = s->next;
  return s;
}

int stack_screen(int index, int *serial, const char **name) {
  scr_record *s = nth(exe_current_screen(), index);
  if (!s) return 0;
  *serial = s->serial;
  *name = s->name;
  return 1;
}

int data_block(int index, int *serial, const char **name, int *state) {
  scr_record *b = nth(ldb_head(), index);
  if (!b) return 0;
  *serial = b->serial;
  *name = b->name;
  const bool active = b->sflags & 0x4000, read_only = b->sflags & 0x80000;
  *state = active ? (read_only ? 2 : 1) : 0;
  return 1;
}

void element_info(void *object, int *number, const char **name, int *serial, int *position, int *elements) {
  auto *e = static_cast<fld_element *>(object);
  *number = e->number;
  *name = obj_name(e->field);
  *serial = e->field->screen ? e->field->screen->serial : 0;
  *position = static_cast<int>(e - e->field->elems) + 1;
  *elements = e->field->n_elems;
}

// The element a key concerns for the trace: under the mouse for the mouse
// keys (with its shift and button bits), the current one for ACTIVATE.
void *key_element(int key, int *bits) {
  if (key == KEY_ACTIVATE) {
    scr_record *s = exe_current_screen();
    return s ? s->cur_elem : nullptr;
  }
  if (key != KEY_MOUS && key != KEY_MDBL) return nullptr;
  *bits = sm_ms_inquire(MOUSE_SHIFT) + sm_ms_inquire(MOUSE_BUTTONS) * 8;
  ms_inquiry m{};
  sm_ms_state(&m);
  return m.element;
}

void group_info(void *object, int *index, const char **name, int *serial) {
  auto *g = static_cast<grp_record *>(object);
  *index = g->index;
  *name = obj_name(g);
  *serial = g->screen ? g->screen->serial : 0;
}

// The trace names call kinds up to 30 by the script language's statement names.
const char *call_kind_name(int kind) { return kind >= 0 && kind <= 30 ? vorl_stmt_names[kind] : nullptr; }

// Insert and add mode are the key reader's; the inquiry reads and toggles them.
int key_mode(int code) { return code == I_INSMODE ? key_insert_mode() : key_add_mode(); }
int key_mode_toggle(int code) { return code == I_INSMODE ? key_toggle_insert() : key_toggle_add_mode(); }

}  // namespace

// The trace quotes a blank itself and names the internal keys.
static const char *trace_key_name(int key) { return key == ' ' ? nullptr : key_name(key); }

extern "C" void exe_fill_layer_hooks(void) {
  inq_hooks.key_mode = key_mode;
  inq_hooks.key_mode_toggle = key_mode_toggle;
  inq_hooks.screen_code = inq_screen_code;
  inq_hooks.screen_string = inq_screen_string;
  inq_hooks.screen_set = inq_screen_set;
  kv_hooks.key_tables_init = key_tables_init;
  fw::trace::Services &t = fw::trace::services();
  t.stack_screen = stack_screen;
  t.data_block = data_block;
  t.element_info = element_info;
  t.group_info = group_info;
  t.key_element = key_element;
  t.call_kind_name = call_kind_name;
  t.key_name = trace_key_name;
}
