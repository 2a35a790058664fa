// Reading the options of DECLARE CONNECTION, and the password digest.
#include "dbms/connect_options.h"

#include <cctype>
#include <cstring>

#include "dbms/dbm_state.h"
#include "executive/reference_scan.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/util/digest.h"
#include "foundation/util/text_scan.h"

namespace fw::dbms {

namespace {

// The standard options, sorted by name.
const dbm_keyword kOptions[] = {
    {"CURSORS", DBM_COPT_CURSORS},       {"DATABASE", DBM_COPT_DATABASE},
    {"DICTIONARY", DBM_COPT_DICTIONARY}, {"INTERFACES", DBM_COPT_INTERFACES},
    {"PASSWORD", DBM_COPT_PASSWORD},     {"SECURE", DBM_COPT_SECURE},
    {"SERVER", DBM_COPT_SERVER},         {"TIMEOUT", DBM_COPT_TIMEOUT},
    {"USER", DBM_COPT_USER}};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool quote(char c) { return c == '\'' || c == '"' || c == '`'; }

const char *skip_white(const char *p) {
  while (blank(*p)) ++p;
  return p;
}

// The engine's own option at the cursor (every engine's when none is given).
int engine_option(const char **cursor, const dbm_engine *engine, int *row, bool *conn_string) {
  for (const dbm_engine *e = engine ? engine : state().engines; e; e = engine ? nullptr : e->next) {
    if (!e->conn_opts || e->conn_opt_count <= 0) continue;
    const char *p = *cursor;
    int code = dbm_lookup_keyword(&p, e->conn_opts, e->conn_opt_count);
    if (code < 0) continue;
    // The row: codes of an engine table are its row numbers only by custom.
    for (int k = 0; k < e->conn_opt_count; ++k) {
      if (e->conn_opts[k].code == code) {
        *row = k;
        if (conn_string) *conn_string = std::strcmp(e->conn_opts[k].name, "CONN_STRING") == 0;
        break;
      }
    }
    *cursor = p;
    return DBM_COPT_ENGINE;
  }
  return -1;
}

// The option word at the cursor into an option record.
int option_code(const char **cursor, const dbm_engine *engine, ConnOption &option) {
  option.row = -1;
  int code = dbm_lookup_keyword(cursor, kOptions, int(sizeof kOptions / sizeof kOptions[0]));
  if (code >= 0) return code;
  return engine_option(cursor, engine, &option.row, &option.conn_string);
}

// The end of a quoted value that opens at p (at the closing quote, or the
// end of the text), backslash escapes as the value reader reads them.
const char *quoted_end(const char *p) {
  char q = *p++;
  for (; *p && *p != q; ++p)
    if (*p == '\\' && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
  return p;
}

// One value at p: its stretch in `option`; the cursor moves past it.
void take_value(const char *text, const char *&p, bool with_form, ConnOption &option) {
  if (quote(*p) && (with_form || *p != '`')) {
    const char *end = quoted_end(p);
    option.quoted = true;
    option.value_at = int(p + 1 - text);
    option.value_len = int(end - (p + 1));
    p = *end ? end + 1 : end;
  } else {
    const char *start = p;
    while (*p && !blank(*p) && !(with_form && *p == ',')) ++p;
    option.value_at = int(start - text);
    option.value_len = int(p - start);
  }
  option.has_value = true;
}

int read_with_form(const char *text, const char *p, const dbm_engine *engine, std::vector<ConnOption> &out) {
  for (;;) {
    p = skip_white(p);
    if (!*p) return 0;
    ConnOption option;
    option.code = option_code(&p, engine, option);
    if (option.code < 0) return DM_BAD_ARGS;
    p = skip_white(p);
    if (*p != '=') return DM_BAD_ARGS;
    p = skip_white(p + 1);
    if (!*p || *p == ',') return DM_BAD_ARGS;
    take_value(text, p, true, option);
    out.push_back(option);
    p = skip_white(p);
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p) return DM_BAD_ARGS;
    return 0;
  }
}

int read_for_form(const char *text, const char *p, const dbm_engine *engine, std::vector<ConnOption> &out) {
  ConnOption carried;
  bool have_carried = false;
  for (;;) {
    ConnOption option;
    if (have_carried) {
      option = carried;
      have_carried = false;
    } else {
      p = skip_white(p);
      if (!*p) return 0;
      option.code = option_code(&p, engine, option);
      if (option.code < 0) return DM_BAD_ARGS;
    }
    p = skip_white(p);
    if (*p) {
      // A following option word means this one has no value. Before the
      // statement runs its engine is not known: a word after PASSWORD that
      // only some engine takes for an option is masked as a value then.
      const char *probe = p;
      int row = -1;
      int next = !engine && option.code == DBM_COPT_PASSWORD
                     ? dbm_lookup_keyword(&probe, kOptions, int(sizeof kOptions / sizeof kOptions[0]))
                     : conn_option_code(&probe, engine, &row);
      if (next >= 0) {
        carried.code = next;
        carried.row = row;
        have_carried = true;
        p = probe;
      } else {
        take_value(text, p, false, option);
      }
    }
    out.push_back(option);
  }
}

// The DECLARE CONNECTION words of a statement: past them, or null.
const char *after_declare_connection(const char *text) {
  static const dbm_keyword kPrefixes[] = {{"CONNECTION", 1}, {"CURSOR", 2}, {"ENGINE", 3}};
  static const dbm_keyword kWith[] = {{"WITH", 1}};
  static const dbm_keyword kDeclare[] = {{"DECLARE", 1}};
  static const dbm_keyword kConnection[] = {{"CONNECTION", 1}};
  const char *p = text;
  char name[32];
  bool with = dbm_lookup_keyword(&p, kWith, 1) >= 0;
  const char *after = p;
  if (dbm_lookup_keyword(&after, kPrefixes, 3) >= 0) {
    p = after;
    dbm_read_name(&p, name);
  } else if (with) {
    return nullptr;
  }
  if (dbm_lookup_keyword(&p, kDeclare, 1) < 0) return nullptr;
  if (dbm_lookup_keyword(&p, kConnection, 1) >= 0) {
    dbm_read_name(&p, name);
    return p;
  }
  dbm_read_name(&p, name);
  return dbm_lookup_keyword(&p, kConnection, 1) >= 0 ? p : nullptr;
}

}  // namespace

int conn_option_code(const char **cursor, const dbm_engine *engine, int *row) {
  *row = -1;
  int code = dbm_lookup_keyword(cursor, kOptions, int(sizeof kOptions / sizeof kOptions[0]));
  if (code >= 0) return code;
  return engine_option(cursor, engine, row, nullptr);
}

int read_conn_options(const char *text, const char *from, bool with_form, const dbm_engine *engine,
                      std::vector<ConnOption> &out) {
  out.clear();
  return with_form ? read_with_form(text, from, engine, out) : read_for_form(text, from, engine, out);
}

bool conn_option_value(const char *text, const ConnOption &option, std::string &out) {
  out.clear();
  if (!option.has_value) return true;
  const char *at = text + option.value_at;
  char buffer[kOptionValueMax + 1];
  int n = -1;
  if (option.quoted) {
    const char *p = at - 1;  // the opening quote
    n = txt_scan_value(&p, buffer, kOptionValueMax, 0, 0);
    if (n < 0) {
      rt_secure_zero(buffer, sizeof buffer);
      return false;
    }
  } else {
    std::string word(at, size_t(option.value_len));
    const char *p = word.c_str();
    // A number is its word; a field reference gives the field's text;
    // anything else is taken as written.
    if (txt_number_length(p) != int(word.size())) n = txt_scan_value(&p, buffer, kOptionValueMax, 0, 0);
    if (n < 0 || *p) {
      n = int(word.size()) < kOptionValueMax ? int(word.size()) : kOptionValueMax;
      std::memcpy(buffer, word.data(), size_t(n));
    }
    rt_secure_zero(word.data(), word.size());
  }
  out.assign(buffer, size_t(n));
  rt_secure_zero(buffer, sizeof buffer);
  return true;
}

void find_password_values(const char *statement, std::vector<std::pair<int, int>> &out) {
  out.clear();
  const char *p = after_declare_connection(statement);
  if (!p) return;
  static const dbm_keyword kForms[] = {{"FOR", 0}, {"WITH", 1}};
  int form = dbm_lookup_keyword(&p, kForms, 2);
  if (form < 0) return;
  std::vector<ConnOption> options;
  // Options read before an error still count: their values are in the text.
  read_conn_options(statement, p, form == 1, nullptr, options);
  for (const ConnOption &o : options) {
    if (o.code == DBM_COPT_PASSWORD && o.has_value && o.value_len > 0) out.emplace_back(o.value_at, o.value_len);
    if (o.conn_string && o.has_value && o.value_len > 0) {
      std::vector<std::pair<int, int>> found;
      conn_string_passwords(statement + o.value_at, o.value_len, found);
      for (auto [at, n] : found) out.emplace_back(o.value_at + at, n);
    }
  }
}

void conn_string_passwords(const char *value, int length, std::vector<std::pair<int, int>> &out) {
  int at = 0;
  while (at < length) {
    while (at < length && (value[at] == ' ' || value[at] == ';')) ++at;
    int key = at;
    while (at < length && value[at] != '=' && value[at] != ';') ++at;
    bool pwd = at - key >= 3 && at < length && value[at] == '=';
    if (pwd) {
      int end = at;
      while (end > key && value[end - 1] == ' ') --end;
      pwd = end - key == 3 && std::toupper(static_cast<unsigned char>(value[key])) == 'P' &&
            std::toupper(static_cast<unsigned char>(value[key + 1])) == 'W' &&
            std::toupper(static_cast<unsigned char>(value[key + 2])) == 'D';
    }
    if (at >= length || value[at] == ';') continue;
    int start = ++at;
    if (at < length && value[at] == '{') {
      // A braced value runs to its closing brace; "}}" stands for one.
      ++at;
      while (at < length) {
        if (value[at] == '}' && at + 1 < length && value[at + 1] == '}') at += 2;
        else if (value[at] == '}') break;
        else ++at;
      }
      if (at < length) ++at;
    }
    while (at < length && value[at] != ';') ++at;
    if (pwd && at > start) out.emplace_back(start, at - start);
  }
}

std::string password_digest(const char *password) {
  State &s = state();
  if (!s.pw_salted) {
    if (rt_random_bytes(s.pw_salt, sizeof s.pw_salt) != 0) return "";
    s.pw_salted = true;
  }
  unsigned char digest[32];
  rt_sha256_ctx ctx;
  rt_sha256_init(&ctx);
  rt_sha256_update(&ctx, s.pw_salt, sizeof s.pw_salt);
  rt_sha256_update(&ctx, password, std::strlen(password));
  rt_sha256_final(&ctx, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string out = "sha256:";
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

void wipe_free(char *text) {
  if (!text) return;
  rt_secure_zero(text, std::strlen(text));
  sm_ffree(text);
}

}  // namespace fw::dbms
