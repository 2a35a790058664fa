// The 21 "@" status variables and the fields the status verbs name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbms/dbm_state.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

// How many occurrences a variable gets: a fixed count, or an engine slot count.
enum Sizing { FIXED, ERR_SLOTS, MSG_SLOTS, ERR_STATE_SLOTS, WARN_STATE_SLOTS };

// The length is the element width used at registration, and the sizing tells how many occurrences
// to register.
struct VarSpec {
  const char *name;
  int length;
  Sizing sizing;
};

// The rows must follow the order of the DBM_VAR_ indexes: the same index selects the name here and
// the stored values in the state.
const VarSpec kVars[DBM_VAR_COUNT] = {
    {"@dmtmp", 1, FIXED},
    {"@dmengerrcode", 13, ERR_SLOTS},
    {"@dmengerrdesc", 11, ERR_SLOTS},
    {"@dmengerrmsg", 255, MSG_SLOTS},
    {"@dmengreturn", 11, FIXED},
    {"@dmengwarncode", 11, MSG_SLOTS},
    {"@dmengwarnmsg", 255, MSG_SLOTS},
    {"@dmretcode", 11, FIXED},
    {"@dmretmsg", 255, FIXED},
    {"@dmrowcount", 11, FIXED},
    {"@dmserial", 11, FIXED},
    {"@dmwarncode", 11, FIXED},
    {"@dmwarnmsg", 255, FIXED},
    {"@dmerrsqlstate", 6, ERR_STATE_SLOTS},
    {"@dmwarnsqlstate", 6, WARN_STATE_SLOTS},
    {"@sm_tm_initialized", 1, FIXED},
    {"@tm_occ", 10, FIXED},
    {"@tm_occ_type", 1, FIXED},
    {"@tm_pocc", 1, FIXED},
    {"@tm_save_cursor", 31, FIXED},
    {"@tm_sel_cursor", 31, FIXED},
};

// Finds the slot for a write. Occurrences count from 1, and -1 also means the first. It raises the
// variable's highest occurrence, which is why the read functions do their own checks instead of
// calling it.
StatusEntry *entry(int index, int occurrence) {
  if (index < 0 || index >= DBM_VAR_COUNT) return nullptr;
  if (occurrence == -1) occurrence = 1;
  if (occurrence < 1 || occurrence > kMaxOccurrences) return nullptr;
  StatusVar &v = state().vars[index];
  v.highest = std::max(v.highest, occurrence);
  return &v.entries[occurrence - 1];
}

void clear_entry(StatusEntry &e) {
  // The entry owns its text, so it is freed before the reset drops the pointer.
  sm_ffree(e.text);
  e = StatusEntry{};
}

// The registry asks for the values when a script reads a variable: every
// occurrence, cut to the element length and blank padded.
int fill(const char *, void *user_data, int, char *data, int width, int occurrences) {
  // The user data is the table index that register_var passed, stored as a pointer value.
  int index = static_cast<int>(reinterpret_cast<intptr_t>(user_data));
  for (int occ = 1; occ <= occurrences; ++occ) {
    // Elements lie end to end without terminators: at width 11, occurrence 3 starts at byte 22.
    char *out = data + size_t(width) * size_t(occ - 1);
    // Occurrences beyond the stored maximum read as blanks.
    const char *text = occ <= kMaxOccurrences ? dbm_var_text(index, occ) : "";
    size_t n = std::min(std::strlen(text), size_t(width));
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', size_t(width) - n);
  }
  return 0;
}

// Registration only grows: with 5 occurrences registered, a request for 3 does nothing. A count of
// 0 is raised to 1, so the variable exists even for an engine without such slots.
int register_var(int index, int occurrences) {
  occurrences = std::clamp(occurrences, 1, kMaxOccurrences);
  StatusVar &v = state().vars[index];
  if (v.registered >= occurrences) return 0;
  int rc = edit_global_create(kVars[index].name, kVars[index].length, occurrences,
                              reinterpret_cast<void *>(intptr_t(index)), fill, 0);
  // The count is recorded only on success, so a later call tries again after a failure.
  if (rc == 0) v.registered = occurrences;
  return rc;
}

int slots_of(const dbm_engine *e, Sizing sizing) {
  switch (sizing) {
    case ERR_SLOTS: return e->err_slots;
    case MSG_SLOTS: return e->msg_slots;
    case ERR_STATE_SLOTS: return e->err_state_slots;
    case WARN_STATE_SLOTS: return e->warn_state_slots;
    default: return 1;
  }
}

bool any_engine(Sizing sizing) {
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (slots_of(e, sizing) > 0) return true;
  return false;
}

// Writes the text to every occurrence of the field; a name that does not resolve has 0 occurrences
// and is skipped.
void fill_field(const char *name, const char *text) {
  for (int occ = 1, n = field_occurrences(name); occ <= n; ++occ) put_status_field(name, occ, text);
}

}  // namespace

namespace fw::dbms {

int field_occurrences(const char *name) {
  if (!name || !*name) return 0;
  edit_item_ref ref;
  if (!edit_ref_resolve(&ref, name, 0, 0, 0, REF_READ)) return 0;
  int n = edit_max_occurrences(&ref);
  edit_ref_free(&ref, 0);
  // A resolved field counts as at least one occurrence.
  return std::max(n, 1);
}

// Frees the stored values but leaves the registered counts alone, so the variables stay known to
// scripts and read as empty.
void empty_status_vars() {
  for (StatusVar &v : state().vars) {
    for (StatusEntry &e : v.entries) clear_entry(e);
    v.highest = 0;
  }
}

// Carries on after a failure so the other variables still get registered, and then returns -1.
int register_status_vars() {
  int rc = 0;
  for (int i = 0; i < DBM_VAR_COUNT; ++i)
    if (kVars[i].sizing == FIXED && register_var(i, 1) != 0) rc = -1;
  return rc;
}

// Registers the engine-sized variables for this engine's slot counts; a smaller engine does not
// shrink what an earlier one obtained.
void grow_status_vars(const dbm_engine *engine) {
  for (int i = 0; i < DBM_VAR_COUNT; ++i)
    if (kVars[i].sizing != FIXED) register_var(i, slots_of(engine, kVars[i].sizing));
}

void registration_reset() {
  for (int i : {DBM_VAR_ENGRETURN, DBM_VAR_RETCODE, DBM_VAR_ROWCOUNT, DBM_VAR_SERIAL, DBM_VAR_TM_OCC,
                DBM_VAR_TM_POCC, DBM_VAR_TM_OCC_TYPE, DBM_VAR_WARNCODE})
    dbm_var_set_int(i, 1, 0);
  for (int i : {DBM_VAR_ENGWARNMSG, DBM_VAR_RETMSG, DBM_VAR_TM_SAVE_CURSOR, DBM_VAR_TM_SEL_CURSOR,
                DBM_VAR_WARNMSG})
    dbm_var_set_str(i, 1, "");
  dbm_var_set_str(DBM_VAR_TM_INITIALIZED, 1, "0");
  // Variables tied to slots get a starting value only when some listed engine has slots of that
  // kind.
  if (any_engine(ERR_SLOTS)) dbm_var_set_int(DBM_VAR_ENGERRCODE, 1, 0);
  if (any_engine(ERR_STATE_SLOTS)) dbm_var_set_str(DBM_VAR_ERRSQLSTATE, 1, "00000");
  if (any_engine(WARN_STATE_SLOTS)) dbm_var_set_str(DBM_VAR_WARNSQLSTATE, 1, "00000");
  if (any_engine(MSG_SLOTS)) dbm_var_set_int(DBM_VAR_ENGERRDESC, 1, -1);
}

// Clears what the previous statement left, both in the fields named by the status verbs and in the
// "@" variables. A null engine skips the slot-based variables.
void statement_status_reset(const dbm_engine *e) {
  State &s = state();
  // With this capability, warning codes are blanked as text; otherwise they become the number 0.
  const bool bits = e && (e->caps & DBM_CAP_WARNING_BITS);
  put_status_field_int(s.retvar_code_field, 1, 0);
  put_status_field(s.retvar_msg_field, 1, "");
  put_status_field_int(s.count_field, 1, 0);
  put_status_field_int(s.serial_field, 1, 0);
  put_status_field(s.return_field, 1, "");
  fill_field(s.error_code_field, "0");
  fill_field(s.error_msg_field, "");
  fill_field(s.warn_code_field, bits ? "" : "0");
  fill_field(s.warn_msg_field, "");
  dbm_var_set_int(DBM_VAR_RETCODE, 1, 0);
  dbm_var_set_str(DBM_VAR_RETMSG, 1, "");
  dbm_var_set_int(DBM_VAR_WARNCODE, 1, 0);
  dbm_var_set_str(DBM_VAR_WARNMSG, 1, "");
  dbm_var_set_int(DBM_VAR_ROWCOUNT, 1, 0);
  dbm_var_set_int(DBM_VAR_SERIAL, 1, 0);
  dbm_var_set_str(DBM_VAR_ENGRETURN, 1, "");
  if (!e) return;
  // Slot counts can exceed the storage, so each loop stops at kMaxOccurrences.
  for (int occ = 1; occ <= std::min(e->err_slots, kMaxOccurrences); ++occ) {
    dbm_var_set_int(DBM_VAR_ENGERRCODE, occ, 0);
    dbm_var_set_str(DBM_VAR_ENGERRMSG, occ, "");
  }
  for (int occ = 1; occ <= std::min(e->msg_slots, kMaxOccurrences); ++occ) {
    if (bits) dbm_var_set_str(DBM_VAR_ENGWARNCODE, occ, "");
    else dbm_var_set_int(DBM_VAR_ENGWARNCODE, occ, 0);
    dbm_var_set_str(DBM_VAR_ENGWARNMSG, occ, "");
  }
  if (e->err_state_slots > 0) {
    // The first SQLSTATE becomes "00000" and the later ones become empty.
    dbm_var_set_str(DBM_VAR_ERRSQLSTATE, 1, "00000");
    for (int occ = 2; occ <= std::min(e->err_state_slots, kMaxOccurrences); ++occ)
      dbm_var_set_str(DBM_VAR_ERRSQLSTATE, occ, "");
    // The engine keeps its own copy of the state, which is reset with the variable. Six bytes
    // cover the five digits and the terminator.
    std::memcpy(const_cast<dbm_engine *>(e)->err_state, "00000", 6);
  }
  if (e->warn_state_slots > 0) {
    dbm_var_set_str(DBM_VAR_WARNSQLSTATE, 1, "00000");
    for (int occ = 2; occ <= std::min(e->warn_state_slots, kMaxOccurrences); ++occ)
      dbm_var_set_str(DBM_VAR_WARNSQLSTATE, occ, "");
    std::memcpy(const_cast<dbm_engine *>(e)->warn_state, "00000", 6);
  }
}

// A status verb may have named no field, so an empty name is skipped quietly.
void put_status_field(const char *name, int occ, const char *text) {
  if (name && *name) sm_i_putfield(name, occ, text ? text : "");
}

void put_status_field_int(const char *name, int occ, long value) {
  if (!name || !*name) return;
  // The longest 64-bit long takes 20 characters, so it fits with its terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  sm_i_putfield(name, occ, text);
}

}  // namespace fw::dbms

extern "C" {

int dbm_var_set_int(int index, int occurrence, long value) {
  StatusEntry *e = entry(index, occurrence);
  if (!e) return -1;
  // Clearing first frees a text the entry may have held. Kind 6 marks a number and kind 2 a text;
  // other kinds read as empty.
  clear_entry(*e);
  e->kind = 6;
  e->value = value;
  return 0;
}

int dbm_var_set_str(int index, int occurrence, const char *text) {
  StatusEntry *e = entry(index, occurrence);
  if (!e) return -1;
  // An equal text returns early. This also covers a caller passing the entry's own pointer, which
  // clear_entry would free before it was copied.
  if (e->kind == 2 && text && e->text && std::strcmp(e->text, text) == 0) return 0;
  clear_entry(*e);
  // Null and empty text both leave the entry cleared, and it then reads back as "".
  if (!text || !*text) return 0;
  e->text = sm_strdup(text);
  if (!e->text) return SM_MALLOC;
  e->kind = 2;
  return 0;
}

long dbm_var_int(int index, int occurrence) {
  if (index < 0 || index >= DBM_VAR_COUNT) return 0;
  if (occurrence == -1) occurrence = 1;
  if (occurrence < 1 || occurrence > kMaxOccurrences) return 0;
  const StatusEntry &e = state().vars[index].entries[occurrence - 1];
  if (e.kind == 6) return e.value;
  // Text is read up to the first non-digit, so "00000" gives 0 and "12ab" gives 12.
  return e.kind == 2 ? std::atol(e.text) : 0;
}

const char *dbm_var_text(int index, int occurrence) {
  if (index < 0 || index >= DBM_VAR_COUNT) return "";
  if (occurrence == -1) occurrence = 1;
  if (occurrence < 1 || occurrence > kMaxOccurrences) return "";
  StatusEntry &e = state().vars[index].entries[occurrence - 1];
  if (e.kind == 6) {
    // The number is written into the entry's own buffer, so texts of different entries can be held
    // together, each until its entry changes.
    std::snprintf(e.number, sizeof e.number, "%-ld", e.value);
    return e.number;
  }
  return e.kind == 2 ? e.text : "";
}

}  // extern "C"
