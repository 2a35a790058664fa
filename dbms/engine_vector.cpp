// The service vector engine libraries receive: the program's functions and
// buffers in a fixed slot order, behind a header with its size and version.
#include <cstdlib>
#include <cstring>

#include "dbms/binding.h"
#include "dbms/blob_vars.h"
#include "dbms/dbm_state.h"
#include "dbms/engine_libraries.h"
#include "dbms/literals.h"
#include "dbms/result_output.h"
#include "executive/field_arrays.h"
#include "executive/field_types.h"
#include "executive/screen_open.h"
#include "executive/number_fields.h"
#include "foundation/datetime.h"
#include "foundation/hooks/host.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/util/char_class.h"
#include "foundation/util/text_scan.h"
#include "screen/properties/code_set_text.h"
#include "script/registry.h"

using namespace fw::dbms;

namespace {

int answer_one() { return 1; }
int answer_zero() { return 0; }
void do_nothing() {}

// Slot 13: a number literal; an empty value is the engine's null literal.
int number_literal(edit_colon_conversion *rec) { return dbm_value_to_literal(rec, 0, nullptr); }

// Slot 14: a cursor's fetch state restarts and its row store empties.
void reset_fetch(dbm_cursor *c) {
  if (!c) return;
  c->start_occ = c->page_rows = c->rows_per_fetch = c->rows_fetched = 0;
  c->flags &= ~DBM_CUR_END;
  dbm_store_empty(c);
}

// Slot 15: the ALIAS name of a column of the current cursor.
const char *alias_lookup(const char *name, int n) {
  dbm_engine *e = state().current;
  return e && e->cur_cursor ? dbm_alias_of(e->cur_cursor, n, name) : name;
}

// Slot 19: a text lowered in place.
char *lower_in_place(char *text) {
  if (!text) return nullptr;
  for (char *p = text; *p; ++p) *p = char(sm_tolower(static_cast<unsigned char>(*p)));
  return text;
}

// Slots 43 and 56 belong to the transaction manager, which fills them when
// it starts; before that no request is passed on and no global
// transaction is open.
int (*g_tp_notify)(const char *) = nullptr;
int (*g_xa_in_tran)(void) = nullptr;
int tp_hook_call(const char *text) { return g_tp_notify ? g_tp_notify(text) : 0; }
int xa_in_tran() { return g_xa_in_tran ? g_xa_in_tran() : 0; }

// Slot 60: the host hook's op 11 with an integer.
int host_op11(int value) { return rt_host_hook(RT_HOST_MODAL, 0, &value); }

double c_strtod(const char *text, char **end) { return std::strtod(text, end); }

template <typename F>
void *fn(F *f) {
  return reinterpret_cast<void *>(f);
}

dbm_service_vector build() {
  dbm_service_vector v{};
  v.size = int32_t(sizeof v);
  v.version1 = DBM_VECTOR_V1;
  v.version2 = DBM_VECTOR_V2;
  char *work = work_buffer();
  void *const slots[DBM_ENGINE_SLOTS] = {
      fn(&dbm_verb_enable), fn(&dbm_value_to_literal), work, &state().closing_failed_connect,
      work + kWorkHalf, reinterpret_cast<void *>(intptr_t(kWorkHalf)), work,
      reinterpret_cast<void *>(intptr_t(kWorkHalf)), fn(&dbm_find_engine), msg_no_letters(),
      rt_option_table(), msg_yes_letters(), fn(&answer_one), fn(&number_literal), fn(&reset_fetch),
      fn(&alias_lookup), fn(&sm_pinquire), fn(&dbm_record_error), fn(&sm_tolower), fn(&lower_in_place),
      fn(&txt_skip_space), fn(&rt_fclose), fn(&sm_ffree), fn(&edit_ref_ftype), fn(&sm_fi_path),
      fn(&sm_fmalloc), fn(&mem_zalloc), fn(&dbm_find_cursor), fn(&sm_n_ww_length), fn(&cs_text_to_utf8),
      fn(&cs_utf8_to_text), fn(&rt_get_mdi_client), fn(&txt_scan_designator), fn(&edit_scan_number),
      fn(&dbm_lookup_keyword), fn(&dbm_read_word), fn(&sm_install), fn(&reg_lookup), fn(&sm_isalpha),
      fn(&rt_days_to_date), fn(&sm_n_ww_read), fn(&rt_strnicmp), fn(&rt_date_format), fn(&tp_hook_call),
      fn(&txt_scan_word), fn(&rt_strtol), fn(&sm_strdup), fn(&dbm_find_connection),
      fn(&dbm_blob_call_filter), fn(&dbm_blob_open_element), fn(&dbm_blob_buffer), fn(&dbm_blob_length),
      fn(&dbm_blob_current), fn(&dbm_blob_current_element), fn(&dbm_blob_name), fn(&dbm_blob_element_number),
      fn(&xa_in_tran), fn(&dbm_bind_using), fn(&do_nothing), fn(&do_nothing), fn(&host_op11),
      fn(&answer_zero), fn(&c_strtod), fn(&dbm_load_library), fn(&dbm_get_proc), fn(&dbm_free_library),
  };
  std::memcpy(v.slots, slots, sizeof slots);
  return v;
}

}  // namespace

extern "C" const dbm_service_vector *dbm_engine_vector(void) {
  // Built on first use and again when the work buffer moved (tests reset
  // the manager); the slots are constant for the life of a manager.
  static dbm_service_vector vector{};
  if (vector.slots[2] != work_buffer()) vector = build();
  return &vector;
}

extern "C" void dbm_set_tp_services(int (*notify)(const char *text), int (*in_tran)(void)) {
  g_tp_notify = notify;
  g_xa_in_tran = in_tran;
}
