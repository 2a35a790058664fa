// Script statement executor: the declarations vars, global, parms and deref.
//
// A declaration is a comma-separated list of items: a name, at most one
// occurrence count in brackets and at most one size in parentheses (in any
// order; each a number or an integer expression), and an optional
// initialisation: "= value" or "= {value, value ...}".
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "script/calc_programs.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_keywords.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
const char *skip_blanks(const char *p) {
  while (blank(*p)) ++p;
  return p;
}
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '.' || c == '_'; }

// The end of a bracketed part: the `close` that balances the opener at p,
// outside quotes; null when the text ends first.
const char *matching(const char *p, char open, char close) {
  int level = 0;
  char quote = 0;
  for (; *p; ++p) {
    if (quote) {
      if (*p == '\\' && p[1]) ++p;
      else if (*p == quote) quote = 0;
      continue;
    }
    if (*p == '\'' || *p == '"' || *p == '`') quote = *p;
    else if (*p == open) ++level;
    else if (*p == close && --level == 0) return p;
  }
  return nullptr;
}

// Where the current item ends: the next top-level comma or the end, or the
// `stop` character at the top level.
const char *item_end(const char *p, char stop = 0) {
  int level = 0;
  char quote = 0;
  for (; *p; ++p) {
    if (quote) {
      if (*p == '\\' && p[1]) ++p;
      else if (*p == quote) quote = 0;
      continue;
    }
    if (*p == '\'' || *p == '"' || *p == '`') quote = *p;
    else if (*p == '(' || *p == '[' || *p == '{') ++level;
    else if (*p == ')' || *p == ']' || *p == '}') {
      if (level == 0 && *p == stop) return p;
      --level;
    } else if (*p == ',' && level == 0) {
      return p;
    }
  }
  return p;
}

// Evaluates the part [from, to) of the statement text on its own.
int eval_part(StmtCtx &c, const char *from, const char *to, vorl_value *v) {
  std::string part(from, size_t(to - from));
  StmtCtx one = c;
  one.cursor = part.c_str();
  int rc = eval(one, v);
  if (!rc && *skip_blanks(one.cursor)) {
    rc = SM_SYNTAX;
    one.error_pos = one.cursor;
  }
  if (rc) c.error_pos = one.error_pos ? from + (one.error_pos - part.c_str()) : from;
  return rc;
}

int eval_number(StmtCtx &c, const char *from, const char *to, int *out) {
  vorl_value v{};
  v.kind = VV_INT;
  int rc = eval_part(c, from, to, &v);
  if (!rc) *out = v.kind == VV_INT || v.kind == VV_BOOL ? v.payload.i : 0;
  calc_value_free(&v);
  return rc;
}

int eval_text(StmtCtx &c, const char *from, const char *to, std::string &out) {
  vorl_value v{};
  v.kind = VV_STRING;
  int rc = eval_part(c, from, to, &v);
  if (!rc) {
    out = vorl_value_text(&v);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  }
  calc_value_free(&v);
  return rc;
}

struct Item {
  std::string name;
  int size = 255;
  int occurrences = 1;
  bool has_second = false;   // a second number in the size parentheses
  std::vector<std::string> values;
};

enum class Kind { vars, global, parms, deref };

// Reads one item at c.cursor and moves past it.
int read_item(StmtCtx &c, Kind kind, Item &it) {
  const char *p = skip_blanks(c.cursor);
  const char *b = p;
  while (name_char(*p)) ++p;
  if (p == b) {
    c.error_pos = p;
    return SM_NONAME;
  }
  it.name.assign(b, size_t(p - b));
  if (it.name.size() > VORL_NAME_MAX) it.name.resize(VORL_NAME_MAX);
  bool had_size = false, had_occ = false;
  for (;;) {
    p = skip_blanks(p);
    if (*p == '[') {
      const char *e = matching(p, '[', ']');
      if (had_occ || !e) return c.error_pos = p, SM_SYNTAX;
      if (int rc = eval_number(c, p + 1, e, &it.occurrences)) return rc;
      if (it.occurrences < 1) return c.error_pos = p, SM_SYNTAX;
      had_occ = true;
      p = e + 1;
    } else if (*p == '(') {
      const char *e = matching(p, '(', ')');
      if (had_size || !e) return c.error_pos = p, SM_SYNTAX;
      const char *comma = item_end(p + 1, ')');
      const bool second = *comma == ',' && comma < e;
      if (second && kind != Kind::parms && kind != Kind::deref) return c.error_pos = comma, SM_SYNTAX;
      if (int rc = eval_number(c, p + 1, second ? comma : e, &it.size)) return rc;
      if (it.size < 1 || it.size > 255) return c.error_pos = p, SM_SYNTAX;
      if (second) {
        int ignored = 0;
        if (int rc = eval_number(c, comma + 1, e, &ignored)) return rc;
        it.has_second = true;
      }
      had_size = true;
      p = e + 1;
    } else {
      break;
    }
  }
  if (*p == '=') {
    p = skip_blanks(p + 1);
    if (*p == '{') {
      const char *e = matching(p, '{', '}');
      if (!e) return c.error_pos = p, SM_FNUM;
      const char *q = p + 1;
      while (q < e && static_cast<int>(it.values.size()) < it.occurrences) {
        const char *end = item_end(q, '}');
        if (end > e) end = e;
        std::string v;
        if (int rc = eval_text(c, q, end, v)) return rc;
        it.values.push_back(v);
        q = *end == ',' ? end + 1 : end;
      }
      if (q < e && *skip_blanks(q) != '}') return c.error_pos = q, SM_FNUM;
      p = e + 1;
    } else {
      const char *end = item_end(p);
      std::string v;
      if (int rc = eval_text(c, p, end, v)) return rc;
      it.values.push_back(v);
      p = end;
    }
  }
  p = skip_blanks(p);
  if (*p && *p != ',') return c.error_pos = p, SM_SYNTAX;
  c.cursor = *p == ',' ? p + 1 : p;
  return 0;
}

vorl_var *reusable(vorl_frame *f, const std::string &name) {
  const int mode = f->mode & VORL_MODE_MASK;
  const bool own_module = (mode & 0x01) && !(mode & 0x0A);
  edit_item_ref ref;
  if (!vorl_var_find_in(f, &ref, name.c_str(), 0, VORL_SCOPE_FRAME, !own_module)) return nullptr;
  // The slot descriptor sits inside the variable.
  auto *slot = static_cast<edit_var_slot *>(ref.object);
  return reinterpret_cast<vorl_var *>(reinterpret_cast<char *>(slot) - offsetof(vorl_var, slot));
}

// A global of the name made by an earlier run of a declaration: declaring it
// again reaches the same variable, so a procedure that declares a global
// sees what an earlier call left in it.
vorl_var *existing_global(const std::string &name) {
  edit_item_ref ref;
  if (!vorl_var_find_in(nullptr, &ref, name.c_str(), 0, VORL_SCOPE_GLOBAL, 0) || ref.kind != REF_VARIABLE)
    return nullptr;
  auto *slot = static_cast<edit_var_slot *>(ref.object);
  return reinterpret_cast<vorl_var *>(reinterpret_cast<char *>(slot) - offsetof(vorl_var, slot));
}

// The names of a declaration whose items are names alone, or false.
bool plain_names(const char *p, std::vector<std::string> &names) {
  for (;;) {
    p = skip_blanks(p);
    if (!*p) return true;
    const char *b = p;
    while (name_char(*p)) ++p;
    if (p == b) return false;
    names.emplace_back(b, std::min<size_t>(size_t(p - b), VORL_NAME_MAX));
    p = skip_blanks(p);
    if (*p == ',') ++p;
    else if (*p) return false;
  }
}

// The plan of the statement's own text (made on its first run).
StmtPlan *plan_of(StmtCtx &c) {
  if (c.text != c.stmt->text) return nullptr;
  StmtPlan *&plan = c.stmt->plan;
  if (!plan) {
    plan = new StmtPlan;
    kept_data_count(1);
    plan->plain = plain_names(c.cursor, plan->names);
    if (!plan->plain) plan->names.clear();
    plan->kept.resize(plan->names.size());
    for (size_t i = 0; i < plan->names.size(); ++i) {
      const std::string &name = plan->names[i];
      KeptName &kept = plan->kept[i];
      std::memcpy(kept.name, name.data(), name.size());
      kept.n = static_cast<uint32_t>(name.size());
      kept.hash = vorl_name_hash(name.data(), static_cast<int>(name.size()));
    }
  }
  return plan->plain ? plan : nullptr;
}

// The frame's next arguments into the occurrences of a parameter.
[[gnu::always_inline]] inline void take_arguments(vorl_frame *f, vorl_var *v) {
  for (int o = 1; o <= v->slot.max_occurs && f->next_arg < f->argc; ++o, ++f->next_arg) {
    if (f->arg_number_mask >> f->next_arg & 1u) {
      // The same text (the number's digits, cut to the slot), the number kept.
      var_store_number(v, o, f->arg_numbers[f->next_arg]);
      continue;
    }
    // As vorl_var_store writes it: cut to the slot, terminated when shorter.
    const char *a = frame_arg_text(f, f->next_arg);
    var_forget_number(v);
    char *slot = var_slot(v, o);
    const int width = v->slot.width;
    int n = 0;
    for (; n < width && a[n]; ++n) slot[n] = a[n];
    if (n < width) slot[n++] = '\0';
    var_dirty_to(v, size_t(slot - v->slot.data) + size_t(n));
  }
}

// The plain names of a vars or deref statement: new variables of the
// standard size, made with the names' kept hashes (what vorl_var_create
// makes of them).
int declare_plain(vorl_frame *f, StmtPlan &plan, bool deref) {
  for (KeptName &kept : plan.kept) {
    vorl_var *v = var_make_numbered_local(kept);
    if (!v) {
      if (int rc = var_create_hashed(false, kept.name, kept.n, kept.hash, VORL_VAR_SIZE_MAX, 1, &v, &kept.hint))
        return rc;
    }
    if (deref) take_arguments(f, v);
  }
  return 0;
}

int declare(StmtCtx &c, Kind kind) {
  vorl_frame *f = c.frame;
  StmtPlan *plan = plan_of(c);
  if (plan && (kind == Kind::vars || kind == Kind::deref)) {
    if (int rc = declare_plain(f, *plan, kind == Kind::deref)) return rc;
    c.cursor += std::strlen(c.cursor);
    return 0;
  }
  size_t next_name = 0;
  while (plan ? next_name < plan->names.size() : *skip_blanks(c.cursor) != '\0') {
    Item it;
    if (plan) {
      it.name = plan->names[next_name++];
    } else if (int rc = read_item(c, kind, it)) {
      return rc;
    }
    vorl_var *v = kind == Kind::parms    ? reusable(f, it.name)
                  : kind == Kind::global ? existing_global(it.name)
                                         : nullptr;
    if (v && it.occurrences > v->slot.max_occurs) v = nullptr;
    if (!v) {
      // Top-level code of a module loaded for this frame declares module
      // variables; a procedure's parameters are its own.
      const bool global = kind == Kind::global;
      if (int rc = vorl_var_create(global, it.name.c_str(), it.size, it.occurrences, &v)) return rc;
    }
    for (size_t i = 0; i < it.values.size(); ++i)
      vorl_var_store(v, static_cast<int>(i) + 1, it.values[i].data(), static_cast<int>(it.values[i].size()));
    if (kind == Kind::parms || kind == Kind::deref) take_arguments(f, v);
  }
  if (plan) c.cursor += std::strlen(c.cursor);
  return 0;
}

}  // namespace

int declare_quick(vorl_frame *f, vorl_stmt *s, vorl_value *, QuickFault &fault) {
  StmtPlan *plan = s->plan;
  if (!plan || !plan->plain || (s->code != VC_VARS && s->code != VC_DEREF)) return QUICK_NONE;
  if (plan->kept.size() == 1) {
    // One name (a procedure's single parameter): declare_plain's steps
    // without its loop.
    if (vorl_var *v = var_make_numbered_local(plan->kept[0])) {
      if (s->code == VC_DEREF) take_arguments(f, v);
      return QUICK_NEXT;
    }
  }
  if (int rc = declare_plain(f, *plan, s->code == VC_DEREF)) {
    fault.rc = rc;
    fault.at = nullptr;
    return QUICK_ERROR;
  }
  return QUICK_NEXT;
}

void stmt_plan_free(StmtPlan *plan) {
  if (plan) kept_data_count(-1);
  delete plan;
}

int do_vars(StmtCtx &c) { return declare(c, Kind::vars); }
int do_global(StmtCtx &c) { return declare(c, Kind::global); }
int do_parms(StmtCtx &c) { return declare(c, Kind::parms); }
int do_deref(StmtCtx &c) { return declare(c, Kind::deref); }

}  // namespace fw::script
