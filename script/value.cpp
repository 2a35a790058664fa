// Script values: storage of text and string values.
#include "script/value.h"

#include <cstring>

#include "display/display.h"
#include "foundation/memory.h"

extern "C" {

// PENDING: script values (the pooled 256-byte string buffers and pooled
// reference records); until they land every buffer is allocated and freed
// on its own and reference kinds hold nothing to release.
void calc_value_free(vorl_value *v) {
  if (!v) return;
  if ((v->kind & (VV_TEXT | VV_STRING)) && v->payload.s) sm_ffree(v->payload.s);
  v->payload.p = nullptr;
  v->amount_format = nullptr;
  v->kind = VV_NONE;
  v->capacity = 0;
}

char *calc_value_reserve(vorl_value *v, int n) {
  if (!v || n < 0) return nullptr;
  bool has_text = (v->kind & (VV_TEXT | VV_STRING)) && v->payload.s;
  if (has_text && v->capacity >= n) return v->payload.s;
  int size = n > 0 ? n : 1;
  char *buf = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size)));
  if (!buf) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  buf[0] = '\0';
  if (has_text) {
    std::strncpy(buf, v->payload.s, static_cast<size_t>(size) - 1);
    buf[size - 1] = '\0';
    sm_ffree(v->payload.s);
  }
  if (!(v->kind & (VV_TEXT | VV_STRING))) v->kind = VV_TEXT;
  v->payload.s = buf;
  v->capacity = size;
  return buf;
}

}  // extern "C"
