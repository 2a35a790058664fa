// Execute-time binding: the USING list of EXECUTE gives a value for every
// host variable of the prepared statement, by name or by position; each
// value is read, converted and handed to the engine (op 26).
//
// A value is one part or parts joined by "##": a before image
// "@bi(field)[n]", a quoted string, a number, a binary variable or a field,
// array or variable reference.
#include <cstring>
#include <string>
#include <vector>

#include "dbms/binding.h"
#include "dbms/binding_internal.h"
#include "dbms/dbm_state.h"
#include "dbms/result_output.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"

using namespace fw::dbms;

namespace {

constexpr int kContinuing = DBM_CUR_MORE;  // a procedure's next result: no values needed
constexpr int kNoName = 32878;             // SM_NONAME: a reference that names nothing

const char *skip_white(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  return p;
}

bool starts_concat(const char *p) { return p[0] == '#' && p[1] == '#'; }

// "@bi(" reference ")[" [-] n "]".
int parse_before(const char *&p, dbm_bind_var &part) {
  const char *cursor = skip_white(p + 4);
  const char *err = nullptr;
  if (calc_parse_ref(&part.ref_parse, &cursor, 0, 0, CALC_F_BLANK_ENDS, &err) != 0) return kNoName;
  cursor = skip_white(cursor);
  if (cursor[0] != ')' || cursor[1] != '[') return DM_BAD_ARGS;
  cursor = skip_white(cursor + 2);
  const bool deleted = *cursor == '-';
  if (deleted) ++cursor;
  if (*cursor < '0' || *cursor > '9') return DM_BAD_ARGS;
  long n = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    n = n * 10 + (*cursor++ - '0');
    if (n > 1000000) return DM_BAD_ARGS;
  }
  cursor = skip_white(cursor);
  if (*cursor != ']') return DM_BAD_ARGS;
  p = cursor + 1;
  const int occ = deleted ? -int(n) : int(n);
  const char *image = occ != 0 ? before_image(part.ref_parse, occ) : nullptr;
  part.src_kind = DBM_SRC_BEFORE;
  part.src_occ = occ;
  part.lit_text = sm_strdup(image ? image : "");
  if (!part.lit_text) return SM_MALLOC;
  part.lit_len = static_cast<int>(std::strlen(part.lit_text));
  // The field gives the image its type (any occurrence will do); an image
  // of a field off the screen binds as text.
  calc_ref parsed = part.ref_parse;
  parsed.sub_flags = CALC_SUB_GIVEN;
  parsed.occurrence = 1;
  if (!edit_ref_from_parse(&parsed, &part.source, 0, REF_READ)) edit_ref_init(&part.source);
  return 0;
}

// A quoted string; a backslash takes the next quote, colon or backslash as
// it is.
int parse_quoted(const char *&p, dbm_bind_var &part) {
  const char q = *p++;
  std::string text;
  while (*p && *p != q) {
    if (*p == '\\' && p[1] && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
    text += *p++;
  }
  if (!*p) return SM_QUOTE;
  ++p;
  part.src_kind = DBM_SRC_LITERAL;
  part.lit_text = sm_strdup(text.c_str());
  if (!part.lit_text) return SM_MALLOC;
  part.lit_len = static_cast<int>(text.size());
  return 0;
}

// A number: digits, signs and points up to a blank, comma or the end.
int parse_number(const char *&p, dbm_bind_var &part) {
  std::string text;
  for (; *p && *p != ' ' && *p != '\t' && *p != ','; ++p) {
    if (!((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.')) return DM_BIND_VAR;
    text += *p;
  }
  part.src_kind = DBM_SRC_LITERAL;
  part.lit_number = 1;
  part.lit_text = sm_strdup(text.c_str());
  if (!part.lit_text) return SM_MALLOC;
  part.lit_len = static_cast<int>(text.size());
  return 0;
}

// The name at p up to a subscript or the end of the value.
std::string plain_name(const char *p) {
  std::string name;
  while (*p && !std::strchr("[ \t,#", *p)) name += *p++;
  return name;
}

// "[n]" after a binary or BLOB variable's name; 0 when none is given.
bool variable_occurrence(const char *&q, int &occ) {
  occ = 0;
  if (*q != '[') return true;
  q = skip_white(q + 1);
  if (*q < '1' || *q > '9') return false;
  while (*q >= '0' && *q <= '9' && occ < 1000000) occ = occ * 10 + (*q++ - '0');
  q = skip_white(q);
  if (*q != ']') return false;
  ++q;
  return true;
}

// A binary variable, a BLOB variable, else a field, array or variable.
int parse_reference(const char *&p, dbm_bind_var &part) {
  const std::string name = plain_name(p);
  dbm_bin_var *bin = name.empty() ? nullptr : dbm_bin_find(name.c_str());
  dbm_blob_var *blob = name.empty() || bin ? nullptr : dbm_blob_find(name.c_str());
  if (bin || blob) {
    const char *q = p + name.size();
    int occ = 0;
    if (!variable_occurrence(q, occ)) return kNoName;
    part.src_kind = bin ? DBM_SRC_BINARY : DBM_SRC_BLOB;
    part.bin = bin;
    part.blob = blob;
    part.src_occ = occ;
    part.lit_text = sm_strdup(name.c_str());
    if (!part.lit_text) return SM_MALLOC;
    p = q;
    return 0;
  }
  const char *cursor = p;
  const char *err = nullptr;
  calc_ref &rec = part.ref_parse;
  if (calc_parse_ref(&rec, &cursor, 0, 0, CALC_F_BLANK_ENDS, &err) != 0 || cursor == p) return kNoName;
  // One occurrence at most: no substring, range or property.
  if (rec.sub_start || rec.prop_id || rec.prop_item || (rec.sub_flags & CALC_SUB_EMPTY)) return kNoName;
  if (!edit_ref_from_parse(&rec, &part.source, 0, REF_READ)) {
    edit_ref_init(&part.source);
    return kNoName;
  }
  part.src_kind = DBM_SRC_ITEM;
  p = cursor;
  return 0;
}

int parse_part(const char *&p, dbm_bind_var &part) {
  if (std::strncmp(p, "@bi(", 4) == 0 || std::strncmp(p, "@BI(", 4) == 0) return parse_before(p, part);
  if (*p == '\'' || *p == '"' || *p == '`') return parse_quoted(p, part);
  if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-') return parse_number(p, part);
  return parse_reference(p, part);
}

// Moves a parsed source into the variable.
void take_source(dbm_bind_var *v, dbm_bind_var &part) {
  bind_clear_source(v);
  v->ref_parse = part.ref_parse;
  v->source = part.source;
  v->src_kind = part.src_kind;
  v->src_occ = part.src_occ;
  v->lit_text = part.lit_text;
  v->lit_len = part.lit_len;
  v->lit_number = part.lit_number;
  v->bin = part.bin;
  v->blob = part.blob;
  edit_ref_init(&part.source);
  part.lit_text = nullptr;
  part.src_kind = DBM_SRC_NONE;
}

// Parts joined by "##" bind as one string: the text of each, in order.
int join_parts(std::vector<dbm_bind_var> &parts, dbm_bind_var *v) {
  std::string joined;
  for (dbm_bind_var &part : parts) {
    if (part.src_kind == DBM_SRC_BINARY || part.src_kind == DBM_SRC_BLOB) return SM_MISMATCH;
    int rc = dbm_bind_value(&part, 0);
    if (rc == 0) joined.append(static_cast<const char *>(part.value), part.value_len);
    bind_clear_value(&part);
    if (rc) return rc;
  }
  bind_clear_source(v);
  v->src_kind = DBM_SRC_LITERAL;
  v->lit_text = static_cast<char *>(sm_fmalloc(joined.size() + 1));
  if (!v->lit_text) return SM_MALLOC;
  std::memcpy(v->lit_text, joined.data(), joined.size());
  v->lit_text[joined.size()] = '\0';
  v->lit_len = static_cast<int>(joined.size());
  return 0;
}

// One value at p for variable v: its parts, then the conversion.
int bind_one(const char *&p, dbm_bind_var *v) {
  std::vector<dbm_bind_var> parts;
  int rc = 0;
  for (;;) {
    parts.emplace_back();
    rc = parse_part(p, parts.back());
    if (rc) break;
    const char *after = skip_white(p);
    if (!starts_concat(after)) break;
    p = skip_white(after + 2);
  }
  if (rc == 0) {
    if (parts.size() == 1) take_source(v, parts[0]);
    else rc = join_parts(parts, v);
  }
  for (dbm_bind_var &part : parts) bind_clear_source(&part);
  if (rc) return rc;
  v->bound = 1;
  return dbm_bind_value(v, 1);
}

// "name =" at p: the bind name, with p moved past the "=".
bool named_value(const char *&p, std::string &name) {
  const char *cursor = p;
  char designator[40];
  if (txt_scan_designator(&cursor, designator, 0) == -1 || cursor == p) return false;
  const char *q = skip_white(cursor);
  if (*q != '=') return false;
  name.assign(p, size_t(cursor - p));
  p = skip_white(q + 1);
  return true;
}

// A positional engine keeps no bind names; its variables are still found by
// the designator they were written with, so a named USING list (as the
// transaction manager writes one) binds on every engine.
dbm_bind_var *find_named(dbm_bind_var *list, const std::string &name) {
  for (dbm_bind_var *v = list; v; v = v->next)
    if (name == v->bind_name || (!v->bind_name[0] && v->host_text && name == v->host_text)) return v;
  return nullptr;
}

int walk_values(dbm_cursor *c, const char *p) {
  int kind = 0;  // 1 named, 2 positional
  dbm_bind_var *next = c->bind_vars;
  for (;;) {
    p = skip_white(p);
    std::string name;
    const bool named = named_value(p, name);
    if (kind && kind != (named ? 1 : 2)) return DM_BIND_VAR;
    kind = named ? 1 : 2;
    dbm_bind_var *v = named ? find_named(c->bind_vars, name) : next;
    if (!v || v->bound) return DM_BIND_VAR;
    if (!named) next = v->next;
    int rc = bind_one(p, v);
    if (rc) return rc;
    p = skip_white(p);
    if (!*p) return 0;
    if (*p != ',') return DM_BAD_ARGS;
    // One comma, and a value after it.
    p = skip_white(p + 1);
    if (!*p || *p == ',') return DM_BAD_ARGS;
  }
}

// Op 26 for each variable in order.
int hand_over(dbm_engine *e, dbm_cursor *c) {
  int i = 1;
  for (dbm_bind_var *v = c->bind_vars; v; v = v->next, ++i) {
    if (!v->bound) return DM_BIND_VAR;
    e->io_index = i;
    e->io_arg = v;
    int rc = dbm_call_support(DBM_OP_BIND);
    e->io_arg = nullptr;
    if (rc) return rc;
  }
  return 0;
}

}  // namespace

extern "C" {

int dbm_bind_using(const char *using_text) {
  dbm_engine *e = state().current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  dbm_bind_release(c->bind_vars);
  const char *p = using_text ? skip_white(using_text) : "";
  if (!*p) return c->bind_count > 0 && !(c->flags & kContinuing) ? DM_BIND_COUNT : 0;
  int rc = 0;
  try {
    rc = walk_values(c, p);
  } catch (...) {
    rc = SM_MALLOC;  // a string of the parse ran out of memory
  }
  if (rc == 0) {
    int bound = 0;
    for (dbm_bind_var *v = c->bind_vars; v; v = v->next) bound += v->bound;
    if (bound != c->bind_count) rc = DM_BIND_COUNT;
  }
  if (rc == 0) rc = hand_over(e, c);
  if (rc) dbm_bind_release(c->bind_vars);
  return rc;
}

}  // extern "C"
