// Calculations and their assignments.
#include "script/calc_exec.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/number_fields.h"
#include "foundation/datetime.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/vorl_compile.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_vars.h"
#include "foundation/runtime_options.h"

namespace fw::script {
namespace {

constexpr int kLastDay = 3012154;  // 31 December 9999

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
const char *skip_blanks(const char *p) {
  while (blank(*p)) ++p;
  return p;
}

struct Calc {
  int field = 0;
  int occurrence = 0;  // context occurrence: 0 unless the field is an array
  const char **error_location = nullptr;
  int message = 0;
  std::string format;  // the statement's format prefix, "" none

  int fail(int m, const char *at) {
    if (!message) {
      message = m;
      if (error_location) *error_location = at;
    }
    return m;
  }
};

// "%..." up to the first blank or letter ("%t" keeps its t): the printf
// format "%...f" of the statement.
const char *format_prefix(Calc &c, const char *p) {
  c.format.clear();
  if (*p != '%') return p;
  const char *start = p++;
  std::string f = "%";
  if (*p == 't') {
    f += *p++;
    if (!*p || blank(*p) || std::isalpha(static_cast<unsigned char>(*p))) {
      c.fail(SM_FORMAT, start);
      return p;
    }
  }
  while (*p && !blank(*p) && !std::isalpha(static_cast<unsigned char>(*p))) f += *p++;
  c.format = f + "f";
  return p;
}

// The date format of a target: its date edit 45, else 46.
std::string date_format(const edit_item_ref *ref) {
  for (int type : {ED_SDATETIME, ED_UDATETIME})
    if (const ext_edit_record *r = fld_ref_edit(ref, type)) {
      int n = r->len - 2;
      std::string t(reinterpret_cast<const char *>(r->data), size_t(n > 0 ? n : 0));
      return t.c_str();
    }
  return "";
}

// Characters into a target with a substring (start s, length l; -1 the rest).
int store_chars(edit_item_ref *ref, const calc_ref &target, const std::string &value) {
  const int s = target.sub_start;
  const int l = target.sub_start > 0 && target.sub_length >= 0 ? target.sub_length : -1;
  edit_item_ref whole = *ref;
  whole.sub_start = 0;
  whole.sub_length = 0;
  if (s <= 1 && l < 0) return edit_ref_store(&whole, value.c_str());
  if (l == 0) return 0;
  char buf[256];
  int n = edit_ref_read(buf, &whole);
  std::string text(buf, size_t(n > 0 ? n : 0));
  const int item_len = whole.length;
  const size_t at = size_t(s > 0 ? s - 1 : 0);
  if (int(at) >= item_len) return 0;
  size_t put = value.size();
  if (l >= 0 && size_t(l) < put) put = size_t(l);
  if (at + put > size_t(item_len)) put = size_t(item_len) - at;
  if (text.size() < at) text.resize(at, ' ');
  std::string after;
  const bool to_end = l < 0 || at + size_t(l) >= text.size();
  if (!to_end) after = text.substr(at + size_t(l));
  text.resize(at);
  text += value.substr(0, put);
  if (!to_end) {
    if (put < size_t(l)) text.append(size_t(l) - put, ' ');
    text += after;
  }
  return edit_ref_store(&whole, text.c_str());
}

std::string chars_of(const vorl_value &v) {
  char buf[340];
  if (v.kind & (VV_TEXT | VV_STRING)) return v.payload.s ? v.payload.s : "";
  return calc_number_text(&v, buf);
}

// A script variable of the running frame, without substring, as the target:
// the value goes into its slot as the cases of assign() would write it
// there. False when the general assignment must decide.
bool assign_to(Calc &c, vorl_var *var, int occurrence, vorl_value &v) {
  if (!var || !c.format.empty() || !var_slot(var, occurrence)) return false;
  prop_set_last_error(0);
  if (v.kind & (VV_TEXT | VV_STRING)) {
    const char *text = calc_text(v);
    vorl_var_store(var, occurrence, text, static_cast<int>(std::strlen(text)));
    return true;
  }
  // An integral number is written as its digits (kept as a number until
  // something reads the text).
  double number;
  if (v.kind == VV_DOUBLE && sm_option(DECIMAL_PLACES, RT_OPTION_QUERY) == EDIT_DECIMALS_FREE &&
      std::fabs(v.payload.d) < 1e15 && std::trunc(v.payload.d) == v.payload.d)
    number = v.payload.d;
  else if ((v.kind == VV_INT || v.kind == VV_BOOL) && sm_prop_get_int(PR_APPLICATION, PR_KOV5_FMT_IS_NUMERIC) != 1)
    number = v.payload.i;
  else
    return false;
  var_store_number(var, occurrence, number);
  return true;
}

// A quick run's value into a script variable's first occurrence as
// assign_to writes it; false when assign_to must decide (nothing stored).
bool take_into(const CalcQuick &q, void *data) {
  vorl_var *var = static_cast<vorl_var *>(data);
  switch (q.kind) {
    case VV_STRING:
      // Characters of the variable itself go through a copy.
      if (q.s >= var->slot.data && q.s < var->slot.data + size_t(var->slot.width) * size_t(var->slot.max_occurs))
        return false;
      prop_set_last_error(0);
      vorl_var_store(var, 1, q.s, static_cast<int>(q.n));
      return true;
    case VV_DOUBLE:
      if (sm_option(DECIMAL_PLACES, RT_OPTION_QUERY) != EDIT_DECIMALS_FREE || !(std::fabs(q.d) < 1e15) ||
          std::trunc(q.d) != q.d)
        return false;
      prop_set_last_error(0);
      var_store_number(var, 1, q.d);
      return true;
    default:
      if (sm_prop_get_int(PR_APPLICATION, PR_KOV5_FMT_IS_NUMERIC) == 1) return false;
      prop_set_last_error(0);
      var_store_number(var, 1, q.i);
      return true;
  }
}

bool assign_variable(Calc &c, const calc_ref &target, vorl_value &v) {
  if (target.naming != CALC_NAMED || target.qual_kind || target.prop_id || target.obj_id || target.sub_start ||
      target.name[0] == '@' || (target.sub_flags & ~CALC_SUB_GIVEN))
    return false;
  const int occurrence = (target.sub_flags & CALC_SUB_GIVEN) ? target.occurrence : 1;
  return assign_to(c, var_of_frame(target.name), occurrence, v);
}

int assign(Calc &c, const calc_ref &target, vorl_value &v, const char *stmt) {
  if (target.sub_start > 0 && !calc_to_kind(nullptr, VV_STRING, &v)) return c.fail(SM_MISMATCH, stmt);
  if (assign_variable(c, target, v)) return 0;
  const calc_ref &r = target;
  edit_item_ref ref;
  edit_ref_init(&ref);
  prop_set_last_error(0);
  if (!edit_ref_from_parse(&r, &ref, c.occurrence, REF_WRITE)) {
    const int err = target.prop_id ? sm_prop_error() : 0;
    return c.fail(err < 0 && prop_error_msgno(err) ? prop_error_msgno(err) : SM_DESTINATION, stmt);
  }
  const std::string date = date_format(&ref);
  // Only the first case asks whether a text reads as a number ("007" copied
  // keeps its zeros unless a format or the target makes it a number).
  const bool text = (v.kind & (VV_TEXT | VV_STRING)) != 0;
  const bool chars = text && (v.kind != VV_TEXT || calc_number_kind(calc_text(v), v.amount_format) == VV_TEXT);
  int stored;
  if (chars && (c.format.empty() || !date.empty())) {
    stored = store_chars(&ref, target, chars_of(v));
  } else if (!date.empty()) {
    if (!calc_to_kind(nullptr, VV_INT, &v)) {
      edit_ref_free(&ref, 0);
      return c.fail(SM_MISMATCH, stmt);
    }
    if (v.payload.i < 0 || v.payload.i > kLastDay) {
      edit_ref_free(&ref, 0);
      return c.fail(SM_INVDATE, stmt);
    }
    rt_days_to_date(v.payload.i);
    const char *text = rt_date_format(date.c_str());
    stored = store_chars(&ref, target, text ? text : "");
  } else if (v.kind == VV_DOUBLE) {
    char digits[32];
    size_t n = 0;
    // A variable takes an integral number's digits without the formatter
    // (which writes nothing else for it while the decimals are free).
    if (c.format.empty() && (ref.kind & REF_KIND_MASK) == REF_VARIABLE && !target.sub_start &&
        sm_option(DECIMAL_PLACES, RT_OPTION_QUERY) == EDIT_DECIMALS_FREE)
      n = integral_digits(v.payload.d, digits);
    stored = n ? store_variable(&ref, digits, n)
               : edit_put_double(&ref, v.payload.d, c.format.empty() ? nullptr : c.format.c_str());
  } else if (!c.format.empty() || fld_ref_edit(&ref, ED_AMOUNT) ||
             sm_prop_get_int(PR_APPLICATION, PR_KOV5_FMT_IS_NUMERIC) == 1) {
    if (!calc_to_kind(nullptr, VV_DOUBLE, &v)) {
      edit_ref_free(&ref, 0);
      return c.fail(SM_MISMATCH, stmt);
    }
    stored = edit_put_double(&ref, v.payload.d, c.format.empty() ? nullptr : c.format.c_str());
  } else if (v.kind == VV_INT || v.kind == VV_BOOL) {
    char digits[32];
    if ((ref.kind & REF_KIND_MASK) == REF_VARIABLE && !target.sub_start)
      stored = store_variable(&ref, digits, integral_digits(v.payload.i, digits));
    else
      stored = edit_ref_put_int(&ref, v.payload.i);
  } else {
    stored = store_chars(&ref, target, chars_of(v));
  }
  edit_ref_free(&ref, 0);
  if (stored < 0) {
    const int err = target.prop_id ? sm_prop_error() : 0;
    return c.fail(err < 0 && prop_error_msgno(err) ? prop_error_msgno(err) : SM_DESTINATION, stmt);
  }
  return 0;
}

// The value after "=": evaluated up to ";" or the end. 0, or the message
// (recorded); the value in v.
int value_of(Calc &c, const char *&p, vorl_value &v) {
  p = skip_blanks(p);
  if (*p != '=') return c.fail(SM_EQUALS, p);
  p = skip_blanks(p + 1);
  const char *err = nullptr;
  int rc = calc_eval(&v, c.field, c.occurrence, &p, CALC_F_KEEP_TEXT, &err);
  if (rc > 1) return c.fail(rc, err);
  p = skip_blanks(p);
  if (*p && *p != ';') return c.fail(SM_EXCESS, p);
  if (*p == ';') p = skip_blanks(p + 1);
  return 0;
}

// A statement whose kept target parse is one plain name: no reference record
// is made unless the name is no variable of the frame.
int assign_plain_name(Calc &c, const char *stmt, const CalcFastOp &name, vorl_value &v) {
  if (assign_to(c, calc_fast_name_var(name), 1, v)) return 0;
  calc_ref *target = calc_ref_new();
  if (!target) return c.fail(SM_MALLOC, stmt);
  std::memcpy(target->name, name.text, name.length);
  target->name[name.length] = '\0';
  target->naming = CALC_NAMED;
  const int rc = assign(c, *target, v, stmt);
  calc_ref_release(target);
  return rc;
}

int to_plain_name(Calc &c, const char *&p, const char *stmt, const CalcFastOp &name) {
  vorl_value v{};  // any plain kind
  int rc = value_of(c, p, v);
  if (!rc) rc = assign_plain_name(c, stmt, name, v);
  value_free(&v);
  return rc;
}

// One statement: [format] target = expression, up to ";" or the end.
int statement(Calc &c, const char *&p) {
  const char *stmt = p;
  p = format_prefix(c, p);
  if (c.message) return c.message;
  p = skip_blanks(p);
  calc_context ctx;
  calc_context_init(&ctx, c.field, c.occurrence, TK_END_TARGET, CALC_M_TARGET, c.error_location, p);
  bool record;
  const CalcProgram *kept = calc_program_find(&ctx, p, &record);
  if (kept && kept->steps.size() == 1 && kept->steps[0].kind == CalcStep::kName && kept->fast.size() == 1) {
    p = kept->end;
    return to_plain_name(c, p, stmt, kept->fast[0]);
  }
  int rc = calc_parse(&ctx, &p);
  // The target's record is taken over from its value (released at the end).
  calc_ref *target = nullptr;
  if (!rc) {
    calc_node *n = ctx.values;
    if (!n || n->v.kind != VV_REF || n->below) {
      calc_fail(&ctx, SM_DESTINATION, n ? n->pos : stmt);
      rc = ctx.message;
    } else {
      target = n->v.payload.r;
      n->v.payload.r = nullptr;
      n->v.kind = VV_NONE;
    }
  }
  calc_context_clear(&ctx);
  if (rc) {
    c.message = rc;
    return rc;
  }
  if (target->item) {
    edit_ref_free(target->item, 1);
    target->item = nullptr;
  }
  struct Release {
    calc_ref *r;
    ~Release() { calc_ref_release(r); }
  } release{target};
  vorl_value v{};  // any plain kind
  rc = value_of(c, p, v);
  if (!rc) rc = assign(c, *target, v, stmt);
  value_free(&v);
  return rc;
}

}  // namespace

bool calc_exec_decode(const char *text, DecodedMath *out) {
  const char *p = skip_blanks(text);
  if (*p == '\\') p = skip_blanks(p + 1);
  if (*p == '%') return false;
  const CalcProgram *target = calc_program_kept(p, CALC_M_TARGET, TK_END_TARGET, ROW_JUXT_LIST);
  if (!target || target->steps.size() != 1 || target->steps[0].kind != CalcStep::kName || target->fast.size() != 1)
    return false;
  const char *q = skip_blanks(target->end);
  if (*q != '=') return false;
  const CalcProgram *value = calc_program_kept(skip_blanks(q + 1), 0, TK_END_EXPR, ROW_JUXT_LIST);
  if (!value || (value->fast.empty() && value->segments.empty()) || *skip_blanks(value->end)) return false;
  out->stmt = p;
  out->target = target;
  out->value = value;
  out->replay = value->fast.empty();
  return true;
}

namespace {

// A value with parts the quick run does not do (a call): the way calc_exec
// goes once it found the kept target, without looking that up.
[[gnu::noinline]] int decoded_by_replay(const DecodedMath &d, int field, int occurrence,
                                        const char **error_location, int *rc) {
  if (occurrence == -1) return 0;
  if (error_location) *error_location = nullptr;
  Calc c;
  c.field = field;
  c.occurrence = field > 0 && sm_max_occur(field) > 1 ? occurrence : 0;
  c.error_location = error_location;
  const char *p = d.target->end;
  to_plain_name(c, p, d.stmt, d.target->fast[0]);
  while (*p && !c.message) statement(c, p);
  *rc = c.message;
  return 1;
}

}  // namespace

int calc_exec_decoded(const DecodedMath &d, int field, int occurrence, const char **error_location, int *rc) {
  if (!calc_program_current(*d.target)) return -1;
  if (d.replay) return decoded_by_replay(d, field, occurrence, error_location, rc);
  vorl_value v{};  // any plain kind
  int truth;
  vorl_var *var = calc_fast_name_var(d.target->fast[0]);
  if (var && var_slot(var, 1) && occurrence != -1) {
    // The value goes into the variable without a copy when it can.
    if (!calc_program_current(*d.value)) return -1;
    bool taken = false;
    if (!calc_fast_run_to(*d.value, take_into, var, &v, &truth, &taken)) {
      value_free(&v);
      return 0;
    }
    if (taken) {
      if (error_location) *error_location = nullptr;
      *rc = 0;
      return 1;
    }
  } else if (const int ran = calc_eval_kept(*d.value, &v, occurrence, CALC_F_KEEP_TEXT, &truth); ran != 1) {
    value_free(&v);
    return ran;
  }
  if (error_location) *error_location = nullptr;
  Calc c;
  c.field = field;
  c.occurrence = field > 0 && sm_max_occur(field) > 1 ? occurrence : 0;
  c.error_location = error_location;
  *rc = assign_plain_name(c, d.stmt, d.target->fast[0], v);
  value_free(&v);
  return 1;
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

int calc_exec(int field, int occurrence, const char *text, int, const char **error_location) {
  if (error_location) *error_location = nullptr;
  calc_init();
  Calc c;
  c.field = field;
  c.occurrence = field > 0 && sm_max_occur(field) > 1 ? occurrence : 0;
  c.error_location = error_location;
  const char *p = text ? skip_blanks(text) : "";
  if (!*p) return SM_NOARGS;
  if (occurrence == -1) return SM_FNUM;
  if (*p == '\\') p = skip_blanks(p + 1);
  while (*p && !c.message) statement(c, p);
  return c.message;
}

int sm_calc(int field, int occurrence, const char *text) {
  return calc_exec(field, occurrence, text, 0, nullptr) ? -1 : 0;
}

}  // extern "C"
