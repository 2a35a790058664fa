// Prepare-time scan of a statement for host variables: each colon followed
// by a field designator, and each engine marker, becomes the engine's marker
// (with or without a name, as the engine binds) and a dbm_bind_var on the
// cursor's list.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/binding.h"
#include "dbms/bind_var.h"
#include "dbms/dbm_state.h"
#include "foundation/memory.h"
#include "foundation/util/char_class.h"
#include "foundation/util/text_scan.h"

using namespace fw::dbms;

namespace {

struct Scan {
  dbm_engine *e;
  char *text;           // the statement, rewritten in place
  int limit;            // bind-name limit, 0 none
  char esc;             // escape character inside literals, 0 none
  dbm_bind_var *head = nullptr;
  dbm_bind_var *tail = nullptr;
  int count = 0;
};

bool is_quote(const dbm_engine *e, char c) { return c && e->quote_chars && std::strchr(e->quote_chars, c); }

// Past the literal that opens at p (the escape character takes the next one).
char *skip_literal(const Scan &s, char *p) {
  const char q = *p++;
  while (*p && *p != q) p += (s.esc && *p == s.esc && p[1]) ? 2 : 1;
  return *p ? p + 1 : p;
}

bool host_colon(const Scan &s, const char *p) {
  if (p > s.text) {
    const unsigned char before = static_cast<unsigned char>(p[-1]);
    if (sm_isalnum(before) || before == '_' || before == '"' || before == '\'') return false;
  }
  const unsigned char after = static_cast<unsigned char>(p[1]);
  return after == '\0' || sm_isalnum(after) || after == '$' || after == '.' || after == '_';
}

// Reads the designator at p: its end, or null when there is none. An
// occurrence in brackets belongs to it.
char *read_designator(char *p) {
  const char *cursor = p;
  char copy[40];
  if (txt_scan_designator(&cursor, copy, 0) == -1 || cursor == p) return nullptr;
  char *end = const_cast<char *>(cursor);
  if (*end == '[') {
    char *q = end + 1;
    while (*q == ' ') ++q;
    if (*q < '0' || *q > '9') return nullptr;
    while (*q >= '0' && *q <= '9') ++q;
    while (*q == ' ') ++q;
    if (*q != ']') return nullptr;
    end = q + 1;
  }
  return end;
}

// OUT or OUTPUT (any case) as the next word.
bool output_word(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  int n = 0;
  char word[8];
  while (n < 7 && sm_isalpha(static_cast<unsigned char>(p[n]))) {
    word[n] = static_cast<char>(sm_toupper(static_cast<unsigned char>(p[n])));
    ++n;
  }
  if (sm_isalnum(static_cast<unsigned char>(p[n])) || p[n] == '_') return false;
  word[n] = '\0';
  return std::strcmp(word, "OUT") == 0 || std::strcmp(word, "OUTPUT") == 0;
}

int add_var(Scan &s, int offset, const std::string &host, const std::string &name, bool output) {
  auto *v = static_cast<dbm_bind_var *>(mem_zalloc(sizeof(dbm_bind_var) + name.size() + 4));
  if (!v) return SM_MALLOC;
  v->host_text = sm_strdup(host.c_str());
  if (!v->host_text) {
    sm_ffree(v);
    return SM_MALLOC;
  }
  std::memcpy(v->bind_name, name.c_str(), name.size() + 1);
  v->stmt_offset = offset;
  v->bind_type = DBM_BIND_MADE | (output ? DBM_BIND_OUTPUT : 0);
  (s.tail ? s.tail->next : s.head) = v;
  s.tail = v;
  ++s.count;
  return 0;
}

// A colon host variable at p: the colon becomes the marker; the designator
// stays as the name, is replaced by a short one, or is blanked.
int colon_variable(Scan &s, char *&p) {
  char *start = p + 1;
  char *end = *start ? read_designator(start) : nullptr;
  if (!end) return DM_BAD_ARGS;
  const std::string designator(start, size_t(end - start));
  const int offset = static_cast<int>(p - s.text);
  *p = s.e->marker_char;
  std::string name;
  if (s.e->bind_style == 1) {
    name = designator;
    if (s.limit > 0 && int(designator.size()) > s.limit) {
      char short_name[16];
      int n = std::snprintf(short_name, sizeof short_name, "zz_%d", s.count);
      // The short name is written only where it fits over the designator.
      if (n <= int(designator.size())) {
        std::memset(start, ' ', designator.size());
        std::memcpy(start, short_name, size_t(n));
        name = short_name;
      }
    }
  } else {
    std::memset(start, ' ', designator.size());
  }
  int rc = add_var(s, offset, designator, name, output_word(end));
  p = end;
  return rc;
}

// The engine's own marker at p, with a name after it when the engine binds
// by name.
int marker_variable(Scan &s, char *&p) {
  const int offset = static_cast<int>(p - s.text);
  char *start = p + 1;
  if (s.e->bind_style != 1) {
    p = start;
    return add_var(s, offset, std::string(1, s.e->marker_char), "", output_word(start));
  }
  char *end = read_designator(start);
  if (!end) return DM_BAD_ARGS;
  const std::string designator(start, size_t(end - start));
  p = end;
  return add_var(s, offset, designator, designator, output_word(end));
}

}  // namespace

extern "C" {

int dbm_scan_host_variables(char *statement) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  dbm_bind_free(c->bind_vars);
  c->bind_vars = nullptr;
  c->bind_count = 0;
  if (!statement) return 0;
  Scan s{e, statement, 0, 0};
  dbm_connection *conn = e->cur_conn;
  s.limit = conn && conn->bind_limit ? conn->bind_limit : e->bind_name_max;
  s.esc = is_quote(e, e->quote_char) ? 0 : e->quote_char;
  int rc = 0;
  try {
    for (char *p = statement; *p && rc == 0;) {
      if (is_quote(e, *p)) {
        p = skip_literal(s, p);
      } else if (*p == ':' && host_colon(s, p)) {
        rc = colon_variable(s, p);
      } else if (*p == e->marker_char && *p != ':') {
        rc = marker_variable(s, p);
      } else {
        ++p;
      }
    }
  } catch (...) {
    rc = SM_MALLOC;
  }
  if (rc) {
    dbm_bind_free(s.head);
    return rc;
  }
  c->bind_vars = s.head;
  c->bind_count = s.count;
  return 0;
}

}  // extern "C"
