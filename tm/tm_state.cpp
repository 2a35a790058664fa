// Transaction manager state: the one record and its reset.
#include "tm/tm_state.h"

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "tm/before_images.h"
#include "tm/sql_gen.h"
#include "tm/tm_internal.h"

namespace fw::tm {

namespace {
State g_state;
}

State &state() { return g_state; }

void reset() {
  State &s = g_state;
  while (s.transactions) {
    tm_transaction *t = s.transactions;
    // The head moves on before its record is freed, because next is lost with the record.
    s.transactions = t->next;
    while (tm_tv_info *r = t->tv_list) {
      t->tv_list = r->next;
      tm_tv_info_clear(r);
      sm_ffree(r->select_cursor);
      sm_ffree(r);
    }
    for (char *p : {t->save_cursor, t->buffer, t->user_buffer, t->msg_text, t->command_parm, t->command_root})
      sm_ffree(p);
    sm_ffree(t);
  }
  while (tm_delta_iter *d = s.deltas) {
    s.deltas = d->next;
    sm_ffree(d);
  }
  if (s.log.fp) rt_fclose(s.log.fp);
  // Has to follow the loops: it overwrites the list heads, and records still on them would leak.
  s = State{};
  gen_reset();
}

void copy_name(char (&out)[32], const char *text) {
  size_t n = 0;
  // A name of 40 characters keeps its first 31, and the terminator lands on index 31.
  if (text)
    for (; n < 31 && text[n]; ++n) out[n] = text[n];
  out[n] = '\0';
}

bool set_heap_text(char **slot, const char *text) {
  char *copy = nullptr;
  if (text && *text) {
    copy = sm_strdup(text);
    if (!copy) return false;
  }
  // The old text is freed after the copy has succeeded, so a failed call leaves the slot intact
  // and text may point into it.
  sm_ffree(*slot);
  *slot = copy;
  return true;
}

}  // namespace fw::tm
