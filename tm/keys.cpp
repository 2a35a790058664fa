// TM keys: where each value of the running command lives, the raw
// accessors and the application interface on top of them.
//
// T keys live in the current transaction, V keys in the current table
// view's record, S keys in its serving record; V and S keys read as 0 or
// empty while there is no such record, and their stores do nothing then.
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "tm/tm_internal.h"

namespace {

using fw::tm::state;

// Reads and writes the values of the running command by key number. text_of and int_of do the
// reading, store_text_key and store_int_key the writing, and they expect a transaction to exist.
// tm_key_text, tm_key_int and the curinfo pair pass a key straight to them, while inquire, iset,
// pinquire, pcopy and pset first hold it against fixed lists. No pointer is cached: the current
// records are looked up again on each use, so a store that switches the table view shows in the
// next read.
constexpr int PR_FETCH_DIRECTIONS = 1244;

tm_transaction *tr() { return state().current; }
tm_tv_info *tv() { return tr() ? tr()->current_tv : nullptr; }
// Each step tests the one before it, so without a transaction the result is null all the way down
// and callers need to test only the last pointer.
tm_tv_info *sv() { return tv() ? tv()->server : nullptr; }

bool is_flag_key(int key) {
  return key == TM_FULL || key == TM_EMSG_USED || key == TM_SUPPRESS_MODE_CHANGE ||
         key == TM_XA_TRANSACTION_BEGUN || key == TM_SV_SEL_COUNT;
}
// Call this only after is_flag_key has agreed: the default branch serves TM_SV_SEL_COUNT and would
// give its bit to a key that is no flag.
int flag_bit(int key) {
  switch (key) {
    case TM_FULL: return TMF_FULL;
    case TM_EMSG_USED: return TMF_EMSG_USED;
    case TM_SUPPRESS_MODE_CHANGE: return TMF_SUPPRESS_MODE_CHANGE;
    case TM_XA_TRANSACTION_BEGUN: return TMF_XA_BEGUN;
    default: return TMF_SV_SEL_COUNT;
  }
}

// The function name of a level by its in-use bits (current or previous).
const char *level_name(int bits) {
  tm_transaction *t = tr();
  tm_tv_info *v = tv();
  // The model level is tested first, then the hook, then the common model, so with several bits
  // set the first match names the level. The table view's own model name goes before the
  // transaction's.
  if (bits & (TM_MODEL_IN_USE | TM_MODEL_PREV_IN_USE))
    return v && v->model_name[0] ? v->model_name : t->model_name;
  if (bits & (TM_UHOOK_IN_USE | TM_UHOOK_PREV_IN_USE)) return v ? v->hook_name : "";
  if (bits & (TM_COMMON_IN_USE | TM_COMMON_PREV_IN_USE)) return "dm_common_model";
  return "";
}

const char *or_empty(const char *s) { return s ? s : ""; }

// TM_CONTINUATION: the table view's fetch directions, else the screen's.
int continuation() {
  tm_tv_info *v = tv();
  int n = 0;
  if (v && v->tv_object) {
    int id = obj_id_get(0, OBJ_TVIEW, v->tv_object);
    if (id > 0) n = sm_prop_get_int(id, PR_FETCH_DIRECTIONS);
  }
  // Zero or less from the table view counts as not set, and the screen is asked instead. The final
  // 0 means that neither gave a positive value.
  if (n <= 0 && tr()->screen) {
    int id = obj_id_get(0, OBJ_SCREEN, tr()->screen);
    if (id > 0) n = sm_prop_get_int(id, PR_FETCH_DIRECTIONS);
  }
  return n > 0 ? n : 0;
}

// A text key's value; false when the key is not a text key. Needs a transaction.
bool text_of(int key, std::string &out) {
  tm_transaction *t = tr();
  tm_tv_info *v = tv();
  tm_tv_info *s = sv();
  switch (key) {
    case TM_TRAN_NAME: out = t->name; return true;
    case TM_ROOT_NAME: out = t->root_name; return true;
    case TM_BUFFER: out = or_empty(t->buffer); return true;
    case TM_USER_BUFFER: out = or_empty(t->user_buffer); return true;
    // The create form and the plain form read alike; they differ only in store_text_key.
    case TM_TV_NAME_CREATE: case TM_TV_NAME: out = v ? v->name : ""; return true;
    case TM_SV_NAME_CREATE: case TM_SV_NAME: out = s ? s->name : ""; return true;
    case TM_PARENT_NAME: out = v && v->parent ? v->parent->name : ""; return true;
    // The masks 0x13 and 0x4C share no bits, so the current and the previous level fit in one
    // field and are read and stored apart.
    case TM_HOOK: out = level_name(t->in_use & 0x13); return true;
    case TM_SV_SELECT_CURSOR: out = s ? or_empty(s->select_cursor) : ""; return true;
    case TM_SAVE_CURSOR: out = or_empty(t->save_cursor); return true;
    case TM_TRANS_MODEL_NAME: out = v && v->model_name[0] ? v->model_name : t->model_name; return true;
    case TM_MSG_TEXT: out = or_empty(t->msg_text); return true;
    case TM_COMMAND_PARM: out = or_empty(t->command_parm); return true;
    case TM_PREVIOUS_HOOK: out = level_name(t->in_use & 0x4C); return true;
    case TM_SV_PARENT_NAME: out = s && s->parent ? s->parent->name : ""; return true;
    case TM_COMMAND_ROOT: out = or_empty(t->command_root); return true;
    default: return false;
  }
}

// An integer key's value; false when the key is not an integer key.
bool int_of(int key, int &out) {
  tm_transaction *t = tr();
  tm_tv_info *v = tv();
  tm_tv_info *s = sv();
  if (is_flag_key(key)) {
    // Flags read as 0 or 1, whatever the value of their bit.
    out = (t->flags & flag_bit(key)) ? 1 : 0;
    return true;
  }
  switch (key) {
    case TM_AT_OR_BELOW: out = t->scope; return true;
    case TM_HOOK_IN_USE: out = t->in_use & 0x13; return true;
    case TM_VALUE: out = t->value; return true;
    case TM_VALUE2: out = t->value2; return true;
    case TM_USER_VALUE: out = t->user_value; return true;
    case TM_STATUS: out = t->status; return true;
    case TM_OCC: out = v ? v->occ : 0; return true;
    case TM_OCC_COUNT: out = v ? v->occ_count : 0; return true;
    case TM_LINK: out = v ? v->link_kind : 0; return true;
    case TM_PARENT_OCC: out = v && v->parent ? v->parent->current_occ : 0; return true;
    case TM_PARENTING_OCC: out = v ? v->parenting_occ : 0; return true;
    case TM_CURRENT_OCC: out = v ? v->current_occ : 0; return true;
    case TM_CURRENT_MODE: out = t->mode; return true;
    case TM_CURRENT_REQUEST: out = t->current_request; return true;
    case TM_OCC_TYPE: out = t->occ_type; return true;
    case TM_MSG: out = t->msg; return true;
    case TM_PREVIOUS_EVENT: out = t->previous_event; return true;
    case TM_PREVIOUS_HOOK_IN_USE: out = t->in_use & 0x4C; return true;
    case TM_SV_SEL_REQUEST: out = v ? v->sel_request : 0; return true;
    case TM_CONTINUATION: out = continuation(); return true;
    case TM_QUERY_ACTION: out = t->query_action; return true;
    case TM_SAVE_COUNT: out = t->save_count; return true;
    case TM_SV_PARENT_OCC: out = s && s->parent ? s->parent->current_occ : 0; return true;
    case TM_CURRENT_COMMAND: out = t->current_command; return true;
    // Kept in the shared state, not in the transaction, so it does not go away with one, though
    // callers here read it only while a transaction exists.
    case TM_CANCEL_ON_DISCARD: out = state().cancel_on_discard; return true;
    default: return false;
  }
}

bool store_text(char **slot, const char *text) {
  if (fw::tm::set_heap_text(slot, text)) return true;
  // The error is set here, so callers only turn the false into -3.
  sm_tm_command_emsgset("tmsubs: sm_tm_curinfo_store", DM_TM_ERR_MALLOC);
  return false;
}

// Reports the reason, then sets the general error. The -1 also keeps sm_tm_curinfo_store from
// going on to the integer keys, which only -19 does.
int refuse_store(int message) {
  sm_tm_msg_error("tmsubs: sm_tm_curinfo_store", message);
  sm_tm_command_errset("tmsubs: sm_tm_curinfo_store", DM_TM_ERR_GENERAL);
  return -1;
}

int store_text_key(int key, const char *text) {
  tm_transaction *t = tr();
  tm_tv_info *v = tv();
  switch (key) {
    case TM_BUFFER: return store_text(&t->buffer, text) ? 0 : -3;
    case TM_USER_BUFFER: return store_text(&t->user_buffer, text) ? 0 : -3;
    case TM_SAVE_CURSOR: return store_text(&t->save_cursor, text) ? 0 : -3;
    case TM_MSG_TEXT: return store_text(&t->msg_text, text) ? 0 : -3;
    case TM_PROPOSE_MSG_TEXT:
      // A proposed text is kept only while there is none, so the first proposal wins and a later
      // one still answers 0.
      if (t->msg_text && *t->msg_text) return 0;
      return store_text(&t->msg_text, text) ? 0 : -3;
    case TM_COMMAND_PARM: return store_text(&t->command_parm, text) ? 0 : -3;
    case TM_COMMAND_ROOT: return store_text(&t->command_root, text) ? 0 : -3;
    case TM_SV_SELECT_CURSOR:
      if (tm_tv_info *s = sv()) return store_text(&s->select_cursor, text) ? 0 : -3;
      return 0;
    case TM_TV_NAME_CREATE: t->current_tv = get_tv(text); return 0;
    // Whatever the lookup gives becomes current. After a null, the keys of the table view and its
    // serving record read as 0 or empty.
    case TM_TV_NAME: t->current_tv = tm_lookup_tv(text); return 0;
    // An empty name clears the pointer without a lookup. This reads the text directly, so the text
    // must not be null.
    case TM_SV_NAME_CREATE: t->serving_tv = *text ? get_tv(text) : nullptr; return 0;
    case TM_SV_NAME:
      if (v) v->server = tm_lookup_tv(text);
      return 0;
    case TM_ROOT_NAME: return refuse_store(DM_TM_ROOT_NAME);
    case TM_PARENT_NAME: return refuse_store(DM_TM_PARENT_NAME);
    case TM_HOOK: case TM_TRANS_MODEL_NAME: case TM_PREVIOUS_HOOK: return refuse_store(DM_TM_HOOK_MODEL);
    case TM_TRAN_NAME: case TM_SV_PARENT_NAME: return -1;
    // Means only that this is no text key, which tells sm_tm_curinfo_store to try the integer
    // keys.
    default: return -19;
  }
}

int store_int_key(int key, int n) {
  tm_transaction *t = tr();
  tm_tv_info *v = tv();
  if (is_flag_key(key)) {
    // Any nonzero number sets the bit, so storing 5 reads back as 1.
    t->flags = n ? (t->flags | flag_bit(key)) : (t->flags & ~flag_bit(key));
    return 0;
  }
  switch (key) {
    case TM_AT_OR_BELOW: t->scope = n; return 0;
    // Replaces only the bits under the mask and keeps the others: with in_use 0x45, storing 0x02
    // gives 0x46. Bits of the number outside the mask are dropped.
    case TM_HOOK_IN_USE: t->in_use = (t->in_use & ~0x13) | (n & 0x13); return 0;
    case TM_VALUE: t->value = n; return 0;
    case TM_VALUE2: t->value2 = n; return 0;
    case TM_USER_VALUE: t->user_value = n; return 0;
    case TM_STATUS: t->status = n; return 0;
    case TM_PROPOSE_STATUS:
      // A proposed status counts only while the status is 0, so the first nonzero one stays.
      if (t->status == 0) t->status = n;
      return 0;
    case TM_OCC: if (v) v->occ = n; return 0;
    case TM_OCC_COUNT: if (v) v->occ_count = n; return 0;
    case TM_PARENT_OCC: if (v && v->parent) v->parent->current_occ = n; return 0;
    case TM_PARENTING_OCC: if (v) v->parenting_occ = n; return 0;
    case TM_CURRENT_OCC: if (v) v->current_occ = n; return 0;
    case TM_CURRENT_REQUEST: t->current_request = n; return 0;
    case TM_OCC_TYPE: t->occ_type = n; return 0;
    case TM_MSG: t->msg = n; return 0;
    case TM_PROPOSE_MSG:
      if (t->msg == 0) t->msg = n;
      return 0;
    case TM_PREVIOUS_EVENT: t->previous_event = n; return 0;
    case TM_PREVIOUS_HOOK_IN_USE: t->in_use = (t->in_use & ~0x4C) | (n & 0x4C); return 0;
    case TM_SV_SEL_REQUEST: if (v) v->sel_request = n; return 0;
    case TM_QUERY_ACTION: t->query_action = n; return 0;
    case TM_SAVE_COUNT: t->save_count = n; return 0;
    case TM_CURRENT_COMMAND: t->current_command = n; return 0;
    case TM_CANCEL_ON_DISCARD: state().cancel_on_discard = n; return 0;
    // These keys can be read but not stored. The -1 sets them apart from unknown keys, for which
    // the caller reports a bad member.
    case TM_LINK: case TM_CURRENT_MODE: case TM_CONTINUATION: case TM_SV_PARENT_OCC: return -1;
    default: return -19;
  }
}

// The application interface reads keys through these lists.
bool readable_int(int key) {
  // Keep this in step with int_of: sm_tm_inquire refuses a key that is listed here but unknown
  // there.
  switch (key) {
    case 5: case 6: case 7: case 8: case 9: case 10: case 16: case 17: case 18: case 19: case 20:
    case 23: case 25: case 26: case 31: case 33: case 34: case 38: case 40: case 42: case 43:
    case 44: case 45: case 46: case 47: case 50: case 52: case 53: case 54: return true;
    default: return false;
  }
}
bool readable_text(int key) {
  // sm_tm_pinquire and sm_tm_pcopy do not look at the answer of text_of, so a key listed here but
  // unknown there would pass as an empty text without an error.
  switch (key) {
    case 1: case 2: case 3: case 4: case 12: case 14: case 15: case 28: case 29: case 30:
    case 36: case 39: case 41: case 51: return true;
    default: return false;
  }
}

void set_reporter(int key) {
  // The key number is added to the message text, so the warning for key 17 ends in " 17".
  std::string text = std::string(sm_msg_get(DM_TM_NOSET)) + " " + std::to_string(key);
  sm_tm_error("tmsubs: set_reporter", text.c_str(), nullptr, TM_WARNING);
}

int no_transaction(const char *caller) {
  sm_tm_msg_emsg(caller, DM_TM_NO_TRANSACTION);
  // The same -2 also comes from sm_tm_iset and sm_tm_pset when a value does not read back; only
  // the message tells the cases apart.
  return -2;
}

}  // namespace

extern "C" {

tm_transaction *tm_current_transaction(void) { return tr(); }

std::string tm_key_text(int key) {
  std::string s;
  // An unknown key gives an empty text and sets no error, unlike sm_tm_curinfo_get.
  if (tr()) text_of(key, s);
  return s;
}

int tm_key_int(int key) {
  int n = 0;
  if (tr()) int_of(key, n);
  return n;
}
tm_tv_info *tm_current_tv(void) { return tv(); }

int sm_tm_curinfo_get(int key, char *text, int size, int *number) {
  // Both outputs are cleared first, so they hold defined values on every way out, errors included.
  if (text && size > 0) text[0] = '\0';
  if (number) *number = 0;
  if (!tr()) return 0;
  std::string s;
  int n = 0;
  if (text_of(key, s)) {
    // The length is given even when the text is not copied, so a caller can pass a null buffer to
    // learn the size, then allocate one byte more.
    if (number) *number = static_cast<int>(s.size());
    if (!text) return 0;
    // Room for the closing zero is needed: a text of 3 characters fits size 4 but not 3. Nothing
    // is cut short; the buffer stays empty.
    if (size <= 0 || s.size() >= static_cast<size_t>(size)) return -1;
    std::memcpy(text, s.c_str(), s.size() + 1);
    return 0;
  }
  if (int_of(key, n)) {
    if (number) *number = n;
    return 0;
  }
  sm_tm_command_errset("tmsubs: sm_tm_curinfo_get", DM_TM_ERR_BAD_MEMBER);
  return -19;
}

int sm_tm_curinfo_store(int key, const char *text, int number) {
  if (!tr()) return 0;
  // Text keys are tried first, and the number is ignored for them. Null becomes an empty text
  // because the store reads through the pointer.
  int rc = store_text_key(key, text ? text : "");
  if (rc == -19) rc = store_int_key(key, number);
  if (rc == -19) sm_tm_command_errset("tmsubs: sm_tm_curinfo_store", DM_TM_ERR_BAD_MEMBER);
  return rc;
}

int sm_tm_inquire(int key) {
  if (!tr()) return 0;
  int n = 0;
  // The tests run from left to right, so the value is read only for a listed key, and a listed key
  // unknown to int_of ends in the same error.
  if (key < 5 || key > TM_MAX_REQUEST || !readable_int(key) || !int_of(key, n)) {
    sm_tm_command_errset("tmsubs: sm_tm_inquire", DM_TM_ERR_BAD_MEMBER);
    return -1;
  }
  return n;
}

int sm_tm_iset(int key, int value) {
  tm_transaction *t = tr();
  if (!t) return no_transaction("tmsubs: sm_tm_iset");
  // The propose keys are turned into the plain ones before the list below is applied. If a value
  // is already set, the proposal is dropped and the call still succeeds.
  if (key == TM_PROPOSE_STATUS) {
    if (t->status != 0) return 0;
    key = TM_STATUS;
  } else if (key == TM_PROPOSE_MSG) {
    if (t->msg != 0) return 0;
    key = TM_MSG;
  }
  switch (key) {
    case 7: case 8: case 9: case 10: case 16: case 17: case 34: case 38: case 43: case 45:
    case 47: case 52: case 53: case 54: break;
    default:
      sm_tm_command_emsgset("tmsubs: sm_tm_iset", DM_TM_ERR_BAD_MEMBER);
      return -1;
  }
  // Success is judged by reading the value back, not by the store's result. A number for a table
  // view key with no current table view is dropped and reads as 0, so 3 gives the warning and -2,
  // while 0 passes.
  store_int_key(key, value);
  int back = 0;
  int_of(key, back);
  // Flags come back as 0 or 1, so the wanted value is reduced the same way before comparing.
  bool same = is_flag_key(key) ? back == (value != 0) : back == value;
  if (same) return 0;
  set_reporter(key);
  return -2;
}

char *sm_tm_pinquire(int key) {
  char *buf = rt_scratch_buffer();
  // Set first, so a missing transaction, a refused key or a text that is too long gives an empty
  // string, never null.
  buf[0] = '\0';
  if (!tr()) return buf;
  if (!readable_text(key)) {
    sm_tm_command_emsgset("tmsubs: sm_tm_pinquire", DM_TM_ERR_BAD_MEMBER);
    return buf;
  }
  std::string s;
  text_of(key, s);
  // The limit leaves out the closing zero, which is copied as well, so the buffer must hold
  // kTextMax + 1 bytes.
  if (s.size() <= static_cast<size_t>(fw::tm::kTextMax)) std::memcpy(buf, s.c_str(), s.size() + 1);
  return buf;
}

int sm_tm_pcopy(int key, char *buffer, int limit) {
  // A missing transaction gives -6 here, before the arguments are looked at, and sets no error.
  if (!tr()) return -6;
  if (!buffer) {
    sm_tm_command_emsgset("tmsubs: sm_tm_pcopy", DM_TM_ERR_ARGS);
    return -10;
  }
  if (!readable_text(key)) {
    sm_tm_command_emsgset("tmsubs: sm_tm_pcopy", DM_TM_ERR_BAD_MEMBER);
    return -19;
  }
  std::string s;
  text_of(key, s);
  int n = static_cast<int>(s.size());
  // The limit counts characters without the closing zero, so the buffer needs limit + 1 bytes:
  // limit 5 takes a text of 5 and writes 6. A negative limit leaves only kTextMax in force. On -1
  // the buffer is untouched.
  if (n > fw::tm::kTextMax || (limit >= 0 && limit < n)) return -1;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return 0;
}

int sm_tm_pset(int key, const char *text) {
  tm_transaction *t = tr();
  if (!t) return no_transaction("tmsubs: sm_tm_pset");
  if (!text) {
    sm_tm_command_emsgset("tmsubs: sm_tm_pset", DM_TM_ERR_ARGS);
    return -1;
  }
  // The proposal is settled before the key check, so an existing message text is kept and the call
  // answers 0.
  if (key == TM_PROPOSE_MSG_TEXT) {
    if (t->msg_text && *t->msg_text) return 0;
    key = TM_MSG_TEXT;
  }
  if (key != 3 && key != 4 && key != 28 && key != 29 && key != 36) {
    sm_tm_command_emsgset("tmsubs: sm_tm_pset", DM_TM_ERR_BAD_MEMBER);
    return -1;
  }
  store_text_key(key, text);
  std::string back;
  text_of(key, back);
  // As in sm_tm_iset, the text read back decides. A store that did not take shows up as a
  // difference and ends in the warning and -2.
  if (back == text) return 0;
  set_reporter(key);
  return -2;
}

}  // extern "C"
