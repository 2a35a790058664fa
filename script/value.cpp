// Script values: storage of text, string and reference values, with the pools
// of 256-byte buffers and reference records.
#include "script/value.h"

#include <cstddef>
#include <cstring>

#include "display/display.h"
#include "executive/field_ref.h"
#include "foundation/memory.h"
#include "script/calc.h"
#include "script/calc_internal.h"

namespace {

// The pools every evaluation shares live in the evaluator's state: short
// buffers and reference records that released values hand back, so that a
// short expression allocates nothing once they are warm.
CalcState &pools() { return fw::script::calc_state(); }

void release_buffer(char *buf, int capacity) {
  CalcState &p = pools();
  if (capacity == VV_POOL_BUFFER && p.n_buffers < kCalcPoolBuffers)
    p.buffers[p.n_buffers++] = buf;
  else
    sm_ffree(buf);
}

}  // namespace

namespace fw::script {

long value_pool_allocations() { return pools().allocations; }
void value_pool_note_allocation() { ++pools().allocations; }

void value_pools_reset() {
  CalcState &p = pools();
  for (int i = 0; i < p.n_buffers; ++i) sm_ffree(p.buffers[i]);
  for (int i = 0; i < p.n_records; ++i) sm_ffree(p.records[i]);
  p.n_buffers = p.n_records = 0;
}

calc_ref *calc_ref_new() {
  CalcState &p = pools();
  calc_ref *r;
  if (p.n_records > 0) {
    r = p.records[--p.n_records];
  } else {
    r = static_cast<calc_ref *>(sm_fmalloc(sizeof(calc_ref)));
    if (!r) return nullptr;
    ++p.allocations;
  }
  // Everything zero but the qualifier's name buffer, which is read only up
  // to its end mark (most references have no qualifier).
  constexpr size_t kFrom = offsetof(calc_ref, qual_name), kTo = offsetof(calc_ref, screen_number);
  std::memset(r, 0, kFrom);
  std::memset(reinterpret_cast<char *>(r) + kTo, 0, sizeof *r - kTo);
  r->qual_name[0] = '\0';
  r->qual_name[sizeof r->qual_name - 1] = '\0';
  r->sub_length = -1;
  return r;
}

void calc_ref_release(calc_ref *r) {
  if (!r) return;
  if (r->item) {
    edit_ref_free(r->item, 1);
    r->item = nullptr;
  }
  CalcState &p = pools();
  if (p.n_records < kCalcPoolRecords)
    p.records[p.n_records++] = r;
  else
    sm_ffree(r);
}

}  // namespace fw::script

extern "C" {

void calc_value_free(vorl_value *v) {
  if (!v) return;
  const uint32_t kind = v->kind & ~static_cast<uint32_t>(VV_BYTEARRAY);
  if ((kind == VV_TEXT || kind == VV_STRING) && v->payload.s)
    release_buffer(v->payload.s, v->capacity);
  else if (fw::script::calc_is_object(kind))
    fw::script::calc_ref_release(v->payload.r);
  v->payload.d = 0;
  v->payload.s = nullptr;
  v->amount_format = nullptr;
  v->kind = VV_NONE;
  v->capacity = 0;
}

char *calc_value_reserve(vorl_value *v, int n) {
  if (!v || n < 0) return nullptr;
  const bool chars = fw::script::calc_is_chars(v->kind);
  if (chars && v->payload.s && v->capacity >= n) return v->payload.s;
  if (fw::script::calc_is_object(v->kind)) {
    fw::script::calc_ref_release(v->payload.r);
    v->payload.r = nullptr;
    v->kind = VV_NONE;
  }
  CalcState &p = pools();
  char *buf;
  int capacity;
  if (n <= VV_POOL_BUFFER && p.n_buffers > 0) {
    buf = p.buffers[--p.n_buffers];
    capacity = VV_POOL_BUFFER;
  } else {
    // Short requests take a whole pool-sized buffer, so it can go to the pool later.
    capacity = n <= VV_POOL_BUFFER ? VV_POOL_BUFFER : n;
    buf = static_cast<char *>(sm_fmalloc(static_cast<size_t>(capacity)));
    if (!buf) {
      sm_fqui_msg(SM_MALLOC, nullptr);
      return nullptr;
    }
    ++p.allocations;
  }
  buf[0] = '\0';
  if (chars && v->payload.s) {
    std::strncpy(buf, v->payload.s, static_cast<size_t>(capacity) - 1);
    buf[capacity - 1] = '\0';
    release_buffer(v->payload.s, v->capacity);
  }
  if (!chars) v->kind = VV_TEXT;
  v->payload.s = buf;
  v->capacity = capacity;
  return buf;
}

}  // extern "C"
