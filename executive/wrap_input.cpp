// The input loop's path into word-wrapped text: its editing keys come
// first, typed characters go into the text, other keys to the field.
#include "executive/field_props.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "screen/objects.h"

extern "C" {

int inp_wrap_type(int c, int clear) { return wrap_type_char(c, clear) > 0 ? INP_HANDLED : INP_BELL; }

int inp_key_wrap(int *key) {
  scr_record *s = exe_current_screen();
  fld_element *e = s ? s->cur_elem : nullptr;
  if (e && inp_control_char(*key)) return INP_BELL;
  if (e && wrap_context_of(e->field)) {
    const int r = wrap_key(key, edit_occ_protection_cur(e->number, 0, EDIT_PROTECT_ALL));
    if (r > 0) return INP_HANDLED;
    if (r < 0) return INP_BELL;
  }
  return inp_key_field(key);
}

}  // extern "C"
