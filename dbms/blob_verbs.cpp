// The BLOB and TYPE verbs, dm_blob_set_mlt and the ready-made filter that
// streams a BLOB variable into and out of a word-wrapped text field.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/blob_vars.h"
#include "dbms/dbm_state.h"
#include "executive/field_arrays.h"
#include "foundation/memory.h"
#include "script/registry.h"

using namespace fw::dbms;

namespace {

// Turns the text of the two verbs into records: BLOB declarations become variables through
// dbm_blob_create, and TYPE entries become a list on the current cursor, with type codes and
// limits supplied by the engine. For text fields, dm_blob_set_mlt stores the field name as a
// variable's data and dm_blob_mlt_filter reads it back at each event. A transfer's progress lives
// in the shared state, so a start event must come before its pieces and two transfers cannot be
// interleaved.
const dbm_keyword kKinds[] = {{"BINARY", 3}, {"FILES", 2},      {"FROM", 0},
                              {"FUNCTION", 4}, {"SINGLEFILE", 1}, {"TO", 0}};

// One entry of the TYPE list the engine reads from the cursor.
struct dbm_type_entry {
  dbm_type_entry *next;
  char name[32];
  int32_t engine_type;
  int32_t scale;
  int32_t length;
};

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@'; }

// A BLOB variable's name with an optional element count in brackets; false
// for an empty name or anything after the count.
bool read_blob_name(const char *&p, std::string &name, int &count) {
  p = skip_blanks(p);
  const char *start = p;
  while (name_char(*p)) ++p;
  name.assign(start, size_t(p - start));
  count = 1;
  if (name.empty()) return false;
  if (*p == '[') {
    char *end = nullptr;
    long n = std::strtol(p + 1, &end, 10);
    // pic[3] gives 3, and empty brackets fail. A count of 0 passes here and dbm_blob_create raises
    // it to 1.
    if (end == p + 1 || *end != ']' || n < 0 || n > 65535) return false;
    count = int(n);
    p = end + 1;
  }
  return *p == '\0' || *p == ' ' || *p == '\t' || *p == ',';
}

int declare(const char *&p) {
  std::string name;
  int count = 1;
  if (!read_blob_name(p, name, count)) return DM_BAD_ARGS;
  p = skip_blanks(p);
  if (*p == '\0' || *p == ',') return DM_BAD_ARGS;
  int kind = 0;
  for (;;) {
    const char *q = p;
    int k = dbm_lookup_keyword(&q, kKinds, 6);
    // q moves on trial, so a word that is not accepted stays at p as the start of the value. In
    // pic FILES FROM img, FILES sets the kind, FROM with code 0 is skipped and img is the value.
    if (k < 0 || (k > 0 && kind)) break;  // a second kind word is the value
    p = skip_blanks(q);
    if (k > 0) kind = k;
  }
  if (kind == 0) return DM_BAD_ARGS;
  const char *start = skip_blanks(p);
  const char *end = start;
  while (*end && *end != ',') ++end;
  p = end;
  std::string value(start, size_t(end - start));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return dbm_blob_create(name.c_str(), count, kind, value.c_str());
}

// The field name the current element's data holds.
const char *mlt_field() { return static_cast<const char *>(dbm_blob_element_data(1, -3, nullptr)); }

int clear_field(const char *field) {
  if (!field || !*field) return -1;
  return sm_n_clear_array(field) < 0 ? -1 : 0;
}

// A type entry's length and scale in parentheses, within the engine's limits.
int read_length(const char *&p, dbm_type_entry *t, int max_length, int max_scale) {
  p = skip_blanks(p);
  // Without a parenthesis, or for a type that takes no length, nothing is consumed and length and
  // scale stay 0.
  if (*p != '(' || max_length == 0) return 0;
  ++p;
  char *end = nullptr;
  long length = std::strtol(skip_blanks(p), &end, 10);
  if (end == skip_blanks(p) || length <= 0 || (max_length > 0 && length > max_length)) return DM_BAD_ARGS;
  p = skip_blanks(end);
  t->length = int32_t(length);
  if (*p == ')') {
    ++p;
    return 0;
  }
  // Commas are blanks by now, so (10,2) arrives as (10 2): length 10, scale 2. A max_scale of 0
  // means the type takes no scale.
  if (max_scale == 0) return DM_BAD_ARGS;
  long scale = std::strtol(p, &end, 10);
  if (end == p || scale < 0 || scale > length || scale > max_scale) return DM_BAD_ARGS;
  p = skip_blanks(end);
  if (*p != ')') return DM_BAD_ARGS;
  ++p;
  t->scale = int32_t(scale);
  return 0;
}

}  // namespace

namespace fw::dbms {

int verb_blob(const char *text) {
  dbm_engine *e = state().current;
  if (!e || e->bin_size == 0) return -1;
  const char *p = skip_blanks(text);
  if (!*p) {
    dbm_blob_free_all(e);
    return 0;
  }
  for (;;) {
    int rc = declare(p);
    if (rc) return rc;
    p = skip_blanks(p);
    if (*p != ',') return 0;
    ++p;
  }
}

void free_type_list(dbm_cursor *c) {
  auto *t = static_cast<dbm_type_entry *>(c->type_list);
  while (t) {
    dbm_type_entry *next = t->next;
    sm_ffree(t);
    t = next;
  }
  c->type_list = nullptr;
}

int verb_type(const char *text) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  // Commas anywhere count as blanks.
  std::string copy(text);
  for (char &ch : copy)
    if (ch == ',') ch = ' ';
  const char *p = copy.c_str();
  // The new list is built apart from the cursor's, in text order through tail, and replaces it
  // only when every entry was accepted; after an error the old list stands. Empty text gives an
  // empty list.
  dbm_type_entry *head = nullptr, **tail = &head;
  int rc = 0;
  while (rc == 0 && *(p = skip_blanks(p))) {
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    std::string name(start, size_t(p - start));
    p = skip_blanks(p);
    std::string type;
    if (*p == '\'' || *p == '"') {
      char q = *p++;
      const char *s = p;
      while (*p && *p != q) ++p;
      if (!*p) {
        rc = DM_BAD_ARGS;
        break;
      }
      // A quoted type keeps its case and blanks; an unquoted one is upper-cased.
      type.assign(s, size_t(p - s));
      ++p;
    } else {
      while (name_char(*p) && *p != '@') type += char(std::toupper(static_cast<unsigned char>(*p++)));
    }
    if (name.empty() || name.size() > 31 || type.empty() || type.size() > 80) {
      rc = DM_BAD_ARGS;
      break;
    }
    auto *t = static_cast<dbm_type_entry *>(mem_zalloc(sizeof(dbm_type_entry)));
    if (!t) {
      rc = SM_MALLOC;
      break;
    }
    std::memcpy(t->name, name.c_str(), name.size() + 1);
    *tail = t;
    tail = &t->next;
    // The engine reads the type name here and answers with the type code in io_len and the length
    // and scale limits in io_index and io_index2. io_arg points into a string of this pass, so it
    // is reset after the call.
    e->io_arg = const_cast<char *>(type.c_str());
    e->io_index = 0;
    e->io_index2 = 0;
    rc = dbm_call_support(DBM_OP_COLUMN_TYPE);
    e->io_arg = nullptr;
    if (rc) break;
    t->engine_type = e->io_len;
    rc = read_length(p, t, e->io_index, e->io_index2);
  }
  if (rc) {
    while (head) {
      dbm_type_entry *next = head->next;
      sm_ffree(head);
      head = next;
    }
    return rc;
  }
  free_type_list(c);
  c->type_list = head;
  return 0;
}

}  // namespace fw::dbms

extern "C" {

int dm_blob_mlt_filter(int event) {
  State &s = state();
  // A kind of FUNCTION also proves that a variable is current, so v is not null below.
  if (dbm_blob_kind() != DBM_BLOB_FUNCTION) return -1;
  if (event < 1 || event > 14) return -2;
  dbm_blob_var *v = dbm_blob_current();
  const char *field = mlt_field();
  switch (event) {
    case DBM_BLOB_EV_IN_START:
      s.mlt_pos = 0;
      return clear_field(field);
    case DBM_BLOB_EV_CLEAR: case DBM_BLOB_EV_CLEAR2: return clear_field(field);
    case DBM_BLOB_EV_IN_PIECE: {
      if (!field || !v->io_buf || v->io_len_b < 0) return -1;
      std::string piece(static_cast<const char *>(v->io_buf), size_t(v->io_len_b));
      // The text is passed up to its first zero byte, so the count written is checked against that
      // length, not io_len_b. With pieces of 100 and 50 characters the second goes in at position
      // 100.
      int written = sm_n_ww_write(field, piece.c_str(), s.mlt_pos);
      if (written != int(std::strlen(piece.c_str()))) return -1;
      s.mlt_pos += written;
      return 0;
    }
    case DBM_BLOB_EV_OUT_START:
      s.mlt_total = field ? sm_n_ww_length(field) : -1;
      s.mlt_pos = 0;
      return s.mlt_total < 0 ? -1 : 0;
    case DBM_BLOB_EV_OUT_PIECE: {
      int remaining = s.mlt_total - s.mlt_pos;
      if (remaining < 0 || !field || !v->io_buf) return -1;
      int size = v->io_len_b;
      // For 250 characters and a buffer of 100 the pieces are 100, 100 and 50, the third returning
      // -3 as the last. With 200 characters the second is already the last, so no empty piece
      // follows.
      const bool last = size >= remaining;
      int want = last ? remaining : size;
      char *buffer = static_cast<char *>(v->io_buf);
      int got = 0;
      if (want > 0) {
        // The field reads at most size - 1 characters into a buffer of
        // size: a full buffer takes its last character with a second read.
        std::vector<char> temp(size_t(want) + 1);
        got = sm_n_ww_read(field, temp.data(), want + 1, s.mlt_pos);
        if (got < 0) return -1;
        std::memcpy(buffer, temp.data(), size_t(got));
      }
      if (got != want) return -1;
      s.mlt_pos += got;
      v->io_len_b = got;
      return last ? -3 : 0;
    }
    case DBM_BLOB_EV_OUT_DONE: return s.mlt_pos == s.mlt_total ? 0 : -1;
    case DBM_BLOB_EV_HAS_DATA: {
      int n = field ? sm_n_ww_length(field) : -1;
      return n < 0 ? -1 : n == 0 ? -4 : -5;
    }
    case DBM_BLOB_EV_FREEING: {
      void *name = dbm_blob_element_data(1, -3, nullptr);
      // dm_blob_set_mlt stored the name as a heap copy; the pointer is cleared so that the freed
      // name is not used again.
      sm_ffree(name);
      dbm_blob_element_data(2, -3, nullptr);
      return 0;
    }
    case DBM_BLOB_EV_TOTAL: {
      int n = field ? sm_n_ww_length(field) : -1;
      if (n < 0) return -1;
      v->io_len_b = n;
      return 0;
    }
    // Other events, creation among them, succeed, so dbm_blob_create returns 0.
    default: return 0;
  }
}

int dm_blob_set_mlt(const char *field, const char *blob) {
  State &s = state();
  dbm_engine *e = s.current;
  if (!field || !*field || !blob || !*blob || !e || e->bin_size == 0 || std::strcmp(field, blob) == 0) return -1;
  // dbm_blob_create finds filter functions through the registry, so this one must be there first;
  // later calls find it and skip the step.
  if (!reg_find_int_proc("dm_blob_mlt_filter")) {
    static reg_func_entry row[] = {
        {"dm_blob_mlt_filter(i)", fw::script::reg_fn(&dm_blob_mlt_filter), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0}};
    int count = 1;
    sm_install(PROTO_FUNC, row, &count);
  }
  // Looks the variable up and selects it in one step; only an unknown name is parsed, with its
  // optional count, and created.
  if (dbm_blob_name(2, const_cast<char *>(blob)) < 0) {
    const char *p = blob;
    std::string name;
    int count = 1;
    if (!read_blob_name(p, name, count) || *skip_blanks(p)) return DM_BAD_ARGS;
    int rc = dbm_blob_create(name.c_str(), count, DBM_BLOB_FUNCTION, "dm_blob_mlt_filter");
    if (rc) return rc;
    // Creation leaves no variable selected, so the new one is chosen by its bare name: notes for
    // notes[3].
    if (dbm_blob_name(2, const_cast<char *>(name.c_str())) < 0) return -1;
  }
  char *copy = sm_strdup(field);
  if (!copy) return -1;
  dbm_blob_var *v = dbm_blob_current();
  if (v->blob_kind == DBM_BLOB_FILES) {
    // FILES keeps data per element, so one must be open and current to take the name.
    if (v->cur_elem == 0 && dbm_blob_open_element(1) != 0) {
      sm_ffree(copy);
      return -1;
    }
  }
  sm_ffree(dbm_blob_element_data(1, -3, nullptr));
  // Getting the same pointer back means the variable now holds the copy; otherwise it is still
  // ours to free.
  if (dbm_blob_element_data(2, -3, copy) != copy) {
    sm_ffree(copy);
    return -1;
  }
  return 0;
}

}  // extern "C"
